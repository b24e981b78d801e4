// Stands in for the class library's TDateTime: days since 1899-12-30 00:00 local time, the time of day as fraction.
#pragma once

#include <QDateTime>

namespace kv {

using TDateTime = double;

struct TDateTimeParts {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, msec = 0;
};

// Local time; an invalid QDateTime gives 0.
TDateTime DateTimeFromQt(const QDateTime& when);
// The local time of a moment in milliseconds since 1970 UTC, as DateTimeFromQt gives it; the zone is read as the C
// library last read it (tzset), not looked up again on every call.
TDateTime DateTimeFromEpochMs(qint64 ms);
QDateTime DateTimeToQt(TDateTime value);
// Rounded to the millisecond, as the class library decodes it.
TDateTimeParts DecodeDateTime(TDateTime value);
// The value of the parts, as the class library encodes them; false for a date or time of day that does not exist.
bool TryEncodeDateTime(const TDateTimeParts& parts, TDateTime& value);

}  // namespace kv
