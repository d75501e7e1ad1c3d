#pragma once

#include <string>
#include <string_view>

namespace store {

// `text` as an SQL string literal: enclosed in single quotes, every single quote inside
// doubled, so that whatever it holds stays data ('O''Brien').
std::string QuotedStr(std::string_view text);

}  // namespace store
