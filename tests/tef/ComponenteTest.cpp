/*
 * Unit tests of the TEF component TPdvTEFD and its TEF_DIAL gateway, with no gateway process:
 * defaults, choosing a gateway, bounds on settings, how component settings reach a gateway, the
 * events around a message dialogue, log writing and file removal. Each test builds its own
 * TPdvTEFD and reaches the gateway through TEFDial(). The gateway takes the component's settings
 * until it is given its own. Expected paths come from the tefteste constants of the system's own
 * PadraoGateway.h, and thrown errors are compared by their text through Mensagem.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "PadraoGateway.h"  // the system's own, from posix/ or windows/
#include "support/TempDir.h"
#include "tef/EPdvTEF.h"
#include "tef/TPdvTEFD.h"
#include "tef/TPdvTEFDDial.h"
#include "tef/support/Mensagem.h"

namespace {

namespace fs = std::filesystem;
using tefsupport::Mensagem;

// No gateway is active at first, which is why the component's ArqSTS is empty while the gateway's
// has a default.
TEST(TPdvTEFD, Defaults) {
    TPdvTEFD tef;
    EXPECT_EQ(tef.GPAtual(), gpPayGo);
    EXPECT_EQ(tef.GatewayAtual(), nullptr);
    EXPECT_EQ(tef.ArqSTS(), "");
    EXPECT_EQ(tef.EsperaSleep(), 250);
    EXPECT_EQ(tef.EsperaSTS(), 7);
    EXPECT_EQ(tef.EstadoReq(), reqNenhum);
    EXPECT_EQ(tef.EstadoResp(), respNenhum);

    const TPdvTEFDDial& dial = tef.TEFDial();
    EXPECT_EQ(dial.Name, "TEF_DIAL");
    EXPECT_EQ(dial.Tipo(), gpTefDial);
    EXPECT_EQ(dial.ArqTemp(), tefteste::kArqTempPadrao);
    EXPECT_EQ(dial.ArqReq(), tefteste::kArqReqPadrao);
    EXPECT_EQ(dial.ArqSTS(), tefteste::kArqSTSPadrao);
    EXPECT_EQ(dial.ArqResp(), tefteste::kArqRespPadrao);
    EXPECT_EQ(dial.GPExeName(), tefteste::kGPExePadrao);
    EXPECT_EQ(dial.EsperaSTS, 7);
    EXPECT_TRUE(dial.AutoAtivarGP);
    EXPECT_EQ(dial.NumVias(), 2);
    EXPECT_EQ(dial.ArqLOG(), "");
    EXPECT_FALSE(dial.LogDebug);
    EXPECT_FALSE(dial.Habilitado);
    EXPECT_FALSE(dial.Inicializado());
    EXPECT_FALSE(dial.AguardandoResposta());
    EXPECT_NE(dynamic_cast<const TPdvTEFDRespTXT*>(&dial.Resp()), nullptr);
}

// While no gateway is active, Req() throws. A refused gateway type leaves GPAtual at gpPayGo. Once
// gpTefDial is chosen, the component's ArqSTS, ArqResp and Req are the gateway's.
TEST(TPdvTEFD, GatewaySelection) {
    TPdvTEFD tef;
    EXPECT_THROW(tef.Req(), EPdvTEFDErro);
    EXPECT_EQ(Mensagem<EPdvTEFDErro>([&] { tef.SetGPAtual(gpCliSiTef); }),
              "Gerenciador Padrão não disponível: gpCliSiTef");
    EXPECT_EQ(tef.GPAtual(), gpPayGo);
    tef.SetGPAtual(gpTefDial);
    EXPECT_EQ(tef.GatewayAtual(), &tef.TEFDial());
    EXPECT_EQ(tef.ArqSTS(), tefteste::kArqSTSPadrao);
    EXPECT_EQ(tef.ArqResp(), tefteste::kArqRespPadrao);
    EXPECT_EQ(&tef.Req(), &tef.TEFDial().Req());

    // A gateway made without its owning component fails in its constructor.
    EXPECT_EQ(Mensagem<EPdvTEFDErro>([] { TPdvTEFDDial sozinho(nullptr); }),
              "TPdvTEFDClass deve ser criado por TPdvTEFD");
}

// The spaces around the path are expected to be removed. ArqSTS is checked after DefinirPasta, so
// the expected value is what the platform constants give for both steps together.
TEST(TPdvTEFD, PathSettersTrim) {
    TPdvTEFD tef;
    tef.TEFDial().SetArqSTS("  /x/resp/intpos.sts ");
    tef.TEFDial().DefinirPasta(tefteste::kPastaDefinida);
    EXPECT_EQ(tef.TEFDial().ArqSTS(), tefteste::kArqSTSDefinido);
    EXPECT_EQ(tef.TEFDial().ArqTemp(), tefteste::kArqTempDefinido);
}

// Both ends, 10 and 500, are accepted. A value outside them throws and leaves the last accepted
// value, 500, in place.
TEST(TPdvTEFD, EsperaSleepBounds) {
    TPdvTEFD tef;
    tef.SetEsperaSleep(10);
    tef.SetEsperaSleep(500);
    EXPECT_EQ(tef.EsperaSleep(), 500);
    EXPECT_EQ(Mensagem<EPdvTEFDErro>([&] { tef.SetEsperaSleep(9); }),
              "Valor mínimo de EsperaSleep deve ser: 10");
    EXPECT_EQ(Mensagem<EPdvTEFDErro>([&] { tef.SetEsperaSleep(501); }),
              "Valor máximo de EsperaSleep deve ser: 500");
    EXPECT_EQ(tef.EsperaSleep(), 500);
}

// A gateway that still holds the component's value follows it; one given its own keeps it.
TEST(TPdvTEFD, SettingsPassToGatewaysThatFollowThem) {
    // While the gateway still holds the component's value, each component setter passes the new
    // value on to it.
    TPdvTEFD tef;
    TPdvTEFDDial& dial = tef.TEFDial();
    tef.SetArqLOG("/l/TEF_LOG.txt");
    tef.SetEsperaSTS(3);
    tef.SetNumVias(1);
    EXPECT_EQ(dial.ArqLOG(), "/l/TEF_LOG.txt");
    EXPECT_EQ(dial.EsperaSTS, 3);
    EXPECT_EQ(dial.NumVias(), 1);

    // Once the gateway has its own values, later component changes stop at the component, which
    // still keeps them for itself.
    dial.SetArqLOG("/proprio.txt");
    dial.EsperaSTS = 9;
    dial.SetNumVias(4);
    tef.SetArqLOG("/outro.txt");
    tef.SetEsperaSTS(5);
    tef.SetNumVias(2);
    EXPECT_EQ(dial.ArqLOG(), "/proprio.txt");
    EXPECT_EQ(dial.EsperaSTS, 9);
    EXPECT_EQ(dial.NumVias(), 4);
    EXPECT_EQ(tef.ArqLOG(), "/outro.txt");
}

// A change is refused while a response is pending, but setting the value already held is accepted.
TEST(TPdvTEFD, MultiplosCartoesOnlyWithoutPendingResponses) {
    TPdvTEFD tef;
    tef.RespostasPendentes().Add(std::make_unique<TPdvTEFDRespTXT>());
    tef.SetMultiplosCartoes(false);  // the value it has: accepted
    EXPECT_EQ(Mensagem<EPdvTEFDErro>([&] { tef.SetMultiplosCartoes(true); }),
              "Existem Respostas Pendentes. Não é possível alterar \"MultiplosCartoes\"");
    tef.RespostasPendentes().Clear();
    tef.SetMultiplosCartoes(true);
    EXPECT_TRUE(tef.MultiplosCartoes());
}

TEST(TPdvTEFD, MessageUnlocksInputAroundADialogue) {
    TPdvTEFD tef;
    tef.SetGPAtual(gpTefDial);
    std::vector<std::string> eventos;
    tef.OnBloqueiaMouseTeclado = [&](bool b, bool& tratado) {
        eventos.push_back(b ? "bloqueia" : "desbloqueia");
        tratado = true;
    };
    tef.OnLimpaTeclado = [&](bool&) { eventos.push_back("limpa"); };
    tef.OnRestauraFocoAplicacao = [&](bool&) { eventos.push_back("foco"); };
    tef.OnExibeMsg = [&](TPdvTEFDOperacaoMensagem op, const std::string& msg, int& resposta) {
        EXPECT_EQ(resposta, 0);
        eventos.push_back(NomeTipo(op) + " " + msg);
        resposta = TPdvTEFD::mrYes;
    };
    std::vector<std::string> log;
    tef.OnGravarLog = [&](TPdvTEFDTipo gp, const std::string& linha, bool&) {
        EXPECT_EQ(gp, gpTefDial);
        log.push_back(linha);
    };

    // With input locked, a yes/no dialogue restores focus, unlocks and clears the keyboard before
    // showing, then locks again, so TecladoBloqueado stays true.
    tef.BloquearMouseTeclado(true);
    EXPECT_EQ(tef.DoExibeMsg(opmYesNo, "Continuar?"), TPdvTEFD::mrYes);
    EXPECT_TRUE(tef.TecladoBloqueado());
    EXPECT_EQ(eventos, (std::vector<std::string>{"bloqueia", "foco", "desbloqueia", "limpa",
                                                 "opmYesNo Continuar?", "bloqueia"}));
    eventos.clear();
    // A message shown to the operator does not go through that unlock cycle.
    tef.DoExibeMsg(opmExibirMsgOperador, "Aguarde");
    EXPECT_EQ(eventos, (std::vector<std::string>{"opmExibirMsgOperador Aguarde"}));
    EXPECT_EQ(log[0], "BloquearMouseTeclado: SIM");
    EXPECT_EQ(log[1], "TEF_DIAL DoExibeMsg: Oper: opmYesNo Mensagem: Continuar?");

    // With no handler, DoExibeMsg returns 0, the value handlers receive in resposta.
    tef.OnExibeMsg = nullptr;
    EXPECT_EQ(tef.DoExibeMsg(opmYesNo, "?"), 0);
}

// The true argument marks a standing operator message. Its removal waits through OnAguardaResp for
// the minimum time, and here the first wait reported is 0 seconds.
TEST(TPdvTEFD, StandingMessageIsShownLongEnoughBeforeTheNextOfItsAudience) {
    TPdvTEFD tef;
    tef.SetGPAtual(gpTefDial);
    tef.SetEsperaSleep(10);
    tef.EsperaMinimaMensagemFinal = 1;
    std::vector<int> esperas;
    tef.OnAguardaResp = [&](const std::string& arquivo, int segundos, bool&) {
        EXPECT_EQ(arquivo, "TempoMinimoMensagemFinal");
        esperas.push_back(segundos);
    };
    tef.DoExibeMsg(opmExibirMsgOperador, "Retire o cartão", true);
    // A message for the client belongs to another audience, so the operator's standing message
    // does not delay it.
    tef.DoExibeMsg(opmExibirMsgCliente, "Obrigado");  // another audience: no wait
    EXPECT_TRUE(esperas.empty());
    tef.DoExibeMsg(opmRemoverMsgOperador, "");
    ASSERT_FALSE(esperas.empty());
    EXPECT_EQ(esperas.front(), 0);
    const size_t antes = esperas.size();
    // The removal resets the operator message start time to an empty time_point, so the next
    // message has nothing to wait for.
    tef.DoExibeMsg(opmOK, "Fim");  // the removal did not ask for a minimum time
    EXPECT_EQ(esperas.size(), antes);
    EXPECT_EQ(tef.TempoInicialMensagemOperador, std::chrono::steady_clock::time_point{});
}

TEST(TPdvTEFD, LogLinesGoToTheFileUnlessTakenOver) {
    support::TempDir dir;
    TPdvTEFD tef;
    tef.SetGPAtual(gpTefDial);
    tef.SetArqLOG(dir.File("TEF_LOG.txt"));
    // Each line is prefixed with "-- " and a day/month time stamp with milliseconds, and ends with
    // CRLF. With true, control characters are written visibly: CR as [CR], LF as [LF] and byte 1
    // as [#1].
    tef.TEFDial().GravaLog("TEF_DIAL Inicializado ação");
    tef.TEFDial().GravaLog("a\r\nb\x01", true);
    const std::string texto = support::ReadFile(dir.File("TEF_LOG.txt"));
    EXPECT_TRUE(std::regex_match(texto, std::regex("-- \\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3} - "
                                                   "TEF_DIAL Inicializado a\xE7\xE3o\r\n"
                                                   "-- [0-9/: ]{18} - a\\[CR\\]\\[LF\\]b\\[#1\\]"
                                                   "\r\n")))
        << texto;

    bool chamado = false;
    // A handler that sets tratado takes the line over, so the file stays byte for byte the same.
    tef.OnGravarLog = [&](TPdvTEFDTipo, const std::string&, bool& tratado) {
        chamado = true;
        tratado = true;
    };
    tef.GravaLog("outra");
    EXPECT_TRUE(chamado);
    EXPECT_EQ(support::ReadFile(dir.File("TEF_LOG.txt")), texto);

    // A log that cannot be written never stops anything.
    tef.OnGravarLog = nullptr;
    // A log in a missing folder is skipped silently, and the folder is not created.
    tef.SetArqLOG(dir.File("missing/TEF_LOG.txt"));
    EXPECT_NO_THROW(tef.GravaLog("x"));
    EXPECT_FALSE(fs::exists(dir.File("missing")));
}

// An empty name and a file that does not exist both pass. A directory stays after the attempt, so
// it throws with its path after a CRLF.
TEST(ApagaEVerifica, FailsOnlyWhenSomethingStaysThere) {
    support::TempDir dir;
    EXPECT_NO_THROW(ApagaEVerifica(""));
    EXPECT_NO_THROW(ApagaEVerifica(dir.File("nada")));
    support::WriteFile(dir.File("f"), "x");
    ApagaEVerifica(dir.File("f"));
    EXPECT_FALSE(fs::exists(dir.File("f")));
    fs::create_directory(dir.File("d"));
    EXPECT_EQ(Mensagem<EPdvTEFArquivo>([&] { ApagaEVerifica(dir.File("d")); }),
              "Erro ao apagar o arquivo:\r\n" + dir.File("d"));
}

// CriarResposta gives a TXT response tagged with the requested type. TransacaoEPagamento is true
// for "CHQ" and false for "CNC".
TEST(TPdvTEFDClass, CreatesTheResponseOfItsKind) {
    TPdvTEFD tef;
    const auto resp = tef.TEFDial().CriarResposta(gpTefDial);
    EXPECT_NE(dynamic_cast<TPdvTEFDRespTXT*>(resp.get()), nullptr);
    EXPECT_EQ(resp->TipoGP, gpTefDial);
    EXPECT_TRUE(TPdvTEFDClass::TransacaoEPagamento("CHQ"));
    EXPECT_FALSE(TPdvTEFDClass::TransacaoEPagamento("CNC"));
}

}  // namespace
