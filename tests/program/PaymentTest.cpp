// Card payments posted to /api/tef on the real program, with the gateway simulator running as a
// separate process on a gateway folder of the test's own and the receipt printer on a file port
// (once on a TCP port). The waits are shortened through Korvel.ini (ESPERA_SLEEP, ESPERA_STS and,
// but for the first sale, ESPERA_MENSAGEM).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ProgramProcess.h"
#include "platform/CodePage.h"
#include "support/HttpClient.h"
#include "support/TempDir.h"
#include "tef/support/GpSimulator.h"

namespace {

using namespace program_test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using tefsupport::Cabecalhos;
using tefsupport::Com;
using tefsupport::GpSimulator;

constexpr const char* kConcluido = "TEF concluído com sucesso!";
constexpr const char* kNaoProcessado = "Pagamento não processado!";
constexpr const char* kSemGerenciador = "Impossível inicializar/encontrar Gerenciador Padrão.";
constexpr const char* kEmAndamento =
    "Já existe um pagamento em andamento. Aguarde o término dele e tente novamente.";

struct Resposta {
    bool respondeu = false;
    bool Status = false;
    std::string Mensagem, Rede, NSU, cAut;
};

std::string Texto(const boost::json::object& json, const char* campo) {
    return json.at(campo).as_string().c_str();
}

// POST /api/tef with the order; `valor` is the JSON number as it is written ("25.90").
Resposta Pagar(const std::string& token, const std::string& numeroNf, const std::string& valor) {
    const std::string body =
        "{\"Token\":" + boost::json::serialize(boost::json::value(token)) +
        ",\"NumeroNf\":" + boost::json::serialize(boost::json::value(numeroNf)) +
        ",\"Valor\":" + valor + "}";
    Resposta resposta;
    try {
        const auto reply =
            support::Call(ProgramPort(), support::http::verb::post, "/api/tef", body);
        const boost::json::object json = boost::json::parse(reply.body()).as_object();
        resposta.respondeu = reply.result_int() == 200;
        resposta.Status = json.at("Status").as_bool();
        resposta.Mensagem = Texto(json, "Mensagem");
        resposta.Rede = Texto(json, "Rede");
        resposta.NSU = Texto(json, "NSU");
        resposta.cAut = Texto(json, "cAut");
    } catch (const std::exception&) {
        // No answer: the connection was closed under the request.
    }
    return resposta;
}

std::vector<std::string> Arquivos(const fs::path& pasta) {
    std::vector<std::string> nomes;
    std::error_code erro;
    for (const auto& entrada : fs::directory_iterator(pasta, erro)) {
        nomes.push_back(entrada.path().filename().string());
    }
    return nomes;
}

bool Contem(const std::string& texto, const std::string& trecho) {
    return texto.find(trecho) != std::string::npos;
}

// A receipt printer on a TCP port: a listening socket on a free loopback port.
struct Ouvinte {
    Ouvinte() {
        sockaddr_in endereco{};
        endereco.sin_family = AF_INET;
        endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t tamanho = sizeof endereco;
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 ||
            ::listen(fd, 8) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0) {
            Fecha();
            return;
        }
        numero = ntohs(endereco.sin_port);
    }
    ~Ouvinte() { Fecha(); }
    Ouvinte(const Ouvinte&) = delete;
    Ouvinte& operator=(const Ouvinte&) = delete;

    // The printer's port string.
    std::string Porta() const { return "TCP:127.0.0.1:" + std::to_string(numero); }
    void Fecha() {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }

    int fd = -1;
    int numero = 0;
};

// The program with a gateway simulator of its own and the receipt printer on a file port.
class PaymentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const auto why = WhyPortUnavailable()) {
            GTEST_SKIP() << *why;
        }
    }

    // Korvel.ini's sections for the gateway folder `pasta` and the printer port `porta`.
    std::string Secoes(const std::string& pasta, const std::string& porta, int esperaSts) const {
        return "[TEF]\r\nPATH=" + pasta + "\r\nPATH_GP=" + caminhoGP +
               "\r\nESPERA_SLEEP=10\r\nESPERA_STS=" + std::to_string(esperaSts) +
               (esperaMensagem.empty() ? "" : "\r\nESPERA_MENSAGEM=" + esperaMensagem) + "\r\n" +
               extraTef + "[POS_PRINTER]\r\nPORTA=" + porta +
               "\r\nCOLUNAS=48\r\nLINHAS_CUPONS=2\r\nESPACO_LINHAS=0\r\n";
    }

    // Starts the simulator (with `opcoes`) and the program. The status wait is generous, so a
    // busy machine is not taken for a silent gateway; tests of a silent one give a shorter one.
    void Inicia(const std::vector<std::string>& opcoes = {}, int esperaSts = 10) {
        sim = std::make_unique<GpSimulator>(opcoes);
        IniciaPrograma(sim->Pasta(), esperaSts);
    }

    void IniciaPrograma(const std::string& pasta, int esperaSts = 10) {
        program = std::make_unique<Program>(dir, Program::Environment{}, "",
                                            Secoes(pasta, porta, esperaSts));
        ASSERT_TRUE(program->WaitForPort()) << "the program did not start serving:\n"
                                            << program->Output();
    }

    std::string Log() const {
        return platform::Cp1252ToUtf8(support::ReadFile(dir.File("KORVEL_LOG.txt")));
    }
    std::string Cupom() const {
        std::error_code erro;
        return fs::exists(cupom, erro) ? support::ReadFile(cupom) : std::string();
    }
    // What is left in the gateway's exchange folders and in the backup folder. The request of
    // the last exchange that was only acknowledged (CNF, NCN, ATV) stays where it is until the
    // next request begins; it is no trace of a transaction.
    std::vector<std::string> Restos() const {
        std::vector<std::string> restos;
        for (const char* sub : {"req", "resp"}) {
            for (const std::string& nome : Arquivos(fs::path(sim->Pasta()) / sub)) {
                const std::string caminho = std::string(sub) + "/" + nome;
                if (caminho == "req/intpos.001" &&
                    std::regex_search(support::ReadFile(fs::path(sim->Pasta()) / caminho),
                                      std::regex("^000-000 = (CNF|NCN|ATV)\r\n"))) {
                    continue;
                }
                restos.push_back(caminho);
            }
        }
        for (const std::string& nome : Arquivos(dir.path() / "TEF")) {
            restos.push_back("TEF/" + nome);
        }
        return restos;
    }

    // The activity check that comes before the confirmation of the sale has reached the
    // simulator.
    bool AtvDepoisDoCrt() const {
        const auto cabecalhos = Cabecalhos(sim->Diario());
        const auto crt = std::find(cabecalhos.begin(), cabecalhos.end(), "CRT");
        return crt != cabecalhos.end() &&
               std::find(crt, cabecalhos.end(), "ATV") != cabecalhos.end();
    }

    support::TempDir dir;
    const std::string cupom = dir.File("cupom.prn");
    std::string porta = "FILE:" + cupom;
    std::string caminhoGP;
    // Seconds a standing message of the gateway stays; empty: the component's 5.
    std::string esperaMensagem = "0";
    // More [TEF] lines ("KEY=value\r\n").
    std::string extraTef;
    std::unique_ptr<GpSimulator> sim;
    std::unique_ptr<Program> program;
};

