// The payment service on its own, against the simulator: one payment at a time, the journal
// answering while it runs, and the end of the program interrupting it from another thread.
// KORVEL_LOG.txt lives beside the test program (the CTest lock keeps the other programs that use
// it off meanwhile); the service's files are in the test's own folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "core/StartupPaths.h"
#include "platform/Paths.h"
#include "support/Eventually.h"
#include "support/TempDir.h"
#include "tef/TTefService.h"
#include "tef/support/GpSimulator.h"

namespace {

namespace fs = std::filesystem;

class TTefServiceTest : public ::testing::Test {
  protected:
    TTefServiceTest() {
        support::WriteFile(log, "");
        caminhos.pastaSistema = dir.path().string() + "/";
        caminhos.korvelIni = dir.File("Korvel.ini");
        support::WriteFile(
            caminhos.korvelIni,
            "[TEF]\r\nPATH=" + sim.Pasta() +
                "\r\nESPERA_SLEEP=10\r\nESPERA_STS=3\r\n[POS_PRINTER]\r\nPORTA=FILE:" +
                dir.File("cupom.prn") + "\r\n");
    }
    ~TTefServiceTest() override { fs::remove(log); }

    static TOrdemTef Ordem(const std::string& numeroNf) {
        return TOrdemTef{"tok", numeroNf, Currency::FromTenThousandths(100000)};
    }
    bool NoPinPad() const { return fs::exists(fs::path(sim.Pasta()) / "resp" / "intpos.001"); }

    const std::string log = platform::ExecutableFolder() + "KORVEL_LOG.txt";
    support::TempDir dir;
    // A customer who never finishes at the PIN pad.
    tefsupport::GpSimulator sim{{"--slow-response", "600000"}};
    core::ProgramPaths caminhos;
};

TEST_F(TTefServiceTest, OnePaymentAtATimeUntilTheEndInterruptsIt) {
    TTefService servico(caminhos);
    auto pagamento = std::async(std::launch::async, [&] { return servico.Pagar(Ordem("71")); });
    ASSERT_TRUE(tefsupport::Aguarda([&] { return NoPinPad(); }, 60000));

    // Meanwhile a second payment is refused at once, and the journal answers.
    EXPECT_EQ(servico.Pagar(Ordem("72")).Mensagem, TTefService::kPagamentoEmAndamento);
    const auto andamento = servico.Consultar("71");
    ASSERT_TRUE(andamento);
    EXPECT_EQ(andamento->Estado, "EM_ANDAMENTO");

    std::thread([&] { servico.Interromper(); }).join();
    ASSERT_EQ(pagamento.wait_for(support::kPatience), std::future_status::ready);
    const TRetornoTef retorno = pagamento.get();
    EXPECT_FALSE(retorno.Status);
    EXPECT_EQ(servico.Consultar("71")->Estado, "NAO_PROCESSADO");
    EXPECT_EQ(servico.Pagar(Ordem("73")).Mensagem, TTefService::kProgramaEncerrando);
    EXPECT_TRUE(tefsupport::Com(sim.Diario(), "CNF").empty());
}

}  // namespace
