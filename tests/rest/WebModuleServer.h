#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "http/SessionStore.h"
#include "rest/Services.h"
#include "support/HttpClient.h"
#include "support/TempDir.h"

namespace web {
class HttpServer;
}

namespace rest_test {

namespace http = support::http;
using support::Headers;
using support::Reply;

// The program's web module behind a real server on an ephemeral loopback port, writing its
// request log into a folder of its own. Its sessions run on a clock the test moves forward.
// Destroying it stops the server and puts the log back.
class WebModuleServer {
  public:
    explicit WebModuleServer(const rest::Services& services = {});
    ~WebModuleServer();
    WebModuleServer(const WebModuleServer&) = delete;
    WebModuleServer& operator=(const WebModuleServer&) = delete;

    int Port() const { return port_; }
    // The folder the request log is written to.
    std::filesystem::path LogFolder() const { return logs_.path() / "logs"; }
    // Moves the sessions' clock forward.
    void AdvanceClock(std::chrono::minutes minutes) { minutesAhead_ += minutes.count(); }

    // A request with valid credentials followed by `headers`.
    Reply Call(http::verb method, const std::string& target, const std::string& body = {},
               Headers headers = {}) const;
    // A request with only `headers`.
    Reply CallWithout(http::verb method, const std::string& target, const Headers& headers) const;

  private:
    support::TempDir logs_;
    std::atomic<long> minutesAhead_{0};
    web::SessionStore sessions_;
    std::unique_ptr<web::HttpServer> server_;
    int port_ = 0;
};

}  // namespace rest_test
