#pragma once

#include <signal.h>

#include <array>
#include <ctime>

namespace platform_tests {

// Puts this thread's signal mask, the dispositions of the signals a test changes and anything
// left pending back as they were, so one test's blocked or ignored signal never reaches the next.
class SignalStateGuard {
  public:
    static constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP, SIGPIPE};

    SignalStateGuard() {
        ::pthread_sigmask(SIG_SETMASK, nullptr, &mask_);
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            ::sigaction(kSignals[i], nullptr, &actions_[i]);
        }
    }
    ~SignalStateGuard() {
        sigset_t all;
        ::sigemptyset(&all);
        for (const int signal : kSignals) {
            ::sigaddset(&all, signal);
        }
        ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
        const timespec now{};
        while (::sigtimedwait(&all, nullptr, &now) > 0) {
        }
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            ::sigaction(kSignals[i], &actions_[i], nullptr);
        }
        ::pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
    }
    SignalStateGuard(const SignalStateGuard&) = delete;
    SignalStateGuard& operator=(const SignalStateGuard&) = delete;

  private:
    sigset_t mask_;
    std::array<struct sigaction, kSignals.size()> actions_{};
};

}  // namespace platform_tests
