#include "http/HttpServer.h"

#include "http/HeaderText.h"
#include "http/HttpServerOptions.h"
#include "http/NativeSocket.h"
#include "http/WebModule.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/read_size.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace web {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::atomic<std::size_t> gLiveServerThreads{0};

// Starts a detached thread counted in gLiveServerThreads; false when the system has no thread
// to give.
template <class Body>
bool StartCountedThread(Body body) {
    ++gLiveServerThreads;
    try {
        std::thread([body = std::move(body)]() mutable {
            {
                auto run = std::move(body);  // what it holds is released before the count drops
                run();
            }
            --gLiveServerThreads;
        }).detach();
        return true;
    } catch (const std::system_error&) {
        --gLiveServerThreads;
        return false;
    }
}

// The threads that run web modules, apart from the socket thread so that an action never holds
// up reads, writes, accepts or time-outs. A few threads stand ready and serve a queue, which keeps
// short requests cheap; a request that has waited workerStarvation for one of them (they are all
// inside long actions, such as payments) gets a thread of its own, so one slow route never makes
// the others wait for it. Threads beyond the standing ones exit after idleThreadKeep.
class WorkerPool : public std::enable_shared_from_this<WorkerPool> {
  public:
    WorkerPool(std::size_t standing, std::size_t max, milliseconds starvation,
               milliseconds idleKeep)
        : standing_(standing),
          max_(std::max(max, standing)),
          starvation_(std::max(starvation, milliseconds(1))),
          idleKeep_(idleKeep) {}

    void Submit(std::function<void()> task) {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(task), Clock::now()});
        if (idle_ > 0) {
            work_.notify_one();
        }
        if (queue_.size() <= idle_) {
            return;
        }
        if (threads_ < standing_ && Spawn()) {
            return;
        }
        if (!watching_) {
            watching_ = StartCountedThread([self = shared_from_this()] { self->Watch(); });
        } else {
            watch_.notify_one();
        }
    }

    // Idle threads exit now, busy ones once the queue is empty.
    void Stop() {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        work_.notify_all();
        watch_.notify_all();
    }

  private:
    struct Task {
        std::function<void()> run;
        Clock::time_point queued;
    };

    // Under the mutex.
    bool Spawn() {
        if (threads_ >= max_) {
            return false;
        }
        ++threads_;
        if (!StartCountedThread([self = shared_from_this()] { self->Work(); })) {
            --threads_;
            return false;
        }
        return true;
    }

    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (!queue_.empty()) {
                Task task = std::move(queue_.front());
                queue_.pop_front();
                lock.unlock();
                task.run();
                task = {};
                lock.lock();
                continue;
            }
            if (stopping_) {
                break;
            }
            ++idle_;
            const bool woken =
                work_.wait_for(lock, idleKeep_, [&] { return stopping_ || !queue_.empty(); });
            --idle_;
            if (!woken && threads_ > standing_) {
                break;
            }
        }
        --threads_;
    }

    // Gives a thread to every request that has waited too long for one.
    void Watch() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (queue_.empty()) {
                watch_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                continue;
            }
            const auto now = Clock::now();
            const auto waited = now - queue_.front().queued;
            if (waited < starvation_) {
                watch_.wait_for(lock, starvation_ - waited);
                continue;
            }
            std::size_t starved = 0;
            for (const Task& task : queue_) {
                if (now - task.queued < starvation_) {
                    break;
                }
                ++starved;
            }
            for (std::size_t i = idle_; i < starved && Spawn(); ++i) {
            }
            watch_.wait_for(lock, starvation_);
        }
        watching_ = false;
    }

    const std::size_t standing_;
    const std::size_t max_;
    const milliseconds starvation_;
    const milliseconds idleKeep_;

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable watch_;
    std::deque<Task> queue_;
    std::size_t threads_ = 0;
    std::size_t idle_ = 0;
    bool watching_ = false;
    bool stopping_ = false;
};

std::string SizeExceededMessage(int where) {
    return "Request size exceeded the max allowed size [" + std::to_string(kMaxRequestSize / 1024) +
           " KiB] (" + std::to_string(where) + ")";
}

Response PlainResponse(http::status status, unsigned version, std::string text) {
    Response res{status, version};
    res.set(http::field::content_type, "text/plain; charset=UTF-8");
    res.body() = std::move(text);
    return res;
}

