/*
 * Builds and sends HTTP responses with Beast: helpers fit a response to its request or make a
 * plain-text answer, Serialize renders one into a string, and ResponseWriter keeps a response with
 * the serializer that reads it, trying an immediate write before an asynchronous one.
 */
#include "http/ResponseWriter.h"

#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/http/write.hpp>

#include <utility>

namespace web {

namespace http = boost::beast::http;
using boost::system::error_code;

void FitToRequest(const Request& req, Response& res) {
    const bool keepAlive = req.keep_alive() && res.keep_alive();
    res.version(req.version());
    res.keep_alive(keepAlive);
    if (req.method() == http::verb::head) {
        // Content-Length still states the body's size though only the header is sent.
        res.content_length(res.body().size());  // only the header goes out
    } else {
        res.prepare_payload();
    }
}

Response PlainResponse(http::status status, unsigned version, std::string text) {
    Response res{status, version};
    res.set(http::field::content_type, "text/plain; charset=UTF-8");
    res.body() = std::move(text);
    return res;
}

Response ErrorResponse(const Request& req, http::status status, std::string text) {
    Response res = PlainResponse(status, req.version(), std::move(text));
    FitToRequest(req, res);
    return res;
}

std::string Serialize(Response& res, bool headerOnly) {
    http::response_serializer<http::string_body> serializer{res};
    // With split on, the loop can stop once is_header_done is true.
    serializer.split(headerOnly);
    std::string out;
    error_code ec;
    while (!(headerOnly ? serializer.is_header_done() : serializer.is_done()) && !ec) {
        std::size_t total = 0;
        serializer.next(ec, [&](error_code&, const auto& buffers) {
            for (const auto buffer : boost::beast::buffers_range_ref(buffers)) {
                out.append(static_cast<const char*>(buffer.data()), buffer.size());
                total += buffer.size();
            }
        });
        if (!ec) {
            // consume must report exactly the bytes taken from this batch, or next hands the same
            // bytes again.
            serializer.consume(total);
        }
    }
    return out;
}

ResponseWriter::ResponseWriter(Response res, bool headerOnly)
    : res_(std::move(res)), serializer_(res_), headerOnly_(headerOnly) {
    serializer_.split(headerOnly);
}

bool ResponseWriter::WriteNow(boost::asio::ip::tcp::socket& socket, error_code& ec) {
    if (headerOnly_) {
        http::write_header(socket, serializer_, ec);
    } else {
        http::write(socket, serializer_, ec);
    }
    return !ec;
}

}  // namespace web
