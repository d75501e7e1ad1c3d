// Payment safety, measured: a program running one sale is killed with SIGKILL at each step from
// the gateway's approval to the end of the receipts, and the next initialisation (the sale free,
// as at the start of the next payment) must end that transaction soundly.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include "support/CaseName.h"
#include "support/TempDir.h"
#include "tef/support/Motor.h"

namespace {

namespace fs = std::filesystem;

enum class Desfecho {
    Desfeita,     // no backup copy yet: undone with NCN
    Confirmada,   // a backup copy: confirmed (again), and the host told again
    JaConcluida,  // nothing left: the sale had ended
};

struct Passo {
    std::string name;
    std::string passo;
    Desfecho desfecho;
    // The simulator's options while the sale runs (it answers normally afterwards).
    std::vector<std::string> opcoes = {};
    // Killed while waiting for a status file, which the gateway program still writes.
    bool statusPendente = false;
};

class VendaInterrompida : public tefsupport::MotorTest, public testing::WithParamInterface<Passo> {
  protected:
    // Runs the driver to its step; how it ended.
    tefsupport::Fim Executa(const std::string& passo) {
        return tefsupport::Processo(
                   {VENDA_INTERROMPIDA_DRIVER, sim->Pasta(), tef.PathBackup(), passo})
            .Espera();
    }

    // The requests of this NSU, by header, from the journal entry `desde` on.
    std::vector<std::string> Operacoes(const std::string& nsu, size_t desde = 0) const {
        std::vector<std::string> ops;
        const auto diario = sim->Diario();
        for (size_t i = desde; i < diario.size(); ++i) {
            if (diario[i].NSU == nsu) {
                ops.push_back(diario[i].Header);
            }
        }
        return ops;
    }
};

TEST_P(VendaInterrompida, NextInitialisationEndsTheTransactionSoundly) {
    const std::string nsu = "500000";  // the simulator's first NSU: the sale's
    std::vector<std::string> opcoes = {"--nsu-start", nsu};
    opcoes.insert(opcoes.end(), GetParam().opcoes.begin(), GetParam().opcoes.end());
    Inicia(opcoes);
    const tefsupport::Fim fim = Executa(GetParam().passo);
    if (GetParam().passo == "fim") {
        ASSERT_TRUE(fim.saiu && fim.codigo == 0) << fim.codigo;
    } else {
        ASSERT_TRUE(fim.morto) << fim.codigo;
    }
    // A request handed over just before the kill reaches the gateway program's journal.
    if (fs::exists(Dial().ArqReq())) {
        const std::string pedido = support::ReadFile(Dial().ArqReq());
        const size_t id = pedido.find("001-000 = ");
        const std::string numero =
            id == std::string::npos ? "" : pedido.substr(id + 10, pedido.find('\r', id) - id - 10);
        ASSERT_TRUE(tefsupport::Aguarda(
            [&] {
                const auto diario = sim->Diario();
                return std::any_of(diario.begin(), diario.end(),
                                   [&](const auto& r) { return r.ID == numero; });
            },
            60000));
    }
    if (GetParam().statusPendente) {
        ASSERT_TRUE(tefsupport::Aguarda([&] { return fs::exists(Dial().ArqSTS()); }, 60000));
    }
    // After a kill between the sale's status and its response, the approval lands later.
    if (GetParam().passo == "status-da-venda") {
        ASSERT_TRUE(tefsupport::Aguarda([&] { return fs::exists(Dial().ArqResp()); }, 60000));
    }
    if (!GetParam().opcoes.empty()) {
        // The gateway program took the request in hand (this simulator leaves it in its folder).
        fs::remove(Dial().ArqReq());
        Reinicia({});
    }
    const std::vector<std::string> antes = Operacoes(nsu);
    const size_t inicio = sim->Diario().size();

    host.Estado = "L";
    tef.Inicializar(gpTefDial);

    const std::vector<std::string> depois = Operacoes(nsu, inicio);
    std::string quadro;
    for (const auto& op : antes) {
        quadro += op + " ";
    }
    quadro += "| ";
    for (const auto& op : depois) {
        quadro += op + " ";
    }
    std::cout << "[ passo ] " << GetParam().passo << ": " << quadro << "\n";

    switch (GetParam().desfecho) {
        case Desfecho::Desfeita:
            EXPECT_TRUE(antes.empty()) << quadro;
            EXPECT_EQ(depois, std::vector<std::string>{"NCN"}) << quadro;
            EXPECT_EQ(host.Canceladas, std::vector<std::string>{nsu});
            EXPECT_TRUE(host.Confirmadas.empty());
            break;
        case Desfecho::Confirmada:
            EXPECT_EQ(depois, std::vector<std::string>{"CNF"}) << quadro;
            EXPECT_EQ(host.Confirmadas, std::vector<std::string>{nsu});
            EXPECT_TRUE(host.Canceladas.empty());
            break;
        case Desfecho::JaConcluida:
            EXPECT_EQ(antes, std::vector<std::string>{"CNF"}) << quadro;
            EXPECT_TRUE(depois.empty()) << quadro;
            EXPECT_TRUE(host.Confirmadas.empty());
            break;
    }
    // Never both confirmed and undone.
    const auto todas = Operacoes(nsu);
    const bool confirmada = std::count(todas.begin(), todas.end(), "CNF") > 0;
    const bool desfeita = std::count(todas.begin(), todas.end(), "NCN") +
                              std::count(todas.begin(), todas.end(), "CNC") >
                          0;
    EXPECT_FALSE(confirmada && desfeita) << quadro;

    // Nothing of the sale is left: the only file is the request of the last activity check.
    EXPECT_FALSE(fs::exists(Dial().ArqResp()));
    EXPECT_FALSE(fs::exists(Dial().ArqSTS()));
    EXPECT_FALSE(fs::exists(Dial().ArqTemp()));
    if (fs::exists(Dial().ArqReq())) {
        EXPECT_EQ(support::ReadFile(Dial().ArqReq()).rfind("000-000 = ATV\r\n", 0), 0u);
    }
    EXPECT_TRUE(ArquivosBackup().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Passos, VendaInterrompida,
    testing::Values(
        Passo{"BetweenTheSaleStatusAndItsResponse", "status-da-venda", Desfecho::Desfeita},
        Passo{"ApprovedNoCopyYet", "aprovada", Desfecho::Desfeita},
        Passo{"CopyWritten", "copia-gravada", Desfecho::Confirmada},
        Passo{"BeforeTheConfirmation", "antes-da-confirmacao", Desfecho::Confirmada},
        Passo{"ConfirmationHandedOver", "confirmacao-entregue", Desfecho::Confirmada, {}, true},
        Passo{"WhileTheConfirmationIsRetried",
              "confirmacao-repetida",
              Desfecho::Confirmada,
              {"--ignore", "CNF"}},
        Passo{"Confirmed", "confirmada", Desfecho::Confirmada},
        Passo{"ReceiptPrinted", "comprovante-impresso", Desfecho::Confirmada},
        Passo{"BeforeTheFilesGo", "antes-de-apagar", Desfecho::Confirmada},
        Passo{"FilesDeleted", "arquivos-apagados", Desfecho::JaConcluida},
        Passo{"NotKilled", "fim", Desfecho::JaConcluida}),
    support::CaseName());

}  // namespace