// Fits a response to the request it answers: the request's HTTP version, keep-alive only when
// both the client and the module want it, and the body's length.
void FitToRequest(const Request& req, Response& res) {
    const bool keepAlive = req.keep_alive() && res.keep_alive();
    res.version(req.version());
    res.keep_alive(keepAlive);
    if (req.method() == http::verb::head) {
        res.content_length(res.body().size());  // only the header goes out
    } else {
        res.prepare_payload();
    }
}

Response ErrorResponse(const Request& req, http::status status, std::string text) {
    Response res = PlainResponse(status, req.version(), std::move(text));
    FitToRequest(req, res);
    return res;
}

bool ExpectsContinue(const Request& header) {
    const auto it = header.find(http::field::expect);
    return header.version() >= 11 && it != header.end() &&
           beast::iequals(it->value(), "100-continue");
}

// Only "chunked" alone is a transfer coding this server reads. Any other (gzip, "chunked, gzip",
// a misspelt one) would leave the body's end unknown, and a body read as "no body" would be taken
// for the next request on the connection.
bool HasForeignTransferCoding(const Request& header) {
    const auto [first, last] = header.equal_range(http::field::transfer_encoding);
    if (first == last) {
        return false;
    }
    return std::next(first) != last || !beast::iequals(TrimBlanks(first->value()), "chunked");
}

// Writes what the socket takes now of a response, without waiting; gives back the bytes it did
// not take, or nothing when the connection failed.
std::optional<std::string> SendNow(std::intptr_t handle, Response& res, bool headerOnly) {
    http::response_serializer<http::string_body> serializer{res};
    serializer.split(headerOnly);
    std::string rest;
    bool blocked = false;
    error_code ec;
    while (!(headerOnly ? serializer.is_header_done() : serializer.is_done())) {
        std::array<native::Piece, 16> pieces{};
        std::size_t count = 0;
        std::size_t total = 0;
        serializer.next(ec, [&](error_code&, const auto& buffers) {
            for (const auto buffer : beast::buffers_range_ref(buffers)) {
                if (count < pieces.size() && buffer.size() > 0) {
                    pieces[count] = native::Piece{buffer.data(), buffer.size()};
                    total += buffer.size();
                    ++count;
                }
            }
        });
        if (ec) {
            return std::nullopt;
        }
        std::size_t sent = 0;
        while (!blocked && sent < total) {
            std::array<native::Piece, 16> left{};
            std::size_t skip = sent;
            std::size_t n = 0;
            for (std::size_t i = 0; i < count; ++i) {
                if (skip >= pieces[i].size) {
                    skip -= pieces[i].size;
                    continue;
                }
                left[n++] = native::Piece{static_cast<const char*>(pieces[i].data) + skip,
                                          pieces[i].size - skip};
                skip = 0;
            }
            const std::optional<std::size_t> written = native::SendNow(handle, left.data(), n);
            if (!written) {
                return std::nullopt;
            }
            if (*written == 0) {
                blocked = true;
            }
            sent += *written;
        }
        std::size_t skip = sent;
        for (std::size_t i = 0; i < count; ++i) {
            if (skip >= pieces[i].size) {
                skip -= pieces[i].size;
                continue;
            }
            rest.append(static_cast<const char*>(pieces[i].data) + skip, pieces[i].size - skip);
            skip = 0;
        }
        serializer.consume(total);
    }
    return rest;
}

std::string Serialize(Response& res, bool headerOnly) {
    http::response_serializer<http::string_body> serializer{res};
    serializer.split(headerOnly);
    std::string out;
    error_code ec;
    while (!(headerOnly ? serializer.is_header_done() : serializer.is_done()) && !ec) {
        std::size_t total = 0;
        serializer.next(ec, [&](error_code&, const auto& buffers) {
            for (const auto buffer : beast::buffers_range_ref(buffers)) {
                out.append(static_cast<const char*>(buffer.data()), buffer.size());
                total += buffer.size();
            }
        });
        if (!ec) {
            serializer.consume(total);
        }
    }
    return out;
}

