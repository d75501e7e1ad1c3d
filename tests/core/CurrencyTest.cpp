/*
 * Tests of Currency, which holds an amount as a whole number of ten-thousandths. Parse turns
 * decimal text, with an optional exponent, into that count, rounding at the fifth decimal. It
 * reports bad text as std::invalid_argument and amounts beyond the int64 range as
 * std::out_of_range. ToString renders a count back as the shortest decimal text.
 */
#include "core/Currency.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "support/CaseName.h"

namespace {

// name becomes the generated test's name through support::CaseName.
struct ParseCase {
    const char* name;
    const char* text;
    // The expected count, e.g. "10.5" is 10.5 × 10000 = 105000.
    std::int64_t tenThousandths;
};

class CurrencyParse : public testing::TestWithParam<ParseCase> {};

TEST_P(CurrencyParse, ReadsTheNumberTextExactly) {
    EXPECT_EQ(Currency::Parse(GetParam().text).TenThousandths(), GetParam().tenThousandths)
        << GetParam().text;
}

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Halves round away from zero at the fifth decimal: "0.00005" gives 1 and "-0.00005" gives -1. The
// exponent moves the point before rounding, so "105e-1" is 10.5.
INSTANTIATE_TEST_SUITE_P(
    Amounts, CurrencyParse,
    testing::Values(ParseCase{"OneDecimal", "10.5", 105000},
                    ParseCase{"TrailingZero", "10.50", 105000}, ParseCase{"Integer", "10", 100000},
                    ParseCase{"Zero", "0", 0}, ParseCase{"NegativeZero", "-0", 0},
                    ParseCase{"SmallestUnit", "0.0001", 1}, ParseCase{"Negative", "-2.25", -22500},
                    ParseCase{"Exponent", "1.05e1", 105000},
                    ParseCase{"CapitalExponentWithSign", "1.05E+1", 105000},
                    ParseCase{"NegativeExponent", "105e-1", 105000},
                    ParseCase{"HalfUnitRoundsUp", "0.00005", 1},
                    ParseCase{"BelowHalfUnitRoundsDown", "0.00004999", 0},
                    ParseCase{"NegativeHalfUnitRoundsAway", "-0.00005", -1},
                    ParseCase{"TinyExponent", "1e-400", 0},
                    ParseCase{"ZeroWithHugeExponent", "0e999999999999999", 0},
                    // The largest amounts: every digit counts, none lost through a double.
                    ParseCase{"Largest", "922337203685477.5807", kMax},
                    ParseCase{"Smallest", "-922337203685477.5808", kMin},
                    ParseCase{"EveryDigit", "123456789012345.6789", 1234567890123456789}),
    support::CaseName());

// "922337203685477.5808" is one unit above the maximum. "922337203685477.58075" rounds up to that
// same count and is refused too.
TEST(Currency, RefusesAmountsBeyondTheRange) {
    for (const char* text :
         {"922337203685477.5808", "-922337203685477.5809", "1e30", "99999999999999999999999",
          "1e999999999999999", "922337203685477.58075"}) {
        EXPECT_THROW(Currency::Parse(text), std::out_of_range) << text;
    }
}

// Parse needs digits on both sides of a point and after an exponent. A comma or a trailing blank
// is not accepted.
TEST(Currency, RefusesTextThatIsNotANumber) {
    for (const char* text : {"", "-", "abc", "1.", ".5", "1e", "1,5", "10 "}) {
        EXPECT_THROW(Currency::Parse(text), std::invalid_argument) << text;
    }
}

// ToString drops trailing zeros and a bare point: 100000 is "10", not "10.0000".
TEST(Currency, RendersTheShortestDecimalText) {
    const struct {
        std::int64_t raw;
        const char* text;
    } cases[] = {{105000, "10.5"},
                 {100000, "10"},
                 {1, "0.0001"},
                 {-22500, "-2.25"},
                 {0, "0"},
                 {-1, "-0.0001"},
                 {kMax, "922337203685477.5807"},
                 {kMin, "-922337203685477.5808"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Currency::FromTenThousandths(c.raw).ToString(), c.text);
    }
}

}  // namespace
