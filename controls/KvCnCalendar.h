// Chinese lunar calendar engine: civil and lunar dates, solar terms, stem-branch cycles and calendar names.
// Pure functions over constant tables, years -849 to 2100, Beijing time. Texts are UTF-8. What the conversions of
// one year share (its term days, new moons and lunar new year) is worked out once, on first use, from any thread.
#pragma once

#include <string>

namespace KvCnCalendar {

constexpr int CnFirstYear = -849;
constexpr int CnLastYear = 2100;

// Civil dates: Julian up to 1582-10-04, Gregorian from 1582-10-15.

// 1 Julian, 0 for the ten dates 1582-10-05..14 that do not exist, 2 Gregorian.
int GetCalendarKind(int year, int month, int day);
bool IsCnLeapYear(int year);
// 0 for a month outside 1..12.
int GetMonthDays(int year, int month);
int GetDayOfYear(int year, int month, int day);
// 1 is Gregorian 0001-01-01; 0 for the dropped days of October 1582.
int GetDayNumber(int year, int month, int day);
// False for a negative day number.
bool DecodeDayNumber(int dayNumber, int& year, int& month, int& day);
// 1, 0 or -1 as the first date is later, the same or earlier.
int CompareSolarDate(int y1, int m1, int d1, int y2, int m2, int d2);
int CompareLunarDate(int y1, int m1, int d1, bool leap1, int y2, int m2, int d2, bool leap2);

// Solar terms. termNo 1 = 小寒 .. 24 = 冬至; the day of the year with the time as fraction. From 1901 to 2100 the
// moment the Sun's apparent longitude reaches the term's (as the published tables give it), else the approximate
// term formula.
double GetSolarTermDay(int year, int termNo);
// termIndex = termNo - 1; false above 23.
bool GetSolarTermMoment(int year, int termIndex, int& month, int& day, int& hour, int& minute);
// The term day of a year of 1901..2100 worked out from the Sun's apparent longitude (VSOP87 with nutation and
// aberration). GetSolarTermDay reads these from a table made with it (tools/KvCnTerms), not at every start.
double ComputeApparentSolarTermDay(int year, int termNo);

// Leap months: the month after which the leap month comes (0 none), -1 outside the table.
int GetLeapMonthCode(int year);
// How many years from -849 through the year have a leap month; -1 outside the table.
int GetLeapMonthTotal(int year);

// Lunar day 1..30 and lunar month 1..12 (negated for a leap month) of a civil date.
double GetLunarDay(int year, int month, int day);
double GetLunarMonth(int year, int month, int day);

// False for a year outside -849..2100 or a date that does not exist; the outputs are then untouched.
bool SolarToLunar(int year, int month, int day, int& lunarYear, int& lunarMonth, int& lunarDay,
                  bool& isLeapMonth);
bool SolarToLunarMonthDay(int year, int month, int day, int& lunarMonth, int& lunarDay, bool& isLeapMonth);
// False for a leap month the year does not have and for a lunar date that does not occur.
bool LunarToSolar(int lunarYear, int lunarMonth, int lunarDay, bool isLeapMonth, int& year, int& month, int& day);

// Stem-branch cycles: index 0..59 has stem index mod 10 and branch index mod 12 (0 = 甲子).

// Names; an index outside the table gives an empty text.
std::string GetStemBranchName(int index);
std::string GetAnimalName(int index);
std::string GetSolarTermName(int index);  // 0 = 立春
std::string GetSignName(int index);       // 0 = 白羊
std::string GetLunarDayName(int day);     // 1..30

// -1 when stem or branch is out of range or their parities differ.
int CombineStemBranch(int stem, int branch);
bool SplitStemBranch(int index, int& stem, int& branch);

int GetYearStemBranch(int year);
// The stem-branch year changes at 立春.
int GetDateYearStemBranch(int year, int month, int day);
int GetMonthStemBranch(int year, int month, int day);
int GetDayStemBranch(int year, int month, int day);
int GetYearBranch(int year);
int GetSignIndex(int month, int day);

}  // namespace KvCnCalendar