// The refusal of a connection beyond the bound, sent without waiting.
constexpr std::string_view kTooManyConnections =
    "HTTP/1.1 503 Service Unavailable\r\n"
    "Content-Type: text/plain; charset=UTF-8\r\n"
    "Content-Length: 25\r\n"
    "Connection: close\r\n"
    "\r\n"
    "Too many open connections";

// How long a connection whose request was not read to its end is kept after its error answer,
// reading and dropping what the client still sends, so that the answer reaches it instead of
// being destroyed by a reset.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr std::size_t kMaxLingerBytes = 2 * kMaxRequestSize;

struct Server;

// One client connection. Everything here runs on the socket thread, except Respond, which runs
// on a worker while the connection is in the Handling phase and nothing else touches the socket.
struct Connection : std::enable_shared_from_this<Connection> {
    enum class Phase {
        Waiting,     // for the first byte of a request
        Reading,     // a request's header or body
        Discarding,  // a body the module refused from the header
        Handling,    // a worker runs the request
        Writing,     // an answer the socket did not take at once
        Draining,    // after an error answer, before the close
        Closed,
    };
    // What follows a write.
    enum class Then { NextRequest, Close, Linger, ReadBody, DiscardBody };

    Connection(Server& s, tcp::socket sock);

    void Start();
    void Close();
    // A stop is under way: answers being made or written are still sent, then the connection
    // closes; anything else closes now.
    void Stop();
    // The stop's time is up.
    void ForceStop();
    bool Expired(Clock::time_point now) const {
        return phase != Phase::Handling && phase != Phase::Closed && now >= deadline;
    }
    bool AwaitsRequest() const { return phase == Phase::Waiting; }

    // Runs on a worker.
    void Respond(Request req);

    Server& server;
    tcp::socket socket;
    std::list<std::shared_ptr<Connection>>::iterator registered;
    std::list<Connection*>::iterator waitingPosition;
    bool inWaitingList = false;

  private:
    void ReadRequest();
    void EnterWaiting();
    void LeaveWaiting();
    void ReadSome();
    void OnRead(const error_code& ec, std::size_t n);
    void Parse();
    bool OnHeader();
    void Dispatch();
    void Discard();
    void Responded(bool keepAlive, std::optional<std::string> rest);
    void Answer(Response res, Then then, http::verb method);
    void Write(std::string bytes, Then then);
    void AfterWrite(Then then);
    void Fail(http::status status, std::string text);
    void Linger();

    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::string_body>> parser;
    bool headerSeen = false;
    Phase phase = Phase::Waiting;
    Clock::time_point deadline{};
    Clock::time_point headerDeadline{};
    std::uint64_t discardLeft = 0;
    bool keepAfterDiscard = false;
    std::size_t lingered = 0;
    bool closeAfterResponse = false;
    std::string pending;
};

// One activation of the server: its listeners, connections, workers and web module pool.
// The socket thread owns the connections; workers share the server while they run a request, so
// it lives until the last of them is done, also when the server was stopped meanwhile.
struct Server : std::enable_shared_from_this<Server> {
    Server(const HttpServerOptions& o, WebModuleFactory f)
        : options(o),
          factory(std::move(f)),
          workers(std::make_shared<WorkerPool>(
              o.workerThreads > 0 ? o.workerThreads
                                  : std::max(2u, std::thread::hardware_concurrency()),
              o.maxRequestsInProgress, o.workerStarvation, o.idleThreadKeep)) {}

    const HttpServerOptions options;
    const WebModuleFactory factory;

    // Declared first, destroyed last: pending handlers own connections.
    net::io_context io{1};
    // Keeps the socket thread running while requests are in workers, until the stop ends.
    net::executor_work_guard<net::io_context::executor_type> running{io.get_executor()};
    std::vector<tcp::acceptor> acceptors;
    net::steady_timer sweep{io};
    std::thread socketThread;
    std::size_t maxConnections = 0;

    // Socket thread only.
    std::list<std::shared_ptr<Connection>> connections;
    std::list<Connection*> waiting;  // connections waiting for a request, longest first
    bool stopping = false;

    std::shared_ptr<WorkerPool> workers;
    std::atomic<std::size_t> inProgress{0};
    std::atomic<std::size_t> open{0};
    std::atomic<bool> stopRequested{false};
    std::mutex stopMutex;
    std::condition_variable stopProgress;

