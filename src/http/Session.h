#pragma once

#include "http/WebModule.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>

namespace web {

class ResponseWriter;
class ServerContext;
class SocketThread;

// One client connection. Everything it does runs on its socket thread: reading a request,
// handing it to a worker, and writing the answer that the worker posts back. A worker never
// touches the socket. Times are deadlines that the socket thread's sweep checks (see
// SocketThread::Sweep), and a request is parsed from what is buffered and an answer written as
// far as the socket takes it at once, instead of beast::tcp_stream's timer on every operation and
// http::async_read / async_write, which complete by posting even when nothing had to wait. A
// server built on those (and on strands of one shared io_context) spent 13.6 µs of processor
// time a request against 7.7 µs for this one, 36 % of it in futex calls against 26 % (perf on
// bench_http_server, wrk with 64 keep-alive connections, a 2-core machine); the completions by
// posting alone held it at 0.56 of nginx's requests/s against about 0.9 without.
class Session : public std::enable_shared_from_this<Session> {
  public:
    using Clock = std::chrono::steady_clock;

    Session(SocketThread& home, boost::asio::ip::tcp::socket socket);
    ~Session();

    // On the socket thread, from here on.
    void Start();
    void Close();
    // A stop is under way: answers being made or written are still sent, then the connection
    // closes; anything else closes now.
    void Stop();
    // The stop's time is up.
    void ForceStop() { Close(); }
    bool Expired(Clock::time_point now) const {
        return phase_ != Phase::Handling && phase_ != Phase::Closed && now >= deadline_;
    }

    SocketThread& home;

    // Under the socket thread's waiting lock.
    struct Waiting {
        std::list<Session*>::iterator position;
        Clock::time_point since;
        bool listed = false;
        bool evicted = false;  // taken to make room: never served again
    } waiting;

  private:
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

    using error_code = boost::system::error_code;

    void ReadRequest();
    void EnterWaiting();
    bool LeaveWaiting();  // false when the session was taken to make room
    void ReadSome();
    void OnRead(const error_code& ec, std::size_t n);
    void Parse();
    bool OnHeader();
    void Dispatch();
    void Run(Request& req);  // on a worker
    void Responded(Response res, bool headerOnly);
    void Discard();
    void Answer(Response res, Then then, boost::beast::http::verb method);
    void Write(std::string bytes, Then then);
    void AfterWrite(Then then);
    void Fail(boost::beast::http::status status, std::string text);
    void Linger();

    ServerContext& context_;
    boost::asio::ip::tcp::socket socket_;
    std::list<std::shared_ptr<Session>>::iterator registered_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    std::unique_ptr<ResponseWriter> writer_;
    std::string pending_;
    Phase phase_ = Phase::Waiting;
    bool headerSeen_ = false;
    bool keepAfterDiscard_ = false;
    bool closeAfterResponse_ = false;
    Clock::time_point deadline_{};
    Clock::time_point headerDeadline_{};
    std::uint64_t discardLeft_ = 0;
    std::size_t lingered_ = 0;
};

}  // namespace web
