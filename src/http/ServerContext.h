#pragma once

#include "http/HttpServerOptions.h"
#include "http/WebModule.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace web {

class Listener;
class ServerContext;
class Session;
class WorkerPool;

// One socket thread and the sessions it owns: it alone reads, writes and closes their sockets.
// Each has an io_context of its own (no strands, no locks between socket threads on the hot path).
class SocketThread {
  public:
    using Clock = std::chrono::steady_clock;

    explicit SocketThread(ServerContext& context);

    // Declared first, destroyed last: pending handlers own sessions, whose sockets need it.
    boost::asio::io_context io{1};
    ServerContext& context;

    // This thread only.
    std::list<std::shared_ptr<Session>> sessions;
    bool stopping = false;

    // The sessions waiting for their next request, longest first, under `waitingMutex`: at the
    // bound of connections the listener's thread takes the longest of all socket threads.
    std::mutex waitingMutex;
    std::list<Session*> waiting;

    void Start();  // starts the thread; throws std::system_error
    void Join();
    // Every sweep period, closes the sessions whose time is up.
    void Sweep();
    // A stop begins: no new requests; answers being made or written are still sent.
    void BeginStop();
    // The stop's time is up: every session closes and the thread ends.
    void EndStop();

  private:
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> running_{
        io.get_executor()};
    boost::asio::steady_timer sweep_{io};
    std::thread thread_;
};

// One activation of the server, shared by its listener, its socket threads, their sessions and
// the requests that workers run: the limits, the counters a stop waits on and the web module
// pool. A request in a worker keeps it alive, also after the server stopped.
class ServerContext : public std::enable_shared_from_this<ServerContext> {
  public:
    ServerContext(const HttpServerOptions& options, WebModuleFactory factory, WorkerPool& workers);
    ~ServerContext();

    const HttpServerOptions options;
    // Open connections allowed, within the process's descriptor limit.
    const std::size_t maxConnections;
    // Valid while the socket threads run: they alone hand requests to it.
    WorkerPool& workers;

    std::atomic<std::size_t> inProgress{0};
    std::atomic<std::size_t> open{0};
    std::atomic<bool> stopRequested{false};  // answers tell the client it is the last one

    std::vector<std::unique_ptr<SocketThread>> socketThreads;
    // Destroyed before the socket threads: its sockets use the first one's io_context.
    std::unique_ptr<Listener> listener;

    // The session that has waited longest for its next request across the socket threads, taken
    // out of its thread's waiting list (it will not be served again), or none.
    std::shared_ptr<Session> TakeLongestWaiting();

    std::chrono::milliseconds SweepPeriod() const;

    // Wakes a stop that waits for the requests in progress and the connections.
    void Progress();
    // Waits up to `timeout` until no request is in progress and no connection open.
    void WaitQuiet(std::chrono::milliseconds timeout);

    // Runs the request in a pooled web module; errors that escape are 500 with their message.
    Response Handle(Request& req);
    // The module's answer from a request's header alone (see WebModule::Screen).
    std::optional<Response> Screen(Request& header);

  private:
    template <class Use>
    auto WithModule(const Request& req, Use use);
    std::unique_ptr<WebModule> AcquireModule();
    void ReleaseModule(std::unique_ptr<WebModule> module);

    const WebModuleFactory factory_;

    std::mutex stopMutex_;
    std::condition_variable stopProgress_;

    std::mutex poolMutex_;
    std::vector<std::unique_ptr<WebModule>> modules_;
};

}  // namespace web
