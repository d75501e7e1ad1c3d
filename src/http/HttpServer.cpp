#include "http/HttpServer.h"

#include "http/HttpServerOptions.h"
#include "http/WebModule.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace web {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using boost::system::error_code;

std::atomic<std::size_t> gLiveConnectionThreads{0};

// A blocking connected socket whose reads and writes give up after the kernel timeouts set on
// it (SO_RCVTIMEO / SO_SNDTIMEO). Beast reads and writes messages through it.
class SocketStream {
  public:
    explicit SocketStream(int fd) : fd_(fd) {}

    template <class MutableBuffers>
    std::size_t read_some(const MutableBuffers& buffers, error_code& ec) {
        iovec iov[kMaxBuffers];
        const int count = ToIovec(buffers, iov);
        if (count == 0) {
            ec = {};
            return 0;
        }
        for (;;) {
            const ssize_t n = ::readv(fd_, iov, count);
            if (n > 0) {
                ec = {};
                return static_cast<std::size_t>(n);
            }
            if (n == 0) {
                ec = net::error::eof;
                return 0;
            }
            if (errno != EINTR) {
                ec = LastError();
                return 0;
            }
        }
    }

    template <class MutableBuffers>
    std::size_t read_some(const MutableBuffers& buffers) {
        return OrThrow([&](error_code& ec) { return read_some(buffers, ec); });
    }

    template <class ConstBuffers>
    std::size_t write_some(const ConstBuffers& buffers, error_code& ec) {
        iovec iov[kMaxBuffers];
        const int count = ToIovec(buffers, iov);
        if (count == 0) {
            ec = {};
            return 0;
        }
        msghdr msg{};
        msg.msg_iov = iov;
        msg.msg_iovlen = static_cast<std::size_t>(count);
        for (;;) {
            // MSG_NOSIGNAL: a client that went away is an error here, not a SIGPIPE.
            const ssize_t n = ::sendmsg(fd_, &msg, MSG_NOSIGNAL);
            if (n >= 0) {
                ec = {};
                return static_cast<std::size_t>(n);
            }
            if (errno != EINTR) {
                ec = LastError();
                return 0;
            }
        }
    }

    template <class ConstBuffers>
    std::size_t write_some(const ConstBuffers& buffers) {
        return OrThrow([&](error_code& ec) { return write_some(buffers, ec); });
    }

  private:
    static constexpr int kMaxBuffers = 64;

    template <class Operation>
    static std::size_t OrThrow(Operation operation) {
        error_code ec;
        const std::size_t n = operation(ec);
        if (ec) {
            throw boost::system::system_error(ec);
        }
        return n;
    }

    template <class Buffers>
    static int ToIovec(const Buffers& buffers, iovec* iov) {
        int count = 0;
        for (auto it = net::buffer_sequence_begin(buffers);
             it != net::buffer_sequence_end(buffers) && count < kMaxBuffers; ++it) {
            auto b = *it;
            if (b.size() == 0) {
                continue;
            }
            iov[count].iov_base = const_cast<void*>(static_cast<const void*>(b.data()));
            iov[count].iov_len = b.size();
            ++count;
        }
        return count;
    }

    static error_code LastError() {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return net::error::timed_out;  // SO_RCVTIMEO / SO_SNDTIMEO ran out
        }
        return error_code(errno, boost::system::system_category());
    }

    int fd_;
};

// One activation of the server: its listeners, its connections and its web module pool.
// Connection threads share it, so it lives until the last of them has finished, also when
// the server was stopped while one of them was still inside a web module.
struct Server {
    Server(const HttpServerOptions& o, WebModuleFactory f) : options(o), factory(std::move(f)) {}
    ~Server() {
        if (wakeFd >= 0) {
            ::close(wakeFd);
        }
    }

    const HttpServerOptions options;
    const WebModuleFactory factory;

    // Used by the listener thread only (and by activation and deactivation around it).
    net::io_context io;
    std::vector<tcp::acceptor> acceptors;
    int wakeFd = -1;
    std::thread listener;

    std::mutex mutex;
    std::condition_variable idleWake;
    bool stopping = false;
    std::unordered_set<int> openSockets;  // closed only under the mutex
    std::deque<int> handoff;              // accepted, waiting for an idle thread
    std::size_t idleThreads = 0;

    std::mutex poolMutex;
    std::vector<std::unique_ptr<WebModule>> pool;
    std::atomic<std::size_t> inProgress{0};

