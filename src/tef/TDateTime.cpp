/*
 * Converts between calendar dates, clock times and TDateTime's day-count doubles, and reads the
 * local clock into one. A date becomes a day count relative to 1970 through DaysFromCivil, and
 * CivilFromDays turns it back. kEpoch shifts that count so stored days start at 30 December 1899,
 * and the time of day is a fraction of kMSecsPerDay. FromTimePoint encodes the local date and time
 * separately and adds them; Now feeds it the system clock, and CurrentYear decodes Now.
 */
#include "tef/TDateTime.h"

#include <cmath>
#include <ctime>

namespace tef {

namespace {

// Days between 1 January 1970 and the civil date (proleptic Gregorian calendar).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // Counts years from March so the leap day falls last in the year; January and February belong
    // to the previous year.
    y -= m <= 2 ? 1 : 0;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year: (153*k+2)/5 is the number of days before month k counted from
    // March, e.g. 0 for March and 31 for April.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 moves the origin to 1970: for 1 January 1970, era 4 gives 584388 and doe gives
    // 135080, which sum to 719468, so the result is 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

DataDecodificada CivilFromDays(long long z) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2 ? 1 : 0)), static_cast<int>(m), static_cast<int>(d)};
}

// Days from 1970 back to 30 December 1899, -25569; encoding subtracts it and decoding adds it
// back.
const long long kEpoch = DaysFromCivil(1899, 12, 30);

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

}  // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) {
        return false;
    }
    const int last = kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
    if (day > last) {
        return false;
    }
    result = static_cast<TDateTime>(
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpoch);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& result) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        millisecond < 0 || millisecond > 999) {
        return false;
    }
    // Milliseconds since midnight; 12:00 gives 43200000, and dividing by kMSecsPerDay gives 0.5.
    const long ms = ((hour * 60L + minute) * 60L + second) * 1000L + millisecond;
    result = static_cast<TDateTime>(ms) / kMSecsPerDay;
    return true;
}

DataDecodificada DecodeDate(TDateTime value) {
    // NaN, infinities and counts beyond three million days decode as 0/0/0 and never reach the
    // integer cast.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6) {
        return {};
    }
    return CivilFromDays(static_cast<long long>(std::trunc(value)) + kEpoch);
}

HoraDecodificada DecodeTime(TDateTime value) {
    if (!std::isfinite(value)) {
        return {};
    }
    // The fraction's absolute value is used, so -1.25 gives 0.25, which is 06:00; rounding can
    // reach a full day, which is held at 23:59:59.999.
    long ms = std::lround(std::fabs(value - std::trunc(value)) * kMSecsPerDay);
    if (ms >= kMSecsPerDay) {
        ms = kMSecsPerDay - 1;
    }
    HoraDecodificada h;
    h.Milissegundo = static_cast<int>(ms % 1000);
    ms /= 1000;
    h.Segundo = static_cast<int>(ms % 60);
    ms /= 60;
    h.Minuto = static_cast<int>(ms % 60);
    h.Hora = static_cast<int>(ms / 60);
    return h;
}

TDateTime FromTimePoint(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    const auto seconds = floor<std::chrono::seconds>(t);
    const long millis = static_cast<long>(duration_cast<milliseconds>(t - seconds).count());
    const std::time_t time = system_clock::to_time_t(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    TDateTime date = 0;
    TDateTime clock = 0;
    TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date);
    // A leap second (tm_sec 60) is held at 59, which TryEncodeTime accepts.
    TryEncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                  static_cast<int>(millis), clock);
    return date + clock;
}

TDateTime Now() {
    return FromTimePoint(std::chrono::system_clock::now());
}

int CurrentYear() {
    return DecodeDate(Now()).Ano;
}

}  // namespace tef
