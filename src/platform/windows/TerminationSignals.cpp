#include "platform/TerminationSignals.h"

#include <atomic>
#include <system_error>

#include "platform/windows/Wide.h"

namespace platform {

namespace {

// The event of the one live TerminationSignals, the requests waiting, and the event its end sets
// (a console being closed ends the process as soon as the handler returns).
std::atomic<HANDLE> gEvent{nullptr};
std::atomic<HANDLE> gEnded{nullptr};
std::atomic<bool> gInterrupt{false};
std::atomic<bool> gTerminate{false};
std::atomic<bool> gInstalled{false};

BOOL WINAPI OnControl(DWORD type) {
    const HANDLE event = gEvent.load();
    if (event == nullptr) {
        // Once taken, the events stay ours: one that comes while the program ends is dropped.
        return gInstalled.load() ? TRUE : FALSE;
    }
    (type == CTRL_C_EVENT ? gInterrupt : gTerminate) = true;
    ::SetEvent(event);
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) {
        // Windows ends the process when this returns: give the program the few seconds it is
        // allowed to end by itself.
        if (const HANDLE ended = gEnded.load(); ended != nullptr) {
            ::WaitForSingleObject(ended, 4500);
        }
    }
    return TRUE;
}

}  // namespace

TerminationSignals::TerminationSignals() {
    HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE ended = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr || ended == nullptr) {
        const auto error = static_cast<int>(::GetLastError());
        if (event != nullptr) {
            ::CloseHandle(event);
        }
        if (ended != nullptr) {
            ::CloseHandle(ended);
        }
        throw std::system_error(error, std::system_category(), "CreateEventW");
    }
    gInterrupt = false;
    gTerminate = false;
    gEnded = ended;
    gEvent = event;
    if (::SetConsoleCtrlHandler(OnControl, TRUE) == 0) {
        const auto error = static_cast<int>(::GetLastError());
        gEvent = nullptr;
        gEnded = nullptr;
        ::CloseHandle(event);
        ::CloseHandle(ended);
        throw std::system_error(error, std::system_category(), "SetConsoleCtrlHandler");
    }
    gInstalled = true;
    handle_ = reinterpret_cast<std::intptr_t>(event);
}

TerminationSignals::~TerminationSignals() {
    // The handler stays: a second request while the program ends must not cut its shutdown
    // short (it is taken and dropped).
    const HANDLE event = gEvent.exchange(nullptr);
    const HANDLE ended = gEnded.exchange(nullptr);
    ::SetEvent(ended);
    ::CloseHandle(event);
    ::CloseHandle(ended);
}

int TerminationSignals::Take() {
    const HANDLE event = reinterpret_cast<HANDLE>(handle_);
    ::ResetEvent(event);
    const bool interrupt = gInterrupt.exchange(false);
    const bool terminate = gTerminate.exchange(false);
    if (interrupt || terminate) {
        return terminate ? SIGTERM : SIGINT;
    }
    return 0;
}

}  // namespace platform
