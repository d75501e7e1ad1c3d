// The HTTP server alone: answers GET /api/ with the given page after the program's Basic
// credentials check, so bench/http can show what the server costs without the engine.
// Usage: bench_http_server <port> <page.html>
#include "support/ServeUntilStopped.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

namespace {

namespace http = boost::beast::http;

class PageModule : public web::WebModule {
  public:
    explicit PageModule(std::string page) : page_(std::move(page)) {}

    web::Response Handle(web::Request& req) override {
        if (req[http::field::authorization] != "Basic dXNlcjo4NTI=") {
            return Answer(req, http::status::unauthorized, "text/plain", "401: Not authorized");
        }
        if (req.method() != http::verb::get || req.target() != "/api/") {
            return Answer(req, http::status::not_found, "text/plain", "404: Not Found");
        }
        return Answer(req, http::status::ok, "text/html", page_);
    }

  private:
    static web::Response Answer(const web::Request& req, http::status status, const char* type,
                                const std::string& body) {
        web::Response res{status, req.version()};
        res.set(http::field::content_type, type);
        if (status == http::status::unauthorized) {
            res.set(http::field::www_authenticate, "Basic realm='Talvane'");
        }
        res.body() = body;
        return res;
    }

    std::string page_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: bench_http_server <port> <page.html>\n";
        return 2;
    }
    std::ifstream file(argv[2], std::ios::binary);
    if (!file) {
        std::cerr << "cannot read " << argv[2] << '\n';
        return 2;
    }
    auto page = std::make_shared<const std::string>(std::istreambuf_iterator<char>(file),
                                                    std::istreambuf_iterator<char>());
    return bench::ServeUntilStopped(std::atoi(argv[1]),
                                    [page] { return std::make_unique<PageModule>(*page); });
}