    std::mutex poolMutex;
    std::vector<std::unique_ptr<WebModule>> pool;

    milliseconds SweepPeriod() const {
        const auto shortest =
            std::min({options.readTimeout, options.headerTimeout, options.writeTimeout});
        return std::clamp(shortest / 4, milliseconds(5), milliseconds(1000));
    }

    void Progress() {
        if (stopRequested) {
            std::lock_guard lock(stopMutex);
            stopProgress.notify_all();
        }
    }

    std::unique_ptr<WebModule> AcquireModule() {
        {
            std::lock_guard lock(poolMutex);
            if (!pool.empty()) {
                auto module = std::move(pool.back());
                pool.pop_back();
                return module;
            }
        }
        if (!factory) {
            throw std::runtime_error("No web module class");
        }
        auto module = factory();
        if (!module) {
            throw std::runtime_error("The web module could not be created");
        }
        return module;
    }

    void ReleaseModule(std::unique_ptr<WebModule> module) {
        std::lock_guard lock(poolMutex);
        pool.push_back(std::move(module));
    }

    // Runs `use` with a pooled web module; errors that escape become 500 with their message.
    template <class Use>
    auto WithModule(const Request& req, Use use) {
        try {
            auto module = AcquireModule();
            struct Lease {
                Server& server;
                std::unique_ptr<WebModule>& module;
                ~Lease() { server.ReleaseModule(std::move(module)); }
            } lease{*this, module};
            return use(*module);
        } catch (const std::exception& e) {
            return decltype(use(std::declval<WebModule&>()))(
                ErrorResponse(req, http::status::internal_server_error, e.what()));
        } catch (...) {
            return decltype(use(std::declval<WebModule&>()))(
                ErrorResponse(req, http::status::internal_server_error, "Unknown error"));
        }
    }

    void Accept(tcp::acceptor& acceptor);
    void Admit(tcp::socket socket);
    void Sweep();
    void BeginStop();
    void EndStop();
};

Connection::Connection(Server& s, tcp::socket sock) : server(s), socket(std::move(sock)) {
    buffer.max_size(server.options.maxHeaderSize + 16 * 1024);
}

void Connection::Start() {
    error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    ReadRequest();
}

void Connection::Close() {
    if (phase == Phase::Closed) {
        return;
    }
    phase = Phase::Closed;
    LeaveWaiting();
    error_code ignored;
    socket.close(ignored);
    // Last: the registry may hold the last reference besides the running handler's.
    auto self = shared_from_this();
    server.connections.erase(registered);
    --server.open;
    server.Progress();
}

void Connection::Stop() {
    switch (phase) {
        case Phase::Handling:
        case Phase::Writing:
            closeAfterResponse = true;
            break;
        default:
            Close();
    }
}

void Connection::ForceStop() {
    if (phase == Phase::Handling) {
        // The worker may be writing to the socket: it is shut down here and closed when the
        // worker is done with it.
        error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        closeAfterResponse = true;
        return;
    }
    Close();
}

void Connection::EnterWaiting() {
    phase = Phase::Waiting;
    deadline = Clock::now() + server.options.readTimeout;
    if (!inWaitingList) {
        waitingPosition = server.waiting.insert(server.waiting.end(), this);
        inWaitingList = true;
    }
}

void Connection::LeaveWaiting() {
    if (inWaitingList) {
        server.waiting.erase(waitingPosition);
        inWaitingList = false;
    }
}

void Connection::ReadRequest() {
    if (server.stopping) {
        Close();
        return;
    }
    parser.emplace();
    parser->header_limit(static_cast<std::uint32_t>(server.options.maxHeaderSize));
    parser->body_limit(boost::none);  // the declared size is checked on the header, with our answer
    headerSeen = false;
    if (buffer.size() == 0) {
        EnterWaiting();
        ReadSome();
        return;
    }
    LeaveWaiting();
    phase = Phase::Reading;
    headerDeadline = Clock::now() + server.options.headerTimeout;
    deadline = std::min(headerDeadline, Clock::now() + server.options.readTimeout);
    Parse();
}

