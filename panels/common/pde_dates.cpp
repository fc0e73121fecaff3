#include "panels/common/pde_dates.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// "+hhmm" / "-hhmm" of an offset east of UTC in seconds.
std::string OffsetText(long seconds) {
    const int minutes = int(std::labs(seconds) / 60 % (100 * 60)); // real zones: under 15 h
    char text[8];
    std::snprintf(text, sizeof text, "%c%02d%02d", seconds < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return text;
}

const vl::Date kJuly2005{1120219200};    // 2005-07-01 12:00 UTC
const vl::Date kJanuary2005{1104580800}; // 2005-01-01 12:00 UTC

// What daylight time adds to the standard offset. Some zones keep their
// daylight time in winter with a negative shift (Europe/Dublin: GMT in
// winter is flagged as daylight time, the summer's +0100 is standard), so
// the sign comes from the half year that is flagged.
long DaylightShift() {
    const bool julyDST = vl::IsDaylightSavingTime(kJuly2005);
    if (julyDST != vl::IsDaylightSavingTime(kJanuary2005)) {
        const long july = vl::LocalUTCOffsetSeconds(kJuly2005);
        const long january = vl::LocalUTCOffsetSeconds(kJanuary2005);
        return julyDST ? july - january : january - july;
    }
    return GetActualDSTSecondOffset();
}

} // namespace

int GetActualDSTSecondOffset() {
    tzset(); // localtime_r does not look at TZ again by itself
    return int(
        std::labs(vl::LocalUTCOffsetSeconds(kJuly2005) - vl::LocalUTCOffsetSeconds(kJanuary2005)));
}

std::string GetActualTimeZoneString() {
    tzset();
    const vl::Date now = vl::Now();
    long offset = vl::LocalUTCOffsetSeconds(now);
    if (vl::IsDaylightSavingTime(now))
        offset -= DaylightShift();
    return OffsetText(offset);
}

bool ConvertLongDateToNSDate(const vl::LongDateRec *date, char *out, int size) {
    if (!date || !out || size <= 0)
        return false;
    // The standard offset alone would put the moment an hour off on a local
    // clock wherever 2001-01-01 fell in daylight time (south of the equator),
    // and every read-back would move the value by that hour.
    tzset();
    vl::GregorianDate wall;
    wall.hour = static_cast<std::int8_t>(date->hour);
    wall.minute = static_cast<std::int8_t>(date->minute);
    const long offset = vl::LocalUTCOffsetSeconds(vl::DateFromLocalGregorian(wall));
    char hour[16], minute[16];
    std::snprintf(hour, sizeof hour, date->hour < 10 ? "0%d:" : "%d:", date->hour);
    std::snprintf(minute, sizeof minute, date->minute < 10 ? "0%d" : "%d", date->minute);
    const int n = std::snprintf(out, size_t(size), "2001-01-01 %s%s:00 %s", hour, minute,
                                OffsetText(offset).c_str());
    return n >= 0 && n < size;
}

bool ConvertNSDateToLongDate(vl::Date date, vl::LongDateRec *out) {
    if (!out)
        return false;
    tzset();
    const std::string text = vl::DescribeDate(date); // "YYYY-MM-DD HH:MM:SS +hhmm"
    out->hour = static_cast<std::int16_t>(std::atoi(text.substr(11, 2).c_str()));
    out->minute = static_cast<std::int16_t>(std::atoi(text.substr(14, 2).c_str()));
    return true;
}
