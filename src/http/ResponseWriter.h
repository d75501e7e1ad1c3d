#pragma once

#include "http/WebModule.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/serializer.hpp>

#include <string>

namespace web {

// Fits a response to the request it answers: the request's HTTP version, keep-alive only when
// both the client and the module want it, and the body's length (also for HEAD, whose answer is
// its header alone).
void FitToRequest(const Request& req, Response& res);

// A plain-text answer.
Response PlainResponse(boost::beast::http::status status, unsigned version, std::string text);
// A plain-text answer fitted to the request.
Response ErrorResponse(const Request& req, boost::beast::http::status status, std::string text);

// The bytes of a response (its header alone when `headerOnly`), for answers the socket thread
// makes itself (refusals, errors).
std::string Serialize(Response& res, bool headerOnly);

// A response on its way to a client, serialised by Beast straight from the response (no copy).
// WriteNow sends what the socket takes without waiting, on the socket thread that owns the
// socket; what is left goes out with AsyncWrite. Holds the response until it is written.
class ResponseWriter {
  public:
    ResponseWriter(Response res, bool headerOnly);
    ResponseWriter(const ResponseWriter&) = delete;
    ResponseWriter& operator=(const ResponseWriter&) = delete;

    // True when all is written; false with `ec` would_block when the rest must wait for the
    // client, or another error when the connection failed. The socket must be non-blocking.
    bool WriteNow(boost::asio::ip::tcp::socket& socket, boost::system::error_code& ec);

    template <class Handler>
    void AsyncWrite(boost::asio::ip::tcp::socket& socket, Handler&& handler) {
        if (headerOnly_) {
            boost::beast::http::async_write_header(socket, serializer_,
                                                   std::forward<Handler>(handler));
        } else {
            boost::beast::http::async_write(socket, serializer_, std::forward<Handler>(handler));
        }
    }

  private:
    Response res_;
    boost::beast::http::response_serializer<boost::beast::http::string_body> serializer_;
    const bool headerOnly_;
};

}  // namespace web
