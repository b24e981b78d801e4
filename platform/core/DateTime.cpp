/*
 * Converts between Qt date-times and TDateTime values, which count whole days from kEpoch and
 * carry the time of day as a fraction of kMsPerDay. DateTimeFromEpochMs uses the C library's
 * localtime_r where it can and otherwise goes through DateTimeFromQt. DateTimeToQt decodes through
 * DecodeDateTime, and TryEncodeDateTime builds values that DecodeDateTime reads back on either
 * side of the epoch.
 */
#include "DateTime.h"

#include <cmath>
#include <ctime>

namespace kv {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;
}  // namespace

TDateTime DateTimeFromQt(const QDateTime& when)
{
    if (!when.isValid()) return 0;
    QDateTime local = when.toLocalTime();
    double days = static_cast<double>(kEpoch.daysTo(local.date()));
    // For 1900-01-01 12:00 local time, daysTo gives 2 and 43200000 ms over kMsPerDay gives 0.5, so
    // the value is 2.5.
    return days + static_cast<double>(local.time().msecsSinceStartOfDay()) / kMsPerDay;
}

TDateTime DateTimeFromEpochMs(qint64 ms)
{
    // Within 1970-2037 Qt's own local time is the C library's; outside it Qt has rules of its own.
    constexpr qint64 kLastSecond = 0x7FFFFFFF;
    // Negative milliseconds become -1 so that they take the Qt path below; on the C library path,
    // ms % 1000 is therefore never negative.
    const qint64 seconds = ms >= 0 ? ms / 1000 : -1;
    std::tm local{};
    const std::time_t when = static_cast<std::time_t>(seconds);
    if (seconds < 0 || seconds > kLastSecond || !localtime_r(&when, &local))
        return DateTimeFromQt(QDateTime::fromMSecsSinceEpoch(ms));
    const QDate date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    const qint64 msOfDay = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * qint64(1000) + ms % 1000;
    return static_cast<double>(kEpoch.daysTo(date)) + static_cast<double>(msOfDay) / kMsPerDay;
}

TDateTimeParts DecodeDateTime(TDateTime value)
{
    // The value is rounded to whole milliseconds before it is split, and the division truncates
    // toward zero. For -1.25 this gives days -1 and ms -21600000, which the step below turns into
    // 06:00 on 1899-12-29.
    qint64 total = std::llround(value * kMsPerDay);
    qint64 days = total / kMsPerDay;
    qint64 ms = total % kMsPerDay;
    if (ms < 0) {
        // Before the epoch the fraction still counts forward from midnight.
        ms = -ms;
    }
    QDate date = kEpoch.addDays(days);
    TDateTimeParts parts;
    parts.year = date.year();
    parts.month = date.month();
    parts.day = date.day();
    parts.hour = static_cast<int>(ms / 3600000);
    parts.minute = static_cast<int>(ms / 60000 % 60);
    parts.second = static_cast<int>(ms / 1000 % 60);
    parts.msec = static_cast<int>(ms % 1000);
    return parts;
}

bool TryEncodeDateTime(const TDateTimeParts& p, TDateTime& value)
{
    const QDate date(p.year, p.month, p.day);
    if (!date.isValid() || !QTime::isValid(p.hour, p.minute, p.second, p.msec)) return false;
    // For 1899-12-29 06:00, days is -1 and time is 0.25, so the value is -1.25, which
    // DecodeDateTime turns back into the same parts.
    const double days = static_cast<double>(kEpoch.daysTo(date));
    const double time = static_cast<double>(((p.hour * 60 + p.minute) * 60 + p.second) * 1000 + p.msec) / kMsPerDay;
    // Before the epoch the time still counts forward from midnight.
    value = days < 0 ? days - time : days + time;
    return true;
}

QDateTime DateTimeToQt(TDateTime value)
{
    TDateTimeParts p = DecodeDateTime(value);
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second, p.msec));
}

}  // namespace kv
