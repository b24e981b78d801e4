// Stands in for the class library's date formatting and conversion: the locale's format settings (pinned to
// zh_CN with the separator "-"), FormatDateTime, StrToDate, IncMonth and Now; SysErrorMessage.
#pragma once

#include <QString>
#include <array>
#include <string>

#include "DateTime.h"
#include "Exception.h"

namespace kv {

struct TFormatSettings {
    QChar DateSeparator = u'-';
    QChar TimeSeparator = u':';
    // Letters y, m (or M) and d in the order the short date is written; '/' stands for DateSeparator.
    QString ShortDateFormat = QStringLiteral("yyyy-MM-dd");
    std::array<QString, 7> ShortDayNames;    // Sunday first
    std::array<QString, 7> LongDayNames;     // Sunday first
    std::array<QString, 12> ShortMonthNames; // January first
    std::array<QString, 12> LongMonthNames;  // January first

    // zh_CN: "yyyy-MM-dd", "-", 星期日 .. 星期六, 一月 .. 十二月.
    static TFormatSettings ChineseDefaults();
};

// The settings every conversion reads; the program never changes them (tests may, and put them back).
extern TFormatSettings FormatSettings;

// Formats a date-time by the class library's letters, without regard to case: yy or yyyy; m, mm, mmm (short
// name), mmmm (long name), or minutes right after an hour; d, dd, ddd (short day name), dddd (long day name),
// ddddd (the short date); h, hh; n, nn; s, ss; z, zzz; '/' the date separator, ':' the time separator; text in
// single or double quotes as it stands; any other character as it stands.
QString FormatDateTime(const QString& format, TDateTime value);

// Reads a date written in the order of ShortDateFormat with DateSeparator between the numbers; without a year the
// current one. A year of one or two digits lies within 50 years of the current one. False when it is no date.
bool TryStrToDate(const QString& text, TDateTime& value);
// As TryStrToDate; raises EConvertError "“<text>”不是有效的日期" when the text is no date.
TDateTime StrToDate(const QString& text);

// The date so many months later (earlier when negative), the day cut to the month's last; the time stays.
TDateTime IncMonth(TDateTime value, int months);
// The current local date and time.
TDateTime Now();

// The system's text for an error number as a Chinese system words it: the common socket and file errors in
// Chinese with the system's English text kept as the detail ("磁盘空间不足（No space left on device）"); any
// other error in the system's words alone.
std::string SysErrorMessage(int errnum);

// A socket or file error text in the same form: the Chinese for errnum in front of the English text, which stays
// whole as the detail; the English text alone when errnum has no Chinese.
std::string LocalizedErrorText(int errnum, const std::string& english);

}  // namespace kv
