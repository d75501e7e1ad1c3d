/*
 * Turns SIGTERM and SIGINT into records read from a signalfd descriptor instead of asynchronous
 * handlers. The constructor notes whether each signal was ignored at start, blocks both in the
 * calling thread's mask, and opens the non-blocking descriptor. Take drains every queued record
 * and reports the first signal that was not ignored at start.
 */
#include "platform/TerminationSignals.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform {

namespace {

bool StartedIgnored(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

TerminationSignals::TerminationSignals()
    : termIgnored_(StartedIgnored(SIGTERM)), intIgnored_(StartedIgnored(SIGINT)) {
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, SIGTERM);
    ::sigaddset(&set, SIGINT);
    sigset_t previous;
    // The previous mask is kept so that a failing signalfd can restore it.
    if (const int error = ::pthread_sigmask(SIG_BLOCK, &set, &previous); error != 0) {
        throw std::system_error(error, std::generic_category(), "pthread_sigmask");
    }
    // A blocked signal is queued even when its disposition is to ignore it, so an ignored one
    // still reaches the descriptor and is dropped by Take.
    handle_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (handle_ < 0) {
        const int error = errno;
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        throw std::system_error(error, std::generic_category(), "signalfd");
    }
}

TerminationSignals::~TerminationSignals() {
    ::close(static_cast<int>(handle_));
}

// Reads until the descriptor is empty (read then fails with EAGAIN), so one call clears the queue.
// If SIGINT was ignored at start and SIGINT then SIGTERM arrive, the result is SIGTERM; with
// nothing pending it is 0.
int TerminationSignals::Take() {
    int request = 0;
    signalfd_siginfo info;
    while (true) {
        const ssize_t n = ::read(static_cast<int>(handle_), &info, sizeof info);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n != static_cast<ssize_t>(sizeof info)) {
            return request;
        }
        const auto signal = static_cast<int>(info.ssi_signo);
        const bool ignored =
            (signal == SIGTERM && termIgnored_) || (signal == SIGINT && intIgnored_);
        if (request == 0 && !ignored) {
            request = signal;
        }
    }
}

}  // namespace platform
