#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "http/HttpMethod.h"
#include "http/WebModule.h"

// Turning a request's target and method into what the route table is matched against.
namespace web {

// Parameters bound by a route pattern, by name ("id" for "($id)"), URL-decoded.
using RouteParams = std::map<std::string, std::string>;

// Decodes %XX escapes; a '%' not followed by two hex digits stays as it is.
std::string UrlDecode(std::string_view text);

// Percent-encodes everything but ASCII letters, digits, '-', '.', '_' and '/'.
std::string PercentEncodePath(std::string_view text);

// The path part of a request target (query dropped, absolute form reduced to its path),
// trimmed, "/" when empty, with a leading "/", in percent-encoded form.
std::string NormalizeRequestPath(std::string_view target);

// Matches a whole normalized path against a route pattern such as "/api/clientes/($id)".
// Literal parts compare without regard to ASCII case; a "($name)" part matches a run, possibly
// empty, that never spans a slash. Returns the URL-decoded parameters on a match.
std::optional<RouteParams> MatchRoute(std::string_view pattern, std::string_view path);

// True when `path` begins with `prefix`, ignoring ASCII case.
bool StartsWithNoCase(std::string_view path, std::string_view prefix);

// The method the request is routed by: the value of a non-empty "X-HTTP-Method-Override"
// header, which must name one of the known methods exactly (EMVCException "Unknown HTTP method
// [%s]" otherwise), or else the request's own method. Empty for a method no route can have.
std::optional<HttpMethod> RoutingMethod(const Request& request);

}  // namespace web