TEST_F(PaymentTest, ApprovedSaleIsConfirmedAndItsReceiptPrinted) {
    esperaMensagem = "";
    Inicia();
    const Resposta r = Pagar("tok-1", "123456", "25.90");
    ASSERT_TRUE(r.respondeu) << program->Output();
    EXPECT_TRUE(r.Status) << r.Mensagem << "\n" << Log();
    EXPECT_EQ(r.Mensagem, kConcluido);
    EXPECT_EQ(r.Rede, "SIMULADOR");
    ASSERT_FALSE(r.NSU.empty());
    // The simulator's authorisation code ends with the NSU's last four digits.
    ASSERT_EQ(r.cAut.size(), 6u);
    EXPECT_EQ(r.cAut.substr(2), r.NSU.substr(r.NSU.size() - 4));

    const auto diario = sim->Diario();
    const auto crt = Com(diario, "CRT");
    ASSERT_EQ(crt.size(), 1u);
    EXPECT_EQ(crt[0].Valor, "2590");
    const auto cnf = Com(diario, "CNF");
    ASSERT_EQ(cnf.size(), 1u) << ::testing::PrintToString(Cabecalhos(diario));
    EXPECT_EQ(cnf[0].NSU, r.NSU);
    EXPECT_EQ(cnf[0].Finalizacao, "FIN" + r.NSU);
    EXPECT_TRUE(Com(diario, "NCN").empty());
    EXPECT_TRUE(Com(diario, "CNC").empty());

    // The first copy only, in code page 850 ("CARTÃO DE CRÉDITO": Ã is C7, É is 90), after the
    // printer's initialisation (default line spacing ESC 2, code page 850 ESC t 2).
    const std::string bytes = Cupom();
    EXPECT_TRUE(bytes.starts_with("\x1B\x32\x1B\x74\x02")) << bytes;
    EXPECT_TRUE(Contem(bytes,
                       "CART\xC7O DE CR\x90"
                       "DITO"))
        << bytes;
    EXPECT_TRUE(Contem(bytes, "VIA DO CLIENTE"));
    EXPECT_TRUE(Contem(bytes, "NSU: " + r.NSU));
    EXPECT_FALSE(Contem(bytes, "VIA DO ESTABELECIMENTO"));
    EXPECT_FALSE(Contem(bytes, "\xC3")) << "UTF-8 reached the printer";

    EXPECT_TRUE(Restos().empty()) << ::testing::PrintToString(Restos());
    const std::string log = Log();
    EXPECT_TRUE(Contem(log, "TOKEN: tok-1"));
    EXPECT_TRUE(Contem(log, "NUMERONF: 123456"));
    EXPECT_TRUE(Contem(log, "PROCESSANDO CONCLUÍDO."));
}

// Declined, with and without receipt lines: nothing is confirmed or printed, and a decline that
// carries receipt lines is undone with NCN.
struct CasoRecusa {
    const char* name;
    bool comComprovante;
};

class DeclinedSaleTest : public PaymentTest, public ::testing::WithParamInterface<CasoRecusa> {};

TEST_P(DeclinedSaleTest, IsNotProcessedAndPrintsNothing) {
    std::vector<std::string> opcoes = {"--decline"};
    if (GetParam().comComprovante) {
        opcoes.push_back("--decline-receipt");
    }
    Inicia(opcoes);
    const Resposta r = Pagar("tok", "777", "12.50");
    ASSERT_TRUE(r.respondeu) << program->Output();
    EXPECT_FALSE(r.Status);
    EXPECT_EQ(r.Mensagem, kNaoProcessado);
    EXPECT_EQ(r.Rede, "");
    EXPECT_EQ(r.NSU, "");
    EXPECT_EQ(r.cAut, "");

    const auto diario = sim->Diario();
    ASSERT_EQ(Com(diario, "CRT").size(), 1u);
    EXPECT_TRUE(Com(diario, "CNF").empty()) << ::testing::PrintToString(Cabecalhos(diario));
    EXPECT_EQ(Com(diario, "NCN").size(), GetParam().comComprovante ? 1u : 0u)
        << ::testing::PrintToString(Cabecalhos(diario));
    EXPECT_EQ(Cupom(), "") << "a receipt was printed";
    EXPECT_TRUE(Restos().empty()) << ::testing::PrintToString(Restos());
    // The gateway's operator text reached the application log.
    EXPECT_TRUE(Contem(Log(), "TRANSAÇÃO NEGADA")) << Log();
}

