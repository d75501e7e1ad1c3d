#include "http/Session.h"

#include "http/HeaderText.h"
#include "http/ResponseWriter.h"
#include "http/ServerContext.h"
#include "http/WorkerPool.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/read_size.hpp>

#include <algorithm>
#include <string_view>
#include <utility>

namespace web {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using boost::system::error_code;

// How long a connection whose request was not read to its end is kept after its error answer,
// reading and dropping what the client still sends, so that the answer reaches it instead of
// being destroyed by a reset.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr std::size_t kMaxLingerBytes = 2 * kMaxRequestSize;
constexpr std::size_t kReadSize = 16 * 1024;

std::string SizeExceededMessage(int where) {
    return "Request size exceeded the max allowed size [" + std::to_string(kMaxRequestSize / 1024) +
           " KiB] (" + std::to_string(where) + ")";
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

}  // namespace

Session::Session(SocketThread& thread, tcp::socket socket)
    : home(thread), context_(thread.context), socket_(std::move(socket)) {
    buffer_.max_size(context_.options.maxHeaderSize + kReadSize);
}

Session::~Session() = default;

void Session::Start() {
    registered_ = home.sessions.insert(home.sessions.end(), shared_from_this());
    error_code ignored;
    socket_.set_option(tcp::no_delay(true), ignored);
    socket_.non_blocking(true, ignored);  // for the answers written at once
    ReadRequest();
}

void Session::Close() {
    if (phase_ == Phase::Closed) {
        return;
    }
    phase_ = Phase::Closed;
    LeaveWaiting();
    error_code ignored;
    socket_.close(ignored);
    // Last: the registry may hold the last reference besides the running handler's.
    auto self = shared_from_this();
    home.sessions.erase(registered_);
    --context_.open;
    context_.Progress();
}

void Session::Stop() {
    if (phase_ == Phase::Handling || phase_ == Phase::Writing) {
        closeAfterResponse_ = true;
    } else {
        Close();
    }
}

void Session::EnterWaiting() {
    phase_ = Phase::Waiting;
    const auto now = Clock::now();
    deadline_ = now + context_.options.readTimeout;
    std::lock_guard lock(home.waitingMutex);
    if (!waiting.listed && !waiting.evicted) {
        waiting.position = home.waiting.insert(home.waiting.end(), this);
        waiting.since = now;
        waiting.listed = true;
    }
}

bool Session::LeaveWaiting() {
    std::lock_guard lock(home.waitingMutex);
    if (waiting.listed) {
        home.waiting.erase(waiting.position);
        waiting.listed = false;
    }
    return !waiting.evicted;
}

void Session::ReadRequest() {
    if (home.stopping) {
        Close();
        return;
    }
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(context_.options.maxHeaderSize));
    parser_->body_limit(
        boost::none);  // the declared size is checked on the header, with our answer
    headerSeen_ = false;
    if (buffer_.size() == 0) {
        EnterWaiting();
        ReadSome();
        return;
    }
    // The next request of a pipeline is already here.
    if (!LeaveWaiting()) {
        Close();
        return;
    }
    phase_ = Phase::Reading;
    headerDeadline_ = Clock::now() + context_.options.headerTimeout;
    deadline_ = std::min(headerDeadline_, Clock::now() + context_.options.readTimeout);
    Parse();
}

void Session::ReadSome() {
    const std::size_t size = beast::read_size(buffer_, kReadSize);
    if (size == 0) {
        Fail(http::status::request_header_fields_too_large, "Request header too large");
        return;
    }
    socket_.async_read_some(
        buffer_.prepare(size),
        [self = shared_from_this()](const error_code& ec, std::size_t n) { self->OnRead(ec, n); });
}

