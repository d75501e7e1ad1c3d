#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>

// Text helpers that look at ASCII only: every other byte (UTF-8 or Windows-1252 text) passes
// through unchanged and never counts as a letter, a digit or a blank.
namespace core {

// `text` without the blanks of a header or a settings line at either end: space, tab, CR, LF,
// form feed, vertical tab.
std::string_view TrimBlanks(std::string_view text);
// `text` without the bytes up to 0x20 (blanks and control characters, NUL included) at either
// end, as Delphi's Trim.
std::string_view TrimControls(std::string_view text);

constexpr char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
// A copy of `text` with the ASCII letters in lower (upper) case.
std::string LowerAscii(std::string_view text);
std::string UpperAscii(std::string_view text);
// Equal once the ASCII letters of both are in the same case.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// The whole of `text` as a decimal integer of type T: an optional sign ("+" or "-", one),
// then one or more digits, nothing else (no blanks); empty when it is not one or does not fit.
template <std::integral T>
std::optional<T> ParseInteger(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) {
            return std::nullopt;
        }
    }
    T value{};
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || rest != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace core
