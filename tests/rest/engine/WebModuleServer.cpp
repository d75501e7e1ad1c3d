/*
 * Starts the web module behind a real HTTP server on loopback, with the request log in a test
 * folder. The module is registered before the server is created, and the constructor records the
 * port the system chose. Call adds valid credentials to each request, while CallWithout sends only
 * the headers given. The destructor stops the server and then restores the log folder.
 */
#include "WebModuleServer.h"

#include "rest/HttpServer.h"
#include "rest/TMyWebModule.h"
#include "rest/core/RequestLog.h"

namespace rest_test {

WebModuleServer::WebModuleServer() {
    rest::RequestLog::SetFolderForTesting(LogFolder().string());
    // Registration comes before the server is built, so the server can find the module when it is
    // created.
    TMyWebModule::Register();
    server_ = std::make_unique<rest::HttpServer>();
    server_->AddBinding("127.0.0.1");
    server_->SetDefaultPort(0);
    server_->SetActive(true);
    port_ = server_->BoundPort();
}

WebModuleServer::~WebModuleServer() {
    server_.reset();
    // Clearing the folder only after the server is gone means no request can still log into the
    // temporary folder.
    rest::RequestLog::SetFolderForTesting({});
}

Reply WebModuleServer::Call(http::verb method, const std::string& target, const std::string& body,
                            Headers headers) const {
    headers.insert(headers.begin(), {"Authorization", kGoodAuthorization});
    return Send(port_, method, target, body, headers);
}

Reply WebModuleServer::CallWithout(http::verb method, const std::string& target,
                                   const Headers& headers) const {
    return Send(port_, method, target, {}, headers);
}

}  // namespace rest_test
