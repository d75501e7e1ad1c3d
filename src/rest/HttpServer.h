#pragma once

#include <memory>
#include <stdexcept>
#include <string>

// The embedded HTTP server the main window owns. It serves every request with the
// registered web module (see WebModule.h) on a thread per connection.
namespace rest {

struct HttpServerOptions;

// A server start or stop that failed; the message says why (e.g. the port is taken).
class EServerError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class HttpServer {
  public:
    HttpServer();
    // Other limits than the defaults (see HttpServerOptions.h).
    explicit HttpServer(const HttpServerOptions& options);
    ~HttpServer();  // deactivates
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Bindings: with none, activation listens on the wildcard address (IPv4 and IPv6).
    void ClearBindings();
    // Binds only the given address (used by tests: "127.0.0.1").
    void AddBinding(const std::string& address);

    int DefaultPort() const;
    // 0 picks a free port (tests); outside 0..65535 throws EServerError.
    void SetDefaultPort(int port);

    bool Active() const;
    // Activation and deactivation are called from the main thread. SetActive(true)
    // throws EServerError when the port cannot be listened on. SetActive(false) closes
    // the listener and every open connection and returns promptly. Requests are served by
    // the web module class registered (SetWebModuleClass) when the server was activated.
    void SetActive(bool active);

    // The port actually listened on while active (differs from DefaultPort() when 0).
    int BoundPort() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace rest
