/*
 * Routes each request through the middleware hooks to a freshly created controller action, and
 * turns whatever it throws into an error response. Handle and Screen start the same way: Begin
 * sets up a 200 answer, then RouteOrAnswer runs the before-routing hooks and the matcher,
 * answering 404 when nothing fits. Handle then runs the before-action hooks, the action, and the
 * after-action and after-routing hooks; Screen stops after the screening hooks. Every answer
 * leaves through Finish.
 */
#include "http/MVCEngine.h"

#include "http/EMVCException.h"
#include "http/ResponseText.h"
#include "http/Router.h"
#include "http/TMVCErrorResponse.h"

namespace web {

namespace {

namespace http = boost::beast::http;

}  // namespace

TMVCEngine::TMVCEngine(EngineSettings settings, ErrorLog errorLog)
    : settings_(std::move(settings)),
      errorLog_(std::move(errorLog)),
      defaultContentType_(settings_.defaultContentType) {
    // With the defaults the stored type is "application/json; charset=UTF-8"; an empty charset
    // leaves the bare type.
    if (!settings_.defaultContentCharset.empty()) {
        defaultContentType_ += "; charset=" + settings_.defaultContentCharset;
    }
}

TMVCEngine& TMVCEngine::AddController(ControllerClass controllerClass) {
    controllers_.push_back(std::move(controllerClass));
    return *this;
}

TMVCEngine& TMVCEngine::AddMiddleware(std::unique_ptr<MVCMiddleware> middleware) {
    middlewares_.push_back(std::move(middleware));
    return *this;
}

Response TMVCEngine::Handle(Request& request) {
    WebContext context(request);
    Begin(context);

    // The server refuses a declared size over the limit before reading; this catches bodies
    // whose size was only known once read.
    if (request.body().size() > settings_.maxRequestSize) {
        context.response.result(http::status::payload_too_large);
        context.response.set(http::field::content_type, kPlainContentType);
        // The limit shows in whole KiB, rounded down: 1,500,000 bytes reads as 1464 KiB. This
        // answer runs no hook at all.
        context.response.body() = "Request size exceeded the max allowed size [" +
                                  std::to_string(settings_.maxRequestSize / 1024) + " KiB] (2)";
        return Finish(context);
    }

    try {
        const std::optional<Route> route = RouteOrAnswer(context);
        if (!route) {
            // Whether a hook answered or no route matched, the request ends here without the
            // after-routing hooks.
            return Finish(context);
        }
        for (auto& middleware : middlewares_) {
            if (middleware->OnBeforeControllerAction(context, route->controller->name,
                                                     route->action->name) == HookResult::Handled) {
                // This return skips the remaining before-action hooks, the action, and the
                // after-action and after-routing hooks.
                return Finish(context);
            }
        }
        context.reachedAction = true;
        try {
            std::unique_ptr<MVCController> controller = route->controller->create();
            controller->Attach(context);
            route->action->invoke(*controller, route->params);
        } catch (const std::exception& error) {
            // Catching here keeps a failed action from skipping the after-action hooks, and they
            // see the error response already rendered.
            RenderError(context, error);
        }
        for (auto& middleware : middlewares_) {
            middleware->OnAfterControllerAction(context, route->action->name);
        }
    } catch (const std::exception& error) {
        // Reached by throws from routing, such as an unknown method override (400), or from a
        // hook; the after-routing hooks still run.
        RenderError(context, error);
    }
    for (auto& middleware : middlewares_) {
        middleware->OnAfterRouting(context);
    }
    return Finish(context);
}

std::optional<Response> TMVCEngine::Screen(Request& header) {
    WebContext context(header);
    Begin(context);
    try {
        const std::optional<Route> route = RouteOrAnswer(context);
        if (!route) {
            return Finish(context);
        }
        for (auto& middleware : middlewares_) {
            if (middleware->OnScreenRequest(context, route->controller->name,
                                            route->action->name) == HookResult::Handled) {
                return Finish(context);
            }
        }
    } catch (const std::exception&) {
        // Whatever failed here fails again, with its answer, once the body is in.
    }
    return std::nullopt;
}

void TMVCEngine::Begin(WebContext& context) const {
    // The response answers in the request's HTTP version and keep-alive mode and stays 200 OK
    // unless an action or hook changes it.
    context.response.version(context.request.version());
    context.response.keep_alive(context.request.keep_alive());
    context.response.result(http::status::ok);
}

std::optional<TMVCEngine::Route> TMVCEngine::RouteOrAnswer(WebContext& context) {
    for (auto& middleware : middlewares_) {
        if (middleware->OnBeforeRouting(context) == HookResult::Handled) {
            return std::nullopt;
        }
    }
    std::optional<Route> route = FindRoute(context);
    if (!route) {
        RenderNotFound(context);
    }
    return route;
}

std::optional<TMVCEngine::Route> TMVCEngine::FindRoute(WebContext& context) const {
    const std::optional<HttpMethod> method = RoutingMethod(context.request);
    if (!method) {
        // An unknown request method matches no route and so ends as 404.
        return std::nullopt;
    }
    const std::string path = NormalizeRequestPath(context.request.target());
    for (const ControllerClass& controller : controllers_) {
        // The controller path only filters by prefix; the full pattern, controller path plus
        // action path, is matched below.
        if (!StartsWithNoCase(path, controller.path)) {
            continue;
        }
        for (const ActionRoute& action : controller.actions) {
            if (!action.methods.Contains(*method)) {
                continue;
            }
            // The first match in registration order wins, so earlier controllers and actions
            // shadow later ones for the same path and method.
            if (auto params = MatchRoute(controller.path + action.path, path)) {
                return Route{&controller, &action, std::move(*params)};
            }
        }
    }
    return std::nullopt;
}

void TMVCEngine::RenderNotFound(WebContext& context) const {
    Response& response = context.response;
    response.result(http::status::not_found);
    if (AcceptsJson(context.RequestHeader("Accept"))) {
        response.set(http::field::content_type, defaultContentType_);
        response.body() = TMVCErrorResponse::Make(404, "Not Found").ToJson();
    } else {
        response.set(http::field::content_type, kPlainContentType);
        response.body() = "404: Not Found";
    }
}

void TMVCEngine::RenderError(WebContext& context, const std::exception& error) const {
    const auto* engineError = dynamic_cast<const EMVCException*>(&error);
    // Only EMVCException and its subclasses choose the status; any other exception gives 500.
    const int status = engineError ? engineError->HttpErrorCode() : 500;
    const std::string className = ExceptionClassName(error);
    if (errorLog_) {
        errorLog_(className + ": " + error.what() + " (" +
                  std::string(context.request.method_string()) + " " +
                  std::string(context.request.target()) + ")");
    }
    Response& response = context.response;
    response.result(static_cast<unsigned>(status));
    // Engine errors name their class in the status line; others keep the standard phrase.
    if (engineError) {
        response.reason(ReasonPhrase(std::string(error.what()) + " [" + className + "]"));
    } else {
        response.reason({});
    }
    response.set(http::field::content_type, defaultContentType_);
    // The body names the message and class even for other exceptions, whose status line shows
    // neither.
    response.body() = TMVCErrorResponse::Make(status, error.what(), className).ToJson();
}

Response TMVCEngine::Finish(WebContext& context) const {
    Response& response = context.response;
    // An action's or hook's own content type is left untouched.
    if (response.find(http::field::content_type) == response.end()) {
        response.set(http::field::content_type, defaultContentType_);
    }
    // Content-Length comes from the final body, so this must follow every change to it; the
    // response is then moved out because the context dies on return.
    response.prepare_payload();
    return std::move(response);
}

}  // namespace web