    void CloseSocket(int fd) {
        std::lock_guard lock(mutex);
        openSockets.erase(fd);
        ::close(fd);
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

// Errors of the request's bytes themselves, as opposed to the connection going away.
bool IsMalformed(const error_code& ec) {
    static const auto& category = http::make_error_code(http::error::bad_method).category();
    return ec.category() == category && ec != http::error::end_of_stream &&
           ec != http::error::partial_message && ec != http::error::short_read;
}

// Closes a connection whose request was not read to its end: stop sending, then read and drop
// what the client is still sending for a little while, so the error response reaches it
// instead of being destroyed by a reset.
void LingeringClose(int fd) {
    ::shutdown(fd, SHUT_WR);
    constexpr std::size_t kMaxDrain = 2 * kMaxRequestSize;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    char scratch[16384];
    std::size_t drained = 0;
    while (drained < kMaxDrain) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            break;
        }
        const ssize_t n = ::recv(fd, scratch, sizeof scratch, 0);
        if (n <= 0) {
            break;
        }
        drained += static_cast<std::size_t>(n);
    }
}

template <class Stream>
void WriteAndClose(Stream& stream, int fd, Response res) {
    res.keep_alive(false);
    res.prepare_payload();
    error_code ec;
    http::write(stream, res, ec);
    if (!ec) {
        LingeringClose(fd);
    }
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

// Runs one request through a pooled web module. Errors that escape the module become 500
// with their message as the body.
Response HandleRequest(Server& server, Request& req) {
    struct InProgress {
        std::atomic<std::size_t>& count;
        ~InProgress() { --count; }
    };
    if (server.inProgress.fetch_add(1) >= server.options.maxRequestsInProgress) {
        --server.inProgress;
        return ErrorResponse(req, http::status::service_unavailable,
                             "Too many requests in progress");
    }
    InProgress guard{server.inProgress};
    try {
        auto module = server.AcquireModule();
        struct Lease {
            Server& server;
            std::unique_ptr<WebModule>& module;
            ~Lease() { server.ReleaseModule(std::move(module)); }
        } lease{server, module};
        Response res = module->Handle(req);
        FitToRequest(req, res);
        return res;
    } catch (const std::exception& e) {
        return ErrorResponse(req, http::status::internal_server_error, e.what());
    } catch (...) {
        return ErrorResponse(req, http::status::internal_server_error, "Unknown error");
    }
}

bool ExpectsContinue(const http::request_parser<http::string_body>& parser) {
    const auto& header = parser.get();
    const auto it = header.find(http::field::expect);
    return header.version() >= 11 && it != header.end() &&
           beast::iequals(it->value(), "100-continue");
}

// The session loop of one connection: read a request, answer it, until the client or the
// server ends the connection. Requests on one connection are answered in their order.
void Serve(Server& server, int fd) {
    SocketStream stream(fd);
    beast::flat_buffer buffer;
    for (;;) {
        // A fresh parser for every message.
        http::request_parser<http::string_body> parser;
        parser.header_limit(static_cast<std::uint32_t>(server.options.maxHeaderSize));
        parser.body_limit(boost::none);  // the declared size is checked below, with our answer
        error_code ec;
        http::read_header(stream, buffer, parser, ec);
        if (ec == http::error::header_limit) {
            WriteAndClose(stream, fd,
                          PlainResponse(http::status::request_header_fields_too_large, 11,
                                        "Request header too large"));
            return;
        }
        if (ec) {
            if (IsMalformed(ec)) {
                WriteAndClose(stream, fd,
                              PlainResponse(http::status::bad_request, 11, "Bad Request"));
            }
            return;  // the client went away or stayed silent too long
        }
        const unsigned version = parser.get().version();
        const auto declared = parser.content_length();
        if (declared && *declared > kMaxRequestSize) {
            WriteAndClose(
                stream, fd,
                PlainResponse(http::status::payload_too_large, version, SizeExceededMessage(1)));
            return;
        }
        if (!parser.is_done()) {
            parser.body_limit(kMaxRequestSize);  // catches chunked bodies that grow too large
            if (ExpectsContinue(parser)) {
                Response go{http::status::continue_, version};
                http::write(stream, go, ec);
                if (ec) {
                    return;
                }
            }
            http::read(stream, buffer, parser, ec);
            if (ec == http::error::body_limit) {
                WriteAndClose(stream, fd,
                              PlainResponse(http::status::payload_too_large, version,
                                            SizeExceededMessage(2)));
                return;
            }
            if (ec) {
                if (IsMalformed(ec)) {
                    WriteAndClose(stream, fd,
                                  PlainResponse(http::status::bad_request, version, "Bad Request"));
                }
                return;
            }
        }

        Request req = parser.release();
        Response res = HandleRequest(server, req);
        const bool keepAlive = res.keep_alive();
        if (req.method() == http::verb::head) {
            http::response_serializer<http::string_body> serializer{res};
            http::write_header(stream, serializer, ec);
        } else {
            http::write(stream, res, ec);
        }
        if (ec || !keepAlive) {
            return;
        }
    }
}

void SetSocketTimeout(int fd, int option, std::chrono::milliseconds timeout) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

// A connection thread: serves its connection, then waits a little for the next one the
// listener hands over, and exits when none comes or the server stops.
void RunConnections(std::shared_ptr<Server>&& shared, int fd) {
    const std::shared_ptr<Server> server = std::move(shared);
    for (;;) {
        Serve(*server, fd);
        server->CloseSocket(fd);
        std::unique_lock lock(server->mutex);
        ++server->idleThreads;
        server->idleWake.wait_for(lock, server->options.idleThreadKeep,
                                  [&] { return server->stopping || !server->handoff.empty(); });
        --server->idleThreads;
        if (server->stopping || server->handoff.empty()) {
            return;
        }
        fd = server->handoff.front();
        server->handoff.pop_front();
    }
}

void StartConnection(const std::shared_ptr<Server>& server, int fd) {
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    SetSocketTimeout(fd, SO_RCVTIMEO, server->options.readTimeout);
    SetSocketTimeout(fd, SO_SNDTIMEO, server->options.writeTimeout);
    {
        std::lock_guard lock(server->mutex);
        server->openSockets.insert(fd);
        if (server->idleThreads > server->handoff.size()) {
            server->handoff.push_back(fd);
            server->idleWake.notify_one();
            return;
        }
    }
    ++gLiveConnectionThreads;
    try {
        std::thread([shared = server, fd]() mutable {
            RunConnections(std::move(shared), fd);
            --gLiveConnectionThreads;
        }).detach();
    } catch (const std::system_error&) {
        // No thread to serve it (the system is out of threads): drop this connection only.
        --gLiveConnectionThreads;
        server->CloseSocket(fd);
    }
}

void AcceptPending(const std::shared_ptr<Server>& server, int listenFd) {
    for (;;) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            StartConnection(server, fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED) {
            continue;
        }
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // Out of descriptors: give running connections a moment to end instead of spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return;  // EAGAIN: nothing more waiting
    }
}

