#pragma once

#include <string>

#include "http/MVCMiddleware.h"

namespace web {

// Cross-origin headers on every response; a preflight (OPTIONS) is answered at once with 200
// and an empty body, before routing and authentication.
class CorsMiddleware : public MVCMiddleware {
  public:
    struct Settings {
        std::string allowedOrigin = "*";
        std::string allowedMethods = "POST,GET,OPTIONS,PUT,DELETE";
        std::string allowedHeaders =
            "Content-Type, Accept, jwtusername, jwtpassword, authentication, authorization";
        std::string exposedHeaders;  // none
        bool allowCredentials = true;
    };

    explicit CorsMiddleware(Settings settings) : settings_(std::move(settings)) {}
    HookResult OnBeforeRouting(WebContext& context) override;

  private:
    Settings settings_;
};

}  // namespace web
