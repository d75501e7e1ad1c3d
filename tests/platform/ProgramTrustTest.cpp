// Whether a program may be started on our behalf: nobody but us (or the administrator) may own
// or be able to change it, the folders on its path, or what a link on the way leads to. The
// checks read owners and modes, so they hold as well when the test runs as root (who could write
// anything); the case of a file of another user needs root to make one and is skipped otherwise.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/ProgramTrust.h"
#include "support/CaseName.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct Caso {
    const char* name;
    mode_t pasta;     // mode of the folder holding the program
    mode_t programa;  // mode of the program
    bool viaLink;     // started through a link of ours in another folder
    bool confiavel;
};

class ProgramTrust : public testing::TestWithParam<Caso> {};

TEST_P(ProgramTrust, JudgesOwnersAndModesOnTheWholePath) {
    support::TempDir dir;
    const fs::path pasta = dir.path() / "gp";
    fs::create_directory(pasta);
    const fs::path programa = pasta / "tef_dial";
    support::WriteFile(programa, "#!/bin/sh\n");
    ASSERT_EQ(::chmod(programa.c_str(), GetParam().programa), 0);
    ASSERT_EQ(::chmod(pasta.c_str(), GetParam().pasta), 0);
    std::string caminho = programa.string();
    if (GetParam().viaLink) {
        const fs::path link = dir.path() / "link";
        fs::create_symlink(programa, link);
        caminho = link.string();
    }
    const std::string motivo = platform::UntrustedReason(caminho);
    EXPECT_EQ(motivo.empty(), GetParam().confiavel) << motivo;
    ::chmod(pasta.c_str(), 0700);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ProgramTrust,
    testing::Values(Caso{"OwnProgramInOwnFolder", 0755, 0755, false, true},
                    Caso{"WritableByOthers", 0755, 0757, false, false},
                    Caso{"WritableByTheGroup", 0755, 0775, false, false},
                    Caso{"InAFolderOthersCanWrite", 0777, 0755, false, false},
                    Caso{"InAStickyFolderOthersCanWrite", 01777, 0755, false, true},
                    Caso{"LinkToAProgramOthersCanWrite", 0755, 0757, true, false},
                    Caso{"LinkToAnOwnProgram", 0755, 0755, true, true}),
    support::CaseName());

TEST(ProgramTrustOwner, AProgramOfAnotherUserIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can make a file of another user";
    }
    support::TempDir dir;
    const fs::path programa = dir.path() / "tef_dial";
    support::WriteFile(programa, "#!/bin/sh\n");
    ASSERT_EQ(::chmod(programa.c_str(), 0755), 0);
    ASSERT_EQ(::chown(programa.c_str(), 65534, 65534), 0);
    EXPECT_NE(platform::UntrustedReason(programa.string()).find("pertence a outro usuário"),
              std::string::npos);
}

TEST(ProgramTrustOwner, AMissingProgramIsNotTrusted) {
    EXPECT_FALSE(platform::UntrustedReason("/nao/existe/tef_dial").empty());
    EXPECT_FALSE(platform::UntrustedReason("").empty());
}

}  // namespace
