#pragma once

#include <string>
#include <string_view>

// Number formatting with the process's decimal separator, which is taken from the
// user's locale at start-up and can be changed (tests set it explicitly).
// Rounding is half away from zero on the value's 15 significant digits, so
// 1.005 formats as "1,01" and -2.5 with no decimals as "-3".
namespace platform {

char DecimalSeparator();
void SetDecimalSeparator(char separator);
// "." when the decimal separator is ",", otherwise ",".
char ThousandSeparator();

// Delphi-style FormatFloat for the patterns made of '0', '#', ',' and '.':
// "0.00" gives 1234,50 and "###,###,##0.00" gives 1.234,50 (with ',' as the
// decimal separator). '0' forces a digit, '#' shows one only when needed, a ','
// anywhere before the point turns on thousands grouping. Other characters before
// the first or after the last digit placeholder are copied as they stand.
std::string FormatFloat(std::string_view pattern, double value);

// The general decimal form: up to 15 significant digits, no thousands separator,
// no trailing zeros (12,5); very large or small values in scientific form (1E20).
std::string FloatToStr(double value);

// Brazilian money form regardless of the process settings: 1.234,50.
std::string FormatCurrencyBr(double value);

}  // namespace platform
