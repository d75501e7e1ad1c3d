#include "platform/CodePage.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/Utf8Decode.h"
#include "platform/windows/Wide.h"

namespace platform {

namespace {

constexpr UINT kCp1252 = 1252;
constexpr UINT kCp850 = 850;

// The text as UTF-16 with every byte of invalid UTF-8, and every character beyond the basic
// plane (never in an 8-bit page), as U+FFFD, which no 8-bit page has: each comes out as one "?".
std::wstring ToWide(std::string_view text) {
    std::wstring wide;
    wide.reserve(text.size());
    while (!text.empty()) {
        uint32_t codePoint = 0;
        const size_t length = DecodeUtf8(text, codePoint);
        if (length == 0) {
            wide.push_back(L'\xFFFD');
            text.remove_prefix(1);
            continue;
        }
        wide.push_back(codePoint > 0xFFFF ? L'\xFFFD' : static_cast<wchar_t>(codePoint));
        text.remove_prefix(length);
    }
    return wide;
}

std::string FromUtf8(std::string_view text, UINT page) {
    // No best fit: a character the page lacks becomes "?", never a look-alike.
    return windows::ToCodePage(ToWide(text), page, WC_NO_BEST_FIT_CHARS, "?");
}

// "CP437", "cp852", "IBM850", "WINDOWS-1250": the number of the page; 0 when not one.
UINT PageNumber(std::string_view name) {
    for (std::string_view prefix : {"CP", "IBM", "WINDOWS-"}) {
        if (name.size() > prefix.size() &&
            ::_strnicmp(name.data(), prefix.data(), prefix.size()) == 0) {
            const std::string digits(name.substr(prefix.size()));
            char* end = nullptr;
            const unsigned long number = std::strtoul(digits.c_str(), &end, 10);
            if (*end == '\0' && number > 0 && number < 65536 &&
                ::IsValidCodePage(static_cast<UINT>(number)) != 0) {
                return static_cast<UINT>(number);
            }
        }
    }
    return 0;
}

}  // namespace

std::string Utf8ToCp1252(std::string_view text) {
    return FromUtf8(text, kCp1252);
}

std::string Utf8ToCp850(std::string_view text) {
    return FromUtf8(text, kCp850);
}

std::string Utf8ToAscii(std::string_view text) {
    std::string out;
    for (const wchar_t c : ToWide(text)) {
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return out;
}

std::string Utf8ToCodePage(std::string_view text, const char* page) {
    const UINT number = PageNumber(page);
    return number == 0 ? Utf8ToAscii(text) : FromUtf8(text, number);
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    // Windows maps the five unassigned bytes to the C1 controls of the same value.
    return windows::Narrow(windows::FromCodePage(bytes, kCp1252));
}

}  // namespace platform
