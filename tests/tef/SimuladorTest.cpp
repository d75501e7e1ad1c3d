/*
 * Runs the gateway simulator behind the TEF component and checks what it answers. Parameterised
 * sales show how each simulator option shapes the approval, the receipt and the response fields.
 * Fixed tests check the order of requests in the simulator's journal, a delay longer than the
 * status wait, a clean end on SIGTERM, and the refusal of an unknown option. Every test starts the
 * simulator before talking to it through Dial().
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/CaseName.h"
#include "support/TempDir.h"
#include "tef/EPdvTEF.h"
#include "tef/support/Gateway.h"

namespace {

using tefsupport::GatewayTest;
using tefsupport::GpSimulator;

// One sale: the simulator's options, the amount sold, and the answer expected for it.
struct CasoVenda {
    std::string name;
    std::vector<std::string> opcoes;
    double valor;
    bool aprovada;
    int linhasPorVia;  // 0: no receipt
    // True when the two receipt images differ; with one copy or no receipt they are equal.
    bool duasVias;
};

class SimuladorVendas : public GatewayTest, public testing::WithParamInterface<CasoVenda> {};

TEST_P(SimuladorVendas, AnswersASale) {
    const CasoVenda& c = GetParam();
    IniciaEInicializa(c.opcoes);
    GatewayTest::Venda(c.valor);
    const TPdvTEFDResp& resp = Dial().Resp();
    EXPECT_EQ(resp.TransacaoAprovada(), c.aprovada);
    EXPECT_EQ(resp.TextoEspecialOperador, c.aprovada ? "TRANSAÇÃO APROVADA" : "TRANSAÇÃO NEGADA");
    EXPECT_EQ(resp.QtdLinhasComprovante, c.linhasPorVia);
    // Confirmation is asked exactly when there is a receipt, so DeclineWithReceipt expects it even
    // though the sale is declined.
    EXPECT_EQ(resp.Confirmar, c.linhasPorVia > 0);
    EXPECT_EQ(resp.ImagemComprovante1aVia != resp.ImagemComprovante2aVia, c.duasVias);
    EXPECT_EQ(resp.Rede, "SIMULADOR");
    EXPECT_FALSE(resp.NSU.empty());
    EXPECT_FALSE(resp.Finalizacao.empty());
    EXPECT_EQ(resp.CodigoAutorizacaoTransacao.empty(), !c.aprovada);
    EXPECT_NE(resp.DataHoraTransacaoComprovante, 0);
}

// The decline-above cases test the limit from both sides: 100.00 is approved and 100.01 is
// declined.
INSTANTIATE_TEST_SUITE_P(
    Opcoes, SimuladorVendas,
    testing::Values(
        CasoVenda{"ApprovesWithTwoCopies", {}, 25.90, true, 6, true},
        CasoVenda{"OneCopy", {"--copies", "1"}, 25.90, true, 6, false},
        CasoVenda{"NoReceipt", {"--copies", "0"}, 25.90, true, 0, false},
        CasoVenda{"DeclinesAlways", {"--decline"}, 25.90, false, 0, false},
        CasoVenda{"DeclineWithReceipt", {"--decline", "--decline-receipt"}, 25.90, false, 6, false},
        CasoVenda{"DeclinesAboveAnAmount", {"--decline-above", "100.00"}, 100.01, false, 0, false},
        CasoVenda{"ApprovesUpToTheAmount", {"--decline-above", "100.00"}, 100.00, true, 6, true},
        CasoVenda{"DeclinesAnAmount", {"--decline-amount", "13,13"}, 13.13, false, 0, false}),
    support::CaseName());

using Simulador = GatewayTest;

// The journal shows what reached the gateway program, in order: here a sale and then its
// confirmation, with the sale's NSU and finalisation.
TEST_F(Simulador, JournalShowsTheConfirmationOfASale) {
    IniciaEInicializa();
    Venda(25.90);
    const std::string nsu = Dial().Resp().NSU;
    const std::string finalizacao = Dial().Resp().Finalizacao;
    const std::string rede = Dial().Resp().Rede;
    Dial().FinalizarResposta(false);

    Dial().IniciarRequisicao("CNF");
    Dial().Req().SetRede(rede);
    Dial().Req().SetNSU(nsu);
    Dial().Req().SetFinalizacao(finalizacao);
    Dial().Req().SetDocumentoVinculado("123456");
    Dial().FinalizarRequisicao();

    const auto diario = sim->Diario();
    // The two initialisation checks, the sale, one more check, then the confirmation.
    ASSERT_EQ(diario.size(), 5u);
    std::string ordem;
    for (const auto& r : diario) {
        ordem += r.Header + " ";
    }
    EXPECT_EQ(ordem, "ATV ATV CRT ATV CNF ");
    // The amount travels without a separator: 25.90 becomes "2590". The confirmation carries no
    // amount.
    EXPECT_EQ(diario[2].Valor, "2590");
    EXPECT_EQ(diario[4].NSU, nsu);
    EXPECT_EQ(diario[4].Finalizacao, finalizacao);
    EXPECT_EQ(diario[4].Valor, "");
}

TEST_F(Simulador, DelayLongerThanTheStatusLimitIsNoAnswer) {
    IniciaEInicializa();
    // The restarted simulator's delay of 1500 exceeds the status wait of 1, so ATV finds no status
    // file in time.
    Reinicia({"--delay", "1500"});
    tef.SetEsperaSTS(1);
    EXPECT_THROW(Dial().ATV(), EPdvTEFDGPNaoResponde);
}

TEST_F(Simulador, EndsCleanlyOnSigterm) {
    Inicia();
    const tefsupport::Fim fim = sim->Parar();
    EXPECT_TRUE(fim.saiu);
    EXPECT_EQ(fim.codigo, 0);
}

TEST(SimuladorLinhaDeComando, RefusesAnUnknownOption) {
    support::TempDir dir;
    const tefsupport::Fim fim =
        tefsupport::Processo({GpSimulator::Programa(), "--bogus", dir.Folder()}).Espera();
    ASSERT_TRUE(fim.saiu);
    // An unknown option ends the program with exit code 2, before any folder is used.
    EXPECT_EQ(fim.codigo, 2);
}

}  // namespace
