// The cases of posix/PermissoesTest.cpp, which Windows cannot run: skipped, each with its reason.

#include <gtest/gtest.h>

namespace {

TEST(PermissoesPosix, AnExchangeFolderThatIsALinkOfAnotherUserIsRefused) {
    GTEST_SKIP() << "the link of another user is made with lchown as root; Windows has neither";
}

TEST(PermissoesPosix, BackupCopiesAndTheTefLogArePrivate) {
    GTEST_SKIP() << "Windows files have no permission bits: they keep the access rules of their "
                    "folder";
}

}  // namespace
