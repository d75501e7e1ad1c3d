// The TEF component on its own: its options and their rules, the checks of Inicializar, and the
// host interface (messages, receipt-printer commands, questions about the sale).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "platform/NumberFormat.h"
#include "platform/Paths.h"
#include "support/CaseName.h"
#include "support/TempDir.h"
#include "tef/EPdvTEF.h"
#include "tef/TPdvTEFD.h"
#include "tef/TPdvTEFDDial.h"
#include "tef/support/HostRoteirizado.h"
#include "tef/support/Mensagem.h"

namespace {

using tefsupport::HostRoteirizado;
using tefsupport::Mensagem;

std::string Dois(double valor) {
    char texto[32];
    std::snprintf(texto, sizeof texto, "%.2f", valor);
    return texto;
}

// Amounts in messages and log lines follow the process's decimal separator: the comma here.
class Virgula : public testing::Test {
  protected:
    // Keeps the separator that was in force before setting the comma, so the destructor can put it
    // back and later tests see what they saw before.
    Virgula() : FAntes(platform::DecimalSeparator()) { platform::SetDecimalSeparator(','); }
    ~Virgula() override { platform::SetDecimalSeparator(FAntes); }

  private:
    // Separator in force before the fixture was built; restored by the destructor.
    char FAntes;
};

TEST(Opcoes, DefaultsAsAfterConstruction) {
    TPdvTEFD tef;
    EXPECT_TRUE(tef.AutoAtivarGP);
    EXPECT_FALSE(tef.AutoEfetuarPagamento());
    EXPECT_TRUE(tef.AutoFinalizarCupom());
    EXPECT_FALSE(tef.ConfirmarAntesDosComprovantes);
    EXPECT_FALSE(tef.CHQEmGerencial);
    EXPECT_TRUE(tef.ExibirMsgAutenticacao);
    EXPECT_FALSE(tef.MultiplosCartoes());
    // With the default MultiplosCartoes off, the maximum number of cards starts at 0.
    EXPECT_EQ(tef.NumeroMaximoCartoes(), 0);
    EXPECT_EQ(tef.NumVias(), 2);
    EXPECT_FALSE(tef.ImprimirViaClienteReduzida);
    EXPECT_EQ(tef.EsperaMinimaMensagemFinal, 5);
    EXPECT_EQ(tef.ArqLOG(), "");
    EXPECT_EQ(tef.TrocoMaximo, 0);
    EXPECT_TRUE(tef.SuportaDesconto);
    EXPECT_TRUE(tef.SuportaSaque);
    EXPECT_FALSE(tef.TecladoBloqueado());
    EXPECT_TRUE(tef.RespostasPendentes().Empty());
    EXPECT_EQ(tef.Identificacao().NomeAplicacao(), "");
    // Read while empty, the backup folder is "TEF" beside the executable.
    EXPECT_EQ(tef.PathBackup(), platform::ExecutableFolder() + "TEF");
}

TEST(Opcoes, ValuesAreKeptAsTheirRulesSay) {
    TPdvTEFD tef;
    // A negative maximum is stored as 0, the same as the default.
    tef.SetNumeroMaximoCartoes(-3);
    EXPECT_EQ(tef.NumeroMaximoCartoes(), 0);
    tef.SetNumeroMaximoCartoes(4);
    EXPECT_EQ(tef.NumeroMaximoCartoes(), 4);
    // Leading and trailing blanks, the tab included, are trimmed; inner spaces and the accented
    // letters stay.
    tef.Identificacao().SetSoftwareHouse("  VESKAR INFORMÁTICA LTDA ");
    tef.Identificacao().SetVersaoAplicacao("\t14.0 ");
    EXPECT_EQ(tef.Identificacao().SoftwareHouse(), "VESKAR INFORMÁTICA LTDA");
    EXPECT_EQ(tef.Identificacao().VersaoAplicacao(), "14.0");
    // Spaces and the trailing slash are removed, so "  /var/tef/backup/ " reads back as
    // "/var/tef/backup".
    tef.SetPathBackup("  /var/tef/backup/ ");
    EXPECT_EQ(tef.PathBackup(), "/var/tef/backup");
}

// One locked option: name labels the test case, propriedade is the name the error must quote, le
// reads the option and muda sets it.
struct Guardada {
    std::string name;
    std::string propriedade;
    std::function<bool(const TPdvTEFD&)> le;
    std::function<void(TPdvTEFD&, bool)> muda;
};

class OpcaoGuardada : public testing::TestWithParam<Guardada> {};

// While a response is pending the option keeps its value; setting that value again is accepted.
TEST_P(OpcaoGuardada, ChangesOnlyWithoutPendingResponses) {
    TPdvTEFD tef;
    const Guardada& o = GetParam();
    const bool atual = o.le(tef);
    // A single pending response is enough to lock the options.
    tef.RespostasPendentes().Add(std::make_unique<TPdvTEFDRespTXT>());
    // Setting the value it already has must not fail; it runs outside Mensagem, so any exception
    // fails the test.
    o.muda(tef, atual);
    EXPECT_EQ(Mensagem<EPdvTEFDErro>([&] { o.muda(tef, !atual); }),
              "Existem Respostas Pendentes. Não é possível alterar \"" + o.propriedade + "\"");
    EXPECT_EQ(o.le(tef), atual);
    // Once the pending list is empty the option is unlocked again, so the flip now sticks.
    tef.RespostasPendentes().Clear();
    o.muda(tef, !atual);
    EXPECT_EQ(o.le(tef), !atual);
}

INSTANTIATE_TEST_SUITE_P(
    Regras, OpcaoGuardada,
    testing::Values(Guardada{"AutoEfetuarPagamento", "AutoEfetuarPagamento",
                             [](const TPdvTEFD& t) { return t.AutoEfetuarPagamento(); },
                             [](TPdvTEFD& t, bool v) { t.SetAutoEfetuarPagamento(v); }},
                    Guardada{"AutoFinalizarCupom", "AutoFinalizarCupom",
                             [](const TPdvTEFD& t) { return t.AutoFinalizarCupom(); },
                             [](TPdvTEFD& t, bool v) { t.SetAutoFinalizarCupom(v); }},
                    Guardada{"MultiplosCartoes", "MultiplosCartoes",
                             [](const TPdvTEFD& t) { return t.MultiplosCartoes(); },
                             [](TPdvTEFD& t, bool v) { t.SetMultiplosCartoes(v); }}),
    support::CaseName());

// desliga unbinds one or more events after the scripted host has bound them all; mensagem is the
// error Inicializar must raise.
struct EventoFaltando {
    std::string name;
    std::function<void(TPdvTEFD&)> desliga;
    std::string mensagem;
};

class InicializarSemEvento : public testing::TestWithParam<EventoFaltando> {};

// The events the component cannot work without are checked first: nothing is initialised and
// no file is touched. (OnAguardaResp is demanded only for gpCliSiTef: the scripted host never
// binds it, and every other test initialises.)
TEST_P(InicializarSemEvento, FailsBeforeAnythingElse) {
    TPdvTEFD tef;
    HostRoteirizado host(tef);
    // This folder cannot exist, so if the event checks did not come first, Inicializar would fail
    // on the folder with another message.
    tef.SetPathBackup("/nonexistent/talvane/backup");
    GetParam().desliga(tef);
    EXPECT_EQ(Mensagem<EPdvTEFDErro>([&] { tef.Inicializar(gpTefDial); }), GetParam().mensagem);
    // Nothing was selected either: the current gateway is still the default gpPayGo, not
    // gpTefDial.
    EXPECT_FALSE(tef.TEFDial().Inicializado());
    EXPECT_FALSE(tef.TEFDial().Habilitado);
    EXPECT_EQ(tef.GPAtual(), gpPayGo);
}

INSTANTIATE_TEST_SUITE_P(
    Eventos, InicializarSemEvento,
    testing::Values(EventoFaltando{"OnExibeMsg", [](TPdvTEFD& t) { t.OnExibeMsg = nullptr; },
                                   "Evento \"OnExibeMsg\" não programado"},
                    EventoFaltando{"OnComandaECF", [](TPdvTEFD& t) { t.OnComandaECF = nullptr; },
                                   "Evento \"OnComandaECF\" não programado"},
                    EventoFaltando{"OnComandaECFAbreVinculado",
                                   [](TPdvTEFD& t) { t.OnComandaECFAbreVinculado = nullptr; },
                                   "Evento \"OnComandaECFAbreVinculado\" não programado"},
                    EventoFaltando{"OnComandaECFImprimeVia",
                                   [](TPdvTEFD& t) { t.OnComandaECFImprimeVia = nullptr; },
                                   "Evento \"OnComandaECFImprimeVia\" não programado"},
                    EventoFaltando{"OnInfoECF", [](TPdvTEFD& t) { t.OnInfoECF = nullptr; },
                                   "Evento \"OnInfoECF\" não programado"},
                    // The first missing one in the order of the checks is named.
                    EventoFaltando{"TwoMissing",
                                   [](TPdvTEFD& t) {
                                       // OnInfoECF is unbound first, yet OnComandaECF is named,
                                       // because the checks run in their own order, not in the
                                       // order the events were removed.
                                       t.OnInfoECF = nullptr;
                                       t.OnComandaECF = nullptr;
                                   },
                                   "Evento \"OnComandaECF\" não programado"}),
    support::CaseName());

TEST(Inicializar, OnAguardaRespIsDemandedForCliSiTefOnly) {
    TPdvTEFD tef;
    HostRoteirizado host(tef);
    // The unreachable folder shows that the OnAguardaResp check comes before the backup folder is
    // looked at.
    tef.SetPathBackup("/nonexistent/talvane/backup");
    EXPECT_EQ(Mensagem<EPdvTEFDErro>([&] { tef.Inicializar(gpCliSiTef); }),
              "Evento \"OnAguardaResp\" não programado");
}

TEST(Inicializar, KindWithoutGatewayObjectFailsCleanly) {
    support::TempDir dir;
    TPdvTEFD tef;
    HostRoteirizado host(tef);
    tef.SetPathBackup(dir.File("backup"));
    // gpPayGo has no gateway object here, so Inicializar fails with its name.
    EXPECT_EQ(Mensagem<EPdvTEFDErro>([&] { tef.Inicializar(gpPayGo); }),
              "Gerenciador Padrão não disponível: gpPayGo");
    // Nothing selected: the operations say so too, instead of crashing.
    EXPECT_EQ(Mensagem<EPdvTEFDErro>([&] { tef.CRT(10, "01", "1", 0); }),
              "Gerenciador Padrão não disponível: gpPayGo");
    EXPECT_FALSE(tef.Inicializado());
}

TEST(Inicializar, BackupFolderThatCannotBeMade) {
    support::TempDir dir;
    // A plain file named "arquivo" makes "arquivo/TEF" impossible to create.
    support::WriteFile(dir.File("arquivo"), "x");
    TPdvTEFD tef;
    HostRoteirizado host(tef);
    tef.SetPathBackup(dir.File("arquivo/TEF"));
    EXPECT_EQ(Mensagem<EPdvTEFDErro>([&] { tef.Inicializar(gpTefDial); }),
              "Diretório de Backup não existente:\r\n" + dir.File("arquivo/TEF"));
    EXPECT_FALSE(tef.TEFDial().Inicializado());
}

// ---- Receipt-printer commands

struct Comando {
    // executa runs one command and returns its result; linhaLog is its first log line; naoTratado
    // is the message for a negative answer or no handler; erro is the message for 0.
    std::string name;
    std::function<int(TPdvTEFD&)> executa;
    std::string linhaLog;
    std::string naoTratado;
    std::string erro;
};

class ComandoECF : public Virgula, public testing::WithParamInterface<Comando> {};

// Every command raises its event with RetornoECF at -1: 1 or more is returned, a negative answer
// (or an unbound event) is "not handled", 0 is an error; both are logged and raised as
// EPdvTEFDECF.
TEST_P(ComandoECF, AnswerDecidesTheOutcome) {
    TPdvTEFD tef;
    tef.SetGPAtual(gpTefDial);
    std::vector<std::string> log;
    // Collects every log line so the first one and the last one can be checked.
    tef.OnGravarLog = [&](TPdvTEFDTipo, const std::string& linha, bool&) { log.push_back(linha); };
    int resposta = 0;
    std::vector<int> recebidos;
    // Records the value the component passed in, expected to be -1, and replaces it with the
    // answer the test chose.
    const auto responde = [&](int& retorno) {
        recebidos.push_back(retorno);
        retorno = resposta;
    };
    // Every command event goes through the same responde, so whichever event a case raises gets
    // the chosen answer.
    tef.OnComandaECF = [&](TPdvTEFDOperacaoECF, TPdvTEFDResp&, int& r) { responde(r); };
    tef.OnComandaECFPagamento = [&](const std::string&, double, int& r) { responde(r); };
    tef.OnComandaECFAbreVinculado = [&](const std::string&, const std::string&, double, int& r) {
        responde(r);
    };
    tef.OnComandaECFImprimeVia = [&](TPdvTEFDTipoRelatorio, int, const std::vector<std::string>&,
                                     int& r) { responde(r); };

    const Comando& c = GetParam();
    resposta = 2;
    // An answer of 2 comes back unchanged, and the event saw exactly one call with -1.
    EXPECT_EQ(c.executa(tef), 2);
    EXPECT_EQ(recebidos, std::vector<int>{-1});
    // Amounts in the log use the comma from Virgula, e.g. 1234.5 is logged as "1234,50".
    EXPECT_EQ(log.at(0), c.linhaLog);

    resposta = -1;
    EXPECT_EQ(Mensagem<EPdvTEFDECF>([&] { c.executa(tef); }), c.naoTratado);
    EXPECT_EQ(log.back(), c.naoTratado);
    resposta = 0;
    EXPECT_EQ(Mensagem<EPdvTEFDECF>([&] { c.executa(tef); }), c.erro);
    EXPECT_EQ(log.back(), c.erro);

    // A handler that leaves the answer as it came counts as not handled; so does none at all.
    tef.OnComandaECF = [](TPdvTEFDOperacaoECF, TPdvTEFDResp&, int&) {};
    tef.OnComandaECFPagamento = nullptr;
    tef.OnComandaECFAbreVinculado = nullptr;
    tef.OnComandaECFImprimeVia = nullptr;
    EXPECT_EQ(Mensagem<EPdvTEFDECF>([&] { c.executa(tef); }), c.naoTratado);
}

INSTANTIATE_TEST_SUITE_P(
    Comandos, ComandoECF,
    testing::Values(Comando{"ComandarECF", [](TPdvTEFD& t) { return t.ComandarECF(opePulaLinhas); },
                            "TEF_DIAL ComandarECF: Oper: opePulaLinhas",
                            "Operação [opePulaLinhas] não tratada em \"OnComandaECF\"",
                            "Erro ao executar Operação: [opePulaLinhas]"},
                    Comando{"ECFPagamento",
                            [](TPdvTEFD& t) { return t.ECFPagamento("01", 1234.5); },
                            "TEF_DIAL ECFPagamento: Indice: 01 Valor: 1234,50",
                            "\"OnComandaECFPagamento\" não tratada",
                            "Erro ao executar \"OnComandaECFPagamento\""},
                    Comando{"ECFAbreVinculado",
                            [](TPdvTEFD& t) { return t.ECFAbreVinculado("123456", "01", 25.9); },
                            "TEF_DIAL ECFAbreVinculado: COO: 123456 Indice: 01 Valor: 25,90",
                            "\"OnComandaECFAbreVinculado\" não tratado",
                            "Erro ao executar \"OnComandaECFAbreVinculado\""},
                    Comando{"ECFImprimeVia",
                            [](TPdvTEFD& t) { return t.ECFImprimeVia(trVinculado, 2, {"linha"}); },
                            "TEF_DIAL ECFImprimeVia: trVinculado Via: 2",
                            "\"OnComandaECFImprimeVia\" não tratado",
                            "Erro ao executar \"OnComandaECFImprimeVia\""}),
    support::CaseName());

// Without OnComandaECFSubtotaliza the subtotal goes to OnComandaECF as opeSubTotalizaCupom; once
// it is bound, that event does the subtotal and OnComandaECF only receives opeImprimePagamentos.
TEST_F(Virgula, SubtotalIsItsOwnEventOrTheCommandInstead) {
    TPdvTEFD tef;
    tef.SetGPAtual(gpTefDial);
    std::vector<std::string> comandos;
    tef.OnComandaECF = [&](TPdvTEFDOperacaoECF op, TPdvTEFDResp&, int& r) {
        comandos.push_back(NomeTipo(op));
        r = 1;
    };
    tef.ECFSubtotaliza(1.5);
    EXPECT_EQ(comandos, std::vector<std::string>{"opeSubTotalizaCupom"});

    comandos.clear();
    int resposta = 1;
    tef.OnComandaECFSubtotaliza = [&](double, int& r) { r = resposta; };
    tef.ECFSubtotaliza(1.5);
    EXPECT_EQ(comandos, std::vector<std::string>{"opeImprimePagamentos"});
    // 0 from the subtotal event is an error, and -1 is "not handled", as with the other commands.
    resposta = 0;
    EXPECT_EQ(Mensagem<EPdvTEFDECF>([&] { tef.ECFSubtotaliza(1.5); }),
              "Erro ao executar \"OnComandaECFSubtotaliza\"");
    resposta = -1;
    EXPECT_EQ(Mensagem<EPdvTEFDECF>([&] { tef.ECFSubtotaliza(1.5); }),
              "\"OnComandaECFSubtotaliza\" não tratada");
}

// ---- Questions about the sale

class Consulta : public Virgula {
  protected:
    // OnInfoECF hands out the queued answers in order and records each question; with the queue
    // empty it leaves the answer untouched.
    Consulta() {
        tef.SetGPAtual(gpTefDial);
        tef.OnInfoECF = [this](TPdvTEFDInfoECF op, std::string& r) {
            perguntas.push_back(NomeTipo(op));
            if (!respostas.empty()) {
                r = respostas.front();
                respostas.erase(respostas.begin());
            }
        };
        tef.OnGravarLog = [this](TPdvTEFDTipo, const std::string& linha, bool&) {
            log.push_back(linha);
        };
    }
    TPdvTEFD tef;
    std::vector<std::string> respostas;
    std::vector<std::string> perguntas;
    std::vector<std::string> log;
};

TEST_F(Consulta, StateLetterIsTheFirstCharacterUpperCased) {
    respostas = {"livre"};
    EXPECT_EQ(tef.EstadoECF(), 'L');
    // Each question is logged together with the answer it got.
    EXPECT_EQ(log, (std::vector<std::string>{"InfoECF: ineEstadoECF", "    Ret: livre"}));
    // An empty answer is asked again until there is one.
    respostas = {"", "", "p"};
    EXPECT_EQ(tef.EstadoECF(), 'P');
    // One question from the first call plus three here: two empty answers and then "p".
    EXPECT_EQ(perguntas.size(), 4u);
    // "X" is no state letter, so the list of allowed letters is raised.
    respostas = {"X"};
    EXPECT_EQ(Mensagem<EPdvTEFDECF>([&] { tef.EstadoECF(); }),
              "Retorno de \"OnInfoEcf( ineEstadoECF, Retorno )\" deve ser:\r\n"
              "\"L\" = Livre\r\n\"V\" = Venda de Itens\r\n"
              "\"P\" - Pagamento (ou SubTotal efetuado)\r\n"
              "\"C\" ou \"R\" - CDC ou Cupom Vinculado\r\n"
              "\"G\" ou \"R\" - Relatório Gerencial\r\n"
              "\"N\" - Recebimento Não Fiscal\r\n\"O\" - Outro");
}

TEST_F(Consulta, AmountsWithEitherSeparator) {
    // The four answers are used, one per call, by the four calls below.
    respostas = {"12,50", " 12.50 ", "12.345", "abc"};
    EXPECT_EQ(tef.InfoECFAsDouble(ineSubTotal, TPdvTEFD::kValorInvalido), 12.5);
    EXPECT_EQ(tef.InfoECFAsDouble(ineSubTotal, TPdvTEFD::kValorInvalido), 12.5);
    // "12.345" is exactly halfway between 12.34 and 12.35, and the even last digit 4 is kept.
    EXPECT_EQ(tef.InfoECFAsDouble(ineTotalAPagar, 0), 12.34);  // half to even
    // With 0 as the fallback, the unreadable "abc" gives 0.
    EXPECT_EQ(tef.InfoECFAsDouble(ineTotalAPagar, 0), 0);
    respostas = {"abc"};
    // With kValorInvalido as the fallback, the same unreadable answer raises an error instead.
    EXPECT_EQ(
        Mensagem<EPdvTEFDErro>([&] { tef.InfoECFAsDouble(ineSubTotal, TPdvTEFD::kValorInvalido); }),
        "Erro na conversão do Valor Retornado de: OnInfoECF( ineSubTotal)");
}

TEST_F(Consulta, FailingHostIsAskedAgainOnlyWhenTheOperatorSaysYes) {
    // The operator answers yes once; after that the queue is empty and no answer is given.
    std::vector<int> respostasOperador = {TPdvTEFD::mrYes};
    std::vector<std::string> perguntasOperador;
    tef.OnExibeMsg = [&](TPdvTEFDOperacaoMensagem op, const std::string& msg, int& r) {
        perguntasOperador.push_back(NomeTipo(op) + " " + msg);
        if (!respostasOperador.empty()) {
            r = respostasOperador.front();
            respostasOperador.erase(respostasOperador.begin());
        }
    };
    int falhas = 1;
    tef.OnInfoECF = [&](TPdvTEFDInfoECF, std::string& r) {
        // Post-decrement: with falhas at 1 the call throws and leaves 0, so the question asked
        // after the operator's yes gets "V".
        if (falhas-- > 0) {
            throw std::runtime_error("porta fechada");
        }
        r = "V";
    };
    EXPECT_EQ(tef.EstadoECF(), 'V');
    EXPECT_EQ(perguntasOperador,
              std::vector<std::string>{"opmYesNo Impressora não responde.\r\nDeseja continuar ?"});
    // The handler's exception message is logged before the operator is asked.
    EXPECT_NE(std::find(log.begin(), log.end(), "TEF_DIAL   Erro: porta fechada"), log.end());

    // Any answer but yes (here: none at all) ends it with the handler's message.
    falhas = 1;
    EXPECT_EQ(Mensagem<EPdvTEFDECF>([&] { tef.EstadoECF(); }), "porta fechada");
}

TEST(Mensagens, QRCodeGoesToTheCustomerWhenNotHandled) {
    TPdvTEFD tef;
    tef.SetGPAtual(gpTefDial);
    HostRoteirizado host(tef);
    // A bound OnExibeQRCode receives the text itself; once it is unbound, the text is shown to the
    // customer prefixed with "QRCODE=".
    tef.DoExibeQRCode("abc");
    tef.OnExibeQRCode = nullptr;
    tef.DoExibeQRCode("def");
    EXPECT_EQ(host.Eventos,
              (std::vector<std::string>{"QRCode abc", "ExibeMsg opmExibirMsgCliente QRCODE=def"}));
}

TEST(Gateway, PinPadMessageIsNotAvailable) {
    TPdvTEFD tef;
    tef.SetGPAtual(gpTefDial);
    // The dial gateway has no PIN pad message, and the error names its class.
    EXPECT_EQ(Mensagem<EPdvTEFDErro>([&] { tef.ExibirMensagemPinPad("OLA"); }),
              "ExibirMensagemPinPad não disponível para: TPdvTEFDDial");
}

// ---- Payment groups

TEST(Grupos, SameIndexAndOrderAddUpAndGroupsComeOutByOrder) {
    TPdvTEFD tef;
    // Adds a pending response with only the fields the grouping reads: the payment index, the
    // order and the total.
    const auto pendente = [&](const std::string& indice, int ordem, double valor) {
        auto resp = std::make_unique<TPdvTEFDRespTXT>();
        resp->SetIndiceFPG_ECF(indice);
        resp->SetOrdemPagamento(ordem);
        resp->ValorTotal = valor;
        tef.RespostasPendentes().Add(std::move(resp));
    };
    pendente("02", 2, 10);
    pendente("01", 1, 5);
    pendente("01", 1, 7.5);
    pendente("03", 0, 1);
    pendente("04", 1, 2);
    pendente("01", 2, 3);
    // A stale entry is placed first so that the call must replace the contents rather than append
    // to them.
    TPdvTEFDArrayGrupoRespostasPendentes grupos{{"x", 9, 9}};
    tef.AgruparRespostasPendentes(grupos);
    std::vector<std::string> vistos;
    for (const auto& g : grupos) {
        vistos.push_back(g.IndiceFPG_ECF + "/" + std::to_string(g.OrdemPagamento) + "/" +
                         Dois(g.Total));
    }
    // Responses with the same index and order add up, e.g. 01/1 gives 5 + 7.5 = 12.50. Groups come
    // out by order, and within one order by first appearance, so 01 comes before 04 in order 1 and
    // 02 before 01 in order 2.
    EXPECT_EQ(vistos, (std::vector<std::string>{"03/0/1.00", "01/1/12.50", "04/1/2.00",
                                                "02/2/10.00", "01/2/3.00"}));
}

}  // namespace
