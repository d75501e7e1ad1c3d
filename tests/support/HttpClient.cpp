/*
 * A blocking HTTP client built on Boost.Asio and Beast. Each HttpConnection owns an io_context, a
 * socket and a read buffer, and every read parses from that buffer, so bytes received beyond one
 * reply stay there for the next Read, ReadHead or ReadToEnd. The free Send opens one connection
 * per request, and Call builds on Send. CallText prints Call's reply and turns a socket error into
 * an empty string.
 */
#include "support/HttpClient.h"

#include "support/Eventually.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>

#include <sstream>

namespace support {

namespace asio = boost::asio;

HttpConnection::HttpConnection(int port, const std::string& address) : socket_(io_) {
    // The address must be a literal IP: make_address throws when it gets anything else.
    socket_.connect({asio::ip::make_address(address), static_cast<unsigned short>(port)});
}

void HttpConnection::Send(const std::string& raw) {
    asio::write(socket_, asio::buffer(raw));
}

void HttpConnection::Send(http::request<http::string_body> request) {
    request.prepare_payload();
    http::write(socket_, request);
}

void HttpConnection::Send(http::verb method, const std::string& target, const std::string& body) {
    // 11 is Beast's number for HTTP/1.1.
    http::request<http::string_body> request{method, target, 11};
    request.set(http::field::host, "localhost");
    request.body() = body;
    Send(std::move(request));
}

Reply HttpConnection::Read() {
    http::response_parser<http::string_body> parser;
    // Lifts the parser's default body limit so that large replies are read whole.
    parser.body_limit(boost::none);
    http::read(socket_, buffer_, parser);
    return parser.release();
}

Reply HttpConnection::ReadHead() {
    http::response_parser<http::string_body> parser;
    // skip tells the parser that no body follows the header, as in a HEAD reply whose
    // Content-Length describes a body that is never sent.
    parser.skip(true);
    http::read(socket_, buffer_, parser);
    return parser.release();
}

Reply HttpConnection::Get(const std::string& target) {
    Send(http::verb::get, target);
    return Read();
}

std::string HttpConnection::ReadToEnd() {
    // Bytes an earlier parse read but did not use come first.
    std::string text(static_cast<const char*>(buffer_.data().data()), buffer_.size());
    buffer_.consume(buffer_.size());
    char chunk[4096];
    boost::system::error_code ec;
    // Stops on any error, end of file included; read_some returns 0 then, so the last append adds
    // nothing.
    while (!ec) {
        const std::size_t n = socket_.read_some(asio::buffer(chunk), ec);
        text.append(chunk, n);
    }
    return text;
}

bool HttpConnection::ClosedByServer() {
    char byte;
    boost::system::error_code ec;
    // Unparsed bytes mean the server did send more, so the connection does not count as closed.
    if (buffer_.size() > 0) {
        return false;
    }
    // Whatever the server does must happen within the tests' patience.
    bool readable = false;
    socket_.async_wait(asio::ip::tcp::socket::wait_read,
                       [&](const boost::system::error_code& e) { readable = !e; });
    // restart is needed because an earlier run left the io_context stopped.
    io_.restart();
    io_.run_for(kPatience);
    if (!readable) {
        // On timeout the pending wait is cancelled and run to completion, because its handler
        // refers to a local variable.
        socket_.cancel(ec);
        io_.restart();
        io_.run();
        return false;
    }
    // Once the socket is readable, a one-byte read tells an orderly close or a reset apart from
    // data.
    socket_.read_some(asio::buffer(&byte, 1), ec);
    return ec == asio::error::eof || ec == asio::error::connection_reset;
}

void HttpConnection::Close() {
    boost::system::error_code ignored;
    socket_.close(ignored);
}

Reply Send(int port, http::verb method, const std::string& target, const std::string& body,
           const Headers& headers) {
    HttpConnection connection(port);
    http::request<http::string_body> request{method, target, 11};
    request.set(http::field::host, "127.0.0.1");
    for (const auto& [name, value] : headers) {
        request.insert(name, value);
    }
    request.body() = body;
    connection.Send(std::move(request));
    // A HEAD reply must go through ReadHead, or the parser would wait for Content-Length bytes
    // that never come.
    Reply reply = method == http::verb::head ? connection.ReadHead() : connection.Read();
    connection.Close();
    return reply;
}

Reply Call(int port, http::verb method, const std::string& target, const std::string& body) {
    Headers headers{{"Authorization", kGoodAuthorization}};
    if (!body.empty()) {
        headers.emplace_back("Content-Type", "application/json");
    }
    return Send(port, method, target, body, headers);
}

std::string CallText(int port, http::verb method, const std::string& target,
                     const std::string& body) {
    try {
        std::ostringstream text;
        text << Call(port, method, target, body);
        return text.str();
    } catch (const boost::system::system_error&) {
        return {};
    }
}

}  // namespace support
