/*
 * Stamps the configured CORS headers on every response before routing and answers OPTIONS
 * preflights itself.
 */
#include "http/CorsMiddleware.h"

namespace web {

HookResult CorsMiddleware::OnBeforeRouting(WebContext& context) {
    namespace http = boost::beast::http;
    // By their field codes, which spares looking the names up on every request.
    Response& response = context.response;
    response.set(http::field::access_control_allow_origin, settings_.allowedOrigin);
    response.set(http::field::access_control_allow_methods, settings_.allowedMethods);
    response.set(http::field::access_control_allow_headers, settings_.allowedHeaders);
    // Optional headers are left out entirely when unset or disabled, instead of being sent empty
    // or as "false".
    if (!settings_.exposedHeaders.empty()) {
        response.set(http::field::access_control_expose_headers, settings_.exposedHeaders);
    }
    if (settings_.allowCredentials) {
        response.set(http::field::access_control_allow_credentials, "true");
    }
    if (context.request.method() == boost::beast::http::verb::options) {
        response.result(boost::beast::http::status::ok);
        // Any earlier body is cleared, so the preflight answer is only the status and the headers
        // set above.
        response.body().clear();
        return HookResult::Handled;
    }
    return HookResult::Continue;
}

}  // namespace web
