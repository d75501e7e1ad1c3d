#pragma once

#include <string>
#include <string_view>

// Small text helpers for header values and paths, which the engine compares without regard to
// ASCII case and with the blanks around them ignored.
namespace web {

// `text` without blanks (space, tab, CR, LF, form feed, vertical tab) at either end.
std::string_view TrimBlanks(std::string_view text);

// A copy of `text` with the ASCII capitals in lower case; other bytes are kept as they are.
std::string LowerAscii(std::string_view text);

inline char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace web
