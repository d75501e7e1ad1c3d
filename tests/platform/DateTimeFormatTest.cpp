#include "platform/DateTimeFormat.h"

#include <gtest/gtest.h>

#include <ctime>

#include "support/EnvGuard.h"

namespace {

using Clock = std::chrono::system_clock;

// 07/03/2024 09:05:04.007 local time: month, minute and second all differ, so a
// month shown for a minute (or the other way round) is caught.
Clock::time_point SampleTime() {
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 7;
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 4;
    local.tm_isdst = -1;
    return Clock::from_time_t(std::mktime(&local)) + std::chrono::milliseconds(7);
}

TEST(FormatDateTimeTest, PatternsOfTheProgram) {
    const std::pair<std::string, std::string> cases[] = {
        {"dd/MM/yyyy hh:mm:ss", "07/03/2024 09:05:04"},
        {"dd/mm hh:nn:ss:zzz", "07/03 09:05:04:007"},
        {"dd/mm/yy hh:nn:ss:zzz", "07/03/24 09:05:04:007"},
        // "mm" not after an hour is the month, as in Delphi: "mmss" is month and seconds.
        {"mmss", "0304"},
        {"ddmmyyhhmmss", "070324090504"},
        {"d/m/yy h:n:s.z", "7/3/24 9:5:4.7"},
        {"hh:mm", "09:05"},
        {"\"dia\" dd 'às' hh", "dia 07 às 09"},
    };
    for (const auto& [pattern, expected] : cases) {
        EXPECT_EQ(platform::FormatDateTime(pattern, SampleTime()), expected) << pattern;
    }
}

TEST(FormatDateTimeTest, UsesLocalTime) {
    {
        support::EnvGuard tz("TZ", "BRT3");  // three hours behind UTC
        tzset();
        EXPECT_EQ(platform::FormatDateTime("dd/MM/yyyy hh:mm:ss", Clock::from_time_t(0)),
                  "31/12/1969 21:00:00");
    }
    tzset();
}

}  // namespace
