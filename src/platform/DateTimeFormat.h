#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace platform {

// Formats `t` in local time with the Delphi FormatDateTime letters the program uses:
//   d, dd        day of the month (dd: two digits)
//   m, mm, M, MM month, or the minutes when the previous letter specifier was h/hh
//                ("hh:mm" is minutes, "mmss" and "dd/MM" are the month)
//   yy, yyyy     two- or four-digit year
//   h, hh        hour of the 24-hour clock
//   n, nn        minutes
//   s, ss        seconds
//   z, zzz       milliseconds
//   / and :      the system's date and time separators ("/" and ":" here)
// Letters are case-insensitive; any other character is copied as it stands, and
// text between double or single quotes is copied without the quotes.
std::string FormatDateTime(std::string_view pattern, std::chrono::system_clock::time_point t =
                                                         std::chrono::system_clock::now());

// The system's separators used for "/" and ":" in patterns.
inline constexpr char kDateSeparator = '/';
inline constexpr char kTimeSeparator = ':';

}  // namespace platform
