#include "rest/TMyWebModule.h"

#include <string>

#include "core/RequestLog.h"
#include "http/BasicAuthMiddleware.h"
#include "http/CompressionMiddleware.h"
#include "http/CorsMiddleware.h"
#include "rest/TMyController.h"
#include "rest/TPrintController.h"
#include "rest/TTefController.h"

namespace {

constexpr const char* kUserName = "user";
constexpr const char* kPassword = "852";
constexpr std::size_t kCompressionThreshold = 1024;

// Every authenticated user may call every action; no roles are assigned.
bool Authenticate(const std::string& userName, const std::string& password) {
    return userName == kUserName && password == kPassword;
}

// The engine's settings. The rest of what this web module promises at the boundary is how the
// framework always behaves, not a setting: session cookies without an expiry date, sessions
// forgotten after an hour unused (web::SessionStore), no "Server" header, 404 for a request no
// route matches (web::TMVCEngine).
web::EngineSettings Settings() {
    web::EngineSettings settings;
    settings.defaultContentType = "application/json";
    settings.defaultContentCharset = "UTF-8";
    settings.maxRequestSize = web::kMaxRequestSize;
    return settings;
}

}  // namespace

TMyWebModule::TMyWebModule(rest::Services services, web::SessionStore& sessions)
    : services_(std::move(services)),
      FMVC(std::make_unique<web::TMVCEngine>(Settings(), core::RequestLog::Error)) {
    FMVC->AddController(TMyController::Class())
        .AddController(TTefController::Class(services_))
        .AddController(TPrintController::Class(services_));
    FMVC->AddMiddleware(std::make_unique<web::CompressionMiddleware>(kCompressionThreshold))
        .AddMiddleware(std::make_unique<web::CorsMiddleware>(web::CorsMiddleware::Settings{}))
        .AddMiddleware(std::make_unique<web::BasicAuthMiddleware>(Authenticate, kRealm, sessions));
}

TMyWebModule::~TMyWebModule() = default;

web::Response TMyWebModule::Handle(web::Request& request) {
    return FMVC->Handle(request);
}

std::optional<web::Response> TMyWebModule::Screen(web::Request& header) {
    return FMVC->Screen(header);
}

web::WebModuleFactory TMyWebModule::Class(const rest::Services& services,
                                          web::SessionStore& sessions) {
    return [services, &sessions] { return std::make_unique<TMyWebModule>(services, sessions); };
}
