#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "http/WebModule.h"

// The embedded HTTP server the main window owns. Socket threads (Listener, Session) accept, read,
// write and time out the connections without blocking, each connection on one of them only; the
// requests themselves are run by the server's worker threads (WorkerPool), each with a web module
// of the server's class (see WebModule.h), so an action that takes minutes holds one worker and
// nothing else. A worker hands its answer back to the connection's socket thread, which writes
// it (ResponseWriter). Limits and times are in HttpServerOptions.h.
namespace web {

struct HttpServerOptions;

// A server start or stop that failed; the message says why (e.g. the port is taken).
class EServerError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class HttpServer {
  public:
    // Requests are served by web modules that `webModuleClass` makes (an empty one answers every
    // request with 500).
    explicit HttpServer(WebModuleFactory webModuleClass);
    // Other limits than the defaults (see HttpServerOptions.h).
    HttpServer(WebModuleFactory webModuleClass, const HttpServerOptions& options);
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
    // throws EServerError when the port cannot be listened on. SetActive(false) stops in order:
    // it closes the listener and the connections waiting for a request, refuses new requests,
    // lets the requests in progress finish and be answered within the stop's grace time, then
    // closes every connection and joins the threads; a request still running after it is
    // abandoned to its worker, whose pool is joined once it returns (see LiveServerThreads).
    void SetActive(bool active);

    // The port actually listened on while active (differs from DefaultPort() when 0).
    int BoundPort() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace web
