/*
 * Turns a civil date, held as the platform's day count, into the texts of a month calendar. A day
 * count goes to year, month and day through the day-count routines here. It then goes through
 * KvCnCalendar's lunar conversion, stem-branch and term functions, and through fixed tables of
 * names, festivals, observance days and era rows. TKvCalendarInfo::SetDate clears every text,
 * checks the range, converts to lunar once and fills each field from that one result. It keeps the
 * last era text with its year, so other days of the same year skip the era search. The era table
 * is parsed into rows on first use and kept for the rest of the run.
 */
#include "KvCalendarUse.h"

#include "KvCnCalendar.h"

#include <charconv>
#include <cmath>
#include <vector>

using namespace KvCnCalendar;

namespace KvCalendarUse {

namespace {

// Indexed by month - 1 through GetCnMonthName, which checks the range first.
constexpr const char* CnMonthNames[12] = {"正", "二", "三", "四", "五", "六", "七", "八", "九", "十", "冬", "腊"};

constexpr const char* CnEraTable[] = {
#include "KvCnEraTable.inc"
};
// Pins the row count, so a change to the included rows that adds or drops a row fails to compile
// until this number is changed as well.
static_assert(std::size(CnEraTable) == 529);

struct TMemorialDay {
    int month;
    int day;
    const char* text;
};
// Searched front to back by GetMemorialDayText, so the first entry with a matching month and day
// wins. Each month and day pair appears once here.
constexpr TMemorialDay MemorialDays[] = {
    {2, 2, "湿地日"},   {2, 10, "气象节"},  {3, 3, "爱耳日"},   {3, 12, "植树节"},  {3, 14, "警察日"},
    {3, 15, "消费节"},  {3, 21, "森林日"},  {3, 22, "水日"},    {3, 23, "气象日"},  {4, 7, "卫生日"},
    {4, 22, "地球日"},  {5, 8, "红十字"},   {5, 12, "护士节"},  {5, 15, "家庭日"},  {5, 17, "电信日"},
    {5, 18, "博物馆"},  {5, 19, "助残日"},  {5, 23, "牛奶日"},  {5, 31, "无烟日"},  {6, 5, "环境日"},
    {6, 6, "爱眼日"},   {6, 23, "体育日"},  {6, 25, "土地日"},  {6, 26, "反毒品"},  {7, 11, "人口日"},
    {9, 8, "扫盲日"},   {9, 17, "和平日"},  {9, 20, "爱牙日"},  {9, 22, "聋人节"},  {9, 27, "旅游日"},
    {10, 4, "动物日"},  {10, 6, "老人节"},  {10, 7, "住房日"},  {10, 9, "邮政日"},  {10, 15, "盲人节"},
    {10, 16, "粮食日"}, {11, 8, "记者日"},  {11, 9, "消防日"},  {11, 17, "大学生"}, {12, 9, "足球日"},
    {12, 24, "平安夜"},
};

// One parsed era row. start is the first civil year the row covers and offset is the era's years
// before that row. The four texts are joined by GetEraText. A row ends where the next row starts.
struct TEraRow {
    int start;
    int offset;
    std::string dynasty;
    std::string temple;
    std::string personal;
    std::string era;
};

// Accepts the text only if from_chars reads all of it as a decimal int. Empty text, a trailing
// character or a value outside int range all give 0.
int FieldNumber(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

const std::vector<TEraRow>& EraRows()
{
    // A static local is initialised once even when callers race, so the table is split and parsed
    // a single time. Fields 1 and 3 become numbers, fields 4 to 7 text, and field 2 is not read.
    static const std::vector<TEraRow> rows = [] {
        std::vector<TEraRow> parsed;
        for (const char* row : CnEraTable) {
            parsed.push_back({FieldNumber(GetFieldText(row, ",", 1, false)), FieldNumber(GetFieldText(row, ",", 3, false)),
                              GetFieldText(row, ",", 4, false), GetFieldText(row, ",", 5, false),
                              GetFieldText(row, ",", 6, false), GetFieldText(row, ",", 7, false)});
        }
        return parsed;
    }();
    return rows;
}

// Days from 0000-03-01 based counting (proleptic Gregorian), after H. Hinnant's civil-date algorithms.
long long DaysFromCivil(long long year, int month, int day)
{
    // Years are counted from March, so January and February belong to the year before and the leap
    // day falls at the end of the counted year.
    year -= month <= 2;
    // Floor division for negative years: year -1 gives (-1 - 399) / 400 = -1, not 0.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    // Day of the year counted from 1 March: March gives (0 + 2) / 5 = 0, April (153 + 2) / 5 = 31,
    // February (153 * 11 + 2) / 5 = 337.
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra;
}

void CivilFromDays(long long days, int& year, int& month, int& day)
{
    // Floor division again, so counts before 0000-03-01 fall into era -1.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    // Removes the leap days of the era before dividing by 365. At dayOfEra 1460, the leap day that
    // closes the fourth year, it gives 1459 / 365 = 3, not 4.
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Months 1 and 2 were counted at the end of the year before, so they move up one civil year.
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2));
}

// Traced: year 1899 with month 12, era 4, yearOfEra 299, dayOfYear 304, dayOfEra 109511. That
// gives 4 * 146097 + 109511 = 693899, so EncodeDate(1899, 12, 30) is 0.
const long long DayZero = DaysFromCivil(1899, 12, 30);

bool IsNthWeekday(int day, TDateTime date, int weekday, int n)
{
    // Days 8 to 14 give (day - 1) / 7 = 1, the second week. The weekday uses DayOfWeek's 1 for
    // Sunday.
    return DayOfWeek(date) == weekday && (day - 1) / 7 == n - 1;
}

// A festival is held once a year, in the ordinary month: a leap month's days get none, but the last day of a
// leap twelfth month is still the eve of the new year.
std::string LunarHolidayText(int lunarMonth, int lunarDay, bool isLeapMonth, TDateTime date)
{
    // A leap month maps to 0, which matches none of the cases below, so its days get no festival
    // from the switch.
    const int festivalMonth = isLeapMonth ? 0 : lunarMonth;
    switch (lunarDay) {
    case 1:
        return festivalMonth == 1 ? "春节" : "";
    case 5:
        return festivalMonth == 5 ? "端午节" : "";
    case 7:
        return festivalMonth == 7 ? "七夕节" : "";
    case 8:
        return festivalMonth == 12 ? "腊八节" : "";
    case 9:
        return festivalMonth == 9 ? "重阳节" : "";
    case 15:
        if (festivalMonth == 8)
            return "中秋节";
        return festivalMonth == 1 ? "元宵节" : "";
    default:
        break;
    }
    // Past the switch, only month 12 (leap or not) can still get a text. The next day is checked
    // for lunar 1-1, so the eve is found whether the month has 29 or 30 days, and a failed
    // conversion gives none.
    if (lunarMonth != 12)
        return "";
    int nextYear = 0, nextMonth = 0, nextDay = 0;
    bool nextLeap = false;
    if (DateToLunar(date + 1, nextYear, nextMonth, nextDay, nextLeap) && nextMonth == 1 && nextDay == 1)
        return "除夕";
    return "";
}

}  // namespace

