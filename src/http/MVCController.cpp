/*
 * Implements the helpers a controller action calls to fill its response and read its request, all
 * through the WebContext pointer that Attach sets, so Attach must run before any of them.
 * Rendering sets the body, content type and status line, and JsonBody checks the declared media
 * type before handing back the raw body.
 */
#include "http/MVCController.h"

#include "http/EMVCException.h"
#include "http/HeaderText.h"
#include "http/ResponseText.h"
#include "http/TMVCErrorResponse.h"

namespace web {

void MVCController::Render(std::string body) {
    context_->response.body() = std::move(body);
}

void MVCController::SetContentType(std::string_view contentType) {
    context_->response.set(boost::beast::http::field::content_type, contentType);
}

void MVCController::RenderHtml(std::string_view page) {
    Render(std::string(page));
    SetContentType(kHtmlContentType);
}

void MVCController::RenderStatusMessage(int statusCode, const std::string& message) {
    context_->response.result(static_cast<unsigned>(statusCode));
    context_->response.reason(ReasonPhrase(message));
    Render(TMVCErrorResponse::Make(statusCode, message).ToJson());
}

const std::string& MVCController::JsonBody() {
    CheckBodyContentType();
    return context_->request.body();
}

void MVCController::CheckBodyContentType() {
    const std::string_view declared = context_->RequestHeader("Content-Type");
    if (!context_->HasRequestHeader("Content-Type")) {
        return;  // counts as application/json in UTF-8
    }
    // Only the media type before any parameter counts: "Application/JSON ; charset=UTF-8" becomes
    // "application/json" and passes.
    const std::string mediaType = LowerAscii(TrimBlanks(declared.substr(0, declared.find(';'))));
    if (mediaType != "application/json" && mediaType != "text/html") {
        throw EMVCContentTypeException(
            "Body ContentType \"" + std::string(declared) + "\" not supported", 500);
    }
}

}  // namespace web
