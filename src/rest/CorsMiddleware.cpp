/*
 * Adds the configured cross-origin headers to every response before routing. A preflight OPTIONS
 * request is answered with an empty 200 at once, and any other request goes on to its route.
 */
#include "rest/CorsMiddleware.h"

namespace rest {

HookResult CorsMiddleware::OnBeforeRouting(WebContext& context) {
    Response& response = context.response;
    response.set("Access-Control-Allow-Origin", settings_.allowedOrigin);
    response.set("Access-Control-Allow-Methods", settings_.allowedMethods);
    response.set("Access-Control-Allow-Headers", settings_.allowedHeaders);
    if (!settings_.exposedHeaders.empty()) {
        response.set("Access-Control-Expose-Headers", settings_.exposedHeaders);
    }
    if (settings_.allowCredentials) {
        response.set("Access-Control-Allow-Credentials", "true");
    }
    // An OPTIONS request ends here, so no route is run for preflights and the headers above are
    // all the answer carries.
    if (context.request.method() == boost::beast::http::verb::options) {
        response.result(boost::beast::http::status::ok);
        response.body().clear();
        return HookResult::Handled;
    }
    return HookResult::Continue;
}

}  // namespace rest
