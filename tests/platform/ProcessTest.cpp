#include "platform/Process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "support/TempDir.h"

namespace {

// Waits up to 10 seconds for a file the started program writes last.
bool WaitForFile(const std::string& path) {
    for (int i = 0; i < 200; ++i) {
        if (std::filesystem::exists(path)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(ShellOpenTest, StartsTheProgramDetached) {
    support::TempDir dir;
    // An inherited descriptor the new program must not keep (think of a listening socket).
    const int inherited = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(inherited, 0);
    const std::string script =
        "stat=$(cat /proc/$$/stat); "
        "echo \"${stat#*) }\" > \"$0/stat\"; "
        "readlink /proc/$$/fd/0 > \"$0/stdin\"; "
        "if [ -e /proc/$$/fd/" +
        std::to_string(inherited) +
        " ]; then echo open; else echo closed; fi > \"$0/fd\"; "
        "echo \"$1\" > \"$0/done.tmp\"; mv \"$0/done.tmp\" \"$0/done\"";
    ASSERT_TRUE(
        platform::ShellOpen("/bin/sh", {"-c", script, dir.path().string(), "arg with blank"}));
    ::close(inherited);

    // No child is left to reap: the program is not ours.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    ASSERT_TRUE(WaitForFile(dir.File("done")));
    EXPECT_EQ(support::ReadFile(dir.File("done")), "arg with blank\n");
    EXPECT_EQ(support::ReadFile(dir.File("stdin")), "/dev/null\n");
    EXPECT_EQ(support::ReadFile(dir.File("fd")), "closed\n");
    // Fields after the command name: state ppid pgrp session ...
    std::istringstream stat(support::ReadFile(dir.File("stat")));
    std::string state;
    pid_t ppid = 0, pgrp = 0, session = 0;
    stat >> state >> ppid >> pgrp >> session;
    EXPECT_NE(session, ::getsid(0));
}

TEST(ShellOpenTest, ReportsAProgramThatCannotStart) {
    EXPECT_FALSE(platform::ShellOpen("/nonexistent/program"));
    EXPECT_FALSE(platform::ShellOpen("talvane-no-such-program-on-path"));
    EXPECT_FALSE(platform::ShellOpen(""));
}

TEST(BlockInputTest, DoesNothingAndSaysSo) {
    EXPECT_FALSE(platform::BlockInput(true));
    EXPECT_FALSE(platform::BlockInput(false));
}

}  // namespace
