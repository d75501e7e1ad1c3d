/*
 * Formats doubles by first turning them into 15 significant decimal digits (ToDecimal), rounding
 * that digit string (RoundTo), then reading digits by position (DigitAt) to build the integer and
 * fraction parts in Format(). The decimal separator lives in one atomic, set from the user's
 * locale on first use, and the thousands separator is derived from it.
 */
#include "platform/NumberFormat.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale>

namespace platform {

namespace {

// Any decimal point other than ',' maps to '.', and a locale the environment names but the library
// cannot build throws, which also gives '.'.
char SeparatorFromLocale() {
    try {
        const std::locale user("");
        const char separator = std::use_facet<std::numpunct<char>>(user).decimal_point();
        return separator == ',' ? ',' : '.';
    } catch (const std::exception&) {
        return '.';
    }
}

std::atomic<char>& Separator() {
    static std::atomic<char> separator{SeparatorFromLocale()};
    return separator;
}

// A finite value as its 15 significant decimal digits: value = 0.d1d2... x 10^exponent.
struct Decimal {
    bool negative = false;
    std::string digits;  // no leading zeros; empty for zero
    int exponent = 0;    // position of the decimal point relative to the digits
};

Decimal ToDecimal(double value) {
    Decimal d;
    d.negative = std::signbit(value);
    if (value == 0) {
        return d;
    }
    char buffer[40];
    // %.14e yields one digit, the point and 14 more: 1234.5 gives "1.23450000000000e+03", so
    // digits "12345" after trimming and exponent 3 + 1 = 4, that is 0.12345 x 10^4.
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    // buffer: "d.ddddddddddddddE+xx"
    std::string text(buffer);
    const size_t e = text.find('e');
    d.digits = text.substr(0, 1) + text.substr(2, e - 2);
    d.exponent = std::atoi(text.c_str() + e + 1) + 1;
    while (!d.digits.empty() && d.digits.back() == '0') {
        d.digits.pop_back();
    }
    return d;
}

// Rounds half away from zero to `decimals` digits after the point.
void RoundTo(Decimal& d, int decimals) {
    // keep counts the digits that survive: 1.005 is digits "1005" with exponent 1, so two decimals
    // keep 3; the fourth digit '5' rounds up to "101", that is 1.01.
    const int keep = d.exponent + decimals;
    if (keep >= static_cast<int>(d.digits.size())) {
        return;
    }
    // The value is below half a unit of the last kept place, such as 0.06 with no decimals, so it
    // becomes zero.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') {
            d.digits[static_cast<size_t>(i)] = '0';
            --i;
        }
        // Every kept digit was 9, as in 9.996 to two decimals: "999" becomes "000", and a leading
        // '1' with one more exponent makes 10.
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        } else {
            ++d.digits[static_cast<size_t>(i)];
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') {
        d.digits.pop_back();
    }
}

char DigitAt(const Decimal& d, int position) {  // position 0 = first digit after the point
    const int index = d.exponent + position;
    if (index < 0 || index >= static_cast<int>(d.digits.size())) {
        return '0';
    }
    return d.digits[static_cast<size_t>(index)];
}

std::string Format(double value, int minInt, int minDec, int maxDec, bool grouping,
                   char decimalSeparator, char thousandSeparator) {
    if (std::isnan(value)) {
        return "NAN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-INF" : "INF";
    }
    Decimal d = ToDecimal(value);
    RoundTo(d, maxDec);
    std::string integer;
    for (int position = -std::max(d.exponent, 0); position < 0; ++position) {
        integer.push_back(DigitAt(d, position));
    }
    if (static_cast<int>(integer.size()) < minInt) {
        integer.insert(0, static_cast<size_t>(minInt) - integer.size(), '0');
    }
    if (grouping) {
        // Inserting from the right leaves the earlier positions valid: "1234567" gets a separator
        // at 4, then at 1, giving 1,234,567; padding zeros are grouped too.
        for (int i = static_cast<int>(integer.size()) - 3; i > 0; i -= 3) {
            integer.insert(static_cast<size_t>(i), 1, thousandSeparator);
        }
    }
    std::string fraction;
    for (int position = 0; position < maxDec; ++position) {
        fraction.push_back(DigitAt(d, position));
    }
    while (static_cast<int>(fraction.size()) > minDec && fraction.back() == '0') {
        fraction.pop_back();
    }
    std::string out;
    // The sign is kept only when a digit survived rounding, so -0.001 with two decimals prints no
    // minus.
    if (d.negative && !d.digits.empty()) {
        out.push_back('-');
    }
    out += integer;
    if (!fraction.empty()) {
        out.push_back(decimalSeparator);
        out += fraction;
    }
    return out;
}

}  // namespace

char DecimalSeparator() {
    return Separator().load();
}

void SetDecimalSeparator(char separator) {
    Separator().store(separator);
}

char ThousandSeparator() {
    return DecimalSeparator() == ',' ? '.' : ',';
}

std::string FormatFloat(std::string_view pattern, double value) {
    const size_t first = pattern.find_first_of("0#");
    if (first == std::string_view::npos) {
        return std::string(pattern);
    }
    const size_t last = pattern.find_last_of("0#");
    // The body spans the first to the last placeholder; its first '.' divides integer from
    // fraction, whatever the process's decimal separator is.
    const std::string_view body = pattern.substr(first, last - first + 1);
    const size_t point = body.find('.');
    const std::string_view integerPart = body.substr(0, point);
    const std::string_view fractionPart =
        point == std::string_view::npos ? std::string_view() : body.substr(point + 1);

    int minInt = 0;
    for (char c : integerPart) {
        minInt += c == '0' ? 1 : 0;
    }
    int minDec = 0;
    int maxDec = 0;
    for (char c : fractionPart) {
        minDec += c == '0' ? 1 : 0;
        maxDec += c == '0' || c == '#' ? 1 : 0;
    }
    const bool grouping = integerPart.find(',') != std::string_view::npos;
    return std::string(pattern.substr(0, first)) +
           Format(value, minInt, minDec, maxDec, grouping, DecimalSeparator(),
                  ThousandSeparator()) +
           std::string(pattern.substr(last + 1));
}

std::string FloatToStr(double value) {
    if (!std::isfinite(value)) {
        return Format(value, 1, 0, 0, false, '.', ',');
    }
    const Decimal d = ToDecimal(value);
    // Zero and exponents -4 to 15 print in fixed form with 15 - exponent decimals, which keeps 15
    // significant digits: 12.5 has exponent 2, so 13 decimals, with trailing zeros dropped.
    if (d.digits.empty() || (d.exponent >= -4 && d.exponent <= 15)) {
        return Format(value, 1, 0, 15 - d.exponent, false, DecimalSeparator(), ThousandSeparator());
    }
    // Scientific form: d,ddddE+x
    std::string out = d.negative ? "-" : "";
    out.push_back(d.digits[0]);
    if (d.digits.size() > 1) {
        out.push_back(DecimalSeparator());
        out.append(d.digits, 1);
    }
    // The stored exponent counts from 0.d1, so one less gives the d1.d2 form: 1E20 is stored with
    // exponent 21.
    const int exponent = d.exponent - 1;
    out += exponent < 0 ? "E-" : "E";
    out += std::to_string(std::abs(exponent));
    return out;
}

std::string FormatCurrencyBr(double value) {
    return Format(value, 1, 2, 2, true, ',', '.');
}

}  // namespace platform