// 1900-01-01 traces to 693901 days, and 693901 - 693899 = 2.
TDateTime EncodeDate(int year, int month, int day)
{
    return static_cast<TDateTime>(DaysFromCivil(year, month, day) - DayZero);
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    CivilFromDays(static_cast<long long>(std::trunc(value)) + DayZero, year, month, day);
}

int DayOfWeek(TDateTime value)
{
    const long long days = static_cast<long long>(std::trunc(value));
    // Day 0 gives 6 % 7 + 1 = 7, Saturday. The second modulo keeps negative counts in range: day
    // -1 gives ((5 % 7) + 7) % 7 + 1 = 6, Friday.
    return static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
}

bool DateToLunar(TDateTime date, int& lunarYear, int& lunarMonth, int& lunarDay, bool& isLeapMonth)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    return SolarToLunar(year, month, day, lunarYear, lunarMonth, lunarDay, isLeapMonth);
}

std::string GetSolarTermText(TDateTime date)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    // A civil month holds two terms, 0-based indexes 2 * (month - 1) and the next, counted from
    // 小寒. Names count from 立春, so January gives (2 + 20 + 0) % 24 = 22 (小寒) and 23 (大寒).
    for (int second = 0; second <= 1; ++second) {
        int termMonth = 0, termDay = 0, hour = 0, minute = 0;
        // The moment must land on this very month and day. A term whose moment MomentOfTermDay
        // moved into another month matches nothing.
        if (GetSolarTermMoment(year, 2 * (month - 1) + second, termMonth, termDay, hour, minute) &&
            termMonth == month && termDay == day)
            return GetSolarTermName((2 * month + 20 + second) % 24);
    }
    return "";
}

