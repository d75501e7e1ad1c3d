#pragma once

#include <chrono>
#include <cstddef>

namespace web {

// Limits of an HttpServer. The defaults are the ones the program runs with; tests lower them to
// reach the limits without thousands of connections or minutes of waiting.
struct HttpServerOptions {
    // Requests being handled at the same moment; one more is refused with 503.
    std::size_t maxRequestsInProgress = 4096;
    // Open connections. At the bound a new connection takes the place of the one that has waited
    // longest for its next request; when every connection is in the middle of a request, the new
    // one is refused at once with 503. Never more than the process's descriptor limit allows.
    std::size_t maxConnections = 16384;
    // How long a connection may stay silent: waiting for a request, or between two reads of a
    // request body.
    std::chrono::milliseconds readTimeout = std::chrono::seconds(60);
    // The whole header block of a request must arrive within this time of its first byte, so a
    // client that trickles header lines cannot hold a connection.
    std::chrono::milliseconds headerTimeout = std::chrono::seconds(10);
    // How long a response may wait for a client that does not read it.
    std::chrono::milliseconds writeTimeout = std::chrono::seconds(60);
    // Largest request header block.
    std::size_t maxHeaderSize = 64 * 1024;
    // Threads that read, write and time out the connections, each owning its share of them
    // (0: one per processor).
    std::size_t socketThreads = 0;
    // Threads that always stand ready to run web modules (0: one per processor, at least two).
    std::size_t workerThreads = 0;
    // A request that has waited this long for a worker (all of them busy, for instance in
    // payments that last minutes) gets a thread of its own, up to maxRequestsInProgress threads.
    std::chrono::milliseconds workerStarvation = std::chrono::milliseconds(20);
    // How long a worker beyond workerThreads waits for another request before it exits.
    std::chrono::milliseconds idleThreadKeep = std::chrono::seconds(10);
    // How long a stop waits for the requests in progress to finish and be answered; requests
    // that arrive meanwhile are refused. What is still running after it is abandoned.
    std::chrono::milliseconds stopGrace = std::chrono::seconds(10);
};

// Threads of every server in the process that have not exited yet (socket threads and workers),
// including workers still finishing a request after their server was stopped.
std::size_t LiveServerThreads();

// Waits up to `timeout` for LiveServerThreads() to reach 0; false when some are still running
// (a web module that did not return within the stop's grace time).
bool WaitForServerThreads(std::chrono::milliseconds timeout);

}  // namespace web
