#pragma once

#include <boost/beast/http.hpp>

#include <string>
#include <utility>
#include <vector>

namespace rest_test {

namespace http = boost::beast::http;
using Reply = http::response<http::string_body>;
using Headers = std::vector<std::pair<std::string, std::string>>;

// Sends one HTTP/1.1 request to 127.0.0.1:`port` on a connection of its own and reads the reply.
// Headers are added in order, so a name may repeat. Host and Content-Length are filled in.
Reply Send(int port, http::verb method, const std::string& target, const std::string& body = {},
           const Headers& headers = {});

// The credentials the server accepts, as an "Authorization" value.
inline const std::string kGoodAuthorization = "Basic dXNlcjo4NTI=";  // user:852

}  // namespace rest_test
