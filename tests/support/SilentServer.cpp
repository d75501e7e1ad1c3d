/*
 * A Unix-domain socket that accepts connections on a thread of its own and keeps them open without
 * reading them; a pipe tells the thread to stop. State holds the listener, the pipe, the accepted
 * descriptors and the thread. The destructor joins the thread before it closes any of these.
 */
#include "support/SilentServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace support {

struct SilentServer::State {
    TempDir dir;
    std::string socket;
    int listener = -1;
    int stop[2] = {-1, -1};
    std::atomic<int> connections{0};
    std::vector<int> held;
    std::thread thread;

    void Run() {
        pollfd fds[2] = {{listener, POLLIN, 0}, {stop[0], POLLIN, 0}};
        // poll has no timeout, so it wakes only for a waiting connection or the stop byte, and any
        // byte on the pipe ends the loop.
        while (::poll(fds, 2, -1) > 0 && fds[1].revents == 0) {
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                held.push_back(client);
                ++connections;
            }
        }
    }
};

SilentServer::SilentServer() : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.socket = s.dir.File("silent.sock");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path also needs room for the terminating null, hence the >= test.
    if (s.socket.size() >= sizeof address.sun_path) {
        throw std::runtime_error("socket path too long: " + s.socket);
    }
    std::memcpy(address.sun_path, s.socket.c_str(), s.socket.size() + 1);
    s.listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s.listener < 0 ||
        ::bind(s.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s.listener, 64) != 0 || ::pipe2(s.stop, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot listen on " + s.socket + ": " + std::strerror(errno));
    }
    // The thread keeps a reference to State, which stays at one heap address for as long as the
    // object lives.
    s.thread = std::thread([&s] { s.Run(); });
}

SilentServer::~SilentServer() {
    State& s = *state_;
    const char byte = 0;
    (void)!::write(s.stop[1], &byte, 1);
    // Joined before held is read, because the thread appends to it without a lock.
    s.thread.join();
    for (int fd : s.held) {
        ::close(fd);
    }
    ::close(s.listener);
    ::close(s.stop[0]);
    ::close(s.stop[1]);
}

const std::string& SilentServer::Socket() const {
    return state_->socket;
}

int SilentServer::Connections() const {
    return state_->connections.load();
}

}  // namespace support