void Connection::ReadSome() {
    const std::size_t size = beast::read_size(buffer, 16 * 1024);
    if (size == 0) {
        Fail(http::status::request_header_fields_too_large, "Request header too large");
        return;
    }
    socket.async_read_some(
        buffer.prepare(size),
        [self = shared_from_this()](const error_code& ec, std::size_t n) { self->OnRead(ec, n); });
}

void Connection::OnRead(const error_code& ec, std::size_t n) {
    if (phase == Phase::Closed) {
        return;
    }
    if (ec) {
        Close();  // the client went away, or the connection was closed for its time
        return;
    }
    buffer.commit(n);
    const auto now = Clock::now();
    switch (phase) {
        case Phase::Waiting:
            // The header's time runs from its first byte.
            LeaveWaiting();
            phase = Phase::Reading;
            headerDeadline = now + server.options.headerTimeout;
            deadline = std::min(headerDeadline, now + server.options.readTimeout);
            Parse();
            break;
        case Phase::Reading:
            // A header must come whole within its time and never stall longer than a read may;
            // a body only must not stall.
            deadline = headerSeen ? now + server.options.readTimeout
                                  : std::min(headerDeadline, now + server.options.readTimeout);
            Parse();
            break;
        case Phase::Discarding:
            deadline = now + server.options.readTimeout;
            Discard();
            break;
        case Phase::Draining:
            lingered += buffer.size();
            buffer.consume(buffer.size());
            if (lingered >= kMaxLingerBytes) {
                Close();
            } else {
                ReadSome();
            }
            break;
        default:
            break;
    }
}

void Connection::Parse() {
    error_code ec;
    while (!parser->is_done() && buffer.size() > 0) {
        const std::size_t used = parser->put(buffer.data(), ec);
        buffer.consume(used);
        if (ec == http::error::need_more) {
            ec = {};
            if (used > 0) {
                continue;
            }
            break;
        }
        if (ec == http::error::header_limit) {
            Fail(http::status::request_header_fields_too_large, "Request header too large");
            return;
        }
        if (ec == http::error::body_limit) {
            Fail(http::status::payload_too_large, SizeExceededMessage(2));
            return;
        }
        if (ec) {
            Fail(http::status::bad_request, "Bad Request");
            return;
        }
        if (!headerSeen && parser->is_header_done()) {
            headerSeen = true;
            if (!OnHeader()) {
                return;
            }
        }
    }
    if (parser->is_done()) {
        Dispatch();
        return;
    }
    ReadSome();
}

// The header is in; the body, if any, is not. Returns false when the request ends here.
bool Connection::OnHeader() {
    Request& header = parser->get();
    if (HasForeignTransferCoding(header)) {
        Fail(http::status::bad_request, "Bad Request");
        return false;
    }
    const auto declared = parser->content_length();
    if (declared && *declared > kMaxRequestSize) {
        Fail(http::status::payload_too_large, SizeExceededMessage(1));
        return false;
    }
    if (parser->is_done()) {
        return true;  // no body
    }
    // A body follows. Read it only for a request the module may take: bodies of clients that
    // are refused anyway (unknown route, no credentials) are never kept.
    auto answer =
        server.WithModule(header, [&](WebModule& module) { return module.Screen(header); });
    const bool expectsContinue = ExpectsContinue(header);
    if (answer) {
        FitToRequest(header, *answer);
        if (parser->chunked() || expectsContinue) {
            // The body's length is not known up front, or the client waits to send it.
            answer->keep_alive(false);
            Answer(std::move(*answer), Then::Linger, header.method());
            return false;
        }
        if (!declared) {
            answer->keep_alive(false);
            Answer(std::move(*answer), Then::Linger, header.method());
            return false;
        }
        // Answered at once; the body is then read and dropped, and the connection goes on.
        discardLeft = *declared;
        keepAfterDiscard = answer->keep_alive();
        const http::verb method = header.method();
        parser.reset();
        Answer(std::move(*answer), Then::DiscardBody, method);
        return false;
    }
    parser->body_limit(kMaxRequestSize);  // catches chunked bodies that grow too large
    if (expectsContinue) {
        Write("HTTP/1.1 100 Continue\r\n\r\n", Then::ReadBody);
        return false;
    }
    return true;
}

