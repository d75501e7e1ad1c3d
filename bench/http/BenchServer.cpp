// Serves HTTP through rest::HttpServer until it gets SIGINT or SIGTERM.
// Built inside the project it serves every request with the program's web module (TMyWebModule:
// the whole engine, GET /api/ answers the welcome page); built on its own it answers GET /api/
// with a fixed page of its own after the same Basic credentials check.
// Usage: bench_http_server [port]   (default 5201; all local addresses)
#include "rest/HttpServer.h"
#include "rest/WebModule.h"
#ifdef TALVANE_BENCH_ENGINE
#include "rest/TMyWebModule.h"
#endif

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

namespace {

namespace http = boost::beast::http;

constexpr const char* kPage =
    "<html><head><meta charset=\"UTF-8\"><title>Talvane</title></head><body>"
    "<h1>Talvane - Servidor de Aplicação</h1>"
    "<p>Bem-vindo! O servidor está no ar e pronto para receber as suas requisições.</p>"
    "</body></html>";

class PageModule : public rest::WebModule {
  public:
    rest::Response Handle(rest::Request& req) override {
        if (req[http::field::authorization] != "Basic dXNlcjo4NTI=") {
            rest::Response res{http::status::unauthorized, req.version()};
            res.set(http::field::www_authenticate, "Basic realm='Talvane'");
            res.set(http::field::content_type, "text/plain");
            res.body() = "401: Not authorized";
            return res;
        }
        if (req.method() != http::verb::get || req.target() != "/api/") {
            rest::Response res{http::status::not_found, req.version()};
            res.set(http::field::content_type, "text/plain");
            res.body() = "404: Not Found";
            return res;
        }
        rest::Response res{http::status::ok, req.version()};
        res.set(http::field::content_type, "text/html");
        res.body() = kPage;
        return res;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int port = argc > 1 ? std::atoi(argv[1]) : 5201;
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked before any thread starts, so only sigwait below receives them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

#ifdef TALVANE_BENCH_ENGINE
    TMyWebModule::Register();
    const char* modules = "TMyWebModule";
#else
    rest::SetWebModuleClass([] { return std::make_unique<PageModule>(); });
    const char* modules = "fixed page";
#endif
    rest::HttpServer server;
    try {
        server.ClearBindings();
        server.SetDefaultPort(port);
        server.SetActive(true);
    } catch (const rest::EServerError& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    std::cout << "listening on port " << server.BoundPort() << " (" << modules << ")" << std::endl;
    int received = 0;
    sigwait(&stopSignals, &received);
    server.SetActive(false);
    return 0;
}
