#pragma once

#include <cstdint>
#include <memory>

namespace support {

// A loopback port that forwards every connection to another local port, until Cut: then the
// connections through it break at once and new ones are refused, as when a server goes away or
// the network between two machines fails.
class TcpRelay {
  public:
    explicit TcpRelay(std::uint16_t target);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    std::uint16_t Port() const;
    void Cut();

  private:
    struct State;
    std::shared_ptr<State> state_;
};

// Copies bytes both ways between two connected sockets until either side closes or fails, then
// shuts both down (closing them is left to the caller).
void Pump(int a, int b);

}  // namespace support
