#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "http/HttpMethod.h"
#include "http/Router.h"
#include "http/WebContext.h"

namespace web {

// Base of the controllers: an instance serves one request and is freed afterwards.
class MVCController {
  public:
    virtual ~MVCController() = default;

    void Attach(WebContext& context) { context_ = &context; }

  protected:
    WebContext& Context() { return *context_; }
    Request& CurrentRequest() { return context_->request; }

    // Sets the response body; the content type stays the default (JSON) unless set.
    void Render(std::string body);
    void SetContentType(std::string_view contentType);
    // An HTML page as the body, with the content type "text/html".
    void RenderHtml(std::string_view page);
    // A status message: the status/error object with "statuscode", "reasonstring" and
    // "message", and the message as the reason phrase of the status line.
    void RenderStatusMessage(int statusCode, const std::string& message);

    // The request body, to be read as JSON. Bodies declared (by "Content-Type") as
    // "application/json" or "text/html", or without a declaration, qualify; any other media
    // type is refused with EMVCContentTypeException.
    const std::string& JsonBody();

  private:
    void CheckBodyContentType();

    WebContext* context_ = nullptr;
};

// One action of a controller class: its name, the methods it accepts, its path below the
// controller's path, and how to call it on a fresh controller with the bound parameters.
struct ActionRoute {
    std::string name;
    HttpMethods methods;
    std::string path;
    std::function<void(MVCController&, const RouteParams&)> invoke;
};

// What the engine needs to know about a controller class: its path, how to create an instance
// and its actions in declaration order.
struct ControllerClass {
    std::string name;
    std::string path;
    std::function<std::unique_ptr<MVCController>()> create;
    std::vector<ActionRoute> actions;
};

// An action without parameters.
template <class Controller>
ActionRoute Action(std::string name, HttpMethods methods, std::string path,
                   void (Controller::*method)()) {
    return {std::move(name), methods, std::move(path),
            [method](MVCController& c, const RouteParams&) {
                (static_cast<Controller&>(c).*method)();
            }};
}

// An action whose path binds "($id)".
template <class Controller>
ActionRoute Action(std::string name, HttpMethods methods, std::string path,
                   void (Controller::*method)(const std::string& id)) {
    return {
        std::move(name), methods, std::move(path),
        [method](MVCController& c, const RouteParams& params) {
            auto it = params.find("id");
            (static_cast<Controller&>(c).*method)(it == params.end() ? std::string() : it->second);
        }};
}

// A controller class whose instances are made by `create` (when they need what the web module
// hands them) or else by the default constructor.
template <class Controller>
ControllerClass MakeControllerClass(
    std::string name, std::string path, std::vector<ActionRoute> actions,
    std::function<std::unique_ptr<MVCController>()> create = [] {
        return std::make_unique<Controller>();
    }) {
    return {std::move(name), std::move(path), std::move(create), std::move(actions)};
}

}  // namespace web