void Connection::Discard() {
    const std::size_t dropped =
        static_cast<std::size_t>(std::min<std::uint64_t>(discardLeft, buffer.size()));
    buffer.consume(dropped);
    discardLeft -= dropped;
    if (discardLeft > 0) {
        ReadSome();
        return;
    }
    if (keepAfterDiscard && !closeAfterResponse) {
        ReadRequest();
    } else {
        Close();
    }
}

void Connection::Dispatch() {
    Request req = parser->release();
    parser.reset();
    if (server.stopping) {
        Response res = ErrorResponse(req, http::status::service_unavailable, "Server stopping");
        res.keep_alive(false);
        Answer(std::move(res), Then::Close, req.method());
        return;
    }
    if (server.inProgress >= server.options.maxRequestsInProgress) {
        Response res =
            ErrorResponse(req, http::status::service_unavailable, "Too many requests in progress");
        const bool keepAlive = res.keep_alive();
        Answer(std::move(res), keepAlive ? Then::NextRequest : Then::Close, req.method());
        return;
    }
    ++server.inProgress;
    phase = Phase::Handling;
    // The connection is released before the server: its socket needs the server's io_context.
    struct Job {
        std::shared_ptr<Server> server;
        std::shared_ptr<Connection> connection;
        std::shared_ptr<Request> req;
        void operator()() const { connection->Respond(std::move(*req)); }
    };
    server.workers->Submit(Job{server.shared_from_this(), shared_from_this(),
                               std::make_shared<Request>(std::move(req))});
}

void Connection::Respond(Request req) {
    Response res = server.WithModule(req, [&](WebModule& module) {
        Response answer = module.Handle(req);
        FitToRequest(req, answer);
        return answer;
    });
    // Counted out once the module is done, so a client that reads the answer may send the next
    // request at once.
    --server.inProgress;
    server.Progress();
    if (server.stopRequested) {
        res.keep_alive(false);  // the client learns that this is the last answer
    }
    const bool keepAlive = res.keep_alive();
    auto rest = SendNow(static_cast<std::intptr_t>(socket.native_handle()), res,
                        req.method() == http::verb::head);
    net::post(server.io, [self = shared_from_this(), keepAlive, rest = std::move(rest)]() mutable {
        self->Responded(keepAlive, std::move(rest));
    });
}

void Connection::Responded(bool keepAlive, std::optional<std::string> rest) {
    if (phase != Phase::Handling) {
        return;
    }
    if (!rest) {
        Close();
        return;
    }
    const Then then = keepAlive && !closeAfterResponse ? Then::NextRequest : Then::Close;
    if (!rest->empty()) {
        Write(std::move(*rest), then);
        return;
    }
    AfterWrite(then);
}

// An answer to HEAD is its header alone, with the length its body would have.
void Connection::Answer(Response res, Then then, http::verb method) {
    const bool headerOnly = method == http::verb::head;
    if (headerOnly) {
        res.content_length(res.body().size());
    } else {
        res.prepare_payload();
    }
    Write(Serialize(res, headerOnly), then);
}

void Connection::Write(std::string bytes, Then then) {
    LeaveWaiting();
    phase = Phase::Writing;
    deadline = Clock::now() + server.options.writeTimeout;
    pending = std::move(bytes);
    net::async_write(socket, net::buffer(pending),
                     [self = shared_from_this(), then](const error_code& ec, std::size_t) {
                         if (self->phase == Phase::Closed) {
                             return;
                         }
                         self->pending.clear();
                         if (ec) {
                             self->Close();
                             return;
                         }
                         self->AfterWrite(then);
                     });
}

void Connection::AfterWrite(Then then) {
    if (closeAfterResponse && then != Then::Linger) {
        then = Then::Close;
    }
    if (then == Then::DiscardBody && !keepAfterDiscard) {
        then = Then::Linger;
    }
    switch (then) {
        case Then::NextRequest:
            ReadRequest();
            break;
        case Then::Close:
            Close();
            break;
        case Then::Linger:
            Linger();
            break;
        case Then::DiscardBody:
            phase = Phase::Discarding;
            deadline = Clock::now() + server.options.readTimeout;
            Discard();
            break;
        case Then::ReadBody:
            phase = Phase::Reading;
            deadline = Clock::now() + server.options.readTimeout;
            Parse();
            break;
    }
}

