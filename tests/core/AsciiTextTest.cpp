/*
 * Tests of the ASCII-only text helpers in core: trimming, case folding, case-blind comparison and
 * whole-text integer parsing. Each test runs a table of cases and prints the input on failure.
 * Bytes above 0x7F, whether Windows-1252 or UTF-8, pass through every helper unchanged.
 */
#include "core/AsciiText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

// TrimBlanks strips only whitespace and keeps other control bytes, while TrimControls strips every
// byte up to the space. For example, "\0x\x01 " keeps its NUL and 0x01 under TrimBlanks but
// becomes "x" under TrimControls.
TEST(AsciiText, TrimBlanksAndTrimControls) {
    const struct {
        std::string text;
        std::string blanks;    // TrimBlanks
        std::string controls;  // TrimControls
    } cases[] = {
        {"", "", ""},
        {" \t\r\n\f\v", "", ""},
        {"  a b  ", "a b", "a b"},
        {"\tCRT\r\n", "CRT", "CRT"},
        {std::string("\0x\x01 ", 4), std::string("\0x\x01", 3), "x"},
        {"\x1B"
         "a\x1F",
         "\x1B"
         "a\x1F",
         "a"},
        {"\xA0"
         "a\xA0",
         "\xA0"
         "a\xA0",
         "\xA0"
         "a\xA0"},  // NBSP in Windows-1252: a byte
        {"\xC3\xA9 ", "\xC3\xA9", "\xC3\xA9"},
    };
    // A failing case prints its raw text, so control bytes in the input may show oddly in the test
    // log.
    for (const auto& c : cases) {
        EXPECT_EQ(core::TrimBlanks(c.text), c.blanks) << c.text;
        EXPECT_EQ(core::TrimControls(c.text), c.controls) << c.text;
    }
}

// Only A-Z and a-z change. The bytes just outside those ranges ('@', '[', '`', '{') stay as they
// are, and so do accented letters in any encoding.
TEST(AsciiText, CaseFoldingTouchesAsciiLettersOnly) {
    EXPECT_EQ(core::LowerAscii("AZaz09@[`{ ÇÉ"), "azaz09@[`{ ÇÉ");
    EXPECT_EQ(core::UpperAscii("AZaz09@[`{ çé"), "AZAZ09@[`{ çé");
    EXPECT_EQ(core::LowerAscii('Q'), 'q');
    EXPECT_EQ(core::UpperAscii('\xE7'), '\xE7');
    EXPECT_TRUE(core::EqualsIgnoringAsciiCase("p1", "P1"));
    EXPECT_TRUE(core::EqualsIgnoringAsciiCase("File:", "FILE:"));
    EXPECT_TRUE(core::EqualsIgnoringAsciiCase("", ""));
    EXPECT_FALSE(core::EqualsIgnoringAsciiCase("P1", "P"));
    EXPECT_FALSE(core::EqualsIgnoringAsciiCase("ç", "Ç"));
    EXPECT_FALSE(core::EqualsIgnoringAsciiCase("@", "`"));  // 0x40 and 0x60 are not letters
}

// ParseInteger gives a value only when the whole text is one optional sign followed by decimal
// digits that fit the target type. Blanks, hexadecimal, fractions and a doubled sign give nullopt.
TEST(AsciiText, ParseIntegerTakesTheWholeText) {
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"+42", 42},
        {"-42", -42},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},  // does not fit
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1x", std::nullopt},
        {"0x10", std::nullopt},
        {"1.0", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::ParseInteger<int>(c.text), c.value) << c.text;
    }
    // The same rule holds for each width: INT64_MIN parses but one past INT64_MAX does not, and an
    // unsigned type refuses any minus sign.
    EXPECT_EQ(core::ParseInteger<std::int64_t>("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(core::ParseInteger<std::int64_t>("9223372036854775808"), std::nullopt);
    EXPECT_EQ(core::ParseInteger<std::uint64_t>("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(core::ParseInteger<std::uint64_t>("-1"), std::nullopt);
}

}  // namespace
