/*
 * Formats a time point as local time by walking a pattern in runs of one letter, case-insensitive.
 * Each run becomes a zero-padded field; quoted text is copied without its quotes; runs of '/' and
 * ':' become the date and time separators; anything else is copied as it is. The last letter seen
 * before a run of 'm' decides between minutes and month.
 */
#include "platform/DateTimeFormat.h"

#include <cctype>
#include <ctime>

namespace platform {

namespace {

// Pads with zeros up to minDigits but never cuts: (7, 2) gives "07", (2024, 2) gives "2024".
void AppendNumber(std::string& out, long value, int minDigits) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < minDigits) {
        out.append(static_cast<size_t>(minDigits) - digits.size(), '0');
    }
    out += digits;
}

}  // namespace

std::string FormatDateTime(std::string_view pattern, std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    // Flooring to whole seconds keeps millis in 0..999 also for times before the epoch;
    // 12:00:00.045 gives 45.
    const auto seconds = floor<std::chrono::seconds>(t);
    const long millis = static_cast<long>(duration_cast<milliseconds>(t - seconds).count());
    const std::time_t time = system_clock::to_time_t(seconds);
    std::tm local{};
    localtime_r(&time, &local);

    std::string out;
    char lastLetter = '\0';
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '"' || c == '\'') {
            // A quote with no closing match copies the rest of the pattern and ends the walk.
            const size_t end = pattern.find(c, i + 1);
            const size_t stop = end == std::string_view::npos ? pattern.size() : end;
            out.append(pattern.substr(i + 1, stop - i - 1));
            i = stop == pattern.size() ? stop : stop + 1;
            continue;
        }
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        size_t count = 1;
        while (i + count < pattern.size() &&
               std::tolower(static_cast<unsigned char>(pattern[i + count])) == letter) {
            ++count;
        }
        switch (letter) {
            case 'd':
                AppendNumber(out, local.tm_mday, count >= 2 ? 2 : 1);
                break;
            case 'm':
                // Letters only update lastLetter, so "hh:mm" gives minutes and "dd/mm" gives the
                // month.
                if (lastLetter == 'h') {
                    AppendNumber(out, local.tm_min, count >= 2 ? 2 : 1);
                } else {
                    AppendNumber(out, local.tm_mon + 1, count >= 2 ? 2 : 1);
                }
                break;
            case 'y':
                // "y" and "yy" both give two digits (2024 gives "24"); three or more give "2024".
                if (count <= 2) {
                    AppendNumber(out, (local.tm_year + 1900) % 100, 2);
                } else {
                    AppendNumber(out, local.tm_year + 1900, 4);
                }
                break;
            case 'h':
                AppendNumber(out, local.tm_hour, count >= 2 ? 2 : 1);
                break;
            case 'n':
                AppendNumber(out, local.tm_min, count >= 2 ? 2 : 1);
                break;
            case 's':
                AppendNumber(out, local.tm_sec, count >= 2 ? 2 : 1);
                break;
            case 'z':
                // "z" and "zz" give 45 ms as "45", while "zzz" gives "045".
                AppendNumber(out, millis, count >= 3 ? 3 : 1);
                break;
            case '/':
                out.append(count, kDateSeparator);
                break;
            case ':':
                out.append(count, kTimeSeparator);
                break;
            default:
                // Unknown runs such as "T" or blanks are copied as they are.
                out.append(pattern.substr(i, count));
                break;
        }
        if (std::isalpha(static_cast<unsigned char>(letter))) {
            lastLetter = letter;
        }
        i += count;
    }
    return out;
}

}  // namespace platform
