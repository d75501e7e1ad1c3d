/*
 * Trims and changes case byte by byte, in ASCII only. Both trims share one helper that drops bytes
 * from each end while a predicate holds; they differ only in which bytes count. The string case
 * functions apply the single-character constexpr forms to a copy.
 */
#include "core/AsciiText.h"

#include <algorithm>

namespace core {

namespace {

// The result is a view into the caller's buffer, so it is valid only as long as that text lives;
// all-blank input gives an empty view.
std::string_view TrimWhile(std::string_view text, auto blank) {
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
    return TrimWhile(text, [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    });
}

std::string_view TrimControls(std::string_view text) {
    // Without the unsigned cast, bytes 0x80 and above would be negative as char and would count as
    // controls.
    return TrimWhile(text, [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](char c) { return LowerAscii(c); });
    return out;
}

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](char c) { return UpperAscii(c); });
    return out;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

}  // namespace core
