#pragma once

#include <memory>

#include "http/MVCEngine.h"
#include "http/SessionStore.h"
#include "http/WebModule.h"
#include "rest/Services.h"

// The web module every HTTP request is handed to: one engine configured with the settings,
// the three controllers and the compression, CORS and Basic-authentication middlewares.
class TMyWebModule : public web::WebModule {
  public:
    // The controllers call `services`; logins are kept in `sessions`, shared by every module of
    // the program and outliving them.
    TMyWebModule(rest::Services services, web::SessionStore& sessions);
    ~TMyWebModule() override;

    web::Response Handle(web::Request& request) override;
    std::optional<web::Response> Screen(web::Request& header) override;

    // The web module class for the HTTP server: modules made with these services and sessions.
    static web::WebModuleFactory Class(const rest::Services& services, web::SessionStore& sessions);

    web::TMVCEngine& Engine() { return *FMVC; }

    // The realm and the server's name shown on authentication failures.
    static constexpr const char* kRealm = "Talvane";

  private:
    const rest::Services services_;  // before FMVC, whose controllers refer to it
    std::unique_ptr<web::TMVCEngine> FMVC;
};
