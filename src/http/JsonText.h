#pragma once

#include <string>
#include <string_view>

namespace web {

// `text` as a JSON string literal, quotes included.
std::string JsonQuote(std::string_view text);

}  // namespace web