std::string GetMemorialDayText(int month, int day)
{
    for (const TMemorialDay& memorial : MemorialDays) {
        if (memorial.month == month && memorial.day == day)
            return memorial.text;
    }
    return "";
}

std::string GetHolidayText(int day, TDateTime date)
{
    constexpr int Sunday = 1, Thursday = 5;
    int year = 0, month = 0, dateDay = 0;
    // Only month is read from date, and the weekday tests read date as well, so day is expected to
    // be date's own day of the month.
    DecodeDate(date, year, month, dateDay);
    switch (month) {
    case 1:
        return day == 1 ? "元旦节" : "";
    case 2:
        return day == 14 ? "情人节" : "";
    case 3:
        return day == 8 ? "妇女节" : "";
    case 4:
        return day == 1 ? "愚人节" : "";
    case 5:
        if (day == 1)
            return "劳动节";
        if (day == 4)
            return "青年节";
        // The second Sunday of May, days 8 to 14.
        return IsNthWeekday(day, date, Sunday, 2) ? "母亲节" : "";
    case 6:
        if (day == 1)
            return "儿童节";
        return IsNthWeekday(day, date, Sunday, 3) ? "父亲节" : "";
    case 7:
        return day == 1 ? "建党节" : "";
    case 8:
        return day == 1 ? "建军节" : "";
    case 9:
        return day == 10 ? "教师节" : "";
    case 10:
        if (day == 1)
            return "国庆节";
        if (day == 6)
            return "老人节";
        return day == 31 ? "万圣节" : "";
    case 11:
        if (day == 8)
            return "记者日";
        // The fourth Thursday of November, days 22 to 28.
        return IsNthWeekday(day, date, Thursday, 4) ? "感恩节" : "";
    case 12:
        return day == 25 ? "圣诞节" : "";
    default:
        return "";
    }
}

std::string GetCnHolidayText(int lunarMonth, int lunarDay, TDateTime date)
{
    int year = 0, month = 0, day = 0;
    bool isLeapMonth = false;
    // Only the leap flag comes from converting date; the month and day are used as passed. A
    // failed conversion counts as not a leap month.
    return LunarHolidayText(lunarMonth, lunarDay, DateToLunar(date, year, month, day, isLeapMonth) && isLeapMonth,
                            date);
}

std::string GetEraText(int year)
{
    if (year < -2069 || year >= 1949)
        return "";
    const std::vector<TEraRow>& rows = EraRows();
    // Rows are ordered by start, and row i covers start <= year < the next row's start. The last
    // row therefore only closes the one before it and never matches itself.
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        const TEraRow& row = rows[i];
        if (row.start > year || year >= rows[i + 1].start)
            continue;
        // The offset counts the years the era ran before this row (1279 is the 16th year of 至元).
        const int eraYear = year - row.start + 1 + row.offset;
        // The first year of an era reads 元 instead of 1.
        const std::string number = eraYear == 1 ? std::string("元") : std::to_string(eraYear);
        return "[" + row.dynasty + "]" + row.temple + " " + row.personal + " " + row.era + number + "年";
    }
    return "";
}

