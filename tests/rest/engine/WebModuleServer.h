#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "HttpTestClient.h"
#include "support/TempDir.h"

namespace rest {
class HttpServer;
}

namespace rest_test {

// The program's web module behind a real server on an ephemeral loopback port, writing its
// request log into a folder of its own. Destroying it stops the server and puts the log back.
class WebModuleServer {
  public:
    WebModuleServer();
    ~WebModuleServer();
    WebModuleServer(const WebModuleServer&) = delete;
    WebModuleServer& operator=(const WebModuleServer&) = delete;

    int Port() const { return port_; }
    // The folder the request log is written to.
    std::filesystem::path LogFolder() const { return logs_.path() / "logs"; }

    // A request with valid credentials followed by `headers`.
    Reply Call(http::verb method, const std::string& target, const std::string& body = {},
               Headers headers = {}) const;
    // A request with only `headers`.
    Reply CallWithout(http::verb method, const std::string& target, const Headers& headers) const;

  private:
    support::TempDir logs_;
    std::unique_ptr<rest::HttpServer> server_;
    int port_ = 0;
};

}  // namespace rest_test
