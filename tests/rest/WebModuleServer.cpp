/*
 * Runs the web module behind a real HTTP server on loopback for tests, with its request log sent
 * to a temporary folder and its sessions on a clock the test moves forward. The constructor starts
 * the server and records its port, Call and CallWithout send requests to that port, and the
 * destructor stops the server before it restores the log folder.
 */
#include "WebModuleServer.h"

#include "core/RequestLog.h"
#include "http/HttpServer.h"
#include "rest/TMyWebModule.h"

namespace rest_test {

using support::kGoodAuthorization;
using support::Send;

WebModuleServer::WebModuleServer(const rest::Services& services)
    : sessions_([this] {
          // The clock starts at the clock's epoch and reads minutesAhead_ on each call, so
          // AdvanceClock(5) makes later reads 5 minutes later.
          return web::SessionStore::Clock::time_point() +
                 std::chrono::minutes(minutesAhead_.load());
      }) {
    // The log folder is set before the server exists, so even the first request is logged there.
    core::RequestLog::SetFolderForTesting(LogFolder().string());
    server_ = std::make_unique<web::HttpServer>(TMyWebModule::Class(services, sessions_));
    server_->AddBinding("127.0.0.1");
    // Port 0 lets the system choose a free port, which BoundPort then reports.
    server_->SetDefaultPort(0);
    server_->SetActive(true);
    port_ = server_->BoundPort();
}

WebModuleServer::~WebModuleServer() {
    // The server is stopped first so that no request can still be writing to the folder when it is
    // reset.
    server_.reset();
    core::RequestLog::SetFolderForTesting({});
}

Reply WebModuleServer::Call(http::verb method, const std::string& target, const std::string& body,
                            Headers headers) const {
    // The credentials go first, so any Authorization header the caller passes comes after them.
    headers.insert(headers.begin(), {"Authorization", kGoodAuthorization});
    return Send(port_, method, target, body, headers);
}

Reply WebModuleServer::CallWithout(http::verb method, const std::string& target,
                                   const Headers& headers) const {
    return Send(port_, method, target, {}, headers);
}

}  // namespace rest_test
