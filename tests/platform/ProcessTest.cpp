#include "platform/Process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "SignalStateGuard.h"
#include "platform/TerminationSignals.h"
#include "support/Eventually.h"
#include "support/TempDir.h"

namespace {

// Waits for a file the started program writes last.
bool WaitForFile(const std::string& path) {
    return support::Eventually([&] { return std::filesystem::exists(path); });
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

// What /proc says of a signal set, e.g. "SigBlk:\t0000000000004002", as a number.
unsigned long long SignalSet(const std::string& status, const std::string& key) {
    const std::size_t at = status.find(key + ":\t");
    return at == std::string::npos
               ? ~0ULL
               : std::stoull(status.substr(at + key.size() + 2, 16), nullptr, 16);
}

// The restart script and the program it starts again must be endable by SIGTERM and SIGINT
// although this program blocks them, and must not inherit the signals it ignores.
TEST(ShellOpenTest, StartsTheProgramWithDefaultSignalHandling) {
    support::TempDir dir;
    platform_tests::SignalStateGuard guard;
    platform::TerminationSignals signals;
    ::signal(SIGHUP, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
    // cp reads its own status (a shell would clear its mask itself and hide the fault).
    ASSERT_TRUE(platform::ShellOpen("cp", {"/proc/self/status", dir.File("status")}));

    std::string status;
    support::Eventually([&] {
        if (std::filesystem::exists(dir.File("status"))) {
            status = support::ReadFile(dir.File("status"));
        }
        return status.find("SigCgt:") != std::string::npos;
    });
    ASSERT_NE(status.find("SigCgt:"), std::string::npos) << status;
    EXPECT_EQ(SignalSet(status, "SigBlk"), 0U) << status;
    EXPECT_EQ(SignalSet(status, "SigIgn"), 0U) << status;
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
