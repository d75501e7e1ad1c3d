// Who owns and who may read the component's files: users, links of another user and permission
// bits, as Linux has them.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/TempDir.h"
#include "tef/EPdvTEF.h"
#include "tef/support/Motor.h"

namespace {

namespace fs = std::filesystem;

class PermissoesPosix : public tefsupport::MotorTest {
  protected:
    static mode_t Modo(const std::string& arquivo) {
        struct stat st {};
        ::stat(arquivo.c_str(), &st);
        return st.st_mode & 0777;
    }
};

// An exchange folder replaced by a link of another user: the request is refused before anything
// is written through it.
TEST_F(PermissoesPosix, AnExchangeFolderThatIsALinkOfAnotherUserIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can make a link of another user";
    }
    Pronto();
    support::TempDir alvo;
    const fs::path req = fs::path(sim->Pasta()) / "req";
    fs::remove_all(req);
    fs::create_symlink(alvo.path(), req);
    ASSERT_EQ(::lchown(req.c_str(), 65534, 65534), 0);
    EXPECT_THROW(Dial().ATV(), EPdvTEFArquivo);
    EXPECT_TRUE(fs::is_empty(alvo.path()));
}

// Backup copies and the TEF log hold receipt text: only this program's user reads them.
TEST_F(PermissoesPosix, BackupCopiesAndTheTefLogArePrivate) {
    const mode_t antes = ::umask(0022);
    support::TempDir dir;
    tef.SetArqLOG(dir.File("TEF_LOG.txt"));
    Pronto();
    ASSERT_TRUE(Vende(10));
    Dial().ATV();
    ::umask(antes);
    EXPECT_EQ(Modo(NaPastaBackup("Pdv_TEF_DIAL_001.tef")), 0600u);
    EXPECT_EQ(Modo(dir.File("TEF_LOG.txt")), 0600u);
    // The exchange files stay readable for the gateway program.
    EXPECT_EQ(Modo(Dial().ArqReq()), 0644u);
}

}  // namespace
