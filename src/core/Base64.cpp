/*
 * Decodes Base64 in three steps. It strips up to two trailing "=", checks the length of the last
 * group, then shifts six bits per character into a buffer and writes a byte whenever eight or more
 * bits are waiting.
 */
#include "core/Base64.h"

namespace core {

namespace {

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

}  // namespace

std::optional<std::string> DecodeBase64(std::string_view text) {
    std::size_t padding = 0;
    while (padding < 2 && !text.empty() && text.back() == '=') {
        text.remove_suffix(1);
        ++padding;
    }
    // A final group of one character carries only six bits: "QUJDR" has length 5, and 5 % 4 == 1,
    // so it is rejected.
    if ((padding > 0 && (text.size() + padding) % 4 != 0) || text.size() % 4 == 1) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(text.size() * 3 / 4);
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        const int value = Base64Value(c);
        if (value < 0) {
            return std::nullopt;
        }
        // Bits pushed off the top of the unsigned buffer do no harm, because only the low bits are
        // read. For example, "TWE" gives 19, 22 and 4, which become the bytes 'M' and 'a' with two
        // bits left over, and those leftover bits are dropped.
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

}  // namespace core
