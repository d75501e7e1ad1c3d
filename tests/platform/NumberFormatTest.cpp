/*
 * Tests number formatting that follows the process-wide decimal separator. The thousands separator
 * is the other of '.' and ','. FormatFloat takes Delphi-like patterns, FloatToStr gives the
 * general form, and FormatCurrencyBr always uses Brazilian separators. Rounding is half away from
 * zero on the decimal value. The fixture saves the separator before each case and sets it back
 * afterwards.
 */
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

namespace {

// Every case sets the separator it needs and puts the process's one back.
class NumberFormatTest : public ::testing::Test {
  protected:
    void TearDown() override { platform::SetDecimalSeparator(saved_); }
    // The value is read when the fixture is built, before the test body changes the separator.
    const char saved_ = platform::DecimalSeparator();
};

struct FloatCase {
    const char* pattern;
    double value;
    const char* expected;
};

TEST_F(NumberFormatTest, FormatFloatWithCommaSeparator) {
    platform::SetDecimalSeparator(',');
    // With ',' as the decimal separator, the thousands separator becomes '.'.
    EXPECT_EQ(platform::ThousandSeparator(), '.');
    // Rounding can carry into a new digit: 999.995 with two decimals gives "1000,00". A result
    // that rounds to zero loses its minus sign, and '#' drops trailing zeros.
    const FloatCase cases[] = {
        {"0.00", 1234.5, "1234,50"},
        {"0.00", 0, "0,00"},
        {"0.00", 1.11, "1,11"},
        {"0.00", 1.005, "1,01"},  // half away from zero, not the binary 1.00499...
        {"0.00", 2.675, "2,68"},
        {"0.00", -1.005, "-1,01"},
        {"0.00", -0.001, "0,00"},  // no "-0,00"
        {"0.00", 999.995, "1000,00"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0.##", 1.5, "1,5"},
        {"###,###,##0.00", 1234.5, "1.234,50"},
        {"###,###,##0.00", 1234567.891, "1.234.567,89"},
        {"###,###,##0.00", 0.5, "0,50"},
        {"###,###,##0.00", 999.999, "1.000,00"},
        {"###,###,##0.00", -1234.5, "-1.234,50"},
        {"R$ 0.00", 3, "R$ 3,00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::FormatFloat(c.pattern, c.value), c.expected)
            << c.pattern << " " << c.value;
    }
}

TEST_F(NumberFormatTest, FormatFloatWithPointSeparator) {
    platform::SetDecimalSeparator('.');
    EXPECT_EQ(platform::FormatFloat("0.00", 1234.5), "1234.50");
    EXPECT_EQ(platform::FormatFloat("###,###,##0.00", 1234.5), "1,234.50");
}

TEST_F(NumberFormatTest, FloatToStrGeneralForm) {
    platform::SetDecimalSeparator(',');
    // The general form has no trailing zeros and hides binary noise, so 0.1 + 0.2 prints as "0,3".
    // Very large and very small values switch to an exponent, while 0.00012 still prints plainly.
    const std::pair<double, const char*> cases[] = {
        {12.5, "12,5"},
        {12.0, "12"},
        {0, "0"},
        {-0.5, "-0,5"},
        {0.1 + 0.2, "0,3"},
        {1234567.25, "1234567,25"},
        {123456789012.34, "123456789012,34"},
        {0.00012, "0,00012"},
        {1e20, "1E20"},
        {1.5e-7, "1,5E-7"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(platform::FloatToStr(value), expected) << value;
    }
}

TEST_F(NumberFormatTest, CurrencyBrIgnoresTheProcessSeparator) {
    platform::SetDecimalSeparator('.');
    // The separator is set to '.' on purpose, to show that the result does not follow it.
    // -1234567.005 rounds away from zero, to "-1.234.567,01".
    const std::pair<double, const char*> cases[] = {
        {1234.5, "1.234,50"}, {0, "0,00"},
        {100, "100,00"},      {-1234567.005, "-1.234.567,01"},
        {0.994, "0,99"},      {123456.0, "123.456,00"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(platform::FormatCurrencyBr(value), expected) << value;
    }
}

}  // namespace
