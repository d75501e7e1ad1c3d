// GET /api/tef/{NumeroNf} on the real program: a calling program that lost a payment's answer
// (its HTTP client gave up, its connection dropped, it or this program restarted) asks for it.
// The gateway simulator runs as a separate process on a folder of the test's own, the receipt
// printer on a file port; the payment journal lies beside the program's executable.

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ProgramProcess.h"
#include "support/CaseName.h"
#include "support/HttpClient.h"
#include "support/TempDir.h"
#include "tef/support/GpSimulator.h"

namespace {

using namespace program_test;
namespace fs = std::filesystem;
namespace json = boost::json;
using tefsupport::Aguarda;
using tefsupport::Cabecalhos;
using tefsupport::Com;
using tefsupport::GpSimulator;

// A deadline for what the program does on its own (a sale against the simulator), generous for a
// loaded machine.
constexpr int kPaciencia = 90000;

std::string Corpo(const std::string& token, const std::string& numeroNf, const std::string& valor) {
    return "{\"Token\":" + json::serialize(json::value(token)) +
           ",\"NumeroNf\":" + json::serialize(json::value(numeroNf)) + ",\"Valor\":" + valor + "}";
}

// POST /api/tef; the answer's object, or nothing when none came.
std::optional<json::object> Pagar(const std::string& token, const std::string& numeroNf,
                                  const std::string& valor) {
    try {
        const auto reply = support::Send(
            ProgramPort(), support::http::verb::post, "/api/tef", Corpo(token, numeroNf, valor),
            {{"Authorization", support::kGoodAuthorization}, {"Content-Type", "application/json"}});
        return json::parse(reply.body()).as_object();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

struct Consulta {
    unsigned status = 0;
    json::object corpo;
};

// GET /api/tef/{numeroNf}.
Consulta Consultar(const std::string& numeroNf, bool autenticado = true) {
    support::Headers headers;
    if (autenticado) {
        headers.emplace_back("Authorization", support::kGoodAuthorization);
    }
    const auto reply =
        support::Send(ProgramPort(), support::http::verb::get, "/api/tef/" + numeroNf, {}, headers);
    Consulta consulta;
    consulta.status = reply.result_int();
    boost::system::error_code erro;
    const json::value corpo = json::parse(reply.body(), erro);
    if (!erro && corpo.is_object()) {
        consulta.corpo = corpo.as_object();
    }
    return consulta;
}

std::string Texto(const json::object& objeto, const char* campo) {
    const json::value* valor = objeto.if_contains(campo);
    return valor != nullptr && valor->is_string() ? std::string(valor->as_string()) : "<ausente>";
}

std::string Estado(const std::string& numeroNf) {
    return Texto(Consultar(numeroNf).corpo, "Estado");
}

// Waits until the payment of `numeroNf` is no longer running; its last answer.
Consulta AguardaFim(const std::string& numeroNf) {
    Consulta consulta;
    Aguarda(
        [&] {
            consulta = Consultar(numeroNf);
            return consulta.status == 200 && Texto(consulta.corpo, "Estado") != "EM_ANDAMENTO";
        },
        kPaciencia);
    return consulta;
}

// What the payment answered is what the query answers, member by member.
void ComoOPagamento(const json::object& consulta, const json::object& pagamento) {
    for (const char* campo : {"Status", "Mensagem", "Rede", "NSU", "cAut"}) {
        EXPECT_EQ(consulta.at(campo), pagamento.at(campo)) << campo;
    }
}

class PaymentQueryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const auto why = WhyPortUnavailable()) {
            GTEST_SKIP() << *why;
        }
    }

    void Inicia(const std::vector<std::string>& opcoes) {
        sim = std::make_unique<GpSimulator>(opcoes);
        Reinicia();
    }

