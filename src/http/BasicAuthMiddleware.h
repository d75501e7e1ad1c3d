#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "http/MVCMiddleware.h"
#include "http/SessionStore.h"

namespace web {

// Admits a request that carries the session cookie of an earlier admitted request, or valid
// Basic credentials (which open a session); anything else gets 401 and the action does not run.
class BasicAuthMiddleware : public MVCMiddleware {
  public:
    // Decides whether a user name and password are valid.
    using AuthenticationHandler =
        std::function<bool(const std::string& userName, const std::string& password)>;

    static constexpr std::string_view kSessionCookie = "dtsessionid";

    // Sessions are kept in `sessions`, which outlives the middleware.
    BasicAuthMiddleware(AuthenticationHandler onAuthenticate, std::string realm,
                        SessionStore& sessions)
        : onAuthenticate_(std::move(onAuthenticate)),
          realm_(std::move(realm)),
          sessions_(sessions) {}

    HookResult OnBeforeControllerAction(WebContext& context, std::string_view controller,
                                        std::string_view action) override;

    // The same decision without opening a session: a request that will be refused is answered
    // before its body is read.
    HookResult OnScreenRequest(WebContext& context, std::string_view controller,
                               std::string_view action) override;

  private:
    enum class Admission { Session, Credentials, Refused };
    Admission Admit(WebContext& context, std::optional<std::string>& cookie,
                    std::string& userName) const;
    void Refuse(WebContext& context, const std::optional<std::string>& cookie);
    void RenderUnauthorized(WebContext& context) const;

    AuthenticationHandler onAuthenticate_;
    std::string realm_;
    SessionStore& sessions_;
};

// The value of the cookie `name` among all "Cookie" headers of the request.
std::optional<std::string> RequestCookie(const Request& request, std::string_view name);

}  // namespace web
