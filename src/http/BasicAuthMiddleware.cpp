/*
 * Gates controller actions behind either a known session cookie or HTTP Basic credentials. Admit
 * decides and reports which path admitted the request. OnBeforeControllerAction then opens a
 * session and sets its cookie for a credentials admission, while OnScreenRequest only checks. A
 * refused request goes through Refuse, which drops the presented cookie's session from the shared
 * SessionStore and writes a 401 whose body format follows the Accept header.
 */
#include "http/BasicAuthMiddleware.h"

#include "core/Base64.h"
#include "http/HeaderText.h"
#include "http/ResponseText.h"

namespace web {

namespace {

// "user:password" split at ':'; only exactly two parts count.
std::optional<std::pair<std::string, std::string>> SplitCredentials(const std::string& decoded) {
    // Exactly one colon is required: "ana:pw" gives ("ana", "pw"), while "ana" or "ana:p:w" gives
    // nullopt, so a password containing ':' is refused.
    const std::size_t colon = decoded.find(':');
    if (colon == std::string::npos || decoded.find(':', colon + 1) != std::string::npos) {
        return std::nullopt;
    }
    return std::pair{decoded.substr(0, colon), decoded.substr(colon + 1)};
}

}  // namespace

// Scans every Cookie header, splitting each value at ';' and each piece at its first '='. The
// first piece whose trimmed name equals `name` wins, so a later duplicate is ignored; for example
// "a=1; dtsessionid= x " returns "x".
std::optional<std::string> RequestCookie(const Request& request, std::string_view name) {
    const auto [first, last] = request.equal_range(boost::beast::http::field::cookie);
    for (auto header = first; header != last; ++header) {
        std::string_view rest = header->value();
        while (!rest.empty()) {
            const std::size_t semicolon = rest.find(';');
            const std::string_view pair = TrimBlanks(rest.substr(0, semicolon));
            const std::size_t equals = pair.find('=');
            if (equals != std::string_view::npos && TrimBlanks(pair.substr(0, equals)) == name) {
                return std::string(TrimBlanks(pair.substr(equals + 1)));
            }
            // The last piece has no ';' after it, and without this break remove_prefix(npos + 1)
            // would remove nothing and loop forever.
            if (semicolon == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(semicolon + 1);
        }
    }
    return std::nullopt;
}

BasicAuthMiddleware::Admission BasicAuthMiddleware::Admit(WebContext& context,
                                                          std::optional<std::string>& cookie,
                                                          std::string& userName) const {
    // The cookie is checked before any credentials, and it is handed back to the caller even when
    // the store does not know it, so that Refuse can drop it.
    cookie = RequestCookie(context.request, kSessionCookie);
    if (cookie && sessions_.User(*cookie)) {
        return Admission::Session;
    }
    constexpr std::string_view kScheme = "Basic ";
    const std::string_view authorization = context.RequestHeader("Authorization");
    // Only the exact, case-sensitive prefix "Basic " is considered; another scheme, an undecodable
    // payload or a malformed pair falls through to Refused.
    if (authorization.starts_with(kScheme)) {
        const auto decoded = core::DecodeBase64(TrimBlanks(authorization.substr(kScheme.size())));
        const auto credentials = decoded ? SplitCredentials(*decoded) : std::nullopt;
        if (credentials && onAuthenticate_(credentials->first, credentials->second)) {
            userName = credentials->first;
            return Admission::Credentials;
        }
    }
    return Admission::Refused;
}

void BasicAuthMiddleware::Refuse(WebContext& context, const std::optional<std::string>& cookie) {
    if (cookie) {
        sessions_.Drop(*cookie);
    }
    RenderUnauthorized(context);
}

HookResult BasicAuthMiddleware::OnBeforeControllerAction(WebContext& context, std::string_view,
                                                         std::string_view) {
    std::optional<std::string> cookie;
    std::string userName;
    switch (Admit(context, cookie, userName)) {
        case Admission::Session:
            // The cookie is set here, because Admission::Session is returned only after a cookie
            // was found.
            context.sessionId = *cookie;
            return HookResult::Continue;
        case Admission::Credentials:
            // Each credentials admission opens a new session; the cookie's path=/ lets later
            // requests to any path take the Session branch.
            context.sessionId = sessions_.Create(userName);
            context.response.set(
                boost::beast::http::field::set_cookie,
                std::string(kSessionCookie) + "=" + context.sessionId + "; path=/");
            return HookResult::Continue;
        case Admission::Refused:
            break;
    }
    Refuse(context, cookie);
    return HookResult::Handled;
}

HookResult BasicAuthMiddleware::OnScreenRequest(WebContext& context, std::string_view,
                                                std::string_view) {
    std::optional<std::string> cookie;
    std::string userName;
    // Either admission lets the request on, but no session is created and no cookie is set here.
    if (Admit(context, cookie, userName) != Admission::Refused) {
        return HookResult::Continue;
    }
    Refuse(context, cookie);
    return HookResult::Handled;
}

void BasicAuthMiddleware::RenderUnauthorized(WebContext& context) const {
    Response& response = context.response;
    response.result(boost::beast::http::status::unauthorized);
    // The header names the Basic scheme and the realm of the credentials the client should send.
    response.set(boost::beast::http::field::www_authenticate, "Basic realm='" + realm_ + "'");
    const std::string text = "401: Not authorized";
    // A client whose Accept prefers HTML gets a small page; any other client gets plain text, and
    // both end with kServerName.
    if (PrefersHtml(context.RequestHeader("Accept"))) {
        response.set(boost::beast::http::field::content_type, kHtmlContentType);
        response.body() = "<!DOCTYPE html><html><head><title>" + text +
                          "</title></head><body><h1>" + text + "</h1><p>" +
                          std::string(kServerName) + "</p></body></html>";
    } else {
        response.set(boost::beast::http::field::content_type, kPlainContentType);
        response.body() = text + "\r\n\r\n" + std::string(kServerName);
    }
}

}  // namespace web
