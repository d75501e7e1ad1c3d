// What other users of the workstation can put in the folders the payment uses (the gateway
// folder is often writable by others): links where backup copies or exchange folders belong,
// copies that name no transaction, leftovers of killed processes; and what the payment leaves
// for others to read (private files) and how far its TEF log grows.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/LogFile.h"
#include "support/TempDir.h"
#include "tef/EPdvTEF.h"
#include "tef/LogTEF.h"
#include "tef/support/Motor.h"
#include "tef/support/Processo.h"

namespace {

namespace fs = std::filesystem;
using support::ReadFile;
using support::WriteFile;

class ArquivosAlheios : public tefsupport::MotorTest {
  protected:
    static std::string Copia(const std::string& rede, const std::string& nsu) {
        return "000-000 = CRT\r\n001-000 = 7\r\n002-000 = 1\r\n003-000 = 1000\r\n009-000 = 0\r\n" +
               (rede.empty() ? std::string() : "010-000 = " + rede + "\r\n") +
               (nsu.empty() ? std::string() : "012-000 = " + nsu + "\r\n") +
               "027-000 = FIN\r\n899-002 = 01\r\n999-999 = 0\r\n";
    }
};

// A link planted where a backup copy belongs is never read or sent: it is set aside, and the
// file it leads to is left alone.
TEST_F(ArquivosAlheios, ALinkWhereABackupCopyBelongsIsSetAsideUnread) {
    Inicia();
    support::TempDir outro;
    const std::string vitima = outro.File("segredo");
    WriteFile(vitima, Copia("REDE", "999"));
    std::error_code sem_link;
    fs::create_symlink(vitima, NaPastaBackup("Pdv_TEF_DIAL_001.tef"), sem_link);
    if (sem_link) {
        GTEST_SKIP() << "no symbolic link can be made here (" << sem_link.message()
                     << "; Wine, or Windows without the right to make them)";
    }
    fs::create_symlink(vitima, NaPastaBackup("Pdv_TEF_DIAL_001.desfazer"));
    host.Estado = "L";
    tef.Inicializar(gpTefDial);
    EXPECT_TRUE(Pedidos("CNF").empty());
    EXPECT_TRUE(Pedidos("NCN").empty());
    EXPECT_EQ(ArquivosBackup(), (std::vector<std::string>{"Pdv_TEF_DIAL_001.desfazer.invalido",
                                                          "Pdv_TEF_DIAL_001.tef.invalido"}));
    EXPECT_TRUE(fs::is_symlink(NaPastaBackup("Pdv_TEF_DIAL_001.tef.invalido")));
    EXPECT_EQ(ReadFile(vitima), Copia("REDE", "999"));
    EXPECT_EQ(host.EventosQueComecamCom("ExibeMsg opmOK Arquivo que não é uma cópia").size(), 2u);
}

// A copy that names no transaction (no network or no NSU) is neither confirmed nor undone
// blindly: set aside and reported.
TEST_F(ArquivosAlheios, ACopyWithoutNetworkOrNSUIsSetAsideAndReported) {
    Inicia();
    WriteFile(NaPastaBackup("Pdv_TEF_DIAL_001.tef"), Copia("", "111"));
    WriteFile(NaPastaBackup("Pdv_TEF_DIAL_002.tef"), Copia("REDE", ""));
    WriteFile(NaPastaBackup("Pdv_TEF_DIAL_003.tef"), Copia("REDE", "333"));
    host.Estado = "L";
    tef.Inicializar(gpTefDial);
    EXPECT_EQ(NSUs("CNF"), std::vector<std::string>{"333"});
    EXPECT_EQ(ArquivosBackup(), (std::vector<std::string>{"Pdv_TEF_DIAL_001.tef.invalido",
                                                          "Pdv_TEF_DIAL_002.tef.invalido"}));
    EXPECT_EQ(host.EventosQueComecamCom("ExibeMsg opmOK Transação TEF sem rede ou NSU").size(), 2u);
}

// Temporary files a killed program left while writing are removed at initialisation; those of a
// process that still runs are not.
TEST_F(ArquivosAlheios, LeftoversOfKilledProcessesAreRemovedAtInitialisation) {
    Inicia();
    // A process id that no longer runs: a child that has ended.
    const int morto = tefsupport::IdDeProcessoTerminado();
    ASSERT_GT(morto, 0);
    const std::string m = std::to_string(morto);
    const std::vector<std::string> orfaos = {".nova-copia." + m + ".0",
                                             ".Pdv_TEF_DIAL_001.tef." + m + ".13.424242"};
    // A process that runs: the simulator.
    const std::string v = std::to_string(sim->Id());
    const std::vector<std::string> vivos = {".Pdv_TEF_DIAL_002.tef." + v + ".2.3",
                                            ".nova-copia." + v + ".0"};
    for (const auto& nome : orfaos) {
        WriteFile(NaPastaBackup(nome), "meio");
    }
    for (const auto& nome : vivos) {
        WriteFile(NaPastaBackup(nome), "meio");
    }
    host.Estado = "L";
    tef.Inicializar(gpTefDial);
    EXPECT_EQ(ArquivosBackup(), vivos);
    EXPECT_EQ(LinhasDeLog("Arquivo temporário abandonado removido"), 2u);
    EXPECT_TRUE(Pedidos("CNF").empty());
}

// The TEF log is bounded as the request log is: rotating files, whole lines, the oldest dropped.
TEST(LogTEF, RotatesOverABoundedNumberOfFilesKeepingWholeLines) {
    support::TempDir dir;
    const std::string log = dir.File("TEF_LOG.txt");
    const tef::LimitesLog limites{200, 3};
    for (int i = 0; i < 40; ++i) {
        tef::AnexaLinhaLog(log, "linha " + std::to_string(i), limites);
    }
    EXPECT_EQ(core::OlderLogFile(log, 2), dir.File("TEF_LOG.2.txt"));
    std::vector<std::string> nomes;
    for (const auto& entrada : fs::directory_iterator(dir.path())) {
        nomes.push_back(entrada.path().filename().string());
        EXPECT_LE(fs::file_size(entrada.path()), 200u);
        const std::string texto = ReadFile(entrada.path());
        EXPECT_TRUE(texto.starts_with("-- ") && texto.ends_with("\r\n")) << texto;
    }
    std::sort(nomes.begin(), nomes.end());
    EXPECT_EQ(nomes, (std::vector<std::string>{"TEF_LOG.1.txt", "TEF_LOG.2.txt", "TEF_LOG.txt"}));
    EXPECT_NE(ReadFile(log).find("linha 39\r\n"), std::string::npos);
    EXPECT_EQ(ReadFile(dir.File("TEF_LOG.2.txt")).find("linha 0\r\n"), std::string::npos);
}

}  // namespace
