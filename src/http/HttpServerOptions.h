#pragma once

#include <chrono>
#include <cstddef>

namespace web {

// Limits of an HttpServer. The defaults are the ones the program runs with; tests lower them to
// reach the limits without thousands of connections or minutes of waiting.
struct HttpServerOptions {
    // Requests being handled at the same moment; one more is refused with 503.
    std::size_t maxRequestsInProgress = 4096;
    // How long a connection may stay silent (between requests, or in the middle of one) before
    // the server closes it, so idle keep-alive connections do not hold threads forever.
    std::chrono::milliseconds readTimeout = std::chrono::seconds(60);
    // How long a response may wait for a client that does not read it.
    std::chrono::milliseconds writeTimeout = std::chrono::seconds(60);
    // How long a connection thread that has finished its connection waits for the next one
    // before it exits; reusing it saves starting a thread for every short connection.
    std::chrono::milliseconds idleThreadKeep = std::chrono::seconds(10);
    // Largest request header block.
    std::size_t maxHeaderSize = 64 * 1024;
};

// Connection threads of every server in the process that have not exited yet, including
// the ones still finishing a request after their server was stopped.
std::size_t LiveConnectionThreads();

}  // namespace web
