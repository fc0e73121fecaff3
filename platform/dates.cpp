// Date helpers over the C library's local-time functions.
#include "platform/dates.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <sys/time.h>

namespace vl {

namespace {

// A time the calendar cannot show (a corrupt file's, or NaN) is taken as the epoch: converting
// it to time_t would overflow, and localtime_r fails past the years an int holds.
struct tm LocalTm(Date at) {
    // floor rounds toward the earlier second, so -0.5 becomes -1 rather than 0.
    double seconds = std::floor(at.secondsSince1970);
    constexpr double kLimit = 67767976233316800.0; // about the year 2^31 - 1
    time_t t = seconds > -kLimit && seconds < kLimit ? static_cast<time_t>(seconds) : 0;
    struct tm tm {};
    // If the clamped time still cannot be converted, the epoch is used so the caller always gets
    // filled fields.
    if (!localtime_r(&t, &tm)) {
        t = 0;
        localtime_r(&t, &tm);
    }
    return tm;
}

} // namespace

Date Now() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    // Microseconds become the fractional part of the seconds.
    return {static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6};
}

GregorianDate LocalGregorianDate(Date at) {
    struct tm tm = LocalTm(at);
    GregorianDate g;
    g.year = tm.tm_year + 1900;
    g.month = static_cast<std::int8_t>(tm.tm_mon + 1);
    g.day = static_cast<std::int8_t>(tm.tm_mday);
    g.hour = static_cast<std::int8_t>(tm.tm_hour);
    g.minute = static_cast<std::int8_t>(tm.tm_min);
    // tm holds whole seconds only, so the fraction is added back. For example, 10.25 s gives
    // tm_sec 10 plus 0.25.
    g.second = tm.tm_sec + (at.secondsSince1970 - std::floor(at.secondsSince1970));
    return g;
}

Date DateFromLocalGregorian(const GregorianDate &g) {
    struct tm tm {};
    tm.tm_year = g.year - 1900;
    tm.tm_mon = g.month - 1;
    tm.tm_mday = g.day;
    tm.tm_hour = g.hour;
    tm.tm_min = g.minute;
    double whole = std::floor(g.second);
    tm.tm_sec = static_cast<int>(whole);
    // -1 lets mktime decide whether daylight saving time applies at that moment.
    tm.tm_isdst = -1;
    return {static_cast<double>(mktime(&tm)) + (g.second - whole)};
}

Date DateFromUTC(int year, int month, int day, int hour, int minute, int second) {
    struct tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm normalizes fields that are out of range, so month 13 becomes January of the next
    // year.
    return {static_cast<double>(timegm(&tm))};
}

std::optional<Date> CheckedDateFromUTC(int year, int month, int day, int hour, int minute,
                                       int second) {
    // Day 31 is accepted in every month, so 31 February rolls into March through timegm. Second 60
    // allows a leap second.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 60)
        return std::nullopt;
    return DateFromUTC(year, month, day, hour, minute, second);
}

long LocalUTCOffsetSeconds(Date at) {
    return LocalTm(at).tm_gmtoff;
}

bool IsDaylightSavingTime(Date at) {
    return LocalTm(at).tm_isdst > 0;
}

std::string DescribeDate(Date at) {
    struct tm tm = LocalTm(at);
    long off = tm.tm_gmtoff;
    char sign = off < 0 ? '-' : '+';
    if (off < 0)
        off = -off;
    char buf[64];
    // The offset prints as hours and minutes. For example, -18000 s gives "-0500".
    snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d %c%02ld%02ld", tm.tm_year + 1900,
             tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, sign, off / 3600,
             (off % 3600) / 60);
    return buf;
}

std::optional<Date> ParseDateDescription(const std::string &text) {
    int y, mo, d, h, mi, s, n = 0;
    char sign;
    unsigned zone;
    // Requiring 25 characters, and requiring %n to reach 25, means the whole text was consumed.
    // For example, "2001-01-01 12:00:00 +0130" passes this check.
    if (text.size() != 25 ||
        sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d %c%4u%n", &y, &mo, &d, &h, &mi, &s, &sign,
               &zone, &n) != 8 ||
        n != 25 || (sign != '+' && sign != '-'))
        return std::nullopt;
    const auto utc = CheckedDateFromUTC(y, mo, d, h, mi, s);
    if (!utc || zone % 100 > 59)
        return std::nullopt;
    // The fields are local time, so the offset is subtracted. For example, +0130 gives 5400 s, and
    // 12:00 at +0130 is 10:30 UTC.
    long off = static_cast<long>(zone / 100) * 3600 + static_cast<long>(zone % 100) * 60;
    if (sign == '-')
        off = -off;
    return Date{utc->secondsSince1970 - static_cast<double>(off)};
}

std::string FormatLocalDate(Date at, const char *strftimeFormat) {
    if (!strftimeFormat)
        return {};
    struct tm tm = LocalTm(at);
    char buf[256];
    // strftime returns 0 when the result does not fit in 256 bytes, which yields an empty string.
    size_t n = strftime(buf, sizeof buf, strftimeFormat, &tm);
    return std::string(buf, n);
}

} // namespace vl
