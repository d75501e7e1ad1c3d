/*
 * Implements HttpServer's start and stop through a private Impl that keeps the configuration and,
 * while active, the worker pool and the shared ServerContext. Activate builds the pool, the socket
 * threads and the listener, and stores them in Impl only once every thread has started, so a
 * failed start leaves the server inactive. Deactivate first moves the context out, so Active() is
 * false at once. It then stops listening, lets requests in progress finish within the grace time,
 * and tears the threads down in order.
 */
#include "http/HttpServer.h"

#include "http/HttpServerOptions.h"
#include "http/Listener.h"
#include "http/ServerContext.h"
#include "http/WorkerPool.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace web {

namespace net = boost::asio;
using std::chrono::milliseconds;

namespace {

// 0 means one per processor, with `least` as a floor, which also covers hardware_concurrency
// returning 0; for example, wanted 0 and least 2 on a one-core machine gives 2.
std::size_t OnePerProcessor(std::size_t wanted, std::size_t least) {
    return wanted > 0 ? wanted : std::max<std::size_t>(least, std::thread::hardware_concurrency());
}

}  // namespace

struct HttpServer::Impl {
    WebModuleFactory webModuleClass;
    HttpServerOptions options;
    std::vector<std::string> bindings;
    // The requested port, which may be 0; boundPort holds the port actually listened on while
    // active, and 0 otherwise.
    int port = 5201;
    int boundPort = 0;
    std::unique_ptr<WorkerPool> workers;
    std::shared_ptr<ServerContext> server;

    void Activate() {
        WorkerPool::JoinAbandoned();
        std::unique_ptr<WorkerPool> pool;
        try {
            pool = std::make_unique<WorkerPool>(OnePerProcessor(options.workerThreads, 2),
                                                options.maxRequestsInProgress,
                                                options.workerStarvation, options.idleThreadKeep);
        } catch (const std::system_error& e) {
            throw EServerError(std::string("Não foi possível iniciar o servidor: ") + e.what());
        }
        auto started = std::make_shared<ServerContext>(options, webModuleClass, *pool);
        for (std::size_t i = OnePerProcessor(options.socketThreads, 1); i > 0; --i) {
            started->socketThreads.push_back(std::make_unique<SocketThread>(*started));
        }
        started->listener = std::make_unique<Listener>(*started, bindings, port);
        // The port is read before Start so that with port 0 the chosen port is known; it is
        // published to boundPort only after every socket thread runs.
        const int listening = started->listener->Port();
        started->listener->Start();
        for (std::size_t i = 0; i < started->socketThreads.size(); ++i) {
            try {
                started->socketThreads[i]->Start();
            } catch (const std::system_error& e) {
                for (std::size_t j = 0; j < i; ++j) {
                    SocketThread* thread = started->socketThreads[j].get();
                    net::post(thread->io, [thread] { thread->EndStop(); });
                    thread->Join();
                }
                throw EServerError(std::string("Não foi possível iniciar o servidor: ") + e.what());
            }
        }
        boundPort = listening;
        workers = std::move(pool);
        server = std::move(started);
    }

    // Stops accepting and refuses new requests at once; the requests in progress get up to the
    // stop's grace time to finish and be answered, then every connection is closed. The worker
    // pool is joined, or left to a request that outlasts the grace (see WorkerPool::Abandon).
    void Deactivate() {
        // Moving the context out makes Active() false at once while keeping the context alive
        // locally until its threads are joined.
        const auto stopped = std::move(server);
        boundPort = 0;
        stopped->stopRequested = true;
        // The listener is closed on the first socket thread, which is the one whose io its
        // acceptors were opened on.
        net::post(stopped->socketThreads.front()->io,
                  [s = stopped.get()] { s->listener->Close(); });
        for (auto& thread : stopped->socketThreads) {
            net::post(thread->io, [t = thread.get()] { t->BeginStop(); });
        }
        stopped->WaitQuiet(options.stopGrace);
        for (auto& thread : stopped->socketThreads) {
            net::post(thread->io, [t = thread.get()] { t->EndStop(); });
        }
        // The socket threads are all joined before the worker pool is stopped.
        for (auto& thread : stopped->socketThreads) {
            thread->Join();
        }
        // A request that returned has only its answer's hand-over left to do.
        const auto wait =
            stopped->inProgress.load() == 0 ? std::chrono::seconds(1) : milliseconds(0);
        // With a request still in progress the pool gets no wait, and a pool that does not stop is
        // handed to Abandon.
        if (!workers->StopAndJoin(std::chrono::duration_cast<milliseconds>(wait))) {
            WorkerPool::Abandon(std::move(workers));
        }
        // After Abandon, `workers` is empty, so this reset then does nothing.
        workers.reset();
    }
};

HttpServer::HttpServer(WebModuleFactory webModuleClass)
    : HttpServer(std::move(webModuleClass), HttpServerOptions{}) {}

HttpServer::HttpServer(WebModuleFactory webModuleClass, const HttpServerOptions& options)
    : impl_(std::make_unique<Impl>()) {
    impl_->webModuleClass = std::move(webModuleClass);
    impl_->options = options;
}

HttpServer::~HttpServer() {
    if (impl_->server) {
        impl_->Deactivate();
    }
}

void HttpServer::ClearBindings() {
    impl_->bindings.clear();
}

void HttpServer::AddBinding(const std::string& address) {
    impl_->bindings.push_back(address);
}

int HttpServer::DefaultPort() const {
    return impl_->port;
}

void HttpServer::SetDefaultPort(int port) {
    // 0 is accepted and lets the listener pick a free port.
    if (port < 0 || port > 65535) {
        throw EServerError("Porta inválida: " + std::to_string(port));
    }
    impl_->port = port;
}

bool HttpServer::Active() const {
    return impl_->server != nullptr;
}

void HttpServer::SetActive(bool active) {
    // Calls that ask for the current state do nothing.
    if (active && !impl_->server) {
        impl_->Activate();
    } else if (!active && impl_->server) {
        impl_->Deactivate();
    }
}

int HttpServer::BoundPort() const {
    return impl_->boundPort;
}

}  // namespace web
