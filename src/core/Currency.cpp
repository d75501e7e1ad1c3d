/*
 * Converts between decimal number text and Currency's count of ten-thousandths. Parse collects the
 * integer, fraction and exponent into one digit string and a power of ten, removes leading zeros,
 * and shifts to ten-thousandths by appending zeros or cutting digits, rounding on the first digit
 * cut. It then builds a 128-bit magnitude, checking it against the signed 64-bit limits. ToString
 * splits the magnitude into whole and fractional parts and trims trailing zeros.
 */
#include "core/Currency.h"

#include <cstdlib>
#include <limits>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::invalid_argument NotANumber(std::string_view text) {
    return std::invalid_argument("\"" + std::string(text) + "\" is not a number");
}

}  // namespace

Currency Currency::Parse(std::string_view text) {
    std::size_t i = 0;
    // Only "-" is accepted as a sign; "+5" or a leading blank leaves the integer part empty and
    // throws.
    const bool negative = i < text.size() && text[i] == '-';
    if (negative) {
        ++i;
    }
    // All significant digits (integer and fraction part together) and the power of ten that
    // scales them: value = digits * 10^exponent.
    std::string digits;
    std::int64_t exponent = 0;
    const std::size_t intStart = i;
    while (i < text.size() && IsDigit(text[i])) {
        digits += text[i++];
    }
    // A digit is required before the point, so ".5" and "-" are rejected, as "5." is below.
    if (i == intStart) {
        throw NotANumber(text);
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        const std::size_t fracStart = i;
        while (i < text.size() && IsDigit(text[i])) {
            digits += text[i++];
        }
        if (i == fracStart) {
            throw NotANumber(text);
        }
        exponent -= static_cast<std::int64_t>(i - fracStart);
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            expNegative = text[i++] == '-';
        }
        const std::size_t expStart = i;
        std::int64_t e = 0;
        while (i < text.size() && IsDigit(text[i])) {
            // Saturate: an exponent this large is out of range (or zero) either way.
            if (e < 1'000'000'000) {
                e = e * 10 + (text[i] - '0');
            }
            ++i;
        }
        if (i == expStart) {
            throw NotANumber(text);
        }
        exponent += expNegative ? -e : e;
    }
    if (i != text.size()) {
        throw NotANumber(text);
    }

    const std::size_t firstNonZero = digits.find_first_not_of('0');
    if (firstNonZero == std::string::npos) {
        // Any all-zero number, "-0.000" and "0e99" included, becomes zero with no sign.
        return Currency();
    }
    digits.erase(0, firstNonZero);

    // Shift to ten-thousandths.
    const std::int64_t shift = exponent + 4;
    std::string whole = digits;
    bool roundUp = false;
    if (shift >= 0) {
        // Twenty digits always exceed the 19-digit largest 64-bit magnitude, so such text is
        // rejected before a huge exponent can append its zeros.
        if (static_cast<std::int64_t>(whole.size()) + shift > 20) {
            throw std::out_of_range(std::string(text) + " is beyond the currency range");
        }
        whole.append(static_cast<std::size_t>(shift), '0');
    } else {
        const std::int64_t drop = -shift;
        if (drop > static_cast<std::int64_t>(whole.size())) {
            return Currency();  // below half of 0.0001
        }
        const std::size_t keep = whole.size() - static_cast<std::size_t>(drop);
        // Only the first digit cut decides the rounding. "0.00005" has digits "5" and keep 0, so
        // it rounds up to raw 1; "0.000049" cuts "49" and the '4' keeps it at 0.
        roundUp = whole[keep] >= '5';
        whole.resize(keep);
    }

    constexpr unsigned __int128 kLimitPositive = std::numeric_limits<std::int64_t>::max();
    // The negative limit is one larger because int64 reaches -2^63 but only 2^63-1:
    // "-922337203685477.5808" parses, and the same text without the sign throws.
    const unsigned __int128 limit = negative ? kLimitPositive + 1 : kLimitPositive;
    unsigned __int128 magnitude = 0;
    for (char c : whole) {
        magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
        // The magnitude is at most the limit before each multiply, so the 128-bit value never
        // wraps, however long whole is.
        if (magnitude > limit) {
            throw std::out_of_range(std::string(text) + " is beyond the currency range");
        }
    }
    if (roundUp) {
        ++magnitude;
        if (magnitude > limit) {
            throw std::out_of_range(std::string(text) + " is beyond the currency range");
        }
    }
    Currency result;
    // Negating in 128 bits before narrowing lets a magnitude of 2^63 become the most negative
    // int64.
    result.raw_ = negative ? static_cast<std::int64_t>(-static_cast<__int128>(magnitude))
                           : static_cast<std::int64_t>(magnitude);
    return result;
}

std::string Currency::ToString() const {
    // Work on the unsigned magnitude so the most negative amount renders too.
    const bool negative = raw_ < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(raw_) : static_cast<std::uint64_t>(raw_);
    std::string text = negative ? "-" : "";
    text += std::to_string(magnitude / kScale);
    std::uint64_t fraction = magnitude % kScale;
    if (fraction != 0) {
        std::string digits = std::to_string(fraction);
        // The fraction is padded to four places and trailing zeros are dropped: raw 105000 has
        // fraction 5000, which gives "5000" then "5" and so 10.5; raw 1 gives "0001" and so
        // 0.0001.
        digits.insert(0, 4 - digits.size(), '0');
        digits.erase(digits.find_last_not_of('0') + 1);
        text += "." + digits;
    }
    return text;
}
