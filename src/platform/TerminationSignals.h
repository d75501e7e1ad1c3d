#pragma once

#include <csignal>
#include <cstdint>

namespace platform {

// The requests to end the program that arrive as signals: SIGTERM (a service manager, a desktop
// session ending, `kill`) and SIGINT (Ctrl+C in a terminal). On Windows they are the console's
// control events: Ctrl+C is SIGINT; Ctrl+Break, the console closed, the user logging off and the
// system shutting down are SIGTERM. The database client library
// installs handlers of its own for both that only close its connections and leave the process
// running, so they are taken away from every thread and read from a descriptor instead, where
// the event loop sees them and ends the program the way "Sair" does. SIGHUP keeps its default.
class TerminationSignals {
  public:
    // Blocks SIGTERM and SIGINT for the calling thread, and so for every thread it starts from
    // here on, and opens a descriptor that becomes readable when one arrives. Create it at the
    // very start of main, before any thread exists: a thread started earlier would still take
    // the signals. A signal the program was started with ignored (a background job of a script)
    // stays without effect. The signals stay blocked after the object goes: a second request
    // while the program ends must not cut its shutdown short. Throws std::system_error when
    // the descriptor cannot be made; the mask is then left as it was.
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Readable (non-blocking) while a signal waits to be taken (Linux: a signalfd; Windows: an
    // event, signalled while a request waits).
    std::intptr_t Descriptor() const { return handle_; }

    // Takes every waiting signal; returns the first one that asks the program to end, or 0
    // when there was none (nothing waiting, or only signals the program started with ignored).
    int Take();

  private:
    std::intptr_t handle_ = -1;
    bool termIgnored_ = false;
    bool intIgnored_ = false;
};

}  // namespace platform
