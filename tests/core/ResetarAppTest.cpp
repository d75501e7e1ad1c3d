#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "core/TFuncoes.h"
#include "support/EnvGuard.h"
#include "support/Eventually.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Start {
    pid_t pid;
    int argc;
};

// The restart script runs only against a copy of the small reset_target program,
// in a folder whose name needs careful quoting; TMPDIR points at the same
// throw-away folder so the machine's own reset.sh is never touched.
class ResetarAppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(folder_);
        fs::copy_file(RESET_TARGET_PATH, program_);
    }
    void TearDown() override {
        for (const Start& start : Starts()) {
            ::kill(start.pid, SIGKILL);
        }
    }

    std::vector<Start> Starts() const {
        std::vector<Start> starts;
        std::ifstream in(folder_ / "starts.txt");
        for (Start s{}; in >> s.pid >> s.argc;) {
            starts.push_back(s);
        }
        return starts;
    }

    bool WaitForStarts(size_t count) const {
        return support::Eventually([&] { return Starts().size() >= count; });
    }

    support::TempDir dir_;
    support::EnvGuard tmpdir_{"TMPDIR", dir_.path().string()};
    // The program's 3 s between the end and the new start, shortened.
    support::EnvGuard delay_{"TALVANE_RESTART_DELAY_MS", "100"};
    const fs::path folder_ = dir_.path() / "it's a \"test\" $dir";
    const fs::path program_ = folder_ / "reset target";
};

enum class OnDisk { Same, Replaced };

class ResetarAppRestartTest : public ResetarAppTest, public testing::WithParamInterface<OnDisk> {};

// Also after the executable was replaced on disk while the program ran (an update): the running
// copy still holds the port, so it must end all the same.
TEST_P(ResetarAppRestartTest, KillsTheRunningProgramAndStartsItAgainWithoutArguments) {
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        ::execl(program_.c_str(), program_.c_str(), "/MINIMIZED", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_TRUE(WaitForStarts(1));
    if (GetParam() == OnDisk::Replaced) {
        const fs::path update = folder_ / "update";
        fs::copy_file(RESET_TARGET_PATH, update);
        fs::rename(update, program_);
    }

    TFuncoes::ResetarApp("reset target", program_.string());
    EXPECT_TRUE(fs::exists(dir_.File("reset.sh")));

    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    ASSERT_TRUE(WaitForStarts(2));
    const auto starts = Starts();
    EXPECT_EQ(starts[0].pid, first);
    EXPECT_EQ(starts[0].argc, 2);
    EXPECT_NE(starts[1].pid, first);
    EXPECT_EQ(starts[1].argc, 1);  // no " /MINIMIZED": the window shows
}

INSTANTIATE_TEST_SUITE_P(Executable, ResetarAppRestartTest,
                         testing::Values(OnDisk::Same, OnDisk::Replaced),
                         [](const testing::TestParamInfo<OnDisk>& info) {
                             return info.param == OnDisk::Same ? "Same" : "ReplacedOnDisk";
                         });

TEST_F(ResetarAppTest, ScriptThatCannotBeWrittenIsAnError) {
    support::EnvGuard tmpdir("TMPDIR", dir_.File("nao-existe"));
    EXPECT_THROW(TFuncoes::ResetarApp("reset target", program_.string()), EInOutError);
    EXPECT_FALSE(fs::exists(dir_.File("nao-existe")));
}

}  // namespace
