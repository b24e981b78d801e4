// The texts of one civil date for the month calendar: lunar date, stem-branch names, animal, sign, solar term,
// festivals, observance day and historical era. No Qt; texts are UTF-8.
#pragma once

#include <string>

namespace KvCalendarUse {

// The platform's date-time value: days since 1899-12-30 (proleptic Gregorian), the time of day as fraction.
// QDate callers: value = date.toJulianDay() - 2415019.
using TDateTime = double;

TDateTime EncodeDate(int year, int month, int day);
// The date part (the fraction is cut off toward zero, as the platform does); years before 1 come out as 0, -1, ...
void DecodeDate(TDateTime value, int& year, int& month, int& day);
// 1 Sunday .. 7 Saturday.
int DayOfWeek(TDateTime value);

bool DateToLunar(TDateTime date, int& lunarYear, int& lunarMonth, int& lunarDay, bool& isLeapMonth);
std::string GetSolarTermText(TDateTime date);
std::string GetMemorialDayText(int month, int day);
// Month and year are taken from date.
std::string GetHolidayText(int day, TDateTime date);
// A festival is held in the ordinary month: a day of a leap month (the date's) has none but the new year's eve.
std::string GetCnHolidayText(int lunarMonth, int lunarDay, TDateTime date);
// Empty unless -2069 <= year < 1949.
std::string GetEraText(int year);

// The index-th (from 1) field between separators, trimmed; skipEmpty leaves out fields empty after trimming.
std::string GetFieldText(const std::string& source, const std::string& separator, int index, bool skipEmpty);
inline std::string IfThenText(bool condition, const std::string& whenTrue, const std::string& whenFalse)
{
    return condition ? whenTrue : whenFalse;
}

// Month names for 1..12 (正 .. 腊); empty outside.
std::string GetCnMonthName(int month);

}  // namespace KvCalendarUse

// The texts of the date last given to SetDate; all empty for a date the calendar does not cover.
class TKvCalendarInfo {
public:
    void SetDate(KvCalendarUse::TDateTime value);
    KvCalendarUse::TDateTime Date() const { return date_; }

    std::string CnYear;       // 2024
    std::string CnMonth;      // 正月, 冬月, 腊月; 闰二 for a leap month
    std::string CnDay;        // 初一, 廿三
    std::string GzYear;       // changes at 立春
    std::string GzMonth;      // the solar-term month
    std::string GzDay;
    std::string Animal;       // of the lunar year
    std::string Xz;           // Western zodiac sign
    std::string SolarTerm;
    std::string Holiday;
    std::string MemorialDay;
    std::string CnHoliday;
    std::string EraName;      // empty from 1949 on

private:
    void Clear();

    KvCalendarUse::TDateTime date_ = 0;
    // The era text of the year last asked for: every day of a year has the same.
    bool eraKnown_ = false;
    int eraYear_ = 0;
    std::string eraText_;
};