// An error answer; the rest of the request is never read, so the connection closes after it.
void Connection::Fail(http::status status, std::string text) {
    const bool parsed = parser && headerSeen;
    Response res = PlainResponse(status, parsed ? parser->get().version() : 11, std::move(text));
    res.keep_alive(false);
    Answer(std::move(res), Then::Linger, parsed ? parser->get().method() : http::verb::unknown);
}

void Connection::Linger() {
    if (server.stopping) {
        Close();
        return;
    }
    error_code ignored;
    socket.shutdown(tcp::socket::shutdown_send, ignored);
    phase = Phase::Draining;
    deadline = Clock::now() + kLingerTime;
    lingered = 0;
    buffer.consume(buffer.size());
    ReadSome();
}

void Server::Accept(tcp::acceptor& acceptor) {
    acceptor.async_accept([this, &acceptor](const error_code& ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || stopping) {
            return;
        }
        if (!ec) {
            Admit(std::move(socket));
            Accept(acceptor);
            return;
        }
        if (ec == net::error::no_descriptors || ec == net::error::no_buffer_space ||
            ec == net::error::no_memory || ec.value() == ENFILE) {
            // Out of descriptors: give running connections a moment to end instead of spinning.
            auto pause = std::make_shared<net::steady_timer>(io, milliseconds(50));
            pause->async_wait([this, &acceptor, pause](const error_code& waited) {
                if (!waited && !stopping) {
                    Accept(acceptor);
                }
            });
            return;
        }
        Accept(acceptor);
    });
}

void Server::Admit(tcp::socket socket) {
    if (connections.size() >= maxConnections) {
        if (!waiting.empty()) {
            // The connection that has waited longest for a request makes room.
            waiting.front()->Close();
        } else {
            const native::Piece answer{kTooManyConnections.data(), kTooManyConnections.size()};
            [[maybe_unused]] const auto sent =
                native::SendNow(static_cast<std::intptr_t>(socket.native_handle()), &answer, 1);
            error_code ignored;
            socket.close(ignored);
            return;
        }
    }
    auto connection = std::make_shared<Connection>(*this, std::move(socket));
    connection->registered = connections.insert(connections.end(), connection);
    ++open;
    connection->Start();
}

void Server::Sweep() {
    sweep.expires_after(SweepPeriod());
    sweep.async_wait([this](const error_code& ec) {
        if (ec || stopping) {
            return;
        }
        const auto now = Clock::now();
        std::vector<std::shared_ptr<Connection>> expired;
        for (const auto& connection : connections) {
            if (connection->Expired(now)) {
                expired.push_back(connection);
            }
        }
        for (const auto& connection : expired) {
            connection->Close();
        }
        Sweep();
    });
}

void Server::BeginStop() {
    stopping = true;
    for (auto& acceptor : acceptors) {
        error_code ignored;
        acceptor.close(ignored);
    }
    const std::vector<std::shared_ptr<Connection>> all(connections.begin(), connections.end());
    for (const auto& connection : all) {
        connection->Stop();
    }
    Progress();
}

void Server::EndStop() {
    sweep.cancel();
    const std::vector<std::shared_ptr<Connection>> all(connections.begin(), connections.end());
    for (const auto& connection : all) {
        connection->ForceStop();
    }
    running.reset();
    io.stop();
}

// Connections the descriptor limit leaves room for, keeping some for files, the database and
// the log.
std::size_t ConnectionBound(std::size_t wanted) {
    const std::optional<std::size_t> limit = native::DescriptorLimit();
    if (!limit) {
        return std::max<std::size_t>(wanted, 1);
    }
    const std::size_t descriptors = *limit;
    const std::size_t reserve = std::max<std::size_t>(64, descriptors / 16);
    return std::clamp<std::size_t>(descriptors > reserve ? descriptors - reserve : 1, 1,
                                   std::max<std::size_t>(wanted, 1));
}

std::string ListenError(int port, const error_code& ec) {
    return "Não foi possível escutar na porta " + std::to_string(port) + ": " + ec.message();
}

