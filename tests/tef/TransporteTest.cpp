/*
 * Exercises the file exchange between the TEF_DIAL component and a simulated gateway program. Each
 * fixture test drives requests through Dial() and checks what the exchange left behind: the
 * simulator's journal (Diario), the request, status, response and temporary files, the state
 * callbacks and the log lines. Simulator options such as --no-status, --wrong-id-status,
 * --wrong-id-response and --slow-response, passed when the simulator is started or restarted, make
 * the gateway misbehave in one way per test. Hooks set on tef (OnAguardaResp, OnGravarLog,
 * OnAntesFinalizarRequisicao) let a test watch a wait or inject a fault in the middle of an
 * exchange. Two parameterised suites judge half-written responses and stale files found at
 * start-up.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/FolderWatch.h"
#include "support/CaseName.h"
#include "support/TempDir.h"
#include "tef/EPdvTEF.h"
#include "tef/support/Gateway.h"
#include "tef/support/Mensagem.h"

namespace {

using support::ReadFile;
using support::WriteFile;
using tefsupport::Aguarda;
using tefsupport::GatewayTest;
using tefsupport::GpSimulator;

namespace fs = std::filesystem;
using tefsupport::Mensagem;

using Transporte = GatewayTest;

// Inicializar alone sends exactly one ATV, and the request state callback passes through its five
// states in this order.
TEST_F(Transporte, ActivityCheckHandsTheRequestOverWhole) {
    Inicia();
    std::vector<TPdvTEFDReqEstado> estados;
    tef.OnMudaEstadoReq = [&](TPdvTEFDReqEstado e) { estados.push_back(e); };
    Dial().Inicializar();

    ASSERT_EQ(sim->Diario().size(), 1u);
    // The ID is chosen by the component, so it is taken from the journal before the expected file
    // text is built.
    const std::string id = sim->Diario()[0].ID;
    EXPECT_EQ(sim->Diario()[0].Header, "ATV");
    EXPECT_EQ(sim->RequisicaoRecebida(1),
              "000-000 = ATV\r\n001-000 = " + id + "\r\n999-999 = 0\r\n");
    EXPECT_EQ(estados, (std::vector<TPdvTEFDReqEstado>{reqIniciando, reqCriandoArquivo,
                                                       reqAguardandoResposta, reqConferindoResposta,
                                                       reqFinalizada}));
    // The request stays where the gateway program read it, until the next request begins.
    EXPECT_EQ(ReadFile(Dial().ArqReq()), sim->RequisicaoRecebida(1));
    // Once the status is seen, both the status file and the temporary file are gone.
    EXPECT_FALSE(fs::exists(Dial().ArqSTS()));
    EXPECT_FALSE(fs::exists(Dial().ArqTemp()));
    EXPECT_TRUE(Logou("TEF_DIAL FinalizarRequisicao: ATV, Fim da Espera de: " + Dial().ArqSTS() +
                      " Recebido"));
}

// The worked example: ID 43211 is given explicitly, and the value 25.90 is written as the integer
// 2590 in field 003-000.
TEST_F(Transporte, SaleRequestOfTheWorkedExampleAndItsResponse) {
    IniciaEInicializa();
    std::vector<TPdvTEFDRespEstado> estados;
    tef.OnMudaEstadoResp = [&](TPdvTEFDRespEstado e) { estados.push_back(e); };

    Dial().IniciarRequisicao("CRT", 43211);
    Dial().Req().SetDocumentoVinculado("123456");
    Dial().Req().SetValorTotal(25.90);
    Dial().Req().SetMoeda(0);
    Dial().AdicionarIdentificacao();
    Dial().FinalizarRequisicao();
    // Request 2 is the activity check that every other request begins with.
    EXPECT_EQ(sim->Diario()[1].Header, "ATV");
    // RequisicaoRecebida(3) is the sale: the first ATV came from Inicializar and the second from
    // IniciarRequisicao.
    EXPECT_EQ(sim->RequisicaoRecebida(3),
              "000-000 = CRT\r\n"
              "001-000 = 43211\r\n"
              "002-000 = 123456\r\n"
              "003-000 = 2590\r\n"
              "004-000 = 0\r\n"
              "999-999 = 0\r\n");

    Dial().LerRespostaRequisicao();
    const TPdvTEFDResp& resp = Dial().Resp();
    EXPECT_TRUE(resp.TransacaoAprovada());
    EXPECT_EQ(resp.Header(), "CRT");
    EXPECT_EQ(resp.ID(), 43211);
    EXPECT_DOUBLE_EQ(resp.ValorTotal, 25.90);
    EXPECT_FALSE(resp.NSU.empty());
    EXPECT_EQ(resp.TipoGP, gpTefDial);
    // The first receipt copy has six lines, and the two copies differ.
    EXPECT_EQ(resp.ImagemComprovante1aVia.size(), 6u);
    EXPECT_NE(resp.ImagemComprovante1aVia, resp.ImagemComprovante2aVia);
    EXPECT_EQ(resp.ImagemComprovante1aVia[2], "CARTÃO DE CRÉDITO");
    // Unlike the lone activity check, a request whose response has been read leaves no request
    // file behind.
    EXPECT_FALSE(fs::exists(Dial().ArqReq()));
    EXPECT_EQ(estados, (std::vector<TPdvTEFDRespEstado>{respAguardandoResposta, respNenhum}));

    // An approved payment keeps its response file until it is confirmed.
    Dial().FinalizarResposta(false);
    EXPECT_TRUE(fs::exists(Dial().ArqResp()));
    EXPECT_EQ(tef.EstadoResp(), respConcluida);
    // FinalizarResposta also clears the request, so its header reads empty afterwards.
    EXPECT_EQ(Dial().Req().Header(), "");
}

TEST_F(Transporte, LogDebugWritesTheWholeRequestAndResponse) {
    IniciaEInicializa();
    Dial().LogDebug = true;
    // Venda(1.00) puts 100 in field 003-000. The first log match is the request as sent; the
    // second is the response, which adds the status field 009-000.
    Venda(1.00);
    const std::string id = std::to_string(Dial().Req().ID());
    EXPECT_TRUE(Logou("000-000 = CRT\r\n001-000 = " + id +
                      "\r\n002-000 = 123456\r\n003-000 = 100\r\n004-000 = 0\r\n999-999 = 0"));
    EXPECT_TRUE(Logou("000-000 = CRT\r\n001-000 = " + id +
                      "\r\n002-000 = 123456\r\n003-000 = 100"
                      "\r\n004-000 = 0\r\n009-000 = 0\r\n"));
}

TEST_F(Transporte, NoStatusFileCountsDownAndFails) {
    IniciaEInicializa();
    // The restarted simulator never writes a status, so every ATV must time out after EsperaSTS.
    Reinicia({"--no-status"});
    tef.SetEsperaSTS(2);
    std::vector<int> segundos;
    std::vector<bool> aguardando;
    tef.OnAguardaResp = [&](const std::string& arquivo, int s, bool&) {
        EXPECT_EQ(arquivo, Dial().ArqSTS());
        segundos.push_back(s);
        aguardando.push_back(tef.AguardandoResposta());
    };
    EXPECT_EQ(Mensagem<EPdvTEFDGPNaoResponde>([&] { Dial().ATV(); }),
              "O gerenciador padrão TEF_DIAL não está ativo !");
    ASSERT_GE(segundos.size(), 3u);
    // The remaining seconds count down to 0, and a last call with -1 closes the wait. At that call
    // AguardandoResposta is already false.
    EXPECT_EQ(segundos.front(), 1);  // EsperaSTS 2, one polling interval in
    EXPECT_EQ(segundos[segundos.size() - 2], 0);
    EXPECT_EQ(segundos.back(), -1);
    // Read backwards and without the closing -1, the values ascend, so forwards they never go up.
    EXPECT_TRUE(std::is_sorted(segundos.rbegin() + 1, segundos.rend()));
    EXPECT_TRUE(aguardando.front());
    EXPECT_FALSE(aguardando.back());
    EXPECT_FALSE(tef.AguardandoResposta());
    EXPECT_TRUE(Logou("Fim da Espera de: " + Dial().ArqSTS() + " Não recebido"));
}

TEST_F(Transporte, InterruptedStatusWaitFails) {
    IniciaEInicializa();
    Reinicia({"--no-status"});
    tef.SetEsperaSTS(2);
    std::vector<int> segundos;
    tef.OnAguardaResp = [&](const std::string&, int s, bool& interromper) {
        segundos.push_back(s);
        interromper = true;
    };
    EXPECT_THROW(Dial().ATV(), EPdvTEFDGPNaoResponde);
    // Interrupting at the first callback leaves exactly two calls: one with the remaining second,
    // then the closing -1.
    EXPECT_EQ(segundos, (std::vector<int>{1, -1}));
}

TEST_F(Transporte, StatusOfAnotherRequestFailsAndRemovesTheResponseFile) {
    IniciaEInicializa();
    Reinicia({"--wrong-id-status"});
    // The restarted simulator answers the activity check still in the folder first; its status
    // would otherwise race the request below.
    ASSERT_TRUE(Aguarda([&] { return sim->Diario().size() == 2 && fs::exists(Dial().ArqSTS()); }));
    // Writes a response file just before the request is handed over, to show that the failure over
    // a foreign status removes it too.
    tef.OnAntesFinalizarRequisicao = [&](TPdvTEFDReq&) {
        WriteFile(Dial().ArqResp(), "000-000 = ATV\r\n");
    };
    EXPECT_EQ(Mensagem<EPdvTEFDSTSInvalido>([&] { Dial().ATV(); }),
              "Falha na comunicação com o Gereciador Padrão: TEF_DIAL");
    EXPECT_FALSE(fs::exists(Dial().ArqResp()));
    EXPECT_FALSE(fs::exists(Dial().ArqSTS()));
    EXPECT_EQ(Dial().Req().Header(), "");
}

TEST_F(Transporte, ResponseOfAnotherRequestIsDroppedAndTheRightOneRead) {
    // The simulator first answers with an ID 1000 higher; the log proves that file was dropped as
    // invalid before the right one was read.
    IniciaEInicializa({"--wrong-id-response"});
    Venda(10.00);
    EXPECT_TRUE(Dial().Resp().TransacaoAprovada());
    EXPECT_EQ(Dial().Resp().ID(), Dial().Req().ID());
    EXPECT_TRUE(Logou(
        "TEF_DIAL LerRespostaRequisicao: CRT, Arquivo inválido desprezado: \"" + Dial().ArqResp() +
        "\"\r\n000-000 = CRT\r\n001-000 = " + std::to_string(Dial().Req().ID() + 1000)));
}

// The response of another request is an approval: it is kept to be undone and taken away, and
// the gateway writes the right one at once. That one is read, not deleted with the other.
TEST_F(Transporte, TheResponseThatFollowsAnApprovalTakenAwayIsRead) {
    IniciaEInicializa({"--wrong-id-response"});
    Dial().EsperaResposta = 30;  // a lost response ends the test instead of hanging it
    // Holding the component inside its log call until the next response exists makes the read that
    // follows meet that file.
    tef.OnGravarLog = [this](TPdvTEFDTipo, const std::string& linha, bool&) {
        log.push_back(linha);
        if (linha.find("Guardada para desfazer") != std::string::npos) {
            EXPECT_TRUE(Aguarda([&] { return fs::exists(Dial().ArqResp()); }));
        }
    };
    Venda(10.00);
    EXPECT_TRUE(Dial().Resp().TransacaoAprovada());
    EXPECT_EQ(Dial().Resp().ID(), Dial().Req().ID());
}

// A gateway program may write its response in place; what the system finds half-written (header
// and ID, no trailer yet) is read again later, never deleted.
TEST_F(Transporte, ResponseStillBeingWrittenIsWaitedFor) {
    IniciaEInicializa({"--slow-response", "400"});
    bool viuMetade = false;
    // Records whether any look at the response file found it without its 999-999 trailer, that is,
    // half-written.
    tef.OnAguardaResp = [&](const std::string& arquivo, int, bool&) {
        if (arquivo == Dial().ArqResp() && fs::exists(arquivo)) {
            viuMetade = viuMetade || ReadFile(arquivo).find("999-999") == std::string::npos;
        }
    };
    Venda(25.90);
    EXPECT_TRUE(viuMetade);
    EXPECT_TRUE(Dial().Resp().TransacaoAprovada());
    EXPECT_EQ(Dial().Resp().Trailer, "0");
    EXPECT_EQ(Dial().Resp().ImagemComprovante1aVia.size(), 6u);
    // No log line calls the partial file invalid, so it was only waited for.
    EXPECT_FALSE(Logou("inválido"));
}

// Where notifications of changes do not come (switched off here, as on a network share), every
// exchange still goes through: each wait looks again after EsperaSleep.
TEST_F(Transporte, WithoutNotificationsTheExchangeGoesOnByPolling) {
    platform::FolderWatch::SetEnabled(false);
    // Restores notifications when the test body ends, whichever way it ends, so that later tests
    // get them again.
    struct Religa {
        ~Religa() { platform::FolderWatch::SetEnabled(true); }
    } religa;
    IniciaEInicializa({"--no-notify", "--slow-response", "300"});
    Venda(25.90);
    EXPECT_TRUE(Dial().Resp().TransacaoAprovada());
    EXPECT_FALSE(Logou("inválido"));
}

// The component woken from another thread (the program ending) ends a notified wait for the
// response, which no notification would end: the customer is still at the PIN pad.
TEST_F(Transporte, WakingTheComponentEndsAWaitForTheResponse) {
    // The response comes slowly enough that only the waking can end the wait. The short
    // EsperaSleep keeps the callback running, so it can see the flag.
    IniciaEInicializa({"--slow-response", "600000"});
    tef.SetEsperaSleep(500);
    // Atomic because the other thread writes it while the callback reads it.
    std::atomic<bool> despertado{false};
    tef.OnAguardaResp = [&](const std::string&, int, bool& interromper) {
        // Turns the waking into an interruption, which makes Venda throw EPdvTEFArquivo.
        interromper = interromper || despertado;
    };
    std::thread programaTerminando([&] {
        // Waits until the gateway has begun its response file, so the waking falls inside the
        // response wait.
        Aguarda([&] { return fs::exists(Dial().ArqResp()); }, 60000);
        despertado = true;
        tef.Despertar();
    });
    EXPECT_THROW(Venda(25.90), EPdvTEFArquivo);
    programaTerminando.join();
    EXPECT_TRUE(despertado);
}

// One case: name feeds CaseName for the test name, bytes is the file text so far, and incompleta
// is the expected verdict.
struct Incompleta {
    std::string name;
    std::string bytes;
    bool incompleta;
};

class RespostaIncompleta : public testing::TestWithParam<Incompleta> {};

// The request is CRT with ID 17; only a prefix that could still grow into that request's finished
// response counts as incomplete.
TEST_P(RespostaIncompleta, JudgesWhatWasWrittenSoFar) {
    TPdvTEFD tef;
    tef.TEFDial().Req().SetHeader("CRT");
    tef.TEFDial().Req().SetID(17);
    EXPECT_EQ(tef.TEFDial().RespostaIncompleta(GetParam().bytes), GetParam().incompleta);
}

// For example, "001-000 = 1" could still become 17, so it is incomplete. "001-000 = 18\r\n" has
// finished its line with another ID, so it is not incomplete but foreign.
INSTANTIATE_TEST_SUITE_P(
    Arquivos, RespostaIncompleta,
    testing::Values(
        Incompleta{"Complete", "000-000 = CRT\r\n001-000 = 17\r\n999-999 = 0\r\n", false},
        Incompleta{"CompleteWithoutLastLineBreak", "000-000 = CRT\r\n001-000 = 17\r\n999-999 = 0",
                   false},
        Incompleta{"Empty", "", true}, Incompleta{"HalfOfTheHeaderLine", "000-000 = CR", true},
        Incompleta{"HalfOfTheIdLine", "000-000 = CRT\r\n001-000 = 1", true},
        Incompleta{"TrailerWithoutValue", "000-000 = CRT\r\n001-000 = 17\r\n999-999 = ", true},
        Incompleta{"AnotherId", "000-000 = CRT\r\n001-000 = 18\r\n", false},
        Incompleta{"AnotherHeader", "000-000 = ADM\r\n", false},
        Incompleta{"AnotherRequestComplete", "000-000 = CRT\r\n001-000 = 18\r\n999-999 = 0\r\n",
                   false}),
    support::CaseName());

TEST_F(Transporte, InterruptedResponseWaitBeforeAnyFile) {
    IniciaEInicializa();
    // A confirmation is only acknowledged: no response file ever comes.
    Dial().IniciarRequisicao("CNF");
    Dial().FinalizarRequisicao();
    // Unlike the status wait, this wait counts up from 0. The test interrupts it once one second
    // has passed, and the -1 call closes it.
    std::vector<int> segundos;
    tef.OnAguardaResp = [&](const std::string& arquivo, int s, bool& interromper) {
        EXPECT_EQ(arquivo, Dial().ArqResp());
        segundos.push_back(s);
        interromper = s >= 1;
    };
    EXPECT_EQ(Mensagem<EPdvTEFArquivo>([&] { Dial().LerRespostaRequisicao(); }),
              "Arquivo: " + Dial().ArqResp() + " não encontrado");
    // The failed read still removes the request file and returns the response state to respNenhum.
    EXPECT_FALSE(fs::exists(Dial().ArqReq()));
    ASSERT_GE(segundos.size(), 3u);
    EXPECT_EQ(segundos.front(), 0);
    EXPECT_EQ(segundos[segundos.size() - 2], 1);
    EXPECT_EQ(segundos.back(), -1);
    EXPECT_EQ(tef.EstadoResp(), respNenhum);
}

TEST_F(Transporte, RequestBegunFromInsideTheWaitIsRefused) {
    IniciaEInicializa();
    std::string erro;
    tef.OnAguardaResp = [&](const std::string&, int s, bool& interromper) {
        // Acts only once and skips the closing -1 call.
        if (s >= 0 && erro.empty()) {
            // Once the gateway has the activity check, an administrative request is begun.
            EXPECT_TRUE(Aguarda([&] { return sim->Diario().size() == 2; }));
            erro = Mensagem<EPdvTEFDErro>([&] { Dial().IniciarRequisicao("ADM"); });
            interromper = true;
        }
    };
    try {
        Dial().ATV();
    } catch (const EPdvTEFDErro&) {
    }
    EXPECT_EQ(erro, "Requisição anterior não concluida");
    // The journal holds only the two ATVs, so the refused ADM never reached the gateway.
    EXPECT_EQ(tefsupport::Cabecalhos(sim->Diario()), (std::vector<std::string>{"ATV", "ATV"}));
}

TEST_F(Transporte, ExplicitIdThenTheCounterGoesOn) {
    IniciaEInicializa();
    // An explicit ID resets the counter, and later requests go on from it.
    Dial().IniciarRequisicao("ATV", 500);
    Dial().FinalizarRequisicao();
    Dial().IniciarRequisicao("CRT");  // its own activity check takes 501
    EXPECT_EQ(Dial().Req().ID(), 502);
    Dial().Req().SetValorTotal(1);
    Dial().FinalizarRequisicao();
    Dial().LerRespostaRequisicao();
    const auto diario = sim->Diario();
    // Entry 0 is the ATV sent by Inicializar.
    ASSERT_EQ(diario.size(), 4u);
    EXPECT_EQ(diario[1].ID, "500");
    EXPECT_EQ(diario[2].Header + diario[2].ID, "ATV501");
    EXPECT_EQ(diario[3].Header + diario[3].ID, "CRT502");
}

TEST_F(Transporte, UndeletableLeftoverResponseStopsTheNextRequestBeforeAnythingIsWritten) {
    IniciaEInicializa();
    // A non-empty directory at the response path cannot be deleted as a file.
    fs::create_directories(Dial().ArqResp() + "/inside");
    EXPECT_EQ(Mensagem<EPdvTEFArquivo>([&] { Dial().IniciarRequisicao("CRT"); }),
              "Erro ao apagar o arquivo:\r\n" + Dial().ArqResp());
    // Neither the temporary file nor the request file was written.
    EXPECT_FALSE(fs::exists(Dial().ArqTemp()));
    EXPECT_FALSE(fs::exists(Dial().ArqReq()));
    // The next request, once answered, is journalled: a sale handed over before it would stand
    // before it in the journal.
    fs::remove_all(Dial().ArqResp());
    Dial().ATV();
    EXPECT_EQ(tefsupport::Cabecalhos(sim->Diario()), (std::vector<std::string>{"ATV", "ATV"}));
}

TEST_F(Transporte, RequestThatCannotBeRenamed) {
    IniciaEInicializa();
    tef.OnAntesFinalizarRequisicao = [&](TPdvTEFDReq&) {
        // A directory at the request path makes the rename of the temporary file into it fail.
        fs::create_directories(Dial().ArqReq() + "/inside");
    };
    EXPECT_EQ(Mensagem<EPdvTEFArquivo>([&] { Dial().ATV(); }),
              "Erro ao Renomear:\r\n" + Dial().ArqTemp() + "para:\r\n" + Dial().ArqReq());
}

TEST(TransporteSemGerenciador, StepsOutOfOrder) {
    TPdvTEFD tef;
    // No fixture: Inicializar is never called on this component.
    tef.SetGPAtual(gpTefDial);
    TPdvTEFDDial& dial = tef.TEFDial();
    EXPECT_EQ(Mensagem<EPdvTEFDGPNaoInicializado>([&] { dial.IniciarRequisicao("CRT"); }),
              "Gerenciador Padrão: TEF_DIAL não foi inicializado");
    EXPECT_EQ(Mensagem<EPdvTEFDErro>([&] { dial.FinalizarRequisicao(); }),
              "Nenhuma Requisição Iniciada");
    EXPECT_EQ(Mensagem<EPdvTEFDErro>([&] { dial.LerRespostaRequisicao(); }),
              "Nenhuma Requisição Iniciada");
    EXPECT_EQ(Mensagem<EPdvTEFDGPNaoInicializado>([&] { dial.AtivarGP(); }),
              "Gerenciador Padrão: TEF_DIAL não foi inicializado");
    // With a blank name AtivarGP gives a different error, although the component is still not
    // initialised, so the name is checked before initialisation.
    dial.SetGPExeName("  ");
    EXPECT_EQ(Mensagem<EPdvTEFDErro>([&] { dial.AtivarGP(); }),
              "Nome do executável do Gerenciador Padrão não definido");
}

// The gateway program is started as a program of its own, its path one argument: a folder whose
// name a shell would split or expand starts it all the same.
TEST_F(Transporte, SilentGatewayProgramIsStartedAndCheckedAgain) {
    support::TempDir dir;
    // The space, the semicolon and $(false) would be split or run by a shell.
    const std::string pasta = dir.File("gp dir;$(false)");
    fs::create_directories(pasta + "/req");
    fs::create_directories(pasta + "/resp");
    // A link to the simulator, or a copy where links cannot be made (Windows without the right).
    std::error_code sem_link;
    // Passing an error_code makes a failed symlink report instead of throw, so the copy can take
    // over.
    fs::create_symlink(GpSimulator::Programa(), pasta + "/tef dial", sem_link);
    if (sem_link) {
        fs::copy_file(GpSimulator::Programa(), pasta + "/tef dial");
    }
    // Configures the simulator to journal to journal.txt and to write its process ID to gp.pid.
    WriteFile(pasta + "/gp-simulator.conf",
              "# as started by the system\njournal = journal.txt\npid-file = gp.pid\npoll = 5\n");
    tefsupport::Configurar(tef, pasta);
    // The spaces around the name do not stop the program from starting.
    Dial().SetGPExeName(" " + pasta + "/tef dial ");
    Dial().AutoAtivarGP = true;
    tef.SetEsperaSTS(1);
    std::vector<std::string> mensagens;
    tef.OnExibeMsg = [&](TPdvTEFDOperacaoMensagem op, const std::string& msg, int&) {
        mensagens.push_back(NomeTipo(op) + " " + msg);
    };
    bool foco = false;
    tef.OnRestauraFocoAplicacao = [&](bool&) { foco = true; };

    Dial().Inicializar();
    // Auto-activation shows exactly one opmOK message, gives the focus back, and the gateway's
    // first journal entry is ATV.
    EXPECT_EQ(mensagens,
              (std::vector<std::string>{"opmOK O Gerenciador Padrão não está ativo e será ativado "
                                        "automaticamente!"}));
    EXPECT_TRUE(foco);
    EXPECT_EQ(ReadFile(pasta + "/journal.txt").substr(0, 4), "ATV\t");

    const int pid = std::stoi(ReadFile(pasta + "/gp.pid"));
    ASSERT_GT(pid, 1);
    // Stops the started gateway and waits for it to end, so that it does not outlive the test.
    tefsupport::PedeParada(pid);
    EXPECT_TRUE(Aguarda([&] { return !tefsupport::ProcessoVivo(pid); }));
}

TEST_F(Transporte, SilentGatewayProgramWithoutAutoStartFails) {
    support::TempDir dir;
    tefsupport::Configurar(tef, dir.path().string());
    fs::create_directories(dir.File("req"));
    fs::create_directories(dir.File("resp"));
    tef.SetEsperaSTS(1);
    bool mostrou = false;
    tef.OnExibeMsg = [&](TPdvTEFDOperacaoMensagem, const std::string&, int&) { mostrou = true; };
    // With no gateway in the fresh folder, Inicializar fails and shows no message.
    EXPECT_THROW(Dial().Inicializar(), EPdvTEFDGPNaoResponde);
    EXPECT_FALSE(mostrou);
}

// One case: status is field 009-000 of the stale response, and apagada says whether that response
// is dropped with no recovery.
struct Sobra {
    std::string name;
    std::string status;
    bool apagada;
};

class InicializarComResposta : public GatewayTest, public testing::WithParamInterface<Sobra> {};

TEST_P(InicializarComResposta, DropsOnlyAFinishedResponse) {
    Inicia();
    // Stale files of an earlier run; the request lacks its trailer, so no gateway took it.
    WriteFile(Dial().ArqReq(), "000-000 = CRT\r\n");
    WriteFile(Dial().ArqSTS(), "000-000 = ATV\r\n001-000 = 1\r\n999-999 = 0\r\n");
    WriteFile(Dial().ArqResp(), "000-000 = CRT\r\n001-000 = 9\r\n009-000 = " + GetParam().status +
                                    "\r\n010-000 = REDE\r\n012-000 = 123\r\n999-999 = 0\r\n");
    Dial().Inicializar();
    EXPECT_TRUE(Dial().Inicializado());
    EXPECT_FALSE(fs::exists(Dial().ArqSTS()));
    EXPECT_FALSE(fs::exists(Dial().ArqResp()));
    // A response kept for the recovery is undone by it (no sale is confirmed here) before the
    // activity check; a finished one was simply dropped.
    const std::vector<std::string> esperados = GetParam().apagada
                                                   ? std::vector<std::string>{"ATV"}
                                                   : std::vector<std::string>{"ATV", "NCN", "ATV"};
    EXPECT_EQ(tefsupport::Cabecalhos(sim->Diario()), esperados);
}

// FF, ff and " 101 " are all dropped, so case and surrounding spaces do not matter. "0" and an
// empty status are undone with NCN instead.
INSTANTIATE_TEST_SUITE_P(Status, InicializarComResposta,
                         testing::Values(Sobra{"NotDone", "FF", true},
                                         Sobra{"Refused101", " 101 ", true},
                                         Sobra{"LowerCase", "ff", true},
                                         Sobra{"Approved", "0", false}, Sobra{"Empty", "", false}),
                         support::CaseName());

}  // namespace
