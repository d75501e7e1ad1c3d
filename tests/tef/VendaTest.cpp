// A card sale through the component: the checks before it, the approval left pending with its
// backup copy, the receipts printed through the host and the confirmation, declines.

#include <gtest/gtest.h>

#include <filesystem>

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

}  // namespace
