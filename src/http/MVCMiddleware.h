#pragma once

#include <string_view>

#include "http/WebContext.h"

namespace web {

// What a hook decided: let the request go on, or answer it with the response as it stands.
enum class HookResult { Continue, Handled };

// A stage around every request. The engine calls each hook of every middleware in the order
// the middlewares were added.
class MVCMiddleware {
  public:
    virtual ~MVCMiddleware() = default;
    // Before the path is matched to an action; Handled ends the request at once.
    virtual HookResult OnBeforeRouting(WebContext&) { return HookResult::Continue; }
    // After an action was found and before it runs; Handled means it does not run.
    virtual HookResult OnBeforeControllerAction(WebContext&, std::string_view /*controller*/,
                                                std::string_view /*action*/) {
        return HookResult::Continue;
    }
    // Before the body of a request routed to an action has been read: Handled answers the request
    // with the response as it stands, so the body is never kept (see WebModule::Screen). Must not
    // change anything that the other hooks would do again once the body is in.
    virtual HookResult OnScreenRequest(WebContext&, std::string_view /*controller*/,
                                       std::string_view /*action*/) {
        return HookResult::Continue;
    }
    // After the action ran (also when it failed and its error response was rendered).
    virtual void OnAfterControllerAction(WebContext&, std::string_view /*action*/) {}
    // Last, for every request that got past the before-routing hooks.
    virtual void OnAfterRouting(WebContext&) {}
};

}  // namespace web
