/*
 * Forwards loopback TCP connections to a target port. An accept thread connects each client to the
 * target and starts one Pump thread for each pair. All threads share State, which keeps every
 * descriptor and thread under one mutex. Cut shuts down the listener and every relayed socket,
 * which ends the accept loop and all the pumps; the destructor then joins the threads and closes
 * the descriptors.
 */
#include "support/TcpRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace support {

namespace {

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

void Pump(int a, int b) {
    char buffer[16384];
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    // Blocks until either socket has data or has closed; a closed peer reads as 0 bytes.
    while (::poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            // A short send also ends the relay. MSG_NOSIGNAL turns a send to a closed peer into an
            // error instead of SIGPIPE.
            if (n <= 0 ||
                ::send(fds[1 - i].fd, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n) {
                ::shutdown(a, SHUT_RDWR);
                ::shutdown(b, SHUT_RDWR);
                return;
            }
        }
    }
}

struct TcpRelay::State {
    std::uint16_t target = 0;
    std::uint16_t port = 0;
    int listener = -1;
    std::mutex mutex;
    bool cut = false;
    std::vector<int> sockets;  // both ends of every relayed connection
    std::vector<std::thread> threads;

    void Accept() {
        for (;;) {
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                return;  // the listener was shut down
            }
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in address = Loopback(target);
            // cut is checked, and the pair is recorded, under one lock, so Cut either comes first
            // and the pair is refused, or comes later and shuts the pair down with the rest.
            std::lock_guard lock(mutex);
            if (cut || ::connect(server, reinterpret_cast<const sockaddr*>(&address),
                                 sizeof address) != 0) {
                ::close(client);
                ::close(server);
                continue;
            }
            sockets.push_back(client);
            sockets.push_back(server);
            threads.emplace_back(Pump, client, server);
        }
    }
};

TcpRelay::TcpRelay(std::uint16_t target) : state_(std::make_shared<State>()) {
    state_->target = target;
    state_->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system choose a free port, and getsockname reads the chosen one back.
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (::bind(state_->listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(state_->listener, 16) != 0 ||
        ::getsockname(state_->listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(state_->listener);
        throw std::runtime_error("the relay cannot listen on loopback");
    }
    state_->port = ntohs(address.sin_port);
    // A raw pointer is enough: the destructor joins this thread before state_ is released.
    state_->threads.emplace_back([state = state_.get()] { state->Accept(); });
}

TcpRelay::~TcpRelay() {
    Cut();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(state_->mutex);
        // Threads are moved out under the lock and joined without it, because the accept thread
        // takes the same mutex.
        threads.swap(state_->threads);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::lock_guard lock(state_->mutex);
    for (const int fd : state_->sockets) {
        ::close(fd);
    }
    ::close(state_->listener);
}

std::uint16_t TcpRelay::Port() const {
    return state_->port;
}

void TcpRelay::Cut() {
    std::lock_guard lock(state_->mutex);
    if (state_->cut) {
        return;
    }
    state_->cut = true;
    ::shutdown(state_->listener, SHUT_RDWR);  // ends the accept loop
    for (const int fd : state_->sockets) {
        ::shutdown(fd, SHUT_RDWR);
    }
}

}  // namespace support
