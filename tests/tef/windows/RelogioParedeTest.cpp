// The case of posix/RelogioParedeTest.cpp, which Windows cannot run: skipped with its reason.

#include <gtest/gtest.h>

namespace {

TEST(RelogioDeParede, DoesNotMoveTheStatusDeadline) {
    GTEST_SKIP() << "the wall clock is moved by a library preloaded with LD_PRELOAD, which Windows "
                    "lacks";
}

}  // namespace
