#pragma once

#include <memory>
#include <string>

namespace support {

// A local socket that takes every connection and never answers, nor reads what it is sent: a
// server that has hung. Its connections stay open until the object goes.
class SilentServer {
  public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    // The socket's path (what CUPS_SERVER takes for a local scheduler).
    const std::string& Socket() const;
    // How many connections it has taken so far.
    int Connections() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace support
