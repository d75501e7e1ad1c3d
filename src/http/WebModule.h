#pragma once

#include <boost/beast/http.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace web {

using Request = boost::beast::http::request<boost::beast::http::string_body>;
using Response = boost::beast::http::response<boost::beast::http::string_body>;

// Serves one request at a time. The HTTP server keeps a pool of web modules and hands every
// request to one that is free; a module is never used by two threads at once.
class WebModule {
  public:
    virtual ~WebModule() = default;
    // Turns a fully read request into its response. Errors that escape are answered by the
    // server with status 500 and the error's message as the body.
    virtual Response Handle(Request& request) = 0;
    // Looks at a request whose body has not been read yet (its header only). A response means
    // the body cannot change the answer (no such route, refused credentials, ...): the server
    // sends it without keeping the body. Nothing lets the server read the body and call Handle.
    // Runs on the server's socket thread: it must not block.
    virtual std::optional<Response> Screen(Request& header) {
        (void)header;
        return std::nullopt;
    }
};

// Makes the web modules of a server's pool: the web module class that serves its requests.
using WebModuleFactory = std::function<std::unique_ptr<WebModule>()>;

// Largest request body accepted (5 MiB); larger bodies get 413 from the server.
inline constexpr std::size_t kMaxRequestSize = 5242880;

}  // namespace web