void Session::OnRead(const error_code& ec, std::size_t n) {
    if (phase_ == Phase::Closed) {
        return;
    }
    if (ec) {
        Close();  // the client went away, or the connection was closed for its time
        return;
    }
    buffer_.commit(n);
    const auto now = Clock::now();
    switch (phase_) {
        case Phase::Waiting:
            // The header's time runs from its first byte.
            if (!LeaveWaiting()) {
                Close();
                return;
            }
            phase_ = Phase::Reading;
            headerDeadline_ = now + context_.options.headerTimeout;
            deadline_ = std::min(headerDeadline_, now + context_.options.readTimeout);
            Parse();
            break;
        case Phase::Reading:
            // A header must come whole within its time and never stall longer than a read may;
            // a body only must not stall.
            deadline_ = headerSeen_ ? now + context_.options.readTimeout
                                    : std::min(headerDeadline_, now + context_.options.readTimeout);
            Parse();
            break;
        case Phase::Discarding:
            deadline_ = now + context_.options.readTimeout;
            Discard();
            break;
        case Phase::Draining:
            lingered_ += buffer_.size();
            buffer_.consume(buffer_.size());
            if (lingered_ >= kMaxLingerBytes) {
                Close();
            } else {
                ReadSome();
            }
            break;
        default:
            break;
    }
}

// Parses what is buffered with Beast's parser; reads more while the request is not whole.
void Session::Parse() {
    error_code ec;
    while (!parser_->is_done() && buffer_.size() > 0) {
        const std::size_t used = parser_->put(buffer_.data(), ec);
        buffer_.consume(used);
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
        if (!headerSeen_ && parser_->is_header_done()) {
            headerSeen_ = true;
            if (!OnHeader()) {
                return;
            }
        }
    }
    if (parser_->is_done()) {
        Dispatch();
        return;
    }
    ReadSome();
}

// The header is in; the body, if any, is not. Returns false when the request ends here.
bool Session::OnHeader() {
    Request& header = parser_->get();
    if (HasForeignTransferCoding(header)) {
        Fail(http::status::bad_request, "Bad Request");
        return false;
    }
    const auto declared = parser_->content_length();
    if (declared && *declared > kMaxRequestSize) {
        Fail(http::status::payload_too_large, SizeExceededMessage(1));
        return false;
    }
    if (parser_->is_done()) {
        return true;  // no body
    }
    // A body follows. Read it only for a request the module may take: bodies of clients that
    // are refused anyway (unknown route, no credentials) are never kept.
    auto answer = context_.Screen(header);
    const bool expectsContinue = ExpectsContinue(header);
    if (answer) {
        FitToRequest(header, *answer);
        const http::verb method = header.method();
        if (parser_->chunked() || expectsContinue || !declared) {
            // The body's length is not known up front, or the client waits to send it.
            answer->keep_alive(false);
            Answer(std::move(*answer), Then::Linger, method);
            return false;
        }
        // Answered at once; the body is then read and dropped, and the connection goes on.
        discardLeft_ = *declared;
        keepAfterDiscard_ = answer->keep_alive();
        parser_.reset();
        Answer(std::move(*answer), Then::DiscardBody, method);
        return false;
    }
    parser_->body_limit(kMaxRequestSize);  // catches chunked bodies that grow too large
    if (expectsContinue) {
        Write("HTTP/1.1 100 Continue\r\n\r\n", Then::ReadBody);
        return false;
    }
    return true;
}

void Session::Discard() {
    const std::size_t dropped =
        static_cast<std::size_t>(std::min<std::uint64_t>(discardLeft_, buffer_.size()));
    buffer_.consume(dropped);
    discardLeft_ -= dropped;
    if (discardLeft_ > 0) {
        ReadSome();
        return;
    }
    if (keepAfterDiscard_ && !closeAfterResponse_) {
        ReadRequest();
    } else {
        Close();
    }
}

void Session::Dispatch() {
    Request req = parser_->release();
    parser_.reset();
    if (home.stopping) {
        Response res = ErrorResponse(req, http::status::service_unavailable, "Server stopping");
        res.keep_alive(false);
        Answer(std::move(res), Then::Close, req.method());
        return;
    }
    if (context_.inProgress >= context_.options.maxRequestsInProgress) {
        Response res =
            ErrorResponse(req, http::status::service_unavailable, "Too many requests in progress");
        const bool keepAlive = res.keep_alive();
        Answer(std::move(res), keepAlive ? Then::NextRequest : Then::Close, req.method());
        return;
    }
    ++context_.inProgress;
    phase_ = Phase::Handling;
    // The session is released before the server's context: its socket needs the context's
    // io_context.
    struct Job {
        std::shared_ptr<ServerContext> context;
        std::shared_ptr<Session> session;
        std::shared_ptr<Request> req;
        void operator()() const { session->Run(*req); }
    };
    auto shared = std::make_shared<Request>(std::move(req));
    if (!context_.workers.Submit(Job{context_.shared_from_this(), shared_from_this(), shared})) {
        --context_.inProgress;
        context_.Progress();
        Response res = ErrorResponse(*shared, http::status::service_unavailable, "Server stopping");
        res.keep_alive(false);
        Answer(std::move(res), Then::Close, shared->method());
    }
}

