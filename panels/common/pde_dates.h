// Time-zone and date helpers of the clock control, which keeps an hour and
// a minute and shows them in a time picker as a moment on 2001-01-01.
#pragma once

#include <string>

#include "platform/dates.h"

// |offset on 2005-07-01 12:00 UTC - offset on 2005-01-01 12:00 UTC| of the
// local zone, in seconds (0 for a zone without daylight time).
int GetActualDSTSecondOffset();

// The local zone's standard (non-daylight) offset as sign and four digits:
// "+0900", "-0330", "+0545", "+0000".
std::string GetActualTimeZoneString();

// "2001-01-01 HH:MM:00 +hhmm" from the record's hour and minute, written
// zero-terminated into out (size bytes; 26 are enough). The offset is the
// local zone's on that day, so the moment shows HH:MM on a local clock and
// ConvertNSDateToLongDate gives HH:MM back (in zones north of the equator
// that is the standard offset). false without record or buffer, or when the
// text does not fit.
bool ConvertLongDateToNSDate(const vl::LongDateRec *date, char *out, int size);

// Hour and minute of the moment's description in the local zone
// (vl::DescribeDate, characters 11-12 and 14-15) into the record; its other
// fields are left alone. false without record.
bool ConvertNSDateToLongDate(vl::Date date, vl::LongDateRec *out);
