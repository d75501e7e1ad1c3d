// Connections to a print scheduler that takes connections and never answers, and to one that is
// not there. The deadline is short and the bounds generous: a scheduler that hangs held its
// callers for two minutes before the deadline existed.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/PrintScheduler.h"
#include "support/EnvGuard.h"
#include "support/SilentServer.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The error of connecting to `server` (empty when it connected) and how long that took. libcups
// reads CUPS_SERVER once per thread, so it runs on a fresh one.
std::pair<std::string, Clock::duration> Connect(const std::string& server) {
    support::EnvGuard guard("CUPS_SERVER", server);
    std::string error;
    const Clock::time_point start = Clock::now();
    std::thread([&] {
        try {
            platform::PrintSchedulerConnection connection;
        } catch (const platform::PrintSchedulerError& e) {
            error = e.what();
        }
    }).join();
    return {error, Clock::now() - start};
}

class PrintSchedulerTest : public testing::Test {
  protected:
    void SetUp() override { platform::SetPrintSchedulerDeadline(1s); }
    void TearDown() override { platform::SetPrintSchedulerDeadline(5s); }
};

TEST_F(PrintSchedulerTest, ASchedulerThatNeverAnswersIsGivenUpAtTheDeadline) {
    support::SilentServer silent;
    const Clock::time_point start = Clock::now();

    const auto [error, took] = Connect(silent.Socket());

    EXPECT_EQ(error,
              "o serviço de impressão (CUPS em " + silent.Socket() + ") não respondeu em 1 s");
    EXPECT_LT(took, 20s) << "held far beyond the deadline";
    EXPECT_GE(silent.Connections(), 1);
    const auto silence = platform::LastPrintSchedulerSilence();
    ASSERT_TRUE(silence.has_value());
    EXPECT_GE(*silence, start);
}

TEST_F(PrintSchedulerTest, ASchedulerThatIsNotThereIsNamedWithTheReason) {
    support::TempDir dir;
    const auto before = platform::LastPrintSchedulerSilence();

    const auto [error, took] = Connect(dir.File("nenhum.sock"));

    EXPECT_EQ(
        error.rfind(
            "o serviço de impressão (CUPS em " + dir.File("nenhum.sock") + ") não responde: ", 0),
        0u)
        << error;
    EXPECT_EQ(platform::LastPrintSchedulerSilence(), before) << "refused is not silent";
}

TEST_F(PrintSchedulerTest, TheDeadlineIsWrittenInSeconds) {
    support::SilentServer silent;
    platform::SetPrintSchedulerDeadline(1500ms);
    EXPECT_EQ(Connect(silent.Socket()).first,
              "o serviço de impressão (CUPS em " + silent.Socket() + ") não respondeu em 1,5 s");
}

}  // namespace