// On a worker: the answer is made here and handed back to the socket thread, which writes it.
void Session::Run(Request& req) {
    Response res = context_.Handle(req);
    // Counted out once the module is done, so a client that reads the answer may send the next
    // request at once.
    --context_.inProgress;
    context_.Progress();
    if (context_.stopRequested) {
        res.keep_alive(false);  // the client learns that this is the last answer
    }
    net::post(home.io, [self = shared_from_this(), res = std::move(res),
                        headerOnly = req.method() == http::verb::head]() mutable {
        self->Responded(std::move(res), headerOnly);
    });
}

void Session::Responded(Response res, bool headerOnly) {
    if (phase_ != Phase::Handling) {
        return;  // closed meanwhile (the stop's time was up)
    }
    const Then then = res.keep_alive() && !closeAfterResponse_ ? Then::NextRequest : Then::Close;
    // What the socket takes at once is written here, without a pass through the socket thread's
    // queue; only what has to wait for the client goes asynchronously.
    writer_ = std::make_unique<ResponseWriter>(std::move(res), headerOnly);
    error_code ec;
    if (writer_->WriteNow(socket_, ec)) {
        writer_.reset();
        AfterWrite(then);
        return;
    }
    if (ec != net::error::would_block && ec != net::error::try_again) {
        writer_.reset();
        Close();
        return;
    }
    phase_ = Phase::Writing;
    deadline_ = Clock::now() + context_.options.writeTimeout;
    writer_->AsyncWrite(socket_, [self = shared_from_this(), then](error_code ec, std::size_t) {
        self->writer_.reset();
        if (self->phase_ == Phase::Closed) {
            return;
        }
        if (ec) {
            self->Close();
            return;
        }
        self->AfterWrite(then);
    });
}

// An answer the socket thread makes itself (refusals, errors). An answer to HEAD is its header
// alone, with the length its body would have. Always written asynchronously: a pipeline of
// refused requests then goes on through the queue instead of one call deeper each.
void Session::Answer(Response res, Then then, http::verb method) {
    const bool headerOnly = method == http::verb::head;
    if (headerOnly) {
        res.content_length(res.body().size());
    } else {
        res.prepare_payload();
    }
    Write(Serialize(res, headerOnly), then);
}

void Session::Write(std::string bytes, Then then) {
    LeaveWaiting();
    phase_ = Phase::Writing;
    deadline_ = Clock::now() + context_.options.writeTimeout;
    pending_ = std::move(bytes);
    net::async_write(socket_, net::buffer(pending_),
                     [self = shared_from_this(), then](const error_code& ec, std::size_t) {
                         if (self->phase_ == Phase::Closed) {
                             return;
                         }
                         self->pending_.clear();
                         if (ec) {
                             self->Close();
                             return;
                         }
                         self->AfterWrite(then);
                     });
}

void Session::AfterWrite(Then then) {
    if (closeAfterResponse_ && then != Then::Linger) {
        then = Then::Close;
    }
    if (then == Then::DiscardBody && !keepAfterDiscard_) {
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
            phase_ = Phase::Discarding;
            deadline_ = Clock::now() + context_.options.readTimeout;
            Discard();
            break;
        case Then::ReadBody:
            phase_ = Phase::Reading;
            deadline_ = Clock::now() + context_.options.readTimeout;
            Parse();
            break;
    }
}

// An error answer; the rest of the request is never read, so the connection closes after it.
void Session::Fail(http::status status, std::string text) {
    const bool parsed = parser_ && headerSeen_;
    Response res = PlainResponse(status, parsed ? parser_->get().version() : 11, std::move(text));
    res.keep_alive(false);
    Answer(std::move(res), Then::Linger, parsed ? parser_->get().method() : http::verb::unknown);
}

void Session::Linger() {
    if (home.stopping) {
        Close();
        return;
    }
    error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    phase_ = Phase::Draining;
    deadline_ = Clock::now() + kLingerTime;
    lingered_ = 0;
    buffer_.consume(buffer_.size());
    ReadSome();
}

}  // namespace web
