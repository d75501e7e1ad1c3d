#pragma once

#include <string>
#include <string_view>

namespace web {

inline constexpr std::string_view kServerName = "Talvane";
inline constexpr std::string_view kJsonContentType = "application/json; charset=UTF-8";
inline constexpr std::string_view kHtmlContentType = "text/html; charset=UTF-8";
inline constexpr std::string_view kPlainContentType = "text/plain; charset=UTF-8";

// A message made fit for the reason phrase of a status line: control characters (line breaks
// above all, which would end the status line early) become blanks, and a very long text is cut.
std::string ReasonPhrase(std::string_view message);

// True when the client's "Accept" header is absent or empty, or names "*/*" or
// "application/json".
bool AcceptsJson(std::string_view accept);
// True when the client's "Accept" header names "text/html".
bool PrefersHtml(std::string_view accept);

}  // namespace web
