#pragma once

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace testbytes {

// Bytes written as hexadecimal pairs ("1B 21 08"); blanks separate, nothing else may stand.
inline std::string Hex(std::string_view text) {
    std::string out;
    int nibbles = 0;
    int value = 0;
    for (char c : text) {
        if (c == ' ') {
            continue;
        }
        int v = -1;
        if (c >= '0' && c <= '9') {
            v = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            v = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            v = c - 'a' + 10;
        }
        if (v < 0) {
            throw std::invalid_argument("not hex: " + std::string(text));
        }
        value = value * 16 + v;
        if (++nibbles == 2) {
            out.push_back(static_cast<char>(value));
            nibbles = 0;
            value = 0;
        }
    }
    if (nibbles != 0) {
        throw std::invalid_argument("odd hex: " + std::string(text));
    }
    return out;
}

// Bytes shown as hexadecimal pairs, for failure messages.
inline std::string ToHex(std::string_view bytes) {
    std::string out;
    char buffer[4];
    for (unsigned char b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X", b);
        if (!out.empty()) {
            out += ' ';
        }
        out += buffer;
    }
    return out;
}

// The message of the error `acao` raises, or "(nada)" when it raises none.
inline std::string Mensagem(const std::function<void()>& acao) {
    try {
        acao();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nada)";
}

}  // namespace testbytes

// Compares byte strings and shows both in hexadecimal when they differ.
#define EXPECT_BYTES(actual, expected) \
    EXPECT_EQ(testbytes::ToHex(actual), testbytes::ToHex(expected))
