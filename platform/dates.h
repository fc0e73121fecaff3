// Dates: absolute moments, the local calendar, the local zone's offset, the
// textual description the panels parse, and the platform's date records.
// Local time follows the process time zone ($TZ, tzset()).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vl {

// An absolute moment: seconds since 1970-01-01 00:00:00 UTC.
struct Date {
    double secondsSince1970 = 0.0;
    bool operator==(const Date &) const = default;
};

Date Now();

// The platform's 28-byte calendar record; the panels use hour and minute.
struct LongDateRec {
    std::int16_t era, year, month, day, hour, minute, second;
    std::int16_t dayOfWeek, dayOfYear, weekOfYear, pm, res1, res2, res3;
};
static_assert(sizeof(LongDateRec) == 28);

// A calendar date and time of day (in whatever zone the caller chose).
struct GregorianDate {
    std::int32_t year = 2001;
    std::int8_t month = 1, day = 1, hour = 0, minute = 0;
    double second = 0.0;
};

GregorianDate LocalGregorianDate(Date at); // the local calendar at that moment
// The moment the local calendar shows g; a time skipped or repeated by a
// daylight change is resolved by mktime.
Date DateFromLocalGregorian(const GregorianDate &g);
Date DateFromUTC(int year, int month, int day, int hour, int minute, int second);
// The same for fields read from outside: nullopt unless month is 1-12, day
// 1-31, hour 0-23, minute 0-59 and second 0-60.
std::optional<Date> CheckedDateFromUTC(int year, int month, int day, int hour, int minute,
                                       int second);

// Local zone offset east of UTC in seconds at that moment (daylight included),
// and whether daylight saving time is in force then.
long LocalUTCOffsetSeconds(Date at);
bool IsDaylightSavingTime(Date at);

// "YYYY-MM-DD HH:MM:SS +HHMM" in the local zone, and its parser (any offset;
// nullopt on any other form). Describing in the local zone keeps the hour
// and minute a user picked, whatever the zone.
std::string DescribeDate(Date at);
std::optional<Date> ParseDateDescription(const std::string &text);

// strftime of the local calendar, e.g. FormatLocalDate(Now(), "%Y%m%d%H%M").
std::string FormatLocalDate(Date at, const char *strftimeFormat);

} // namespace vl
