/*
 * Runs each socket thread and holds the state the whole server shares: how many connections fit,
 * which idle session to evict, how often to sweep, how a stop waits, and a pool of web modules.
 * Start arms the sweep timer and then runs the thread's io_context on a thread of its own.
 * BeginStop asks each session to finish its answer. EndStop closes them all, drops the work guard
 * and stops the io_context, so the thread ends. Handle and Screen both go through WithModule,
 * which lends a pooled module for the call and turns any escaping exception into a 500 answer.
 */
#include "http/ServerContext.h"

#include "http/Listener.h"
#include "http/NativeSocket.h"
#include "http/ResponseWriter.h"
#include "http/Session.h"
#include "http/WorkerPool.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

namespace web {

namespace {

namespace http = boost::beast::http;
using boost::system::error_code;
using std::chrono::milliseconds;

// Connections the descriptor limit leaves room for, keeping some for files, the database and
// the log.
std::size_t ConnectionBound(std::size_t wanted) {
    // Without a known descriptor limit the wanted count stands, raised to at least 1.
    const std::optional<std::size_t> limit = native::DescriptorLimit();
    if (!limit) {
        return std::max<std::size_t>(wanted, 1);
    }
    const std::size_t descriptors = *limit;
    // The reserve is 64 or a sixteenth of the limit, whichever is larger. A limit of 1024 keeps 64
    // back and caps connections at 960; 4096 keeps 256 and caps at 3840. A limit at or below the
    // reserve gives 1.
    const std::size_t reserve = std::max<std::size_t>(64, descriptors / 16);
    return std::clamp<std::size_t>(descriptors > reserve ? descriptors - reserve : 1, 1,
                                   std::max<std::size_t>(wanted, 1));
}

}  // namespace

SocketThread::SocketThread(ServerContext& owner) : context(owner) {}

void SocketThread::Start() {
    // The timer is armed here, before io.run starts on the new thread, so it is not touched from
    // two threads at once.
    Sweep();
    thread_ = StartServerThread([this] { io.run(); });
}

void SocketThread::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void SocketThread::Sweep() {
    sweep_.expires_after(context.SweepPeriod());
    sweep_.async_wait([this](const error_code& ec) {
        if (ec || stopping) {
            return;
        }
        const auto now = Clock::now();
        // Expired sessions are collected first because Close erases from `sessions`, which would
        // break this loop's iteration.
        std::vector<std::shared_ptr<Session>> expired;
        for (const auto& session : sessions) {
            if (session->Expired(now)) {
                expired.push_back(session);
            }
        }
        for (const auto& session : expired) {
            session->Close();
        }
        // The timer re-arms itself; a cancel from EndStop or a started stop ends the chain.
        Sweep();
    });
}

void SocketThread::BeginStop() {
    stopping = true;
    // The sessions are copied because Stop may call Close, which erases from `sessions`.
    const std::vector<std::shared_ptr<Session>> all(sessions.begin(), sessions.end());
    for (const auto& session : all) {
        session->Stop();
    }
    context.Progress();
}

void SocketThread::EndStop() {
    sweep_.cancel();
    const std::vector<std::shared_ptr<Session>> all(sessions.begin(), sessions.end());
    for (const auto& session : all) {
        session->ForceStop();
    }
    // Without the work guard and with io stopped, run returns, so Join can finish.
    running_.reset();
    io.stop();
}

ServerContext::ServerContext(const HttpServerOptions& o, WebModuleFactory factory, WorkerPool& pool)
    : options(o),
      maxConnections(ConnectionBound(o.maxConnections)),
      workers(pool),
      factory_(std::move(factory)) {}

ServerContext::~ServerContext() = default;

// The first pass compares each thread's front under that thread's lock. The chosen thread is
// locked again because its front may have left in between; whatever front it holds then is taken.
std::shared_ptr<Session> ServerContext::TakeLongestWaiting() {
    SocketThread* oldest = nullptr;
    Session::Clock::time_point since{};
    for (const auto& thread : socketThreads) {
        std::lock_guard lock(thread->waitingMutex);
        if (!thread->waiting.empty() &&
            (!oldest || thread->waiting.front()->waiting.since < since)) {
            oldest = thread.get();
            since = thread->waiting.front()->waiting.since;
        }
    }
    if (!oldest) {
        return nullptr;
    }
    std::lock_guard lock(oldest->waitingMutex);
    if (oldest->waiting.empty()) {
        return nullptr;  // served meanwhile; the next connection finds another
    }
    // Listed, so not closed: its thread holds it.
    Session* session = oldest->waiting.front();
    oldest->waiting.pop_front();
    session->waiting.listed = false;
    // Being evicted makes LeaveWaiting return false, so the owning thread closes the session, and
    // EnterWaiting will not list it again.
    session->waiting.evicted = true;
    return session->shared_from_this();
}

milliseconds ServerContext::SweepPeriod() const {
    const auto shortest =
        std::min({options.readTimeout, options.headerTimeout, options.writeTimeout});
    // The period is a quarter of the shortest timeout, clamped to 5 ms to 1 s. Timeouts of 30 s,
    // 10 s and 2 s give 500 ms.
    return std::clamp(shortest / 4, milliseconds(5), milliseconds(1000));
}

void ServerContext::Progress() {
    // Only a stop waits on the condition. Taking the lock before notifying keeps a waiter that is
    // between its check and its wait from missing the wake.
    if (stopRequested) {
        std::lock_guard lock(stopMutex_);
        stopProgress_.notify_all();
    }
}

void ServerContext::WaitQuiet(milliseconds timeout) {
    std::unique_lock lock(stopMutex_);
    stopProgress_.wait_for(lock, timeout,
                           [&] { return inProgress.load() == 0 && open.load() == 0; });
}

// A pooled module is reused if there is one; otherwise the factory builds one outside the pool
// lock, so a module serves one request at a time.
std::unique_ptr<WebModule> ServerContext::AcquireModule() {
    {
        std::lock_guard lock(poolMutex_);
        if (!modules_.empty()) {
            auto module = std::move(modules_.back());
            modules_.pop_back();
            return module;
        }
    }
    if (!factory_) {
        throw std::runtime_error("No web module class");
    }
    auto module = factory_();
    if (!module) {
        throw std::runtime_error("The web module could not be created");
    }
    return module;
}

void ServerContext::ReleaseModule(std::unique_ptr<WebModule> module) {
    std::lock_guard lock(poolMutex_);
    modules_.push_back(std::move(module));
}

template <class Use>
auto ServerContext::WithModule(const Request& req, Use use) {
    try {
        auto module = AcquireModule();
        // The lease's destructor puts the module back in the pool on return and also when `use`
        // throws.
        struct Lease {
            ServerContext& context;
            std::unique_ptr<WebModule>& module;
            ~Lease() { context.ReleaseModule(std::move(module)); }
        } lease{*this, module};
        return use(*module);
    } catch (const std::exception& e) {
        // Constructing the error through `use`'s return type lets one catch serve both Response
        // and std::optional<Response>.
        return decltype(use(std::declval<WebModule&>()))(
            ErrorResponse(req, http::status::internal_server_error, e.what()));
    } catch (...) {
        return decltype(use(std::declval<WebModule&>()))(
            ErrorResponse(req, http::status::internal_server_error, "Unknown error"));
    }
}

Response ServerContext::Handle(Request& req) {
    return WithModule(req, [&](WebModule& module) {
        Response answer = module.Handle(req);
        FitToRequest(req, answer);
        return answer;
    });
}

std::optional<Response> ServerContext::Screen(Request& header) {
    return WithModule(header, [&](WebModule& module) { return module.Screen(header); });
}

}  // namespace web
