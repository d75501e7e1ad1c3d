#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <string>
#include <utility>
#include <vector>

// A small HTTP client for the tests that talk to a server on loopback: the HTTP server's, the
// web module's, the program's.
namespace support {

namespace http = boost::beast::http;
using Reply = http::response<http::string_body>;
using Headers = std::vector<std::pair<std::string, std::string>>;

// The program's only login (user "user", password "852"), as an "Authorization" value.
inline const std::string kGoodAuthorization = "Basic dXNlcjo4NTI=";

// One connection to a server, for tests that look at what happens on it: requests one after
// another, raw bytes, the server closing it. Reads wait as long as the server takes (a hang ends
// at the test's timeout); ClosedByServer decides within the tests' patience.
class HttpConnection {
  public:
    // Throws boost::system::system_error when nothing accepts the connection.
    explicit HttpConnection(int port, const std::string& address = "127.0.0.1");

    void Send(const std::string& raw);
    void Send(http::request<http::string_body> request);
    // A request with Host and Content-Length filled in.
    void Send(http::verb method, const std::string& target, const std::string& body = "");

    Reply Read();
    // The answer to a HEAD request: a header without a body.
    Reply ReadHead();
    Reply Get(const std::string& target);

    // What arrives until the server closes the connection.
    std::string ReadToEnd();
    // True when the server closes the connection within the tests' patience (nothing more
    // arrives). A server that closes idle connections by itself must wait longer than that.
    bool ClosedByServer();
    void Close();

  private:
    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_;
    boost::beast::flat_buffer buffer_;
};

// Sends one HTTP/1.1 request to 127.0.0.1:`port` on a connection of its own and reads the reply.
// Headers are added in order, so a name may repeat. Host and Content-Length are filled in.
// Throws boost::system::system_error when no whole reply came (refused, closed).
Reply Send(int port, http::verb method, const std::string& target, const std::string& body = {},
           const Headers& headers = {});

// A request as the shop's programs send it: the good credentials and, with a body, a JSON one.
Reply Call(int port, http::verb method, const std::string& target, const std::string& body = {});

// The same, the whole answer as text (status line, headers, body), or "" when none came.
std::string CallText(int port, http::verb method, const std::string& target,
                     const std::string& body = {});

}  // namespace support
