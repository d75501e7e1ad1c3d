/*
 * Sends one HTTP/1.1 request to the loopback port over a fresh Beast connection: the given headers
 * are inserted after Host, prepare_payload sets Content-Length, and the whole reply is read before
 * the socket is shut down, with any shutdown error ignored. Connect, write and read errors throw.
 */
#include "HttpTestClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>

namespace rest_test {

Reply Send(int port, http::verb method, const std::string& target, const std::string& body,
           const Headers& headers) {
    namespace asio = boost::asio;
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});

    http::request<http::string_body> request{method, target, 11};
    request.set(http::field::host, "127.0.0.1");
    for (const auto& [name, value] : headers) {
        request.insert(name, value);
    }
    request.body() = body;
    request.prepare_payload();
    http::write(socket, request);

    boost::beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    // A HEAD reply carries no body, whatever its Content-Length says, so the parser must not wait
    // for one.
    parser.skip(method == http::verb::head);
    http::read(socket, buffer, parser);
    boost::system::error_code ignored;
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    return parser.release();
}

}  // namespace rest_test