    // The program (again) on the same folder, journal and gateway.
    void Reinicia() {
        program.reset();
        program = std::make_unique<Program>(
            dir, Program::Environment{}, "",
            "[TEF]\r\nPATH=" + sim->Pasta() +
                "\r\nPATH_GP=\r\nESPERA_SLEEP=10\r\nESPERA_STS=10\r\nESPERA_MENSAGEM=0\r\n" +
                extraTef + "[POS_PRINTER]\r\nPORTA=FILE:" + dir.File("cupom.prn") + "\r\n");
        ASSERT_TRUE(program->WaitForPort()) << program->Output();
    }

    std::string Diario() const { return dir.File("TEF_PAGAMENTOS.txt"); }

    support::TempDir dir;
    std::string extraTef;
    std::unique_ptr<GpSimulator> sim;
    std::unique_ptr<Program> program;
};

// The caller's connection closes while the customer is at the PIN pad. The query answers at once
// that the payment runs (the payment holds its lock all along); the payment goes on, and the
// query then gives the approval the caller missed, with the NSU the gateway confirmed.
TEST_F(PaymentQueryTest, ACallerThatHungUpReadsTheApprovalItMissed) {
    // The sale's response is written in two halves 8 s apart: the customer typing the PIN, long
    // enough for the query and the hang-up to come first on a busy machine, short of the 10 s after
    // which a half-written response that does not change is judged as it stands.
    Inicia({"--slow-response", "8000", "--nsu-start", "810000"});
    const int fd = Connect(ProgramPort());
    ASSERT_GE(fd, 0);
    const std::string corpo = Corpo("tok", "5001", "25.90");
    const std::string pedido =
        "POST /api/tef HTTP/1.1\r\nHost: localhost\r\nAuthorization: " +
        support::kGoodAuthorization +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(corpo.size()) +
        "\r\n\r\n" + corpo;
    ASSERT_EQ(::send(fd, pedido.data(), pedido.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(pedido.size()));
    ASSERT_TRUE(Aguarda(
        [&] {
            return !Com(sim->Diario(), "CRT").empty() &&
                   fs::exists(fs::path(sim->Pasta()) / "resp" / "intpos.001");
        },
        kPaciencia))
        << program->Output();

    const Consulta andamento = Consultar("5001");
    EXPECT_EQ(andamento.status, 200u);
    EXPECT_EQ(Texto(andamento.corpo, "Estado"), "EM_ANDAMENTO");
    EXPECT_EQ(Texto(andamento.corpo, "NumeroNf"), "5001");
    EXPECT_EQ(Texto(andamento.corpo, "Fim"), "");
    ASSERT_TRUE(Com(sim->Diario(), "CNF").empty()) << "the sale ended before it was asked for";
    ::close(fd);  // the caller gives up

    const Consulta fim = AguardaFim("5001");
    ASSERT_EQ(fim.status, 200u) << program->Output();
    EXPECT_EQ(Texto(fim.corpo, "Estado"), "APROVADO");
    EXPECT_EQ(fim.corpo.at("Status"), json::value(true));
    EXPECT_EQ(Texto(fim.corpo, "Mensagem"), "TEF concluído com sucesso!");
    EXPECT_EQ(Texto(fim.corpo, "Rede"), "SIMULADOR");
    EXPECT_EQ(fim.corpo.at("Valor").to_number<double>(), 25.9);
    EXPECT_NE(Texto(fim.corpo, "Fim"), "");
    const auto cnf = Com(sim->Diario(), "CNF");
    ASSERT_EQ(cnf.size(), 1u) << ::testing::PrintToString(Cabecalhos(sim->Diario()));
    EXPECT_EQ(Texto(fim.corpo, "NSU"), cnf[0].NSU);
    EXPECT_EQ(cnf[0].NSU, "810000");
    EXPECT_TRUE(Com(sim->Diario(), "NCN").empty());
}

// While the gateway waits (a customer who never finishes), the query answers at once that the
// payment runs; a second order of the same number, refused because one runs, does not hide it.
// The program ends: the payment is answered, and the query after a restart says the same.
TEST_F(PaymentQueryTest, TheRunningStateWhileTheGatewayWaits) {
    Inicia({"--slow-response", "600000"});
    auto pagamento = std::async(std::launch::async, [] { return Pagar("tok", "6001", "12"); });
    ASSERT_TRUE(Aguarda([&] { return !Com(sim->Diario(), "CRT").empty(); }, kPaciencia))
        << program->Output();
    // A query that waited for the payment would wait for the customer: ten minutes.
    auto primeira = std::async(std::launch::async, [] { return Estado("6001"); });
    if (primeira.wait_for(kPatience) != std::future_status::ready) {
        ::kill(program->Pid(), SIGTERM);
        FAIL() << "the query waited for the payment";
    }
    EXPECT_EQ(primeira.get(), "EM_ANDAMENTO");
    const auto segunda = Pagar("tok", "6001", "12");
    ASSERT_TRUE(segunda);
    EXPECT_EQ(Texto(*segunda, "Mensagem"),
              "Já existe um pagamento em andamento. Aguarde o término dele e tente novamente.");
    const Consulta andamento = Consultar("6001");
    EXPECT_EQ(Texto(andamento.corpo, "Estado"), "EM_ANDAMENTO");
    EXPECT_EQ(Texto(andamento.corpo, "Mensagem"), "Pagamento em andamento.");
    EXPECT_EQ(andamento.corpo.at("Valor").to_number<double>(), 12.0);
    EXPECT_NE(pagamento.wait_for(std::chrono::seconds(0)), std::future_status::ready)
        << "the query was answered only once the payment had ended";

    ASSERT_EQ(::kill(program->Pid(), SIGTERM), 0);
    const auto respondido = pagamento.get();
    ASSERT_TRUE(respondido) << program->Output();
    ASSERT_TRUE(program->WaitForEnd()) << program->Output();
    Reinicia();
    const Consulta depois = Consultar("6001");
    EXPECT_EQ(Texto(depois.corpo, "Estado"), "NAO_PROCESSADO");
    ComoOPagamento(depois.corpo, *respondido);
}

// Each outcome of a payment, asked for after it was answered and again after a restart of the
// program: the same Status, Mensagem, Rede, NSU and cAut as the payment's answer.
struct CasoDesfecho {
    const char* name;
    std::vector<std::string> opcoes;
    const char* extraTef;
    const char* token;
    const char* valor;
    const char* estado;
};

class PaymentOutcomeQueryTest : public PaymentQueryTest,
                                public ::testing::WithParamInterface<CasoDesfecho> {};

TEST_P(PaymentOutcomeQueryTest, AnswersWhatThePaymentAnswered) {
    extraTef = GetParam().extraTef;
    Inicia(GetParam().opcoes);
    const auto pagamento = Pagar(GetParam().token, "7001", GetParam().valor);
    ASSERT_TRUE(pagamento) << program->Output();
    for (const bool reiniciado : {false, true}) {
        SCOPED_TRACE(reiniciado ? "after a restart" : "at once");
        if (reiniciado) {
            Reinicia();
        }
        const Consulta consulta = Consultar("7001");
        ASSERT_EQ(consulta.status, 200u);
        EXPECT_EQ(Texto(consulta.corpo, "NumeroNf"), "7001");
        EXPECT_EQ(Texto(consulta.corpo, "Estado"), GetParam().estado);
        ComoOPagamento(consulta.corpo, *pagamento);
        EXPECT_NE(Texto(consulta.corpo, "Inicio"), "");
        EXPECT_NE(Texto(consulta.corpo, "Fim"), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Desfechos, PaymentOutcomeQueryTest,
    ::testing::Values(CasoDesfecho{"Recusa", {"--decline"}, "", "tok", "12.50", "NAO_PROCESSADO"},
                      // Approved, the confirmation never acknowledged.
                      CasoDesfecho{"ConfirmacaoPendente",
                                   {"--ignore", "CNF", "--nsu-start", "730000"},
                                   "ESPERA_CONFIRMACAO=2\r\n",
                                   "tok",
                                   "30.00",
                                   "CONFIRMACAO_PENDENTE"},
                      CasoDesfecho{"RecusadoAntesDoGerenciador", {}, "", "", "10", "RECUSADO"}),
    support::CaseName());

// The program killed during a sale, started again: the query says the payment was interrupted
// until the next payment settles it, then what that settled: the confirmation of an approval that
// had its backup copy; nothing charged for a sale killed at the PIN pad (the half-written approval
// and the restarted gateway's answer to the stale request are both undone).
struct CasoMorte {
    const char* name;
    std::vector<std::string> opcoes;
    bool aprovada;  // killed after the approval, before its confirmation
};

class KilledPaymentQueryTest : public PaymentQueryTest,
                               public ::testing::WithParamInterface<CasoMorte> {};

TEST_P(KilledPaymentQueryTest, ShowsWhatTheNextInitialisationSettled) {
    Inicia(GetParam().opcoes);
    auto pagamento = std::async(std::launch::async, [] { return Pagar("tok", "8001", "31.50"); });
    ASSERT_TRUE(Aguarda(
        [&] {
            const auto cabecalhos = Cabecalhos(sim->Diario());
            const auto crt = std::find(cabecalhos.begin(), cabecalhos.end(), "CRT");
            if (crt == cabecalhos.end()) {
                return false;
            }
            // After the approval: the activity check before the confirmation has come. Before:
            // the customer is at the PIN pad (half the response written).
            return GetParam().aprovada ? std::find(crt, cabecalhos.end(), "ATV") != cabecalhos.end()
                                       : fs::exists(fs::path(sim->Pasta()) / "resp" / "intpos.001");
        },
        kPaciencia))
        << program->Output();
    ASSERT_EQ(::kill(program->Pid(), SIGKILL), 0);
    program->WaitForEnd();
    pagamento.wait();
    ASSERT_TRUE(Com(sim->Diario(), "CNF").empty()) << "killed too late";

    sim->Parar();
    Reinicia();
    const Consulta interrompido = Consultar("8001");
    EXPECT_EQ(Texto(interrompido.corpo, "Estado"), "INTERROMPIDO");
    EXPECT_EQ(interrompido.corpo.at("Status"), json::value(false));
    EXPECT_EQ(Texto(interrompido.corpo, "Fim"), "");

    sim->Iniciar({"--nsu-start", "900000"});
    const auto proximo = Pagar("tok", "8002", "5.00");
    ASSERT_TRUE(proximo) << program->Output();
    EXPECT_EQ(proximo->at("Status"), json::value(true)) << Texto(*proximo, "Mensagem");
    const Consulta settled = Consultar("8001");
    EXPECT_NE(Texto(settled.corpo, "Fim"), "");
    const auto cnf = Com(sim->Diario(), "CNF");
    if (GetParam().aprovada) {
        EXPECT_EQ(Texto(settled.corpo, "Estado"), "APROVADO");
        EXPECT_EQ(settled.corpo.at("Status"), json::value(true));
        ASSERT_EQ(cnf.size(), 2u) << ::testing::PrintToString(Cabecalhos(sim->Diario()));
        EXPECT_EQ(Texto(settled.corpo, "NSU"), cnf[0].NSU);
        EXPECT_EQ(Texto(interrompido.corpo, "NSU"), cnf[0].NSU);
    } else {
        EXPECT_EQ(Texto(settled.corpo, "Estado"), "NAO_PROCESSADO");
        EXPECT_EQ(settled.corpo.at("Status"), json::value(false));
        EXPECT_EQ(Texto(settled.corpo, "NSU"), "");
        ASSERT_EQ(cnf.size(), 1u) << ::testing::PrintToString(Cabecalhos(sim->Diario()));
    }
    EXPECT_EQ(Texto(Consultar("8002").corpo, "NSU"), cnf.back().NSU);
}

INSTANTIATE_TEST_SUITE_P(
    Mortes, KilledPaymentQueryTest,
    ::testing::Values(CasoMorte{"DepoisDaAprovacao", {"--delay", "1500"}, true},
                      CasoMorte{"NoPinPad", {"--slow-response", "600000"}, false}),
    support::CaseName());

// A crash left the journal's last line half written: it is ignored, the payments before it
// answer, and the next payment is journalled on a line of its own. The file is the owner's only.
TEST_F(PaymentQueryTest, ATornLastLineOfTheJournalIsIgnored) {
    Inicia({"--nsu-start", "820000"});
    const auto primeiro = Pagar("tok", "9001", "9.90");
    ASSERT_TRUE(primeiro) << program->Output();
    ASSERT_EQ(primeiro->at("Status"), json::value(true)) << Texto(*primeiro, "Mensagem");
    program.reset();
    struct stat st {};
    ASSERT_EQ(::stat(Diario().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    support::WriteFile(Diario(), support::ReadFile(Diario()) + "P1\t99\tAPROVADO\t1\t1\t2026-0");

    Reinicia();
    const Consulta primeira = Consultar("9001");
    EXPECT_EQ(Texto(primeira.corpo, "Estado"), "APROVADO");
    ComoOPagamento(primeira.corpo, *primeiro);
    const auto segundo = Pagar("tok", "9002", "8.80");
    ASSERT_TRUE(segundo) << program->Output();
    const Consulta segunda = Consultar("9002");
    EXPECT_EQ(Texto(segunda.corpo, "Estado"), "APROVADO");
    ComoOPagamento(segunda.corpo, *segundo);
    const std::string conteudo = support::ReadFile(Diario());
    EXPECT_EQ(conteudo.find("2026-0P1"), std::string::npos) << conteudo;
    EXPECT_TRUE(conteudo.ends_with("\n"));

    // Read again from the file alone.
    Reinicia();
    EXPECT_EQ(Texto(Consultar("9002").corpo, "NSU"), Texto(*segundo, "NSU"));
}

// A payment journal that cannot be written (a folder stands in its place): the payment is refused
// with the reason before the gateway hears of it, and the query says why it cannot answer.
TEST_F(PaymentQueryTest, WithoutAJournalNoPaymentIsMade) {
    fs::create_directory(Diario());
    Inicia({});
    const auto pagamento = Pagar("tok", "1", "10");
    ASSERT_TRUE(pagamento) << program->Output();
    EXPECT_EQ(pagamento->at("Status"), json::value(false));
    const std::string mensagem = Texto(*pagamento, "Mensagem");
    EXPECT_TRUE(mensagem.starts_with("O pagamento não foi feito: Diário de pagamentos " + Diario()))
        << mensagem;
    EXPECT_TRUE(sim->Diario().empty()) << ::testing::PrintToString(Cabecalhos(sim->Diario()));
    const Consulta consulta = Consultar("1");
    EXPECT_EQ(consulta.status, 500u);
    EXPECT_NE(Texto(consulta.corpo, "message").find(Diario()), std::string::npos);
}

// A number the journal does not hold is 404 with the engine's error object; the route asks for
// the same login as every other.
TEST_F(PaymentQueryTest, AnUnknownNumberIsNotFound) {
    Inicia({});
    const Consulta desconhecido = Consultar("123");
    EXPECT_EQ(desconhecido.status, 404u);
    EXPECT_EQ(Texto(desconhecido.corpo, "classname"), "EPagamentoNaoEncontrado");
    EXPECT_EQ(Texto(desconhecido.corpo, "message"), "Pagamento não encontrado.");
    EXPECT_EQ(desconhecido.corpo.at("statuscode"), json::value(404));
    EXPECT_EQ(Consultar("123", false).status, 401u);
    EXPECT_FALSE(fs::exists(dir.path() / "TEF_LOG.txt")) << "the query reached the gateway";
}

}  // namespace
