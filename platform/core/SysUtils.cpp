/*
 * Formats and reads dates through the shared FormatSettings, and turns error numbers into user
 * texts. FormatDateTime walks the format once, copying quoted text and other characters and
 * turning each run of one pattern letter into a field of the decoded date-time; the run's length
 * picks the form. TryStrToDate splits the text at DateSeparator, reads each part as one to four
 * ASCII digits and assigns the parts in the y, m, d order of ShortDateFormat, widening short years
 * around the current one. SysErrorMessage passes the system's text to LocalizedErrorText.
 */
#include "SysUtils.h"

#include <QDate>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kv {

TFormatSettings TFormatSettings::ChineseDefaults()
{
    // Each day name joins a prefix to the character of days at the weekday's index, with Sunday at
    // 0. Each of those characters is one UTF-16 unit, so indexing the QString picks it whole.
    static const char* const days = "日一二三四五六";
    static const char* const months[12] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "十一", "十二"};
    const QString dayLetters = QString::fromUtf8(days);
    TFormatSettings s;
    for (size_t i = 0; i < 7; ++i) {
        s.ShortDayNames[i] = QStringLiteral("周") + dayLetters[qsizetype(i)];
        s.LongDayNames[i] = QStringLiteral("星期") + dayLetters[qsizetype(i)];
    }
    for (size_t i = 0; i < 12; ++i) {
        s.ShortMonthNames[i] = QString::number(i + 1) + QStringLiteral("月");
        s.LongMonthNames[i] = QString::fromUtf8(months[i]) + QStringLiteral("月");
    }
    return s;
}

TFormatSettings FormatSettings = TFormatSettings::ChineseDefaults();

namespace {

QString Padded(int value, int width) { return QStringLiteral("%1").arg(value, width, 10, QChar(u'0')); }

// 0 Sunday .. 6 Saturday.
int WeekdayIndex(const TDateTimeParts& p) { return QDate(p.year, p.month, p.day).dayOfWeek() % 7; }

// The length of the run of the same letter (any case) from Pos.
int RunLength(const QString& format, int pos)
{
    // Letters compare lowered, so "Mm" is one run of two.
    const QChar letter = format[pos].toLower();
    int n = 1;
    while (pos + n < format.size() && format[pos + n].toLower() == letter)
        ++n;
    return n;
}

int CurrentYear() { return QDate::currentDate().year(); }

// A year of one or two digits moves into the 100 years around the current one.
int WidenYear(int year, int digits)
{
    // With current year C, a year Y of one or two digits becomes C's century plus Y, a century
    // lower when more than 50 above C and a century higher when 50 or more below, so it lands in
    // C-49..C+50. With C ending in 30, "95" is 65 above and drops to the previous century. Three
    // or four digits stay as written, so "024" is year 24.
    if (digits > 2)
        return year;
    const int now = CurrentYear();
    int full = now / 100 * 100 + year;
    if (full > now + 50)
        full -= 100;
    else if (full <= now - 50)
        full += 100;
    return full;
}

// The order of year, month and day in the short date format, as the letters y, m and d.
QString DateOrder(const QString& format)
{
    // Keeps the first appearance of each letter, so "dd/mm/yy" gives "dmy"; a format lacking any
    // of the three falls back to "ymd".
    QString order;
    for (QChar c : format) {
        const QChar l = c.toLower();
        if ((l == u'y' || l == u'm' || l == u'd') && !order.contains(l))
            order += l;
    }
    return order.size() == 3 ? order : QStringLiteral("ymd");
}

bool ReadNumber(const QString& part, int& value, int& digits)
{
    // isDigit alone passes other scripts' digits, such as full-width ones; the bound at '9' keeps
    // ASCII only. digits counts leading zeros, so "05" has two.
    const QString t = part.trimmed();
    if (t.isEmpty() || t.size() > 4)
        return false;
    for (QChar c : t)
        if (!c.isDigit() || c.unicode() > u'9')
            return false;
    value = t.toInt();
    digits = int(t.size());
    return true;
}

} // namespace

