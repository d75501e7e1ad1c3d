// A card sale through the component: the checks before it, the approval left pending with its
// backup copy, the receipts printed through the host and the confirmation, declines.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "platform/NumberFormat.h"
#include "support/CaseName.h"
#include "support/TempDir.h"
#include "tef/EPdvTEF.h"
#include "tef/support/Mensagem.h"
#include "tef/support/Motor.h"

namespace {

namespace fs = std::filesystem;
using support::ReadFile;
using tefsupport::Mensagem;

using Pagamento = tefsupport::MotorTest;

// Amounts in messages follow the process's decimal separator: the comma here.
class Virgula {
  public:
    Virgula() : FAntes(platform::DecimalSeparator()) { platform::SetDecimalSeparator(','); }
    ~Virgula() { platform::SetDecimalSeparator(FAntes); }

  private:
    char FAntes;
};

std::vector<std::string> Linhas(const std::string& texto) {
    std::vector<std::string> linhas;
    size_t inicio = 0;
    for (size_t fim; (fim = texto.find("\r\n", inicio)) != std::string::npos; inicio = fim + 2) {
        linhas.push_back(texto.substr(inicio, fim - inicio));
    }
    return linhas;
}

TEST_F(Pagamento, ApprovalStaysPendingWithItsResponseFileAndBackupCopy) {
    Pronto();
    ASSERT_TRUE(Vende(25.90));

    // The sale request of the worked example, right after its own activity check.
    EXPECT_EQ(Headers(), (std::vector<std::string>{"ATV", "ATV", "CRT"}));
    const std::string id = sim->Diario()[2].ID;
    EXPECT_EQ(sim->RequisicaoRecebida(3), "000-000 = CRT\r\n001-000 = " + id +
                                              "\r\n002-000 = 123456\r\n003-000 = 2590\r\n"
                                              "004-000 = 0\r\n999-999 = 0\r\n");
    EXPECT_EQ(host.Eventos,
              (std::vector<std::string>{"InfoECF ineEstadoECF P", "InfoECF ineSubTotal 25.90",
                                        "InfoECF ineTotalAPagar 0"}));

    ASSERT_EQ(tef.RespostasPendentes().Count(), 1);
    const TPdvTEFDResp& resp = RespostaPendente(tef.RespostasPendentes(), 0);
    const std::string copia = NaPastaBackup("Pdv_TEF_DIAL_001.tef");
    EXPECT_EQ(resp.ArqBackup(), copia);
    EXPECT_EQ(resp.ArqRespPendente, Dial().ArqResp());
    EXPECT_EQ(resp.IndiceFPG_ECF(), "01");
    EXPECT_EQ(resp.Rede, "SIMULADOR");
    // The response file stays; the copy holds its lines and the payment-method index.
    const std::string resposta = ReadFile(Dial().ArqResp());
    EXPECT_NE(resposta.find("012-000 = " + resp.NSU + "\r\n"), std::string::npos);
    const std::string backup = ReadFile(copia);
    EXPECT_NE(backup.find("012-000 = " + resp.NSU + "\r\n"), std::string::npos);
    EXPECT_NE(backup.find("899-002 = 01\r\n"), std::string::npos);
    EXPECT_EQ(backup.find("899-001"), std::string::npos);
}

TEST_F(Pagamento, ReceiptsPrintedAfterTheConfirmationInTheHostsOrder) {
    Pronto();
    ASSERT_TRUE(Vende(25.90));
    const std::string nsu = RespostaPendente(tef.RespostasPendentes(), 0).NSU;
    host.Eventos.clear();

    tef.ImprimirTransacoesPendentes();

    EXPECT_EQ(host.Eventos, (std::vector<std::string>{
                                "InfoECF ineEstadoECF L",
                                "Confirmadas " + nsu,
                                "Bloqueia SIM",
                                "ExibeMsg opmExibirMsgOperador TRANSAÇÃO APROVADA",
                                "AbreVinculado 123456 01 25.90",
                                "ImprimeVia trVinculado 1",
                                "ComandaECF opePulaLinhas",
                                "ExibeMsg opmDestaqueVia Destaque a 1ª Via",
                                "ImprimeVia trVinculado 2",
                                "ExibeMsg opmRemoverMsgOperador ",
                                "ExibeMsg opmRemoverMsgCliente ",
                                "ComandaECF opeFechaVinculado",
                                "Bloqueia NAO",
                            }));
    ASSERT_EQ(host.Vias.size(), 2u);
    EXPECT_EQ(host.Vias[0][1], "      VIA DO CLIENTE");
    EXPECT_EQ(host.Vias[1][1], "      VIA DO ESTABELECIMENTO");
    EXPECT_EQ(Headers(), (std::vector<std::string>{"ATV", "ATV", "CRT", "ATV", "CNF"}));
    EXPECT_EQ(Pedidos("CNF")[0].NSU, nsu);
    EXPECT_EQ(Pedidos("CNF")[0].Finalizacao, "FIN" + nsu);
    EXPECT_TRUE(tef.RespostasPendentes().Empty());
    EXPECT_FALSE(fs::exists(Dial().ArqResp()));
    EXPECT_TRUE(ArquivosBackup().empty());
}

struct Verificacao {
    std::string name;
    std::string estado;
    double subtotal;
    double trocoMaximo;
    double valor;
    std::string mensagem;  // empty: the sale goes ahead
    bool multiplos = false;
    int maximoCartoes = 0;
    double jaPago = 0;  // an approval of this sale still pending
};

class VerificacaoPagamento : public tefsupport::MotorTest,
                             public testing::WithParamInterface<Verificacao> {};

// The checks run before any file is written: a refused sale leaves nothing but the activity
// check of the initialisation in the simulator's journal.
TEST_P(VerificacaoPagamento, RefusesBeforeAnyFileIsWritten) {
    Virgula virgula;
    const Verificacao& v = GetParam();
    Pronto();
    tef.TrocoMaximo = v.trocoMaximo;
    tef.SetMultiplosCartoes(v.multiplos);
    tef.SetNumeroMaximoCartoes(v.maximoCartoes);
    if (v.jaPago > 0) {
        auto pago = std::make_unique<TPdvTEFDRespTXT>();
        pago->ValorTotal = v.jaPago;
        tef.RespostasPendentes().Add(std::move(pago));
    }
    host.Estado = v.estado;
    host.SubTotal = Texto(v.subtotal);
    if (v.mensagem.empty()) {
        EXPECT_TRUE(tef.CRT(v.valor, "01", "123456", 0));
        EXPECT_EQ(Headers(), (std::vector<std::string>{"ATV", "ATV", "CRT"}));
        return;
    }
    EXPECT_EQ(Mensagem<EPdvTEFDErro>([&] { tef.CRT(v.valor, "01", "123456", 0); }), v.mensagem);
    EXPECT_EQ(Headers(), std::vector<std::string>{"ATV"});
    EXPECT_FALSE(fs::exists(Dial().ArqTemp()));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, VerificacaoPagamento,
    testing::Values(
        Verificacao{"SaleNotOpen", "L", 25.90, 0, 25.90,
                    "ECF deve estar em Estado de \"Venda\", \"Pagamento\" ou \"Não Fiscal\""},
        Verificacao{"RoundsToZero", "P", 25.90, 0, 0.004, "Valor inválido"},
        Verificacao{"Negative", "P", 25.90, 0, -1, "Valor inválido"},
        Verificacao{"ExactBalance", "V", 25.90, 0, 25.90, ""},
        Verificacao{"AboveBalanceWithoutChange", "P", 25.90, 0, 30.00,
                    "Operação TEF deve ser limitada ao Saldo restante a Pagar"},
        Verificacao{"ChangeWithinMaximum", "P", 25.90, 5, 30.00, ""},
        Verificacao{"ChangeBeyondMaximum", "P", 25.90, 4, 30.00,
                    "Operação TEF permite Troco Máximo de R$ 4,00"},
        Verificacao{"TooManyCards", "P", 50, 0, 30, "Multiplos Cartões Limitado a 1 operações.",
                    true, 1, 20},
        Verificacao{"LastCardMustPayTheBalance", "P", 50, 0, 10,
                    "Multiplos Cartões Limitado a 2 operações.\r\nEsta Operação TEF deve ser "
                    "igual ao Saldo a Pagar",
                    true, 2, 20},
        Verificacao{"LastCardPaysTheBalance", "P", 50, 0, 30, "", true, 2, 20}),
    support::CaseName());

struct Impressao {
    std::string name;
    std::vector<std::string> opcoes;
    bool semSegundaVia;  // the pending response's second copy emptied
    // Between "Bloqueia SIM" and "Bloqueia NAO".
    std::vector<std::string> eventos;
};

class ViasDoComprovante : public tefsupport::MotorTest,
                          public testing::WithParamInterface<Impressao> {};

TEST_P(ViasDoComprovante, PrintedAsTheResponseHasThem) {
    Pronto(GetParam().opcoes);
    ASSERT_TRUE(Vende(10));
    if (GetParam().semSegundaVia) {
        RespostaPendente(tef.RespostasPendentes(), 0).ImagemComprovante2aVia.clear();
    }
    host.Eventos.clear();
    tef.ImprimirTransacoesPendentes();
    const auto sim = std::find(host.Eventos.begin(), host.Eventos.end(), "Bloqueia SIM");
    const auto nao = std::find(host.Eventos.rbegin(), host.Eventos.rend(), "Bloqueia NAO").base();
    ASSERT_LT(sim, nao);
    EXPECT_EQ(std::vector<std::string>(sim + 1, nao - 1), GetParam().eventos);
    EXPECT_EQ(Pedidos("CNF").size(), 1u);
    EXPECT_TRUE(ArquivosBackup().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Vias, ViasDoComprovante,
    testing::Values(
        // A response with one copy reads it as both copies; one whose second copy is empty
        // prints once, without a tear-off message.
        Impressao{"OneCopyInTheResponse",
                  {"--copies", "1"},
                  false,
                  {"ExibeMsg opmExibirMsgOperador TRANSAÇÃO APROVADA",
                   "AbreVinculado 123456 01 10.00", "ImprimeVia trVinculado 1",
                   "ComandaECF opePulaLinhas", "ExibeMsg opmDestaqueVia Destaque a 1ª Via",
                   "ImprimeVia trVinculado 2", "ExibeMsg opmRemoverMsgOperador ",
                   "ExibeMsg opmRemoverMsgCliente ", "ComandaECF opeFechaVinculado"}},
        Impressao{
            "SecondCopyEmpty",
            {},
            true,
            {"ExibeMsg opmExibirMsgOperador TRANSAÇÃO APROVADA", "AbreVinculado 123456 01 10.00",
             "ImprimeVia trVinculado 1", "ExibeMsg opmRemoverMsgOperador ",
             "ExibeMsg opmRemoverMsgCliente ", "ComandaECF opeFechaVinculado"}},
        // No receipt: nothing is opened or printed, the gateway's texts are shown to be
        // acknowledged (keyboard and mouse free for the dialogue).
        Impressao{"NoCopy",
                  {"--copies", "0"},
                  false,
                  {"Bloqueia NAO", "ExibeMsg opmOK TRANSAÇÃO APROVADA\r\n\r\n", "Bloqueia SIM"}}),
    support::CaseName());

TEST_F(Pagamento, NonFiscalOrderPrintsTheSaleAsAReport) {
    Pronto();
    ASSERT_TRUE(Vende(10));
    RespostaPendente(tef.RespostasPendentes(), 0).SetOrdemPagamento(999);
    host.Eventos.clear();
    tef.ImprimirTransacoesPendentes();
    EXPECT_EQ(host.EventosQueComecamCom("ComandaECF"),
              (std::vector<std::string>{"ComandaECF opeAbreGerencial", "ComandaECF opePulaLinhas",
                                        "ComandaECF opeFechaGerencial"}));
    EXPECT_EQ(host.EventosQueComecamCom("ImprimeVia"),
              (std::vector<std::string>{"ImprimeVia trGerencial 1", "ImprimeVia trGerencial 2"}));
    EXPECT_TRUE(host.EventosQueComecamCom("AbreVinculado").empty());
}

struct FalhaDeImpressao {
    std::string name;
    bool confirmarAntes;
    std::vector<std::string> headersDepoisDaVenda;
};

class ImpressaoQueFalha : public tefsupport::MotorTest,
                          public testing::WithParamInterface<FalhaDeImpressao> {};

// The host cannot print and the operator does not try again: a transaction confirmed before its
// receipts stays confirmed and its files go; otherwise the coupon is cancelled and it is undone.
TEST_P(ImpressaoQueFalha, OperatorGivesUp) {
    tef.ConfirmarAntesDosComprovantes = GetParam().confirmarAntes;
    Pronto();
    ASSERT_TRUE(Vende(10));
    const std::string nsu = RespostaPendente(tef.RespostasPendentes(), 0).NSU;
    host.FalhasImprimeVia = 1;
    EXPECT_NO_THROW(tef.ImprimirTransacoesPendentes());

    std::vector<std::string> depois = Headers();
    depois.erase(depois.begin(), depois.begin() + 3);
    EXPECT_EQ(depois, GetParam().headersDepoisDaVenda);
    for (const auto& r : sim->Diario()) {
        if (r.Header == "CNF" || r.Header == "NCN") {
            EXPECT_EQ(r.NSU, nsu);
        }
    }
    EXPECT_FALSE(host.EventosQueComecamCom(
                         "ExibeMsg opmYesNo Erro na impressão.\r\nDeseja tentar novamente ?")
                     .empty());
    EXPECT_EQ(host.EventosQueComecamCom("ComandaECF opeCancelaCupom").size(),
              GetParam().confirmarAntes ? 0u : 1u);
    EXPECT_TRUE(tef.RespostasPendentes().Empty());
    EXPECT_FALSE(fs::exists(Dial().ArqResp()));
    EXPECT_TRUE(ArquivosBackup().empty());
}

INSTANTIATE_TEST_SUITE_P(Confirmacao, ImpressaoQueFalha,
                         testing::Values(FalhaDeImpressao{"ConfirmedFirst", true, {"ATV", "CNF"}},
                                         FalhaDeImpressao{"ConfirmedAfter", false, {"ATV", "NCN"}}),
                         support::CaseName());

TEST_F(Pagamento, RetriedPrintingGoesToOneReport) {
    Pronto();
    ASSERT_TRUE(Vende(10));
    host.FalhasImprimeVia = 1;
    host.Respostas = {TPdvTEFD::mrYes};
    tef.ImprimirTransacoesPendentes();
    EXPECT_EQ(host.EventosQueComecamCom("ImprimeVia"),
              (std::vector<std::string>{"ImprimeVia trVinculado 1", "ImprimeVia trGerencial 1",
                                        "ImprimeVia trGerencial 2"}));
    EXPECT_EQ(host.Vias.size(), 2u);
    EXPECT_EQ(Pedidos("CNF").size(), 1u);
    EXPECT_TRUE(ArquivosBackup().empty());
}

// The host's confirmation handler fails (its receipt printer is off): the confirmation stands,
// the error reaches the host, and the backup copy stays, so that the next initialisation confirms
// the transaction again and the host prints its receipt then. (The response file itself goes with
// the confirmation's request, as every request begins by deleting it.)
TEST_F(Pagamento, AFailingConfirmationHandlerKeepsTheBackupCopyForTheNextInitialisation) {
    Pronto();
    ASSERT_TRUE(Vende(10));
    const std::string nsu = RespostaPendente(tef.RespostasPendentes(), 0).NSU;
    host.AoConfirmar = [](TPdvTEFDRespostasPendentes&) {
        throw std::runtime_error("impressora desligada");
    };
    EXPECT_THROW(tef.ImprimirTransacoesPendentes(), std::runtime_error);
    EXPECT_EQ(Pedidos("CNF").size(), 1u);
    EXPECT_TRUE(Pedidos("NCN").empty());
    ASSERT_EQ(ArquivosBackup(), std::vector<std::string>{"Pdv_TEF_DIAL_001.tef"});
    EXPECT_NE(ReadFile(NaPastaBackup("Pdv_TEF_DIAL_001.tef")).find("899-001 = S"),
              std::string::npos);

    host.AoConfirmar = nullptr;
    host.Confirmadas.clear();
    tef.DesInicializar(gpTefDial);
    tef.Inicializar(gpTefDial);
    EXPECT_EQ(Pedidos("CNF").size(), 2u);
    EXPECT_EQ(host.Confirmadas, std::vector<std::string>{nsu});
    EXPECT_TRUE(ArquivosBackup().empty());
}

struct Falha {
    std::string name;
    std::function<void(tefsupport::MotorTest&, tefsupport::HostRoteirizado&, TPdvTEFD&)> prepara;
};

class DepoisDaConfirmacao : public tefsupport::MotorTest,
                            public testing::WithParamInterface<Falha> {};

// Once the CNF went out, a failing message, receipt or log line is written
// to the TEF log and the payment stands: no error, nothing undone, its files gone.
TEST_P(DepoisDaConfirmacao, TheConfirmedPaymentStands) {
    Pronto();
    ASSERT_TRUE(Vende(10));
    GetParam().prepara(*this, host, tef);
    EXPECT_NO_THROW(tef.ImprimirTransacoesPendentes());
    std::vector<std::string> depois = Headers();
    depois.erase(depois.begin(), depois.begin() + 3);
    EXPECT_EQ(depois, (std::vector<std::string>{"ATV", "CNF"}));
    EXPECT_TRUE(tef.RespostasPendentes().Empty());
    EXPECT_FALSE(fs::exists(Dial().ArqResp()));
    EXPECT_TRUE(ArquivosBackup().empty());
    EXPECT_EQ(host.Eventos.back(), "Bloqueia NAO");
}

INSTANTIATE_TEST_SUITE_P(
    Falhas, DepoisDaConfirmacao,
    testing::Values(Falha{"Message",
                          [](auto&, auto& h, auto&) {
                              h.AoExibir = [](TPdvTEFDOperacaoMensagem op, const std::string&) {
                                  if (op == opmDestaqueVia) {
                                      throw std::runtime_error("KORVEL_LOG.txt ausente");
                                  }
                              };
                          }},
                    Falha{"Receipt",
                          [](auto&, auto&, TPdvTEFD& tef) {
                              tef.OnComandaECFImprimeVia =
                                  [](TPdvTEFDTipoRelatorio, int, const std::vector<std::string>&,
                                     int&) { throw std::runtime_error("papel"); };
                          }},
                    Falha{"LogLine",
                          [](auto& t, auto&, TPdvTEFD& tef) {
                              auto& log = t.LogDoTeste();
                              tef.OnGravarLog = [&log](TPdvTEFDTipo, const std::string& linha,
                                                       bool&) {
                                  log.push_back(linha);
                                  if (linha.find("ECFImprimeVia") != std::string::npos) {
                                      throw std::runtime_error("disco cheio");
                                  }
                              };
                          }}),
    support::CaseName());

TEST_F(Pagamento, DeclineWithoutReceiptShowsTheGatewaysText) {
    Pronto({"--decline"});
    EXPECT_FALSE(Vende(10));
    EXPECT_EQ(host.EventosQueComecamCom("ExibeMsg"),
              std::vector<std::string>{"ExibeMsg opmOK TRANSAÇÃO NEGADA"});
    EXPECT_EQ(Headers(), (std::vector<std::string>{"ATV", "ATV", "CRT"}));
    EXPECT_FALSE(fs::exists(Dial().ArqResp()));
    EXPECT_TRUE(ArquivosBackup().empty());
    EXPECT_TRUE(tef.RespostasPendentes().Empty());
}

// A decline with receipt lines is printed as a report. The host, still in the payment, is told to
// cancel its coupon and undoes what is pending: one NCN for the declined transaction (its backup
// copy and its response file describe the same one). The report still prints the declined
// receipt, taken before that undo cleared the gateway's response.
TEST_F(Pagamento, DeclineWithReceiptIsPrintedAsAReport) {
    Virgula virgula;
    Pronto({"--decline", "--decline-receipt"});
    EXPECT_FALSE(Vende(10));
    EXPECT_EQ(Headers(), (std::vector<std::string>{"ATV", "ATV", "CRT", "ATV", "NCN"}));
    const std::string nsu = Pedidos("NCN")[0].NSU;
    EXPECT_FALSE(nsu.empty());
    const auto comeco = std::find(host.Eventos.begin(), host.Eventos.end(), "Bloqueia SIM");
    ASSERT_NE(comeco, host.Eventos.end());
    std::vector<std::string> relatorio;
    for (auto it = comeco; it != host.Eventos.end(); ++it) {
        if (it->rfind("InfoECF", 0) != 0) {
            relatorio.push_back(*it);
        }
    }
    EXPECT_EQ(relatorio, (std::vector<std::string>{
                             "Bloqueia SIM",
                             "ComandaECF opeCancelaCupom",
                             "AntesCancelar " + nsu,
                             "Bloqueia NAO",
                             "ExibeMsg opmOK Última Transação TEF foi cancelada\r\n\r\nRede: "
                             "SIMULADOR\r\nNSU: " +
                                 nsu + "\r\nValor: 10,00",
                             "Bloqueia SIM",
                             "Canceladas " + nsu,
                             "ExibeMsg opmExibirMsgOperador TRANSAÇÃO NEGADA",
                             "ComandaECF opeAbreGerencial",
                             "ImprimeVia trGerencial 1",
                             "ComandaECF opePulaLinhas",
                             "ExibeMsg opmDestaqueVia Destaque a 2ª Via",
                             "ImprimeVia trGerencial 2",
                             "ComandaECF opeFechaGerencial",
                             "ExibeMsg opmRemoverMsgOperador ",
                             "ExibeMsg opmRemoverMsgCliente ",
                             "Bloqueia NAO",
                             "Confirmadas ",
                         }));
    ASSERT_EQ(host.Vias.size(), 2u);
    EXPECT_EQ(host.Vias[0][2], "TRANSAÇÃO NEGADA");
    EXPECT_FALSE(fs::exists(Dial().ArqResp()));
    EXPECT_TRUE(ArquivosBackup().empty());
    EXPECT_TRUE(tef.RespostasPendentes().Empty());
}

// An administrative report is printed, then confirmed with the data of its own response (taken
// before the confirmation cleared it), and its backup copy deleted rather than confirmed again at
// every start.
TEST_F(Pagamento, ReportIsConfirmedWithItsOwnDataAndItsCopyDeleted) {
    Pronto();
    EXPECT_TRUE(tef.ADM());
    EXPECT_EQ(Headers(), (std::vector<std::string>{"ATV", "ATV", "ADM", "ATV", "CNF"}));
    ASSERT_EQ(host.Confirmadas.size(), 1u);
    EXPECT_EQ(Pedidos("CNF")[0].NSU, host.Confirmadas[0]);
    EXPECT_EQ(Pedidos("CNF")[0].Finalizacao, "FIN" + host.Confirmadas[0]);
    EXPECT_EQ(host.EventosQueComecamCom("ImprimeVia"),
              (std::vector<std::string>{"ImprimeVia trGerencial 1", "ImprimeVia trGerencial 2"}));
    EXPECT_TRUE(ArquivosBackup().empty());
    EXPECT_FALSE(fs::exists(Dial().ArqResp()));
}

// The component takes (Rede, NSU, Finalizacao, DocumentoVinculado) and the gateway (Rede, NSU,
// DocumentoVinculado, Finalizacao): each value reaches its own field.
TEST_F(Pagamento, ConfirmationAndUndoFieldsByMeaning) {
    Virgula virgula;
    Pronto();
    tef.CNF("REDE", "123", "FIN9", "456");
    tef.NCN("", "123", "FIN9", 10, "456");
    const auto campos = [&](int n) {
        std::vector<std::string> linhas = Linhas(sim->RequisicaoRecebida(n));
        linhas.erase(linhas.begin(), linhas.begin() + 2);  // header and ID
        return linhas;
    };
    EXPECT_EQ(campos(3),
              (std::vector<std::string>{"002-000 = 456", "010-000 = REDE", "012-000 = 123",
                                        "027-000 = FIN9", "999-999 = 0"}));
    EXPECT_EQ(campos(5), (std::vector<std::string>{"002-000 = 456", "012-000 = 123",
                                                   "027-000 = FIN9", "999-999 = 0"}));
    EXPECT_EQ(host.EventosQueComecamCom("ExibeMsg"),
              std::vector<std::string>{
                  "ExibeMsg opmOK Última Transação TEF foi cancelada\r\n\r\nNSU: 123\r\n"
                  "Valor: 10,00"});
}

// Before the second card of a sale the first one is confirmed: its CNF, its backup copy marked
// confirmed, its response file deleted. The receipts then come in one linked receipt, and each
// response's authentication text is shown, the last one after keyboard and mouse are free.
TEST_F(Pagamento, MultiCardSaleConfirmsTheFirstCardBeforeTheSecond) {
    Pronto();
    tef.SetMultiplosCartoes(true);
    host.Estado = "P";
    host.SubTotal = "50.00";
    ASSERT_TRUE(tef.CRT(20, "01", "123456", 0));
    const TPdvTEFDResp& primeira = RespostaPendente(tef.RespostasPendentes(), 0);
    const std::string nsu1 = primeira.NSU;
    const std::string copia1 = primeira.ArqBackup();
    ASSERT_TRUE(tef.CRT(30, "01", "123456", 0));
    host.Estado = "L";
    EXPECT_EQ(Headers(),
              (std::vector<std::string>{"ATV", "ATV", "CRT", "ATV", "CNF", "ATV", "CRT"}));
    EXPECT_EQ(Pedidos("CNF")[0].NSU, nsu1);
    EXPECT_NE(ReadFile(copia1).find("899-001 = S\r\n"), std::string::npos);
    ASSERT_EQ(tef.RespostasPendentes().Count(), 2);
    EXPECT_TRUE(RespostaPendente(tef.RespostasPendentes(), 0).CNFEnviado());
    const TPdvTEFDResp& segunda = RespostaPendente(tef.RespostasPendentes(), 1);
    const std::string nsu2 = segunda.NSU;
    // The response file now is the second card's.
    EXPECT_NE(ReadFile(Dial().ArqResp()).find("012-000 = " + nsu2), std::string::npos);

    RespostaPendente(tef.RespostasPendentes(), 0).Autenticacao = "AUT1";
    RespostaPendente(tef.RespostasPendentes(), 1).Autenticacao = "AUT2";
    host.Eventos.clear();
    tef.ImprimirTransacoesPendentes();
    std::vector<std::string> vistos;
    for (const std::string& e : host.Eventos) {
        if (e.rfind("InfoECF", 0) != 0 && e.rfind("ExibeMsg opmExibirMsg", 0) != 0 &&
            e.rfind("ExibeMsg opmRemover", 0) != 0) {
            vistos.push_back(e);
        }
    }
    EXPECT_EQ(vistos, (std::vector<std::string>{
                          "Confirmadas " + nsu1 + "," + nsu2,
                          "Bloqueia SIM",
                          "AbreVinculado 123456 01 50.00",
                          "ImprimeVia trVinculado 1",
                          "ComandaECF opePulaLinhas",
                          "ExibeMsg opmDestaqueVia Destaque a 1ª Via",
                          "ImprimeVia trVinculado 2",
                          "ComandaECF opePulaLinhas",
                          "ExibeMsg opmDestaqueVia Destaque a 2ª Via",
                          "Bloqueia NAO",
                          "ExibeMsg opmOK Favor anotar no verso do Cheque:\r\nAUT1",
                          "Bloqueia SIM",
                          "ImprimeVia trVinculado 1",
                          "ComandaECF opePulaLinhas",
                          "ExibeMsg opmDestaqueVia Destaque a 1ª Via",
                          "ImprimeVia trVinculado 2",
                          "ComandaECF opeFechaVinculado",
                          "Bloqueia NAO",
                          "ExibeMsg opmOK Favor anotar no verso do Cheque:\r\nAUT2",
                      }));
    // Only the second card still needed its CNF.
    EXPECT_EQ(Pedidos("CNF").size(), 2u);
    EXPECT_EQ(Pedidos("CNF")[1].NSU, nsu2);
    EXPECT_TRUE(ArquivosBackup().empty());
}

struct CopiaImpossivel {
    std::string name;
    std::function<void(tefsupport::MotorTest&)> prepara;
    std::string motivo;
};

class CopiaQueNaoSeGrava : public tefsupport::MotorTest,
                           public testing::WithParamInterface<CopiaImpossivel> {};

// An approval whose backup copy cannot be written is undone at once and the sale fails with a
// clear message; no file is overwritten.
TEST_P(CopiaQueNaoSeGrava, ApprovalIsUndoneAndTheSaleFails) {
    Pronto();
    GetParam().prepara(*this);
    const std::string mensagem = Mensagem<EPdvTEFDErro>([&] { Vende(10); });
    EXPECT_EQ(mensagem.rfind("Não foi possível gravar a cópia de segurança da transação TEF. A "
                             "transação foi desfeita.\r\n" +
                                 GetParam().motivo,
                             0),
              0u)
        << mensagem;
    EXPECT_EQ(Headers(), (std::vector<std::string>{"ATV", "ATV", "CRT", "ATV", "NCN"}));
    EXPECT_EQ(Pedidos("NCN")[0].Finalizacao, "FIN" + Pedidos("NCN")[0].NSU);
    EXPECT_TRUE(tef.RespostasPendentes().Empty());
    EXPECT_FALSE(fs::exists(Dial().ArqResp()));
}

INSTANTIATE_TEST_SUITE_P(Casos, CopiaQueNaoSeGrava,
                         testing::Values(CopiaImpossivel{"FolderGone",
                                                         [](tefsupport::MotorTest& t) {
                                                             fs::remove_all(t.PastaDeBackup());
                                                         },
                                                         "Erro ao gravar o arquivo:"},
                                         CopiaImpossivel{
                                             "EveryNameTaken",
                                             [](tefsupport::MotorTest& t) {
                                                 for (int n = 1; n <= 999; ++n) {
                                                     char nome[32];
                                                     std::snprintf(nome, sizeof nome,
                                                                   "Pdv_TEF_DIAL_%03d.tef", n);
                                                     support::WriteFile(
                                                         t.PastaDeBackup() + "/" + nome,
                                                         std::to_string(n));
                                                 }
                                             },
                                             "Não há nome livre para a cópia de segurança em:"}),
                         support::CaseName());

TEST_F(Pagamento, EveryNameTakenLeavesTheExistingCopiesAlone) {
    Pronto();
    for (int n = 1; n <= 999; ++n) {
        char nome[32];
        std::snprintf(nome, sizeof nome, "Pdv_TEF_DIAL_%03d.tef", n);
        support::WriteFile(NaPastaBackup(nome), std::to_string(n));
    }
    EXPECT_THROW(Vende(10), EPdvTEFDErro);
    EXPECT_EQ(ReadFile(NaPastaBackup("Pdv_TEF_DIAL_001.tef")), "1");
    EXPECT_EQ(ReadFile(NaPastaBackup("Pdv_TEF_DIAL_999.tef")), "999");
    EXPECT_EQ(ArquivosBackup().size(), 999u);
}

TEST_F(Pagamento, BackupCopyTakesTheFirstFreeNumber) {
    Pronto();
    GravaBackup("Pdv_TEF_DIAL_001.tef", {"000-000 = CRT"});
    GravaBackup("Pdv_TEF_DIAL_003.tef", {"000-000 = CRT"});
    ASSERT_TRUE(Vende(10));
    EXPECT_EQ(RespostaPendente(tef.RespostasPendentes(), 0).ArqBackup(),
              NaPastaBackup("Pdv_TEF_DIAL_002.tef"));
    EXPECT_EQ(ReadFile(NaPastaBackup("Pdv_TEF_DIAL_001.tef")), "000-000 = CRT\r\n");
}

TEST_F(Pagamento, BackupFolderIsMadeAndThenFixed) {
    Inicia();
    const std::string pasta = sim->Dir().File("nova/pasta/TEF");
    tef.SetPathBackup(pasta + "/");
    tef.Inicializar(gpTefDial);
    EXPECT_TRUE(fs::is_directory(pasta));
    EXPECT_EQ(tef.PathBackup(), pasta);
    EXPECT_EQ(Mensagem<EPdvTEFDErro>([&] { tef.SetPathBackup("/outra"); }),
              "PathBackup não pode ser modificado com o PdvTEFD Inicializado");
    tef.DesInicializar(gpTefDial);
    tef.SetPathBackup("/outra");
    EXPECT_EQ(tef.PathBackup(), "/outra");
}

// With AutoEfetuarPagamento the approval is registered on the host at once, as payment number
// "pending responses plus one".
TEST_F(Pagamento, AutomaticPaymentIsRegisteredOnTheHost) {
    Pronto();
    tef.SetAutoEfetuarPagamento(true);
    ASSERT_TRUE(Vende(10));
    EXPECT_EQ(host.EventosQueComecamCom("Pagamento"),
              std::vector<std::string>{"Pagamento 01 10.00"});
    EXPECT_EQ(RespostaPendente(tef.RespostasPendentes(), 0).OrdemPagamento(), 2);
    EXPECT_EQ(tef.RespostasPendentes().SaldoAPagar(), 0);
    EXPECT_FALSE(tef.TecladoBloqueado());
}

// The host cannot register it and the operator does not try again: the coupon is cancelled, the
// approval undone, and the sale is not reported as approved.
TEST_F(Pagamento, FailedAutomaticPaymentUndoesTheApproval) {
    Pronto();
    tef.SetAutoEfetuarPagamento(true);
    tef.OnComandaECFPagamento = [](const std::string&, double, int& r) { r = 0; };
    EXPECT_FALSE(Vende(10));
    EXPECT_EQ(Headers(), (std::vector<std::string>{"ATV", "ATV", "CRT", "ATV", "NCN"}));
    EXPECT_EQ(host.EventosQueComecamCom("ComandaECF"),
              std::vector<std::string>{"ComandaECF opeCancelaCupom"});
    EXPECT_TRUE(tef.RespostasPendentes().Empty());
    EXPECT_TRUE(ArquivosBackup().empty());
}

// Closing a sale that is in its payment: the TEF payments are registered by group, numbered, and
// the sale counts as closed once nothing is left to pay.
TEST_F(Pagamento, ClosingTheSaleRegistersThePayments) {
    Pronto();
    ASSERT_TRUE(Vende(10));
    host.Estado = "P";
    tef.OnComandaECFPagamento = [this](const std::string& indice, double, int& r) {
        host.Eventos.push_back("Pagamento " + indice);
        host.Estado = "L";
        r = 1;
    };
    host.Eventos.clear();
    tef.FinalizarCupom(true);
    EXPECT_EQ(host.EventosQueComecamCom("Pagamento"), std::vector<std::string>{"Pagamento 01"});
    EXPECT_EQ(RespostaPendente(tef.RespostasPendentes(), 0).OrdemPagamento(), 1);
    EXPECT_TRUE(host.EventosQueComecamCom("ComandaECF").empty());
    EXPECT_EQ(host.Eventos.front(), "Bloqueia SIM");
    EXPECT_EQ(host.Eventos.back(), "Bloqueia NAO");
}

// A host in an unknown state: the attempt fails, the operator does not try again, the coupon is
// cancelled and what is pending undone.
TEST_F(Pagamento, ClosingASaleInAnUnknownStateUndoesIt) {
    Pronto();
    ASSERT_TRUE(Vende(10));
    host.Estado = "O";
    host.CancelaPendentesNoCancelamento = false;
    tef.FinalizarCupom(true);
    EXPECT_EQ(host.EventosQueComecamCom("ExibeMsg opmYesNo").size(), 1u);
    EXPECT_EQ(host.EventosQueComecamCom("ComandaECF"),
              std::vector<std::string>{"ComandaECF opeCancelaCupom"});
    EXPECT_EQ(Pedidos("NCN").size(), 1u);
    EXPECT_TRUE(tef.RespostasPendentes().Empty());
    EXPECT_TRUE(ArquivosBackup().empty());
}

TEST_F(Pagamento, NothingPendingPrintsNothing) {
    Pronto();
    log.clear();
    tef.ImprimirTransacoesPendentes();
    EXPECT_TRUE(host.Eventos.empty());
    EXPECT_TRUE(log.empty());
}

// With gpNenhum the life cycle walks every enabled gateway; the errors of those that fail are
// joined, one a line, and each failing gateway is left de-initialised.
TEST_F(Pagamento, LifeCycleOfEveryEnabledGateway) {
    Pronto();
    EXPECT_TRUE(tef.Inicializado());
    EXPECT_TRUE(Dial().Habilitado);
    tef.DesInicializar();
    EXPECT_FALSE(tef.Inicializado(gpTefDial));
    tef.Inicializar();
    EXPECT_TRUE(tef.Inicializado());
    tef.DesInicializar();
    sim->Parar();
    tef.SetEsperaSTS(1);
    EXPECT_EQ(Mensagem<EPdvTEFDErro>([&] { tef.Inicializar(); }),
              "O gerenciador padrão TEF_DIAL não está ativo !\r\n");
    EXPECT_FALSE(tef.Inicializado());
}

}  // namespace