std::string GetFieldText(const std::string& source, const std::string& separator, int index, bool skipEmpty)
{
    // An index below 1 or an empty separator gives empty text without scanning.
    if (index < 1 || separator.empty())
        return "";
    const auto trimmed = [](const std::string& text) {
        const size_t first = text.find_first_not_of(" \t\r\n");
        if (first == std::string::npos)
            return std::string();
        return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    };
    int counted = 0;
    size_t start = 0;
    while (true) {
        const size_t end = source.find(separator, start);
        // With no separator left, npos as the length takes the rest of the string as the last
        // field.
        const std::string field = trimmed(source.substr(start, end == std::string::npos ? end : end - start));
        // With ",a,,b", index 2 gives "a" when empty fields count and "b" when skipEmpty drops
        // them.
        if (!(skipEmpty && field.empty()) && ++counted == index)
            return field;
        // An index past the last field gives empty text.
        if (end == std::string::npos)
            return "";
        start = end + separator.size();
    }
}

std::string GetCnMonthName(int month)
{
    return month >= 1 && month <= 12 ? CnMonthNames[month - 1] : "";
}

}  // namespace KvCalendarUse

using namespace KvCalendarUse;

void TKvCalendarInfo::Clear()
{
    // Clears all thirteen texts; date_ and the era cache are kept.
    for (std::string* text : {&CnYear, &CnMonth, &CnDay, &GzYear, &GzMonth, &GzDay, &Animal, &Xz, &SolarTerm,
                              &Holiday, &MemorialDay, &CnHoliday, &EraName})
        text->clear();
}

void TKvCalendarInfo::SetDate(TDateTime value)
{
    // Stored before the range check, so Date() returns the value even when every text stays empty.
    date_ = value;
    Clear();
    // The platform's date type holds 0001-01-01 to 9999-12-31.
    if (!(value >= EncodeDate(1, 1, 1) && value < EncodeDate(10000, 1, 1)))
        return;
    int year = 0, month = 0, day = 0;
    DecodeDate(value, year, month, day);
    int lunarYear = 0, lunarMonth = 0, lunarDay = 0;
    bool isLeap = false;
    // Years past the table (and the dropped days of October 1582) get no texts at all.
    if (!SolarToLunar(year, month, day, lunarYear, lunarMonth, lunarDay, isLeap))
        return;

    CnYear = std::to_string(lunarYear);
    // A leap month gets 闰 and no 月: leap month 2 reads 闰二, the ordinary month 2 reads 二月.
    CnMonth = isLeap ? "闰" + GetCnMonthName(lunarMonth) : GetCnMonthName(lunarMonth) + "月";
    CnDay = GetLunarDayName(lunarDay);
    GzYear = GetStemBranchName(GetDateYearStemBranch(year, month, day));
    GzMonth = GetStemBranchName(GetMonthStemBranch(year, month, day));
    GzDay = GetStemBranchName(GetDayStemBranch(year, month, day));
    Animal = GetAnimalName(GetYearBranch(lunarYear));
    Xz = GetSignName(GetSignIndex(month, day));
    SolarTerm = GetSolarTermText(value);
    Holiday = GetHolidayText(day, value);
    MemorialDay = GetMemorialDayText(month, day);
    // Passes the flag from the conversion above instead of calling GetCnHolidayText, which would
    // convert the date again.
    CnHoliday = LunarHolidayText(lunarMonth, lunarDay, isLeap, value);
    // The era text depends only on the civil year, so it is searched again only when the year
    // changes. eraKnown_ stops the first call from trusting eraYear_'s initial 0.
    if (!eraKnown_ || eraYear_ != year) {
        eraText_ = GetEraText(year);
        eraYear_ = year;
        eraKnown_ = true;
    }
    EraName = eraText_;
}
