#include "platform/TerminationSignals.h"

#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "SignalStateGuard.h"
#include "support/CaseName.h"

namespace {

bool Readable(int fd, int timeoutMs) {
    pollfd watched{fd, POLLIN, 0};
    return ::poll(&watched, 1, timeoutMs) == 1 && (watched.revents & POLLIN) != 0;
}

struct CasoSinal {
    const char* name;
    int ignoredAtStart;  // 0: every signal has its default disposition
    std::vector<int> raised;
    int expected;
};

class TerminationSignalsTest : public ::testing::TestWithParam<CasoSinal> {
  protected:
    platform_tests::SignalStateGuard guard_;
};

TEST_P(TerminationSignalsTest, TakesWhatAsksTheProgramToEnd) {
    const CasoSinal& caso = GetParam();
    if (caso.ignoredAtStart != 0) {
        ::signal(caso.ignoredAtStart, SIG_IGN);
    }
    platform::TerminationSignals signals;
    EXPECT_FALSE(Readable(signals.Descriptor(), 0));
    EXPECT_EQ(signals.Take(), 0);

    for (const int signal : caso.raised) {
        ASSERT_EQ(::raise(signal), 0);  // blocked: the process goes on
    }
    EXPECT_TRUE(Readable(signals.Descriptor(), 0));
    EXPECT_EQ(signals.Take(), caso.expected);
    // Everything waiting was taken at once.
    EXPECT_FALSE(Readable(signals.Descriptor(), 0));
    EXPECT_EQ(signals.Take(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sinais, TerminationSignalsTest,
    ::testing::Values(CasoSinal{"Term", 0, {SIGTERM}, SIGTERM},
                      CasoSinal{"Int", 0, {SIGINT}, SIGINT},
                      CasoSinal{"IntStartedIgnored", SIGINT, {SIGINT}, 0},
                      CasoSinal{"TermAfterIgnoredInt", SIGINT, {SIGINT, SIGTERM}, SIGTERM},
                      CasoSinal{"TermStartedIgnored", SIGTERM, {SIGTERM}, 0}),
    support::CaseName());

// A library that installs its own handler later (the database client does) never sees the
// signal, whichever thread the kernel would have picked: threads started afterwards inherit the
// mask. Run in a child process of its own, where no other thread can take the signal.
TEST(TerminationSignalsProcessTest, NoThreadStartedAfterwardsTakesTheSignal) {
    EXPECT_EXIT(
        {
            platform::TerminationSignals signals;
            static std::atomic<bool> handled{false};
            ::signal(SIGTERM, [](int) { handled = true; });
            std::thread sender([] { ::kill(::getpid(), SIGTERM); });
            sender.join();
            const bool arrived = Readable(signals.Descriptor(), 10'000);
            std::_Exit(arrived && signals.Take() == SIGTERM && !handled ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