INSTANTIATE_TEST_SUITE_P(Recusas, DeclinedSaleTest,
                         ::testing::Values(CasoRecusa{"SemComprovante", false},
                                           CasoRecusa{"ComComprovante", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaymentTest, WithoutAGatewayProgramThePaymentIsRefusedAfterTheStatusWaits) {
    const std::string pasta = dir.File("tef_dial");
    fs::create_directories(pasta + "/req");
    fs::create_directories(pasta + "/resp");
    IniciaPrograma(pasta, 1);
    const auto inicio = std::chrono::steady_clock::now();
    const Resposta r = Pagar("tok", "1", "10");
    const auto decorrido = std::chrono::steady_clock::now() - inicio;
    ASSERT_TRUE(r.respondeu) << program->Output();
    EXPECT_FALSE(r.Status);
    EXPECT_EQ(r.Mensagem, kSemGerenciador);
    EXPECT_GE(decorrido, 1s) << "the status file was not waited for";
    const std::string log = Log();
    EXPECT_TRUE(Contem(log, "O Gerenciador Padrão não está ativo e será ativado automaticamente!"))
        << log;
    // The answer's fixed message hides the gateway's reason; the log has it.
    EXPECT_TRUE(Contem(log, "Erro: Gerenciador Padrão: TEF_DIAL não foi inicializado")) << log;
    // Only the activity check was handed over.
    EXPECT_TRUE(Arquivos(pasta + "/resp").empty());
    for (const std::string& nome : Arquivos(pasta + "/req")) {
        EXPECT_EQ(nome, "intpos.001");
        EXPECT_TRUE(support::ReadFile(pasta + "/req/" + nome).starts_with("000-000 = ATV\r\n"));
    }
}

TEST_F(PaymentTest, AnEmptyPrinterPortRefusesThePaymentBeforeAnyExchange) {
    porta = "";
    Inicia();
    const Resposta r = Pagar("tok", "1", "10");
    ASSERT_TRUE(r.respondeu) << program->Output();
    EXPECT_FALSE(r.Status);
    EXPECT_EQ(r.Mensagem, kSemGerenciador);
    EXPECT_TRUE(Contem(Log(), "Porta não definida")) << Log();
    EXPECT_TRUE(sim->Diario().empty()) << ::testing::PrintToString(Cabecalhos(sim->Diario()));
}

TEST_F(PaymentTest, WithoutTheApplicationLogThePaymentFailsWithTheInputOutputError) {
    Inicia();
    fs::remove(dir.path() / "KORVEL_LOG.txt");
    const Resposta r = Pagar("tok", "1", "10");
    ASSERT_TRUE(r.respondeu) << program->Output();
    EXPECT_FALSE(r.Status);
    EXPECT_TRUE(r.Mensagem.starts_with("Não foi possível abrir o arquivo ")) << r.Mensagem;
    EXPECT_TRUE(Contem(r.Mensagem, "KORVEL_LOG.txt")) << r.Mensagem;
    EXPECT_TRUE(Com(sim->Diario(), "CRT").empty());
    EXPECT_FALSE(fs::exists(dir.path() / "KORVEL_LOG.txt")) << "the log must not be created";
}

struct CasoInvalido {
    const char* name;
    const char* token;
    const char* valor;
    const char* mensagem;
};

class InvalidOrderTest : public PaymentTest, public ::testing::WithParamInterface<CasoInvalido> {};

TEST_P(InvalidOrderTest, IsRefusedWithoutTouchingTheGateway) {
    Inicia();
    const Resposta r = Pagar(GetParam().token, "1", GetParam().valor);
    ASSERT_TRUE(r.respondeu) << program->Output();
    EXPECT_FALSE(r.Status);
    EXPECT_EQ(r.Mensagem, GetParam().mensagem);
    EXPECT_EQ(r.NSU, "");
    EXPECT_TRUE(sim->Diario().empty());
    EXPECT_FALSE(fs::exists(dir.path() / "TEF_LOG.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Pedidos, InvalidOrderTest,
    ::testing::Values(
        CasoInvalido{"TokenVazio", "", "10", "Token não especificado."},
        CasoInvalido{"ValorZero", "tok", "0", "O valor deve ser maior que zero."},
        CasoInvalido{"ValorNegativo", "tok", "-5", "O valor deve ser maior que zero."},
        CasoInvalido{"MenosDeMeioCentavo", "tok", "0.004", "O valor deve ser maior que zero."},
        CasoInvalido{"AcimaDoMaximo", "tok", "10000000000",
                     "O valor deve ser no máximo 9.999.999.999,99."}),
    [](const auto& info) { return std::string(info.param.name); });

// The gateway program does not answer: the program starts it (PATH_GP, a link to the simulator
// in the gateway folder, as scripts/run.sh sets it up) and the sale goes through.
TEST_F(PaymentTest, TheProgramStartsTheGatewayProgramWhenItDoesNotAnswer) {
    const fs::path pasta = dir.path() / "tef_dial";
    fs::create_directories(pasta / "req");
    fs::create_directories(pasta / "resp");
    fs::create_symlink(GpSimulator::Programa(), pasta / "gp-simulator");
    support::WriteFile(pasta / "gp-simulator.conf",
                       "journal = journal.txt\npid-file = gp-simulator.pid\npoll = 5\n");
    caminhoGP = (pasta / "gp-simulator").string();
    IniciaPrograma(pasta.string(), 5);
    const Resposta r = Pagar("tok", "8", "8.80");

    // The simulator started by the program outlives it: end it by its pid file.
    const fs::path pid = pasta / "gp-simulator.pid";
    if (fs::exists(pid)) {
        const pid_t simulador = std::stoi(support::ReadFile(pid));
        ::kill(simulador, SIGTERM);
        tefsupport::Aguarda([&] { return !tefsupport::ProcessoVivo(simulador); });
    }
    ASSERT_TRUE(r.respondeu) << program->Output();
    EXPECT_TRUE(r.Status) << r.Mensagem << "\n" << Log();
    EXPECT_TRUE(
        Contem(Log(), "O Gerenciador Padrão não está ativo e será ativado automaticamente!"));
    const std::string diario = support::ReadFile(pasta / "journal.txt");
    EXPECT_TRUE(Contem(diario, "CRT\t")) << diario;
    EXPECT_TRUE(Contem(diario, "CNF\t")) << diario;
}

// 1.11 is the test amount: approved-looking without a card transaction, after the gateway's
// initialisation; 1.1100 is the same amount, 1.12 a real sale.
TEST_F(PaymentTest, TheTestAmountAnswersWithoutASale) {
    Inicia();
    for (const char* valor : {"1.11", "1.1100"}) {
        SCOPED_TRACE(valor);
        const auto antes = sim->Diario().size();
        const Resposta r = Pagar("tok", "1", valor);
        ASSERT_TRUE(r.respondeu) << program->Output();
        EXPECT_TRUE(r.Status);
        EXPECT_EQ(r.Mensagem, "TEF de teste concluído!");
        EXPECT_EQ(r.Rede, "VADAVIDARUZAVOZO");
        EXPECT_TRUE(std::regex_match(r.NSU, std::regex(R"(\d{4})"))) << r.NSU;
        EXPECT_TRUE(std::regex_match(r.cAut, std::regex(R"(\d{12})"))) << r.cAut;
        // NSU is month and seconds, cAut day, month, year, hours, minutes and seconds.
        EXPECT_EQ(r.NSU.substr(0, 2), r.cAut.substr(2, 2));
        const auto diario = sim->Diario();
        ASSERT_GT(diario.size(), antes) << "the gateway was not initialised";
        EXPECT_EQ(Cabecalhos(diario).back(), "ATV");
        EXPECT_TRUE(Com(diario, "CRT").empty());
    }
    EXPECT_TRUE(Contem(Log(), "TRANSACAO DE TESTE"));

    const Resposta real = Pagar("tok", "1", "1.12");
    EXPECT_TRUE(real.Status) << real.Mensagem;
    EXPECT_EQ(real.Mensagem, kConcluido);
    ASSERT_EQ(Com(sim->Diario(), "CRT").size(), 1u);
    EXPECT_EQ(Com(sim->Diario(), "CRT")[0].Valor, "112");
}

// While one payment waits for the gateway, a second one is refused at once and never touches it.
TEST_F(PaymentTest, ASecondPaymentWhileOneRunsIsRefusedAtOnce) {
    Inicia({"--delay", "400"}, 5);
    auto primeira = std::async(std::launch::async, [] { return Pagar("tok-a", "1", "20"); });
    ASSERT_TRUE(tefsupport::Aguarda([&] { return !Com(sim->Diario(), "CRT").empty(); }, 60000))
        << program->Output();
    // Had it waited for the lock, it would have run a sale of its own after the first.
    const Resposta segunda = Pagar("tok-b", "2", "30");
    ASSERT_TRUE(segunda.respondeu);
    EXPECT_FALSE(segunda.Status);
    EXPECT_EQ(segunda.Mensagem, kEmAndamento);
    // Orders that fail validation are answered as such, the running payment or not.
    EXPECT_EQ(Pagar("", "3", "10").Mensagem, "Token não especificado.");
    EXPECT_EQ(Pagar("tok-c", "3", "0").Mensagem, "O valor deve ser maior que zero.");

    const Resposta r = primeira.get();
    EXPECT_TRUE(r.Status) << r.Mensagem;
    const auto diario = sim->Diario();
    ASSERT_EQ(Com(diario, "CRT").size(), 1u);
    EXPECT_EQ(Com(diario, "CRT")[0].Valor, "2000");
    EXPECT_EQ(Com(diario, "CNF").size(), 1u);
    EXPECT_TRUE(Restos().empty()) << ::testing::PrintToString(Restos());
}

// Control characters of the token and the document number cannot start lines of their own in
// the application log.
TEST_F(PaymentTest, TheOrderCannotForgeLogLines) {
    Inicia();
    const Resposta r = Pagar("tok\r\n01/01/2024 00:00:00: PAGAMENTO FORJADO", "12\n34", "5");
    ASSERT_TRUE(r.respondeu) << program->Output();
    EXPECT_TRUE(r.Status) << r.Mensagem;
    const std::string log = Log();
    EXPECT_FALSE(Contem(log, "\n01/01/2024 00:00:00: PAGAMENTO FORJADO")) << log;
    EXPECT_TRUE(Contem(log, "TOKEN: tok\\r\\n01/01/2024 00:00:00: PAGAMENTO FORJADO")) << log;
    EXPECT_TRUE(Contem(log, "NUMERONF: 12\\n34")) << log;

    // The TEF log names the invoice too, and on one line.
    const std::string logTef = support::ReadFile(dir.File("TEF_LOG.txt"));
    EXPECT_TRUE(Contem(logTef, "COO: 12")) << logTef;
    EXPECT_FALSE(Contem(logTef, "\n34")) << logTef;
}

// A TCP printer: the listener gets the receipt of the approved sale.
TEST_F(PaymentTest, TheReceiptGoesToATcpPrinter) {
    Ouvinte ouvinte;
    ASSERT_GE(ouvinte.fd, 0);
    porta = ouvinte.Porta();

    // Every connection's bytes, until the test ends.
    std::atomic<bool> parar{false};
    std::string recebido;
    std::mutex guarda;
    std::thread impressora([&] {
        std::vector<pollfd> fds{{ouvinte.fd, POLLIN, 0}};
        while (!parar) {
            if (::poll(fds.data(), fds.size(), 50) <= 0) {
                continue;
            }
            for (size_t i = 0; i < fds.size(); ++i) {
                if ((fds[i].revents & (POLLIN | POLLHUP)) == 0) {
                    continue;
                }
                if (i == 0) {
                    const int c = ::accept4(ouvinte.fd, nullptr, nullptr, SOCK_CLOEXEC);
                    if (c >= 0) {
                        fds.push_back({c, POLLIN, 0});
                    }
                    continue;
                }
                char buffer[4096];
                const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    const std::lock_guard<std::mutex> g(guarda);
                    recebido.append(buffer, static_cast<size_t>(n));
                } else {
                    ::close(fds[i].fd);
                    fds[i].fd = -1;
                }
            }
            std::erase_if(fds, [](const pollfd& p) { return p.fd < 0; });
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            ::close(fds[i].fd);
        }
    });

    Inicia();
    const Resposta r = Pagar("tok", "55", "42.00");
    EXPECT_TRUE(r.Status) << r.Mensagem << "\n" << Log();
    const bool chegou = tefsupport::Aguarda([&] {
        const std::lock_guard<std::mutex> g(guarda);
        return Contem(recebido, "NSU: " + r.NSU);
    });
    parar = true;
    impressora.join();
    EXPECT_TRUE(chegou) << recebido;
    EXPECT_TRUE(Contem(recebido,
                       "CART\xC7O DE CR\x90"
                       "DITO"))
        << recebido;
    EXPECT_FALSE(Contem(recebido, "VIA DO ESTABELECIMENTO"));
}

// Once the gateway has the confirmation, the payment stands: neither a receipt printer that can no
// longer be reached nor an application log that went away turns it into a failure.
struct CasoDepoisDaConfirmacao {
    const char* name;
    bool semImpressora;  // else without the application log
};

class AfterTheConfirmationTest : public PaymentTest,
                                 public ::testing::WithParamInterface<CasoDepoisDaConfirmacao> {};

TEST_P(AfterTheConfirmationTest, ThePaymentStands) {
    // A printer on a TCP port that the test closes once the sale is under way.
    Ouvinte ouvinte;
    ASSERT_GE(ouvinte.fd, 0);
    if (GetParam().semImpressora) {
        porta = ouvinte.Porta();
    }

    // Every file of the simulator 1 s late: time to take the printer or the log away between
    // the step seen in the journal and the next one of the program.
    Inicia({"--delay", "1000"}, 5);
    auto pagamento = std::async(std::launch::async, [] { return Pagar("tok", "3", "7.77"); });
    const char* passo = GetParam().semImpressora ? "CRT" : "CNF";
    ASSERT_TRUE(tefsupport::Aguarda([&] { return !Com(sim->Diario(), passo).empty(); }, 60000))
        << program->Output();
    if (GetParam().semImpressora) {
        ouvinte.Fecha();  // the activation at the confirmation is refused
    } else {
        fs::remove(dir.path() / "KORVEL_LOG.txt");
    }
    const Resposta r = pagamento.get();
    ASSERT_TRUE(r.respondeu) << program->Output();
    EXPECT_TRUE(r.Status) << r.Mensagem;
    EXPECT_EQ(r.Mensagem, kConcluido);
    ASSERT_EQ(Com(sim->Diario(), "CNF").size(), 1u);
    EXPECT_EQ(Com(sim->Diario(), "CNF")[0].NSU, r.NSU);
    EXPECT_TRUE(Com(sim->Diario(), "NCN").empty());
    if (GetParam().semImpressora) {
        // The receipt was not printed: the files stay, so that the next initialisation
        // confirms the sale again and prints its receipt, and the log says why.
        EXPECT_EQ(Arquivos(dir.path() / "TEF").size(), 1u);
        EXPECT_TRUE(Contem(Log(), "Erro: ")) << Log();
    }
}

INSTANTIATE_TEST_SUITE_P(Falhas, AfterTheConfirmationTest,
                         ::testing::Values(CasoDepoisDaConfirmacao{"SemImpressora", true},
                                           CasoDepoisDaConfirmacao{"SemLog", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// SIGTERM or SIGINT while a payment waits for the gateway's answer: the payment gives up its
// waits and is answered, the program ends cleanly, nothing is confirmed.
class EndDuringPaymentTest : public PaymentTest, public ::testing::WithParamInterface<int> {};

TEST_P(EndDuringPaymentTest, ThePaymentIsAnsweredAndTheProgramEnds) {
    // The response is written half, then nothing for a minute: a customer at the PIN pad.
    Inicia({"--slow-response", "60000"});
    auto pagamento = std::async(std::launch::async, [] { return Pagar("tok", "9", "19.99"); });
    ASSERT_TRUE(tefsupport::Aguarda(
        [&] {
            return !Com(sim->Diario(), "CRT").empty() &&
                   fs::exists(fs::path(sim->Pasta()) / "resp" / "intpos.001");
        },
        60000))
        << program->Output();

    ASSERT_EQ(::kill(program->Pid(), GetParam()), 0);
    ASSERT_EQ(pagamento.wait_for(kPatience), std::future_status::ready);
    const Resposta r = pagamento.get();
    ASSERT_TRUE(r.respondeu) << "the payment was abandoned instead of answered:\n"
                             << program->Output();
    EXPECT_FALSE(r.Status);
    EXPECT_EQ(r.Mensagem, kNaoProcessado);
    // A payment that kept waiting would be abandoned unanswered when the server's stop grace
    // (10 s) runs out.
    ASSERT_TRUE(program->WaitForEnd()) << program->Output();
    EXPECT_TRUE(WIFEXITED(program->Status()) && WEXITSTATUS(program->Status()) == 0)
        << program->Output();
    EXPECT_TRUE(Com(sim->Diario(), "CNF").empty());
}

INSTANTIATE_TEST_SUITE_P(Sinais, EndDuringPaymentTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

// SIGTERM while the program waits for the activity check that comes before the confirmation. A
// wait cut short by the end of the program says nothing about the gateway program: none is
// started (a second one on the same folder would answer requests twice). The approval keeps its
// backup copy, so the next start confirms it, and the payment is answered as approved with its
// confirmation pending.
TEST_F(PaymentTest, AnEndDuringTheConfirmationStartsNoGatewayProgram) {
    sim = std::make_unique<GpSimulator>(std::vector<std::string>{"--delay", "1500"});
    const fs::path pasta = sim->Pasta();
    fs::create_symlink(GpSimulator::Programa(), pasta / "gp-simulator");
    support::WriteFile(pasta / "gp-simulator.conf",
                       "journal = iniciado.txt\npid-file = iniciado.pid\npoll = 5\n");
    caminhoGP = (pasta / "gp-simulator").string();
    IniciaPrograma(sim->Pasta(), 5);
    auto pagamento = std::async(std::launch::async, [] { return Pagar("tok", "200", "15.00"); });
    ASSERT_TRUE(tefsupport::Aguarda([&] { return AtvDepoisDoCrt(); }, 60000)) << program->Output();
    ASSERT_EQ(::kill(program->Pid(), SIGTERM), 0);
    ASSERT_EQ(pagamento.wait_for(kPatience), std::future_status::ready);
    const Resposta r = pagamento.get();
    ASSERT_TRUE(program->WaitForEnd()) << program->Output();

    const fs::path pid = pasta / "iniciado.pid";
    if (fs::exists(pid)) {
        const pid_t iniciado = std::stoi(support::ReadFile(pid));
        ::kill(iniciado, SIGTERM);
        tefsupport::Aguarda([&] { return !tefsupport::ProcessoVivo(iniciado); });
    }
    EXPECT_FALSE(fs::exists(pid)) << "a gateway program was started";
    EXPECT_FALSE(
        Contem(Log(), "O Gerenciador Padrão não está ativo e será ativado automaticamente!"));
    ASSERT_TRUE(Com(sim->Diario(), "CNF").empty()) << "ended too late";
    EXPECT_TRUE(Com(sim->Diario(), "NCN").empty());
    EXPECT_EQ(Arquivos(dir.path() / "TEF").size(), 1u) << "the approval lost its backup copy";
    ASSERT_TRUE(r.respondeu) << program->Output();
    EXPECT_FALSE(r.Status);
    EXPECT_TRUE(Contem(r.Mensagem, "A confirmação fica pendente")) << r.Mensagem;
    EXPECT_FALSE(r.NSU.empty());
}

// The program killed after the gateway approved a sale and before it was confirmed: the next
// payment's initialisation confirms it (never undoes it), and that payment goes through.
TEST_F(PaymentTest, AHalfDonePaymentIsFinishedByTheNextOne) {
    // Every file of the simulator comes 1.5 s late, so the program can be caught waiting for
    // the activity check that comes before the confirmation.
    Inicia({"--delay", "1500"}, 5);
    auto pagamento = std::async(std::launch::async, [] { return Pagar("tok", "100", "31.50"); });
    ASSERT_TRUE(tefsupport::Aguarda([&] { return AtvDepoisDoCrt(); }, 60000)) << program->Output();
    ASSERT_EQ(::kill(program->Pid(), SIGKILL), 0);
    program->WaitForEnd();
    pagamento.wait();
    ASSERT_TRUE(Com(sim->Diario(), "CNF").empty()) << "killed too late";
    const auto backups = Arquivos(dir.path() / "TEF");
    ASSERT_EQ(backups.size(), 1u) << "no backup copy was written";
    const std::string copia = support::ReadFile(dir.path() / "TEF" / backups[0]);
    std::smatch nsu;
    ASSERT_TRUE(std::regex_search(copia, nsu, std::regex(R"(012-000 = (\d+))"))) << copia;
    const std::string nsuAprovado = nsu[1];

    sim->Parar();
    sim->Iniciar({});
    program.reset();
    IniciaPrograma(sim->Pasta());
    const Resposta r = Pagar("tok", "101", "12.00");
    ASSERT_TRUE(r.respondeu) << program->Output();
    EXPECT_TRUE(r.Status) << r.Mensagem << "\n" << Log();

    const auto diario = sim->Diario();
    const auto crt = Com(diario, "CRT");
    ASSERT_EQ(crt.size(), 2u);
    const auto cnf = Com(diario, "CNF");
    ASSERT_EQ(cnf.size(), 2u) << ::testing::PrintToString(Cabecalhos(diario));
    // The half-done sale is confirmed first, then the new one; neither is undone.
    EXPECT_EQ(cnf[0].NSU, nsuAprovado);
    EXPECT_EQ(cnf[1].NSU, r.NSU);
    EXPECT_NE(r.NSU, nsuAprovado);
    EXPECT_TRUE(Com(diario, "NCN").empty()) << ::testing::PrintToString(Cabecalhos(diario));
    EXPECT_TRUE(Com(diario, "CNC").empty());
    EXPECT_TRUE(Restos().empty()) << ::testing::PrintToString(Restos());
}

// An amount with a half cent is rounded once, halves away from zero, and that amount is checked,
// sent and approved.
TEST_F(PaymentTest, AHalfCentIsRoundedOnceAndTheSaleGoesThrough) {
    Inicia();
    const Resposta r = Pagar("tok", "5", "10.505");
    ASSERT_TRUE(r.respondeu) << program->Output();
    EXPECT_TRUE(r.Status) << r.Mensagem << "\n" << Log();
    ASSERT_EQ(Com(sim->Diario(), "CRT").size(), 1u);
    EXPECT_EQ(Com(sim->Diario(), "CRT")[0].Valor, "1051");
}

// The gateway acknowledges the sale after the status wait ended, and approves it once its late
// status is taken away, which the next payment's initialisation does: the approval lands while
// that payment runs. It is undone, never deleted unread by the next request, and that payment
// goes through; nothing is confirmed for the first.
TEST_F(PaymentTest, AnApprovalThatLandsAfterThePaymentGaveUpIsUndone) {
    Inicia({"--slow-sale", "4000", "--nsu-start", "710000"}, 3);
    const Resposta primeira = Pagar("tok", "1", "10.00");
    ASSERT_TRUE(primeira.respondeu) << program->Output();
    EXPECT_FALSE(primeira.Status);
    EXPECT_EQ(primeira.Mensagem, kNaoProcessado);
    const fs::path sts = fs::path(sim->Pasta()) / "resp" / "intpos.sts";
    ASSERT_TRUE(tefsupport::Aguarda([&] { return fs::exists(sts); }, 60000));

    // The same gateway program, the program started again with a longer status wait.
    program.reset();
    IniciaPrograma(sim->Pasta(), 30);
    const Resposta segunda = Pagar("tok", "2", "20.00");
    ASSERT_TRUE(segunda.respondeu) << program->Output();
    EXPECT_TRUE(segunda.Status) << segunda.Mensagem << "\n" << Log();
    EXPECT_EQ(segunda.NSU, "710001");
    const auto diario = sim->Diario();
    ASSERT_EQ(Com(diario, "NCN").size(), 1u) << ::testing::PrintToString(Cabecalhos(diario));
    EXPECT_EQ(Com(diario, "NCN")[0].NSU, "710000");
    ASSERT_EQ(Com(diario, "CNF").size(), 1u);
    EXPECT_EQ(Com(diario, "CNF")[0].NSU, "710001");
    const std::string tefLog = platform::Cp1252ToUtf8(support::ReadFile(dir.File("TEF_LOG.txt")));
    EXPECT_TRUE(Contem(tefLog, "Resposta aprovada sem cópia de segurança: NSU 710000")) << tefLog;
    EXPECT_TRUE(Restos().empty()) << ::testing::PrintToString(Restos());
}

// The gateway approves and then never acknowledges the confirmation. The payment is not
// answered as a success: it names the approved transaction and says its confirmation is
// pending; the backup copy stays, nothing is printed, nothing undone. The next payment's
// initialisation confirms it and prints its receipt.
TEST_F(PaymentTest, AConfirmationTheGatewayNeverAcknowledgedIsNotASuccess) {
    extraTef = "ESPERA_CONFIRMACAO=2\r\n";
    Inicia({"--ignore", "CNF", "--nsu-start", "730000"}, 2);
    const Resposta r = Pagar("tok", "3", "30.00");
    ASSERT_TRUE(r.respondeu) << program->Output();
    EXPECT_FALSE(r.Status);
    EXPECT_EQ(r.Mensagem,
              "Cartão aprovado, mas o Gerenciador Padrão não confirmou o recebimento da "
              "confirmação. A confirmação fica pendente e será enviada na próxima inicialização "
              "do TEF. Não cobre esta venda novamente.");
    EXPECT_EQ(r.NSU, "730000");
    EXPECT_EQ(r.Rede, "SIMULADOR");
    EXPECT_FALSE(r.cAut.empty());
    EXPECT_FALSE(Com(sim->Diario(), "CNF").empty());
    EXPECT_TRUE(Com(sim->Diario(), "NCN").empty());
    EXPECT_EQ(Arquivos(dir.path() / "TEF").size(), 1u) << "the approval lost its backup copy";
    EXPECT_EQ(Cupom(), "");

    sim->Parar();
    fs::remove(fs::path(sim->Pasta()) / "req" / "intpos.001");
    sim->Iniciar({"--nsu-start", "740000"});
    const size_t antes = Com(sim->Diario(), "CNF").size();
    const Resposta proxima = Pagar("tok", "4", "40.00");
    ASSERT_TRUE(proxima.respondeu) << program->Output();
    EXPECT_TRUE(proxima.Status) << proxima.Mensagem << "\n" << Log();
    const auto cnf = Com(sim->Diario(), "CNF");
    ASSERT_EQ(cnf.size(), antes + 2) << ::testing::PrintToString(Cabecalhos(sim->Diario()));
    EXPECT_EQ(cnf[antes].NSU, "730000");
    EXPECT_EQ(cnf[antes + 1].NSU, "740000");
    // Its receipt was printed by the initialisation (the file port keeps only the last one).
    EXPECT_TRUE(Contem(Log(), "Favor reimprimir último Cupom.")) << Log();
    EXPECT_TRUE(Contem(Log(), "NSU: 730000")) << Log();
    EXPECT_TRUE(Restos().empty()) << ::testing::PrintToString(Restos());
}

// An approval of another amount than the sale's is undone and the payment fails saying so.
TEST_F(PaymentTest, AnApprovalOfAnotherAmountIsUndone) {
    Inicia({"--sale-field", "003-000=500", "--nsu-start", "750000"});
    const Resposta r = Pagar("tok", "5", "10.50");
    ASSERT_TRUE(r.respondeu) << program->Output();
    EXPECT_FALSE(r.Status);
    EXPECT_TRUE(std::regex_search(r.Mensagem, std::regex(R"(\(R\$ 5[.,]00\).*\(R\$ 10[.,]50\))")))
        << r.Mensagem;
    EXPECT_TRUE(Contem(r.Mensagem, "A transação foi desfeita.")) << r.Mensagem;
    EXPECT_EQ(r.NSU, "");
    ASSERT_EQ(Com(sim->Diario(), "NCN").size(), 1u);
    EXPECT_EQ(Com(sim->Diario(), "NCN")[0].NSU, "750000");
    EXPECT_TRUE(Com(sim->Diario(), "CNF").empty());
    EXPECT_EQ(Cupom(), "");
    EXPECT_TRUE(Restos().empty()) << ::testing::PrintToString(Restos());
}

// A backup copy (and its response file) holding an amount no sale can have no longer stops
// every payment: it is set aside, and the payment goes through.
TEST_F(PaymentTest, ABackupCopyWithAnImpossibleAmountDoesNotBlockThePayments) {
    const std::string linhas =
        "000-000 = CRT\r\n001-000 = 7\r\n002-000 = 9\r\n003-000 = 100000000000000000000000\r\n"
        "009-000 = 0\r\n010-000 = REDE\r\n012-000 = 4711\r\n027-000 = FIN4711\r\n"
        "899-002 = 01\r\n999-999 = 0\r\n";
    fs::create_directories(dir.path() / "TEF");
    support::WriteFile(dir.path() / "TEF" / "Pdv_TEF_DIAL_001.tef", linhas);
    Inicia();
    support::WriteFile(fs::path(sim->Pasta()) / "resp" / "intpos.001", linhas);
    const Resposta r = Pagar("tok", "6", "12.00");
    ASSERT_TRUE(r.respondeu) << program->Output();
    EXPECT_TRUE(r.Status) << r.Mensagem << "\n" << Log();
    EXPECT_TRUE(fs::exists(dir.path() / "TEF" / "Pdv_TEF_DIAL_001.tef.invalido"));
    EXPECT_EQ(Com(sim->Diario(), "CNF").size(), 1u);
}

// A gateway program that takes a repeated request number for a request it answered already:
// two payments in a row both go through, because no number is used twice.
TEST_F(PaymentTest, PaymentsInARowNeverRepeatARequestNumber) {
    Inicia({"--ignore-repeats"});
    for (const char* nota : {"1", "2", "3"}) {
        const Resposta r = Pagar("tok", nota, "10.00");
        ASSERT_TRUE(r.respondeu) << program->Output();
        EXPECT_TRUE(r.Status) << nota << ": " << r.Mensagem << "\n" << Log();
    }
    std::vector<std::string> numeros;
    for (const auto& r : sim->Diario()) {
        numeros.push_back(r.Header + r.ID);
    }
    std::sort(numeros.begin(), numeros.end());
    EXPECT_EQ(std::adjacent_find(numeros.begin(), numeros.end()), numeros.end());
}

// A response file that is no answer (junk, forever): the wait ends at the longest response wait
// of Korvel.ini, the payment is answered, and the next one goes through.
TEST_F(PaymentTest, AJunkResponseEndsAtTheLongestResponseWait) {
    extraTef = "ESPERA_RESPOSTA=3\r\n";
    Inicia({"--sale-response", "junk"});
    const Resposta r = Pagar("tok", "7", "10.00");
    ASSERT_TRUE(r.respondeu) << program->Output();
    EXPECT_FALSE(r.Status);
    EXPECT_EQ(r.Mensagem, kNaoProcessado);

    sim->Parar();
    sim->Iniciar({});
    const Resposta proxima = Pagar("tok", "8", "10.00");
    ASSERT_TRUE(proxima.respondeu) << program->Output();
    EXPECT_TRUE(proxima.Status) << proxima.Mensagem << "\n" << Log();
}

// A gateway program that another user could have put or changed (here: writable by everybody,
// in the gateway folder) is never run: the payment is answered as for a gateway program that
// cannot be started, and both logs say why. (The check reads owners and modes, so it holds for a
// test run as root too.)
TEST_F(PaymentTest, AGatewayProgramOthersCouldChangeIsNotRun) {
    const fs::path pasta = dir.path() / "tef_dial";
    fs::create_directories(pasta / "req");
    fs::create_directories(pasta / "resp");
    const fs::path programa = pasta / "tef_dial.sh";
    const fs::path marca = dir.path() / "executado";
    support::WriteFile(programa, "#!/bin/sh\nid > '" + marca.string() + "'\n");
    fs::permissions(programa, fs::perms::all);
    caminhoGP = programa.string();
    IniciaPrograma(pasta.string(), 1);
    const Resposta r = Pagar("tok", "9", "9.99");
    ASSERT_TRUE(r.respondeu) << program->Output();
    EXPECT_FALSE(r.Status);
    EXPECT_EQ(r.Mensagem, kSemGerenciador);
    EXPECT_FALSE(fs::exists(marca)) << support::ReadFile(marca);
    EXPECT_TRUE(Contem(Log(), "não foi executado: outro usuário pode alterá-lo")) << Log();
    const std::string tefLog = platform::Cp1252ToUtf8(support::ReadFile(dir.File("TEF_LOG.txt")));
    EXPECT_TRUE(Contem(tefLog, "AtivarGP: O Gerenciador Padrão " + programa.string())) << tefLog;
}

}  // namespace
