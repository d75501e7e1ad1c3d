#include "rest/TMyWebModule.h"

#include <string>

#include "rest/BasicAuthMiddleware.h"
#include "rest/CompressionMiddleware.h"
#include "rest/CorsMiddleware.h"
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

void Configure(rest::TMVCEngine::Config& config) {
    config["sessiontimeout"] = "0";
    config["default_content_type"] = "application/json";
    config["default_content_charset"] = "UTF-8";
    config["allow_unhandled_action"] = "false";
    config["default_view_file_extension"] = "html";
    config["view_path"] = "templates";
    config["max_entities_record_count"] = "20";
    config["server_signature"] = "false";
    config["max_request_size"] = std::to_string(rest::kMaxRequestSize);
}

}  // namespace

TMyWebModule::TMyWebModule() : FMVC(std::make_unique<rest::TMVCEngine>(Configure)) {
    FMVC->AddController(TMyController::Class())
        .AddController(TTefController::Class())
        .AddController(TPrintController::Class());
    FMVC->AddMiddleware(std::make_unique<rest::CompressionMiddleware>(kCompressionThreshold))
        .AddMiddleware(std::make_unique<rest::CorsMiddleware>(rest::CorsMiddleware::Settings{}))
        .AddMiddleware(std::make_unique<rest::BasicAuthMiddleware>(Authenticate, kRealm));
}

TMyWebModule::~TMyWebModule() = default;

rest::Response TMyWebModule::Handle(rest::Request& request) {
    return FMVC->Handle(request);
}

void TMyWebModule::Register() {
    rest::SetWebModuleClass([] { return std::make_unique<TMyWebModule>(); });
}