tcp::acceptor OpenAcceptor(net::io_context& io, const tcp::endpoint& endpoint, bool dualStack,
                           error_code& ec) {
    tcp::acceptor acceptor(io);
    acceptor.open(endpoint.protocol(), ec);
    if (!ec && dualStack) {
        acceptor.set_option(net::ip::v6_only(false), ec);
    }
    if (!ec && !native::ClaimAddress(static_cast<std::intptr_t>(acceptor.native_handle()))) {
        ec = net::error::access_denied;
    }
    if (!ec) {
        acceptor.bind(endpoint, ec);
    }
    if (!ec) {
        acceptor.listen(net::socket_base::max_listen_connections, ec);
    }
    return acceptor;
}

bool PortIsTakenOrForbidden(const error_code& ec) {
    return ec == net::error::address_in_use || ec == net::error::access_denied;
}

// Opens the listening sockets. Returns the port listened on.
int OpenListeners(Server& server, const std::vector<std::string>& bindings, int port) {
    error_code ec;
    if (bindings.empty()) {
        // One socket for IPv4 and IPv6; only IPv4 where the machine has no IPv6.
        auto acceptor = OpenAcceptor(
            server.io, {net::ip::address_v6::any(), static_cast<unsigned short>(port)}, true, ec);
        if (ec && !PortIsTakenOrForbidden(ec)) {
            acceptor = OpenAcceptor(server.io,
                                    {net::ip::address_v4::any(), static_cast<unsigned short>(port)},
                                    false, ec);
        }
        if (ec) {
            throw EServerError(ListenError(port, ec));
        }
        server.acceptors.push_back(std::move(acceptor));
    } else {
        for (const auto& binding : bindings) {
            const auto address = net::ip::make_address(binding, ec);
            if (ec) {
                throw EServerError("Endereço inválido para escutar: \"" + binding + "\"");
            }
            auto acceptor =
                OpenAcceptor(server.io, {address, static_cast<unsigned short>(port)}, false, ec);
            if (ec) {
                throw EServerError(ListenError(port, ec));
            }
            server.acceptors.push_back(std::move(acceptor));
            // With port 0 every binding shares the port the first one got.
            port = server.acceptors.front().local_endpoint().port();
        }
    }
    return server.acceptors.front().local_endpoint().port();
}

}  // namespace

std::size_t LiveServerThreads() {
    return gLiveServerThreads.load();
}

bool WaitForServerThreads(milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (gLiveServerThreads.load() > 0) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(5));
    }
    return true;
}

struct HttpServer::Impl {
    WebModuleFactory webModuleClass;
    HttpServerOptions options;
    std::vector<std::string> bindings;
    int port = 5201;
    int boundPort = 0;
    std::shared_ptr<Server> server;

    void Activate() {
        auto started = std::make_shared<Server>(options, webModuleClass);
        const int listening = OpenListeners(*started, bindings, port);
        started->maxConnections = ConnectionBound(options.maxConnections);
        for (auto& acceptor : started->acceptors) {
            started->Accept(acceptor);
        }
        started->Sweep();
        ++gLiveServerThreads;
        try {
            started->socketThread = std::thread([s = started.get()] {
                s->io.run();
                --gLiveServerThreads;
            });
        } catch (const std::system_error& e) {
            --gLiveServerThreads;
            throw EServerError(std::string("Não foi possível iniciar o servidor: ") + e.what());
        }
        boundPort = listening;
        server = std::move(started);
    }

    // Stops accepting and refuses new requests at once; the requests in progress get up to the
    // stop's grace time to finish and be answered, then every connection is closed.
    void Deactivate() {
        const auto stopped = std::move(server);
        boundPort = 0;
        stopped->stopRequested = true;
        net::post(stopped->io, [s = stopped.get()] { s->BeginStop(); });
        {
            std::unique_lock lock(stopped->stopMutex);
            stopped->stopProgress.wait_for(lock, options.stopGrace, [&] {
                return stopped->inProgress.load() == 0 && stopped->open.load() == 0;
            });
        }
        net::post(stopped->io, [s = stopped.get()] { s->EndStop(); });
        stopped->socketThread.join();
        stopped->workers->Stop();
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
    if (port < 0 || port > 65535) {
        throw EServerError("Porta inválida: " + std::to_string(port));
    }
    impl_->port = port;
}

bool HttpServer::Active() const {
    return impl_->server != nullptr;
}

void HttpServer::SetActive(bool active) {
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
