#pragma once

#include <memory>

#include "rest/MVCEngine.h"
#include "rest/WebModule.h"

// The web module every HTTP request is handed to: one engine configured with the settings,
// the three controllers and the compression, CORS and Basic-authentication middlewares.
class TMyWebModule : public rest::WebModule {
  public:
    TMyWebModule();  // creates and configures the engine
    ~TMyWebModule() override;

    rest::Response Handle(rest::Request& request) override;

    // Registers this class as the one that serves every HTTP request.
    static void Register();

    rest::TMVCEngine& Engine() { return *FMVC; }

    // The realm and the server's name shown on authentication failures.
    static constexpr const char* kRealm = "Talvane";

  private:
    std::unique_ptr<rest::TMVCEngine> FMVC;
};
