/*
 * Tests conversion between UTF-8 and single-byte code pages. A character the target page lacks, a
 * stray byte, a cut-off sequence, an overlong form or a surrogate half each becomes one '?'. NUL
 * bytes and empty strings pass through unchanged. Any code page can also be chosen by its iconv
 * name.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>

namespace {

// A UTF-8 input and the bytes expected from converting it.
struct Case {
    std::string utf8;
    std::string bytes;
};

TEST(CodePageTest, Utf8ToCp1252) {
    const Case cases[] = {
        {"Configurações",
         "Configura\xE7\xF5"
         "es"},
        {"R$ 1.234,50 €", "R$ 1.234,50 \x80"},
        {"“aspas” – …",
         "\x93"
         "aspas\x94 \x96 \x85"},
        {"日本", "??"},  // characters the page lacks: one "?" each
        {"a\xFF"
         "b\xC3",
         "a?b?"},                 // stray bytes
        {"x\xE2\x82", "x??"},     // cut-off sequence
        {"\xC0\xAF", "??"},       // overlong encoding of '/'
        {"\xED\xA0\x80", "???"},  // surrogate half
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::Utf8ToCp1252(c.utf8), c.bytes) << c.utf8;
    }
}

TEST(CodePageTest, EveryCp1252ByteSurvivesARoundTrip) {
    std::string all;
    // All 256 byte values, NUL included, must come back unchanged after going to UTF-8 and back.
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    const std::string utf8 = platform::Cp1252ToUtf8(all);
    EXPECT_EQ(platform::Cp1252ToUtf8("Impress\xE3o \x80"), "Impressão €");
    EXPECT_EQ(platform::Utf8ToCp1252(utf8), all);
}

TEST(CodePageTest, Utf8ToCp850ForTheReceiptPrinter) {
    const Case cases[] = {{"ç", "\x87"}, {"É", "\x90"}, {"ã", "\xC6"}, {"€", "?"}, {"a\xFF", "a?"}};
    for (const auto& c : cases) {
        EXPECT_EQ(platform::Utf8ToCp850(c.utf8), c.bytes) << c.utf8;
    }
}

TEST(CodePageTest, Utf8ToAsciiOneQuestionMarkPerCharacter) {
    // Each character becomes a single '?', even those that take two or three bytes in UTF-8.
    EXPECT_EQ(platform::Utf8ToAscii("ação 日本"), "a??o ??");
    EXPECT_EQ(platform::Utf8ToAscii("a\xFF"), "a?");
}

TEST(CodePageTest, Utf8ToCodePageByItsIconvName) {
    EXPECT_EQ(platform::Utf8ToCodePage("ç€\xC3"
                                       "A",
                                       "CP437"),
              "\x87??A");
    // An unknown page name gives the same result as ASCII, with one '?' for each non-ASCII
    // character.
    EXPECT_EQ(platform::Utf8ToCodePage("ação", "NO-SUCH-PAGE"), "a??o");
}

}  // namespace
