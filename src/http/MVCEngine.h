#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http/MVCController.h"
#include "http/MVCMiddleware.h"
#include "http/WebModule.h"

namespace web {

// The settings of an engine, each one read by it.
struct EngineSettings {
    // Content type of every response unless the action or a middleware sets another.
    std::string defaultContentType = "application/json";
    // Its charset parameter; empty: none.
    std::string defaultContentCharset = "UTF-8";
    // Largest request body; a larger one is answered with 413.
    std::size_t maxRequestSize = kMaxRequestSize;
};

// The engine behind a web module: its settings, the controllers in registration order and the
// middlewares in the order their hooks run. It routes each request to an action and turns
// errors into error responses.
class TMVCEngine {
  public:
    // Where the engine reports the errors it turns into error responses, one line each.
    using ErrorLog = std::function<void(const std::string& line)>;

    explicit TMVCEngine(EngineSettings settings = {}, ErrorLog errorLog = {});

    TMVCEngine& AddController(ControllerClass controllerClass);
    TMVCEngine& AddMiddleware(std::unique_ptr<MVCMiddleware> middleware);

    const std::vector<ControllerClass>& Controllers() const { return controllers_; }

    Response Handle(Request& request);
    // The answer to a request whose body has not been read, when the body cannot change it: the
    // answers of the before-routing hooks (a CORS preflight), of routing (no route) and of the
    // screening hooks (refused credentials). Nothing when the request may reach its action.
    std::optional<Response> Screen(Request& header);

  private:
    struct Route {
        const ControllerClass* controller;
        const ActionRoute* action;
        RouteParams params;
    };
    void Begin(WebContext& context) const;
    // Runs the before-routing hooks and the router: the route, or nothing when the request has
    // been answered (by a hook, or with 404).
    std::optional<Route> RouteOrAnswer(WebContext& context);
    std::optional<Route> FindRoute(WebContext& context) const;
    void RenderNotFound(WebContext& context) const;
    void RenderError(WebContext& context, const std::exception& error) const;
    Response Finish(WebContext& context) const;

    const EngineSettings settings_;
    ErrorLog errorLog_;
    // The content type with its charset, as responses carry it.
    std::string defaultContentType_;
    std::vector<ControllerClass> controllers_;
    std::vector<std::unique_ptr<MVCMiddleware>> middlewares_;
};

}  // namespace web