QString FormatDateTime(const QString& format, TDateTime value)
{
    const TDateTimeParts p = DecodeDateTime(value);
    const TFormatSettings& s = FormatSettings;
    QString out;
    bool afterHour = false;
    int i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        const QChar l = c.toLower();
        if (c == u'"' || c == u'\'') {
            const int end = int(format.indexOf(c, i + 1));
            const int stop = end < 0 ? int(format.size()) : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (l != u'y' && l != u'm' && l != u'd' && l != u'h' && l != u'n' && l != u's' && l != u'z') {
            out += c == u'/' ? s.DateSeparator : c == u':' ? s.TimeSeparator : c;
            ++i;
            continue;
        }
        const int n = RunLength(format, i);
        i += n;
        if (l == u'y') {
            out += n <= 2 ? Padded(p.year % 100, 2) : Padded(p.year, 4);
        } else if (l == u'm' && afterHour && n <= 2) {
            out += n == 1 ? QString::number(p.minute) : Padded(p.minute, 2);
        } else if (l == u'm') {
            out += n == 1 ? QString::number(p.month)
                   : n == 2 ? Padded(p.month, 2)
                   : n == 3 ? s.ShortMonthNames[size_t(p.month - 1)]
                            : s.LongMonthNames[size_t(p.month - 1)];
        } else if (l == u'd') {
            // Five or more d's expand ShortDateFormat through a recursive call with the same
            // value.
            out += n == 1 ? QString::number(p.day)
                   : n == 2 ? Padded(p.day, 2)
                   : n == 3 ? s.ShortDayNames[size_t(WeekdayIndex(p))]
                   : n == 4 ? s.LongDayNames[size_t(WeekdayIndex(p))]
                            : FormatDateTime(s.ShortDateFormat, value);
        } else if (l == u'h') {
            out += n == 1 ? QString::number(p.hour) : Padded(p.hour, 2);
        } else if (l == u'n') {
            out += n == 1 ? QString::number(p.minute) : Padded(p.minute, 2);
        } else if (l == u's') {
            out += n == 1 ? QString::number(p.second) : Padded(p.second, 2);
        } else {
            out += n == 1 ? QString::number(p.msec) : Padded(p.msec, 3);
        }
        afterHour = l == u'h';
    }
    return out;
}

bool TryStrToDate(const QString& text, TDateTime& value)
{
    const QStringList parts = text.split(FormatSettings.DateSeparator);
    if (parts.size() != 2 && parts.size() != 3)
        return false;
    QString order = DateOrder(FormatSettings.ShortDateFormat);
    // Two parts mean month and day in the format's order, and the year stays the current one:
    // "3-15" under "ymd" is month 3, day 15.
    if (parts.size() == 2)
        order.remove(u'y');
    int year = CurrentYear(), month = 0, day = 0;
    for (int k = 0; k < int(parts.size()); ++k) {
        int number = 0, digits = 0;
        if (!ReadNumber(parts[k], number, digits))
            return false;
        if (order[k] == u'y') {
            year = WidenYear(number, digits);
        } else if (order[k] == u'm') {
            month = number;
        } else {
            day = number;
        }
    }
    TDateTimeParts p;
    p.year = year;
    p.month = month;
    p.day = day;
    if (year < 1 || year > 9999)
        return false;
    return TryEncodeDateTime(p, value);
}

TDateTime StrToDate(const QString& text)
{
    TDateTime value = 0;
    if (!TryStrToDate(text, value))
        throw EConvertError((QStringLiteral("“") + text + QStringLiteral("”不是有效的日期")).toStdString());
    return value;
}

TDateTime IncMonth(TDateTime value, int months)
{
    TDateTimeParts p = DecodeDateTime(value);
    // Counts months from year zero: month 1 of year Y moved by -1 gives Y*12-1, which splits into
    // year Y-1, month 12. The day is then cut to the target month's length, so day 31 becomes 30
    // in a 30-day month, and the time fields stay as decoded.
    const int total = p.year * 12 + (p.month - 1) + months;
    p.year = total / 12;
    p.month = total % 12 + 1;
    p.day = std::min(p.day, QDate(p.year, p.month, 1).daysInMonth());
    TDateTime result = value;
    TryEncodeDateTime(p, result);
    return result;
}

TDateTime Now() { return DateTimeFromQt(QDateTime::currentDateTime()); }

namespace {
struct TErrorWords {
    int errnum;
    const char* chinese;
};

// The errors a user meets at a mail server or on a full or foreign disk.
constexpr TErrorWords kErrorWords[] = {
    {ECONNREFUSED, "服务器拒绝连接"},
    {ETIMEDOUT, "连接超时"},
    {ECONNRESET, "连接被服务器断开"},
    {EPIPE, "连接被服务器断开"},
    {ECONNABORTED, "连接已中止"},
    {ENETUNREACH, "网络不通"},
    {EHOSTUNREACH, "无法到达服务器"},
    {ENOTCONN, "没有连接到服务器"},
    {ENOSPC, "磁盘空间不足"},
    {EDQUOT, "磁盘空间不足"},
    {EACCES, "没有权限"},
    {EPERM, "没有权限"},
    {EROFS, "磁盘是只读的"},
    {ENOENT, "文件或文件夹不存在"},
};
}  // namespace

std::string LocalizedErrorText(int errnum, const std::string& english)
{
    for (const TErrorWords& words : kErrorWords)
        if (words.errnum == errnum) return std::string(words.chinese) + "（" + english + "）";
    return english;
}

std::string SysErrorMessage(int errnum)
{
    char buf[256];
    // Only the GNU strerror_r returns the text as a pointer, which may point at buf or elsewhere.
    // It is copied into a std::string before buf goes out of scope.
    return LocalizedErrorText(errnum, strerror_r(errnum, buf, sizeof buf));
}

}  // namespace kv
