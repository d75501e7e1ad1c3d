#pragma once

#include <string>
#include <string_view>

#include "http/WebModule.h"

namespace web {

// One request on its way through the engine: the request, the response being built, and what
// the middlewares learned about it.
struct WebContext {
    explicit WebContext(Request& r) : request(r) {}

    Request& request;
    Response response;
    // The session the request was admitted under (empty before authentication).
    std::string sessionId;
    // Whether an action was reached; the after-routing hooks only act on such requests.
    bool reachedAction = false;

    // The first value of a request header, empty when absent.
    std::string_view RequestHeader(std::string_view name) const {
        auto it = request.find(name);
        return it == request.end() ? std::string_view() : std::string_view(it->value());
    }
    bool HasRequestHeader(std::string_view name) const {
        return request.find(name) != request.end();
    }
};

}  // namespace web
