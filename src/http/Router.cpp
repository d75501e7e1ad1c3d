/*
 * Turns a request target into the canonical path the route table uses and matches it against route
 * patterns. NormalizeRequestPath decodes the target and encodes it again so only letters, digits,
 * '-', '.', '_' and '/' stay literal; patterns are compared with that form, and "($name)" parts
 * are found by backtracking and decoded when bound. RoutingMethod picks the method to route by.
 */
#include "http/Router.h"

#include "http/EMVCException.h"
#include "http/HeaderText.h"

namespace web {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool KeptInPath(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '/';
}

// A bound parameter's characters. The path is percent-encoded, so anything but a slash is
// either in this set or written as %XX.
bool InParameter(char c) {
    // '%' is in the set so an escape such as %20 stays inside a parameter; '/' is not, so a
    // parameter ends at its segment.
    constexpr std::string_view kOthers = " %'\"@[]{}()=;&#.:!_,-$";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           kOthers.find(c) != std::string_view::npos;
}

bool Match(std::string_view pattern, std::string_view path, RouteParams& params) {
    while (!pattern.empty()) {
        if (pattern.starts_with("($")) {
            const std::size_t close = pattern.find(')');
            const std::string name(pattern.substr(2, close - 2));
            const std::string_view rest = pattern.substr(close + 1);
            std::size_t run = 0;
            while (run < path.size() && InParameter(path[run])) {
                ++run;
            }
            // Longest run first, as a greedy regular expression would.
            for (std::size_t len = run + 1; len-- > 0;) {
                if (Match(rest, path.substr(len), params)) {
                    // Bound only once the rest matched, so failed attempts leave nothing in
                    // params.
                    params[name] = UrlDecode(path.substr(0, len));
                    return true;
                }
            }
            return false;
        }
        if (path.empty() || LowerAscii(pattern.front()) != LowerAscii(path.front())) {
            return false;
        }
        pattern.remove_prefix(1);
        path.remove_prefix(1);
    }
    // The pattern is used up; the path must be too, so "/api" does not match "/api/x".
    return path.empty();
}

}  // namespace

std::string UrlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both hex digits must exist: a trailing "%4" stays literal, while "%41" becomes 'A'.
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string PercentEncodePath(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (KeptInPath(c)) {
            out += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

std::string NormalizeRequestPath(std::string_view target) {
    // Absolute form ("http://host/path"): keep the path.
    if (const std::size_t scheme = target.find("://");
        scheme != std::string_view::npos && target.find('/') > scheme) {
        const std::size_t pathStart = target.find('/', scheme + 3);
        target =
            pathStart == std::string_view::npos ? std::string_view() : target.substr(pathStart);
    }
    target = target.substr(0, target.find('?'));
    // Decoding then encoding gives one spelling per path: "/a%2db" and "/a-b" both become "/a-b",
    // and "/a b" becomes "/a%20b".
    const std::string decoded = UrlDecode(target);
    std::string path(TrimBlanks(decoded));
    if (path.empty()) {
        return "/";
    }
    if (path.front() != '/') {
        path.insert(0, "/");
    }
    return PercentEncodePath(path);
}

std::optional<RouteParams> MatchRoute(std::string_view pattern, std::string_view path) {
    RouteParams params;
    if (Match(pattern, path, params)) {
        return params;
    }
    return std::nullopt;
}

bool StartsWithNoCase(std::string_view path, std::string_view prefix) {
    if (path.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (LowerAscii(path[i]) != LowerAscii(prefix[i])) {
            return false;
        }
    }
    return true;
}

std::optional<HttpMethod> RoutingMethod(const Request& request) {
    auto it = request.find("X-HTTP-Method-Override");
    // An empty override header is ignored rather than refused.
    if (it != request.end() && !it->value().empty()) {
        const std::string_view value = it->value();
        if (auto method = ParseHttpMethod(value)) {
            return method;
        }
        throw EMVCException("Unknown HTTP method [" + std::string(value) + "]", 400);
    }
    // Here an unknown method gives nothing rather than an exception.
    return ParseHttpMethod(request.method_string());
}

}  // namespace web
