/*
 * Escapes a byte string in one byte-by-byte pass. Control bytes and the UTF-8 encodings of C1
 * controls (C2 80 to C2 9F) and of U+2028/U+2029 (E2 80 A8/A9) become visible escapes; every other
 * byte, and any truncated sequence at the end, is copied as it is.
 */
#include "core/LogText.h"

namespace core {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void AppendHexEscape(std::string& out, const char* prefix, unsigned value, int digits) {
    out += prefix;
    // Digits come most significant first: 0x1B with 2 digits gives "1B", and 0x2028 with 4 gives
    // "2028".
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out += kHex[(value >> shift) & 0xF];
    }
}

}  // namespace

std::string LogText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            AppendHexEscape(out, "\\x", byte, 2);
        } else if (byte == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            AppendHexEscape(out, "\\u", static_cast<unsigned char>(text[i + 1]), 4);  // C1
            ++i;
        } else if (byte == 0xE2 && i + 2 < text.size() && text[i + 1] == '\x80' &&
                   (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
            AppendHexEscape(out, "\\u", text[i + 2] == '\xA8' ? 0x2028 : 0x2029, 4);
            i += 2;
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

}  // namespace core