// The listener thread: waits on every listening socket and on the stop signal.
void Listen(std::shared_ptr<Server> server) {
    std::vector<pollfd> fds;
    fds.push_back({server->wakeFd, POLLIN, 0});
    for (auto& acceptor : server->acceptors) {
        fds.push_back({acceptor.native_handle(), POLLIN, 0});
    }
    for (;;) {
        const int ready = ::poll(fds.data(), fds.size(), -1);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[0].revents != 0) {
            return;
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].revents != 0) {
                AcceptPending(server, fds[i].fd);
            }
        }
    }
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
    if (!ec) {
        acceptor.set_option(net::socket_base::reuse_address(true), ec);
    }
    if (!ec) {
        acceptor.bind(endpoint, ec);
    }
    if (!ec) {
        acceptor.listen(net::socket_base::max_listen_connections, ec);
    }
    if (!ec) {
        acceptor.non_blocking(true, ec);  // the listener polls, then accepts what is waiting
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

std::size_t LiveConnectionThreads() {
    return gLiveConnectionThreads.load();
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
        started->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (started->wakeFd < 0) {
            throw EServerError("Não foi possível iniciar o servidor: " +
                               error_code(errno, boost::system::system_category()).message());
        }
        try {
            started->listener = std::thread(Listen, started);
        } catch (const std::system_error& e) {
            throw EServerError(std::string("Não foi possível iniciar o servidor: ") + e.what());
        }
        boundPort = listening;
        server = std::move(started);
    }

    // Closes the listeners and every connection. Threads still inside a web module finish
    // their request on their own later; they share the server state, so nothing is freed
    // under them.
    void Deactivate() {
        const auto stopped = std::move(server);
        boundPort = 0;
        {
            std::lock_guard lock(stopped->mutex);
            stopped->stopping = true;
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(stopped->wakeFd, &one, sizeof one);
        stopped->listener.join();
        for (auto& acceptor : stopped->acceptors) {
            error_code ignored;
            acceptor.close(ignored);
        }
        std::lock_guard lock(stopped->mutex);
        for (const int fd : stopped->handoff) {
            stopped->openSockets.erase(fd);
            ::close(fd);
        }
        stopped->handoff.clear();
        for (const int fd : stopped->openSockets) {
            ::shutdown(fd, SHUT_RDWR);  // wakes the thread blocked on it; it closes the socket
        }
        stopped->idleWake.notify_all();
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
