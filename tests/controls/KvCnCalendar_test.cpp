/*
 * Tests the core lunisolar calendar: day numbers over a calendar that switches from Julian to
 * Gregorian in October 1582, lunar conversions both ways, leap-month codes, solar-term moments and
 * the stem-branch cycles. Small tables pin known dates. Three sweeps cover every day of
 * 1901..2100: one against a published lunar-month table read from a data file, one round-tripping
 * through LunarToSolar, and one checking month lengths and months per year. ForEachDay1901To2100
 * drives the sweeps by decoding day numbers in turn, and ToLunar wraps SolarToLunar's output
 * parameters into one comparable TLunar.
 */
#include "KvCnCalendar.h"
#include "KvTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

using namespace KvCnCalendar;

namespace {

// A lunar date as SolarToLunar reports it; leap marks the intercalary month that repeats the month
// number before it.
struct TLunar {
    int year;
    int month;
    int day;
    bool leap;
    bool operator==(const TLunar&) const = default;
};

// Prints year/month/day with an L before a leap month, e.g. 2023/L2/1.
std::ostream& operator<<(std::ostream& out, const TLunar& lunar)
{
    return out << lunar.year << "/" << (lunar.leap ? "L" : "") << lunar.month << "/" << lunar.day;
}

// Starts from zeros, so a failed conversion returns {0,0,0,false}. EXPECT rather than ASSERT
// records the failure and still lets the caller's comparison report the value.
TLunar ToLunar(int year, int month, int day)
{
    TLunar lunar{0, 0, 0, false};
    EXPECT_TRUE(SolarToLunar(year, month, day, lunar.year, lunar.month, lunar.day, lunar.leap))
        << year << "-" << month << "-" << day;
    return lunar;
}

// Civil date fields, written in test tables or filled by DecodeDayNumber.
struct TCivil {
    int year;
    int month;
    int day;
};

// Every day from 1901-01-01 to 2100-12-31 with its day number.
template <typename Visit>
void ForEachDay1901To2100(Visit visit)
{
    // Consecutive day numbers are consecutive real days, so stepping n by one visits each day
    // once. An ASSERT failure returns from this helper only, which ends the sweep without calling
    // the visitor again.
    const int first = GetDayNumber(1901, 1, 1);
    const int last = GetDayNumber(2100, 12, 31);
    for (int n = first; n <= last; ++n) {
        TCivil civil{};
        ASSERT_TRUE(DecodeDayNumber(n, civil.year, civil.month, civil.day));
        visit(n, civil);
    }
}

}  // namespace

TEST(KvCnCalendar, CalendarKindAndTheReformGap)
{
    EXPECT_EQ(GetCalendarKind(1582, 10, 4), 1);
    EXPECT_EQ(GetCalendarKind(1582, 10, 5), 0);
    EXPECT_EQ(GetCalendarKind(1582, 10, 14), 0);
    EXPECT_EQ(GetCalendarKind(1582, 10, 15), 2);
    EXPECT_EQ(GetCalendarKind(1582, 9, 30), 1);
    EXPECT_EQ(GetCalendarKind(-849, 1, 1), 1);

    // 1582-10-04 and 10-15 get adjacent day numbers because the ten dropped days have none of
    // their own; Julian 0001-01-01 is -1 on the same count.
    EXPECT_EQ(GetDayNumber(1582, 10, 4), 577735);
    EXPECT_EQ(GetDayNumber(1582, 10, 15), 577736) << "4 October 1582 is followed by 15 October";
    EXPECT_EQ(GetDayNumber(1582, 10, 10), 0) << "a dropped day";
    EXPECT_EQ(GetDayNumber(1, 1, 1), -1) << "Julian 0001-01-01";
    EXPECT_EQ(GetDayNumber(-849, 1, 21), -310443);
    EXPECT_EQ(GetDayNumber(2000, 1, 1), 730120);

    int y = 0, m = 0, d = 0;
    ASSERT_TRUE(DecodeDayNumber(577736, y, m, d));
    EXPECT_EQ((std::vector{y, m, d}), (std::vector{1582, 10, 15}));
    ASSERT_TRUE(DecodeDayNumber(577735, y, m, d));
    EXPECT_EQ((std::vector{y, m, d}), (std::vector{1582, 10, 4}));

    // The lunar days and the day cycle run on across the gap.
    EXPECT_EQ(ToLunar(1582, 10, 4), (TLunar{1582, 9, 18, false}));
    EXPECT_EQ(ToLunar(1582, 10, 15), (TLunar{1582, 9, 19, false}));
    // Across the gap the day cycle advances by one, as it does between any two neighbouring days;
    // +60 keeps the difference non-negative before %.
    EXPECT_EQ((GetDayStemBranch(1582, 10, 15) - GetDayStemBranch(1582, 10, 4) + 60) % 60, 1);

    // The -7 values and true leap are sentinels that show a failed conversion leaves its outputs
    // as they were.
    int ly = -7, lm = -7, ld = -7;
    bool leap = true;
    EXPECT_FALSE(SolarToLunar(1582, 10, 10, ly, lm, ld, leap)) << "a date that never was has no lunar date";
    EXPECT_EQ(ly, -7);
}

// 1500 is leap and 1700 is not, so the rule switches after the reform: every fourth year before,
// with the century exception after. Among the years before 1 in these rows, 0, -1 and -5 are leap
// and -2 is not. GetMonthDays gives October 1582 its full 31 days despite the gap, and gives 0 for
// months 0 and 13. Day of year for 2024-03-01 is 31 + 29 + 1 = 61.
TEST(KvCnCalendar, LeapYearsAndMonthLengths)
{
    const std::pair<int, bool> years[] = {{2000, true}, {1900, false}, {2024, true}, {2100, false},
                                          {1700, false}, {1500, true}, {1582, false}, {4, true},
                                          {0, true},     {-1, true},   {-5, true},   {-2, false}};
    for (const auto& [year, leap] : years)
        EXPECT_EQ(IsCnLeapYear(year), leap) << year;

    EXPECT_EQ(GetMonthDays(2024, 2), 29);
    EXPECT_EQ(GetMonthDays(1900, 2), 28);
    EXPECT_EQ(GetMonthDays(1582, 10), 31);
    EXPECT_EQ(GetMonthDays(2024, 0), 0);
    EXPECT_EQ(GetMonthDays(2024, 13), 0);
    EXPECT_EQ(GetDayOfYear(2024, 3, 1), 61);
}

TEST(KvCnCalendar, DecodingGivesTheDateOfEveryDayNumber)
{
    int y = 0, m = 0, d = 0;
    EXPECT_FALSE(DecodeDayNumber(-1, y, m, d));
    // The first day of a year is the boundary where a split into year and day of year could land
    // on the previous December.
    ASSERT_TRUE(DecodeDayNumber(GetDayNumber(2022, 1, 1), y, m, d));
    EXPECT_EQ((std::vector{y, m, d}), (std::vector{2022, 1, 1})) << "no 2021-12-32";

    // From 0 up to 2100-12-31, every day number must decode to a valid month and day that is not a
    // dropped reform day and that encodes back to the same number.
    const int last = GetDayNumber(2100, 12, 31);
    for (int n = 0; n <= last; ++n) {
        ASSERT_TRUE(DecodeDayNumber(n, y, m, d));
        ASSERT_TRUE(m >= 1 && m <= 12 && d >= 1 && d <= GetMonthDays(y, m) && GetCalendarKind(y, m, d) != 0)
            << n << " gives " << y << "-" << m << "-" << d;
        ASSERT_EQ(GetDayNumber(y, m, d), n) << y << "-" << m << "-" << d;
    }
}

// Comparisons return -1, 0 or 1. A leap month sorts after the ordinary month of the same number,
// so leap 2/1 is later than ordinary 2/29.
TEST(KvCnCalendar, ComparisonsOrderDates)
{
    EXPECT_EQ(CompareSolarDate(2024, 2, 10, 2024, 2, 9), 1);
    EXPECT_EQ(CompareSolarDate(2024, 2, 10, 2024, 2, 10), 0);
    EXPECT_EQ(CompareSolarDate(2023, 12, 31, 2024, 1, 1), -1);
    EXPECT_EQ(CompareLunarDate(2023, 2, 1, true, 2023, 2, 29, false), 1) << "the leap month comes after";
    EXPECT_EQ(CompareLunarDate(2023, 2, 5, true, 2023, 2, 5, true), 0);
    EXPECT_EQ(CompareLunarDate(2023, 2, 5, false, 2023, 3, 1, false), -1);
    EXPECT_EQ(CompareLunarDate(2024, 1, 1, false, 2023, 12, 30, false), 1);
}

// GetLeapMonthCode gives the month number the leap month follows, 0 for a year without one; a code
// of 12 puts the leap month after the twelfth month. Years -849 through 2100 have codes.
TEST(KvCnCalendar, LeapMonthCodesAndTotals)
{
    const std::pair<int, int> codes[] = {{-849, 0}, {-848, 12}, {0, 0},    {1900, 8},  {1984, 10}, {1995, 8},
                                         {2001, 4}, {2004, 2},  {2006, 7}, {2012, 4},  {2014, 9},  {2017, 6},
                                         {2020, 4}, {2023, 2},  {2025, 6}, {2033, 11}, {2024, 0},  {2100, 0}};
    for (const auto& [year, code] : codes)
        EXPECT_EQ(GetLeapMonthCode(year), code) << year;
    // Years outside -849..2100 give -1.
    EXPECT_EQ(GetLeapMonthCode(-850), -1);
    EXPECT_EQ(GetLeapMonthCode(2101), -1);

    // A plain count of the leap years in the code string.
    const std::pair<int, int> totals[] = {{-849, 0}, {-848, 1},  {-1, 311},   {0, 311},    {1, 311},
                                          {1200, 753}, {1499, 863}, {1500, 863}, {1900, 1011}, {2000, 1047},
                                          {2100, 1084}};
    for (const auto& [year, total] : totals)
        EXPECT_EQ(GetLeapMonthTotal(year), total) << year;
}

// Each listed day must be lunar 1/1 of the same year. The day before must fall in the twelfth
// month of the year before, and LunarToSolar must map 1/1 back. 1900 and 2100 test both ends of
// the table.
TEST(KvCnCalendar, SpringFestivalsAcrossTheRange)
{
    const TCivil festivals[] = {{1900, 1, 31}, {1901, 2, 19}, {1912, 2, 18}, {1949, 1, 29}, {1950, 2, 17},
                                {1966, 1, 21}, {1976, 1, 31}, {1984, 2, 2},  {1990, 1, 27}, {2000, 2, 5},
                                {2001, 1, 24}, {2008, 2, 7},  {2020, 1, 25}, {2023, 1, 22}, {2024, 2, 10},
                                {2025, 1, 29}, {2033, 1, 31}, {2034, 2, 19}, {2050, 1, 23}, {2100, 2, 9}};
    for (const TCivil& c : festivals) {
        EXPECT_EQ(ToLunar(c.year, c.month, c.day), (TLunar{c.year, 1, 1, false}));
        const int before = GetDayNumber(c.year, c.month, c.day) - 1;
        TCivil eve{};
        ASSERT_TRUE(DecodeDayNumber(before, eve.year, eve.month, eve.day));
        const TLunar lunarEve = ToLunar(eve.year, eve.month, eve.day);
        EXPECT_EQ(lunarEve.year, c.year - 1);
        EXPECT_EQ(lunarEve.month, 12);
        int y = 0, m = 0, d = 0;
        ASSERT_TRUE(LunarToSolar(c.year, 1, 1, false, y, m, d));
        EXPECT_EQ((std::vector{y, m, d}), (std::vector{c.year, c.month, c.day}));
    }
}

// Rows pair the first day of a leap month with the last day of the month before and the first day
// of the month after. For example, 2023-03-21 is 2/30 and 2023-04-20 starts month 3, so both start
// days and the month lengths between them are pinned.
TEST(KvCnCalendar, LeapMonthsBeginOnTheirDays)
{
    struct TCase {
        TCivil civil;
        TLunar lunar;
    };
    const TCase cases[] = {
        {{2023, 3, 22}, {2023, 2, 1, true}},   {{2023, 3, 21}, {2023, 2, 30, false}},
        {{2023, 4, 20}, {2023, 3, 1, false}},  {{2025, 7, 25}, {2025, 6, 1, true}},
        {{2033, 12, 22}, {2033, 11, 1, true}}, {{2034, 1, 19}, {2033, 11, 29, true}},
        {{2034, 1, 20}, {2033, 12, 1, false}}, {{2012, 5, 21}, {2012, 4, 1, true}},
        {{2020, 5, 23}, {2020, 4, 1, true}},   {{2017, 7, 23}, {2017, 6, 1, true}},
        {{2014, 10, 24}, {2014, 9, 1, true}},  {{2006, 8, 24}, {2006, 7, 1, true}},
        {{1949, 10, 1}, {1949, 8, 10, false}}, {{1900, 1, 31}, {1900, 1, 1, false}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ToLunar(c.civil.year, c.civil.month, c.civil.day), c.lunar);
        int y = 0, m = 0, d = 0;
        ASSERT_TRUE(LunarToSolar(c.lunar.year, c.lunar.month, c.lunar.day, c.lunar.leap, y, m, d)) << c.lunar;
        EXPECT_EQ((std::vector{y, m, d}), (std::vector{c.civil.year, c.civil.month, c.civil.day})) << c.lunar;
    }
}

// Each pair pins the day a month begins in 2018 and 1924; the 1924 rows also fix the second month
// at 30 days, since 03-05 to 04-04 is 30 days.
TEST(KvCnCalendar, FixedCorrectionsOf1924And2018OnlyNotTheOptionalOneOf2025)
{
    EXPECT_EQ(ToLunar(2018, 11, 7), (TLunar{2018, 9, 30, false}));
    EXPECT_EQ(ToLunar(2018, 11, 8), (TLunar{2018, 10, 1, false}));
    EXPECT_EQ(ToLunar(1924, 3, 5), (TLunar{1924, 2, 1, false}));
    EXPECT_EQ(ToLunar(1924, 4, 4), (TLunar{1924, 3, 1, false}));
    // Every published table runs 2025's third month through day 30 and starts the fourth on 28 April.
    EXPECT_EQ(ToLunar(2025, 4, 6), (TLunar{2025, 3, 9, false}));
    EXPECT_EQ(ToLunar(2025, 4, 7), (TLunar{2025, 3, 10, false}));
    EXPECT_EQ(ToLunar(2025, 4, 27), (TLunar{2025, 3, 30, false}));
    EXPECT_EQ(ToLunar(2025, 4, 28), (TLunar{2025, 4, 1, false}));
}

// SolarToLunar accepts -849..2100 and returns false for years outside that range and for a day the
// month lacks. After the two range failures, every output still holds its sentinel.
// SolarToLunarMonthDay refuses 2101 as well.
TEST(KvCnCalendar, RangeLimits)
{
    int ly = -7, lm = -7, ld = -7;
    bool leap = true;
    EXPECT_FALSE(SolarToLunar(2101, 1, 1, ly, lm, ld, leap));
    EXPECT_FALSE(SolarToLunar(-850, 6, 1, ly, lm, ld, leap));
    EXPECT_EQ((std::vector{ly, lm, ld}), (std::vector{-7, -7, -7})) << "outputs untouched";
    EXPECT_TRUE(leap);
    EXPECT_FALSE(SolarToLunarMonthDay(2101, 1, 1, lm, ld, leap));
    EXPECT_TRUE(SolarToLunar(2100, 12, 31, ly, lm, ld, leap));
    EXPECT_TRUE(SolarToLunar(-849, 6, 1, ly, lm, ld, leap));
    EXPECT_FALSE(SolarToLunar(2024, 2, 30, ly, lm, ld, leap)) << "no such day";
}

// LunarToSolar refuses a leap flag for a year without a leap month or for a month other than the
// one the leap follows, and refuses day 30 of a 29-day month. 2025's second month ends on day 29,
// which is 28 March.
TEST(KvCnCalendar, LunarToSolarRefusesDatesThatDoNotOccur)
{
    int y = 0, m = 0, d = 0;
    EXPECT_FALSE(LunarToSolar(2024, 5, 1, true, y, m, d)) << "2024 has no leap month";
    EXPECT_FALSE(LunarToSolar(2023, 3, 1, true, y, m, d)) << "2023's leap month follows the second";
    EXPECT_FALSE(LunarToSolar(2025, 2, 30, false, y, m, d)) << "2025's second month has 29 days";
    EXPECT_TRUE(LunarToSolar(2025, 2, 29, false, y, m, d));
    EXPECT_EQ((std::vector{y, m, d}), (std::vector{2025, 3, 28}));
}

// Published tables and this calendar part ways for one month in a few years; days inside are not compared.
struct TWindow {
    // Both ends are inclusive; every listed window spans exactly 30 days.
    TCivil from;
    TCivil to;
    const char* why;
};
// Nine windows of 30 days each, none overlapping; the table comparison expects 73049 - 9 * 30
// compared days, so adding, dropping or resizing a window means changing that figure too.
const TWindow SkippedWindows[] = {
    {{1914, 11, 17}, {1914, 12, 16}, "the new-moon series puts the tenth month's new moon a day late"},
    {{1916, 2, 3}, {1916, 3, 3}, "the new-moon series puts the first month's new moon a day late"},
    {{1920, 11, 10}, {1920, 12, 9}, "the new-moon series puts the tenth month's new moon a day late"},
    {{1933, 7, 22}, {1933, 8, 20}, "published tables disagree on the end of the leap fifth month"},
    {{1954, 11, 25}, {1954, 12, 24}, "published tables disagree on the start of the eleventh month"},
    {{1956, 12, 2}, {1956, 12, 31}, "published tables disagree on the start of the eleventh month"},
    {{1978, 9, 2}, {1978, 10, 1}, "published tables disagree on the start of the eighth month"},
    {{2057, 9, 28}, {2057, 10, 27}, "published tables disagree on the start of the ninth month"},
    {{2097, 8, 7}, {2097, 9, 5}, "published tables disagree on the start of the seventh month"},
};

// Recomputes both ends' day numbers on each call, scanning all nine windows.
bool InSkippedWindow(int dayNumber)
{
    for (const TWindow& w : SkippedWindows) {
        if (dayNumber >= GetDayNumber(w.from.year, w.from.month, w.from.day) &&
            dayNumber <= GetDayNumber(w.to.year, w.to.month, w.to.day))
            return true;
    }
    return false;
}

// The lunar date of every day from the first line of the published table on.
std::vector<TLunar> PublishedLunarDays(int& firstDayNumber)
{
    // Each data line holds the lunar year, the civil y-m-d of its first day, the month the leap
    // month follows (0 for none) and one digit per month, '1' for 30 days and anything else for
    // 29, with the leap month's digit right after the month it follows. All days are expanded in
    // order into one vector, indexed by day number minus firstDayNumber.
    std::ifstream file(kvtest::SourceDir() + "/tests/controls/data/lunar-months-1900-2100.txt");
    EXPECT_TRUE(file.good());
    std::vector<TLunar> days;
    std::string line;
    firstDayNumber = 0;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        int year = 0, leapAfter = 0, y = 0, m = 0, d = 0;
        char dash = 0;
        std::string lengths;
        // dash swallows the '-' between year, month and day.
        fields >> year >> y >> dash >> m >> dash >> d >> leapAfter >> lengths;
        if (days.empty())
            firstDayNumber = GetDayNumber(y, m, d);
        // Each year's first day must equal the running count of days, so a gap or overlap between
        // lines is reported at the line where it starts.
        EXPECT_EQ(firstDayNumber + static_cast<int>(days.size()), GetDayNumber(y, m, d)) << line;
        // The lengths string has 13 digits exactly when the year has a leap month.
        EXPECT_EQ(lengths.size(), leapAfter ? 13u : 12u) << line;
        size_t at = 0;
        for (int month = 1; month <= 12; ++month) {
            for (bool leap : {false, true}) {
                if (leap && month != leapAfter)
                    continue;
                // at() throws instead of reading past the end if a line has too few digits.
                const int length = lengths.at(at++) == '1' ? 30 : 29;
                for (int day = 1; day <= length; ++day)
                    days.push_back({year, month, day, leap});
            }
        }
    }
    return days;
}

TEST(KvCnCalendar, EveryDayOf1901To2100MatchesThePublishedTables)
{
    int firstDayNumber = 0;
    const std::vector<TLunar> published = PublishedLunarDays(firstDayNumber);
    // The size check stops the test if the file is missing or short, before any lookup.
    ASSERT_GT(published.size(), 73000u);
    int compared = 0;
    ForEachDay1901To2100([&](int n, const TCivil& c) {
        if (InSkippedWindow(n))
            return;
        ++compared;
        ASSERT_EQ(ToLunar(c.year, c.month, c.day), published.at(n - firstDayNumber))
            << c.year << "-" << c.month << "-" << c.day;
    });
    // 1901..2100 holds 200 * 365 + 49 leap days = 73049 days, less the nine skipped windows; a
    // smaller count means the sweep stopped early.
    EXPECT_EQ(compared, 73049 - 9 * 30);
}

TEST(KvCnCalendar, RoundTripAndMonthShapesOverEveryDayOf1901To2100)
{
    TLunar previous{0, 0, 0, false};
    int monthLength = 0;
    int monthsInYear = 0;
    int openYear = 0;
    ForEachDay1901To2100([&](int, const TCivil& c) {
        const TLunar lunar = ToLunar(c.year, c.month, c.day);
        int y = 0, m = 0, d = 0;
        ASSERT_TRUE(LunarToSolar(lunar.year, lunar.month, lunar.day, lunar.leap, y, m, d)) << lunar;
        ASSERT_EQ((std::vector{y, m, d}), (std::vector{c.year, c.month, c.day})) << lunar;

        // The first day only seeds previous, because it has nothing to follow.
        if (previous.month == 0) {
            previous = lunar;
            return;
        }
        if (lunar.day != 1) {
            // Inside a month, year, month and leap flag stay the same and the day rises by one.
            ASSERT_EQ(lunar, (TLunar{previous.year, previous.month, previous.day + 1, previous.leap}));
            monthLength = lunar.day;
        } else {
            // monthLength holds the last day seen, so at each day 1 it is the length of the month
            // just ended; months and years still open when the sweep ends are never checked.
            if (monthLength) {
                ASSERT_TRUE(monthLength == 29 || monthLength == 30) << "month ending before " << lunar;
            }
            monthLength = 1;
            if (lunar.year != previous.year) {
                // A new lunar year must start at ordinary month 1, day 1 of the next year number.
                ASSERT_EQ(lunar, (TLunar{previous.year + 1, 1, 1, false}));
                // openYear stays 0 through the partial lunar year the sweep begins in, so that
                // year's month count is skipped.
                if (openYear) {
                    ASSERT_TRUE(monthsInYear == 12 || monthsInYear == 13) << openYear;
                }
                openYear = lunar.year;
                monthsInYear = 0;
            }
            ++monthsInYear;
        }
        previous = lunar;
    });
}

TEST(KvCnCalendar, WinterSolsticeLiesInTheEleventhMonth)
{
    for (int year = 1901; year <= 2100; ++year) {
        int month = 0, day = 0, hour = 0, minute = 0;
        // Index 23 is 冬至 in GetSolarTermMoment's numbering, which starts at 小寒; it must fall in
        // the ordinary eleventh month of the same lunar year every year.
        ASSERT_TRUE(GetSolarTermMoment(year, 23, month, day, hour, minute));
        ASSERT_EQ(month, 12);
        const TLunar lunar = ToLunar(year, month, day);
        EXPECT_EQ(lunar.month, 11) << year;
        EXPECT_FALSE(lunar.leap) << year;
        EXPECT_EQ(lunar.year, year);
    }
}

TEST(KvCnCalendar, SolarTermDaysOf2024)
{
    // 小寒 .. 冬至 of 2024, Beijing time.
    const std::pair<int, int> days[24] = {{1, 6},  {1, 20}, {2, 4},  {2, 19}, {3, 5},   {3, 20},
                                          {4, 4},  {4, 19}, {5, 5},  {5, 20}, {6, 5},   {6, 21},
                                          {7, 6},  {7, 22}, {8, 7},  {8, 22}, {9, 7},   {9, 22},
                                          {10, 8}, {10, 23}, {11, 7}, {11, 22}, {12, 6}, {12, 21}};
    for (int i = 0; i < 24; ++i) {
        int month = 0, day = 0, hour = 0, minute = 0;
        ASSERT_TRUE(GetSolarTermMoment(2024, i, month, day, hour, minute));
        // GetSolarTermMoment numbers terms from 小寒 as 0 while GetSolarTermName starts at 立春, so
        // index i names as (i + 22) % 24; index 2 gives name 0, 立春.
        EXPECT_EQ(std::make_pair(month, day), days[i]) << GetSolarTermName((i + 22) % 24);
    }
    int month = 0, day = 0, hour = 0, minute = 0;
    ASSERT_TRUE(GetSolarTermMoment(2024, 2, month, day, hour, minute));
    // The hour is compared; the minutes appear only in the message.
    EXPECT_EQ((std::vector{month, day, hour}), (std::vector{2, 4, 16})) << "立春 at 16:27";
    ASSERT_TRUE(GetSolarTermMoment(2000, 23, month, day, hour, minute));
    EXPECT_EQ((std::vector{month, day, hour}), (std::vector{12, 21, 21})) << "冬至 2000 at 21:37";
    // Index 24 is past the year's terms and fails.
    EXPECT_FALSE(GetSolarTermMoment(2024, 24, month, day, hour, minute));
    // GetSolarTermDay takes 1-based term numbers from 小寒, so 3 is 立春, and returns a fractional day
    // of the year. 35 is 4 February (31 + 4), and 0.684 * 24 is about 16.4 h, i.e. 16:25.
    EXPECT_NEAR(GetSolarTermDay(2024, 3), 35.684, 0.01) << "4 February 16:25";
}

// The published term days of 1901-2100, one row a year: the day of the month of each term from 小寒 to 冬至.
std::vector<std::pair<int, std::vector<int>>> PublishedTermDays()
{
    // Each line is a year followed by 24 day-of-month values; a short or malformed line leaves
    // fields false and is reported.
    std::ifstream file(kvtest::SourceDir() + "/tests/controls/data/solar-terms-1901-2100.txt");
    EXPECT_TRUE(file.good());
    std::vector<std::pair<int, std::vector<int>>> years;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        int year = 0;
        fields >> year;
        std::vector<int> days(24);
        for (int& day : days)
            fields >> day;
        EXPECT_TRUE(fields) << line;
        years.emplace_back(year, days);
    }
    return years;
}

TEST(KvCnCalendar, TermDaysOf1901To2100MatchThePublishedTable)
{
    const auto years = PublishedTermDays();
    // Exactly 200 rows, checked by position to run 1901 upward without gaps.
    ASSERT_EQ(years.size(), 200u);
    for (int i = 0; i < 200; ++i) {
        const auto& [year, days] = years[i];
        ASSERT_EQ(year, 1901 + i);
        for (int index = 0; index < 24; ++index) {
            int month = 0, day = 0, hour = 0, minute = 0;
            ASSERT_TRUE(GetSolarTermMoment(year, index, month, day, hour, minute));
            // index / 2 + 1 is the month, since each civil month holds two terms; indices 0 and 1
            // fall in January.
            EXPECT_EQ(std::make_pair(month, day), std::make_pair(index / 2 + 1, days[index]))
                << year << " " << GetSolarTermName((index + 22) % 24);
        }
    }
}

// The term days of 1901..2100 are read from a table made once from the Sun's longitude: each is the day the
// longitude gives (to a few microseconds, whatever the compiler fuses), and it gives the same civil moment.
TEST(KvCnCalendar, TheTermTableIsWhatTheSunsLongitudeGives)
{
    for (int year = 1901; year <= 2100; ++year) {
        for (int term = 1; term <= 24; ++term) {
            const double computed = ComputeApparentSolarTermDay(year, term);
            // Term numbers here are 1..24 as in GetSolarTermDay; the 1e-10 tolerance is in days.
            ASSERT_NEAR(GetSolarTermDay(year, term), computed, 1e-10) << year << " term " << term;
        }
    }
}

TEST(KvCnCalendar, TermMomentsNearMidnightFollowTheSun)
{
    // The approximate term formula puts each of these on the neighbouring day.
    struct TCase {
        int year, index, month, day, hour, minute;
    };
    // Each moment lies within minutes of midnight, at 23:5x or 0:0x, where a slightly different
    // longitude or a rounding step would move the term to the other day.
    const TCase cases[] = {
        {1911, 8, 5, 7, 0, 0},     {1912, 18, 10, 9, 0, 7},  {1923, 3, 2, 19, 23, 59}, {1927, 16, 9, 9, 0, 6},
        {1928, 11, 6, 22, 0, 6},   {1979, 1, 1, 20, 23, 59}, {2016, 12, 7, 7, 0, 3},   {2020, 22, 12, 7, 0, 9},
        {2037, 17, 9, 23, 0, 13},  {2040, 18, 10, 8, 0, 5},  {2042, 13, 7, 23, 0, 6},  {2051, 5, 3, 20, 23, 59},
        {2059, 3, 2, 19, 0, 5},    {2083, 2, 2, 3, 23, 58},  {2084, 5, 3, 19, 23, 59}, {2085, 0, 1, 4, 23, 56},
        {2097, 8, 5, 5, 0, 8},
    };
    for (const TCase& c : cases) {
        int month = 0, day = 0, hour = 0, minute = 0;
        ASSERT_TRUE(GetSolarTermMoment(c.year, c.index, month, day, hour, minute));
        EXPECT_EQ((std::vector{month, day, hour, minute}), (std::vector{c.month, c.day, c.hour, c.minute}))
            << c.year << " " << GetSolarTermName((c.index + 22) % 24);
    }
    // Well-known moments, Beijing time.
    int month = 0, day = 0, hour = 0, minute = 0;
    ASSERT_TRUE(GetSolarTermMoment(2017, 2, month, day, hour, minute));
    EXPECT_EQ((std::vector{month, day, hour, minute}), (std::vector{2, 3, 23, 34})) << "立春 2017";
    ASSERT_TRUE(GetSolarTermMoment(2021, 23, month, day, hour, minute));
    EXPECT_EQ((std::vector{month, day, hour, minute}), (std::vector{12, 21, 23, 59})) << "冬至 2021";
    ASSERT_TRUE(GetSolarTermMoment(1951, 23, month, day, hour, minute));
    EXPECT_EQ((std::vector{month, day, hour, minute}), (std::vector{12, 23, 0, 0})) << "冬至 1951, 5 s past midnight";
}

TEST(KvCnCalendar, TermsPastTheYearsEndsAreTheNeighbouringYears)
{
    // Term 25 is the next year's first term shifted by 2024's 366 days, and term 0 is the previous
    // year's last term shifted back by 2023's 365 days, so both sides are counted from the same 1
    // January.
    EXPECT_DOUBLE_EQ(GetSolarTermDay(2024, 25), GetSolarTermDay(2025, 1) + 366);
    EXPECT_DOUBLE_EQ(GetSolarTermDay(2024, 0), GetSolarTermDay(2023, 24) - 365);
    // With no table row for 2101, only a range is checked: past the year's end, and within about a
    // week.
    EXPECT_GT(GetSolarTermDay(2100, 25), 365) << "2101 falls back on the approximate formula";
    EXPECT_LT(GetSolarTermDay(2100, 25), 372);
}

TEST(KvCnCalendar, TermMomentsAreAlwaysRealTimes)
{
    struct TCase {
        int year, index, month, day, hour, minute;
    };
    const TCase cases[] = {
        {-848, 7, 4, 30, 8, 6},   // on a month's last day, not day 0 of the next
        {-849, 15, 8, 31, 18, 34},
        {1879, 6, 4, 5, 12, 0},   // 11 h 59.99 min is 12:00, not 11:60
        {1925, 4, 3, 6, 10, 0},   // from the Sun's longitude: 9 h 59.9 min
        {1979, 1, 1, 20, 23, 59}, // 23:59:57 stays on its day
        {837, 0, 12, 31, 23, 45}, // 小寒 before 1 January: 31 December of the year before, not 1-0
    };
    for (const TCase& c : cases) {
        int month = 0, day = 0, hour = 0, minute = 0;
        ASSERT_TRUE(GetSolarTermMoment(c.year, c.index, month, day, hour, minute));
        EXPECT_EQ((std::vector{month, day, hour, minute}), (std::vector{c.month, c.day, c.hour, c.minute}))
            << c.year << " " << c.index;
    }
    // Every term of every supported year must round to a real minute of a real day; the cases
    // above show the carries this needs: 59.99 minutes to the next hour, and a day before 1
    // January to 31 December of the year before.
    for (int year = CnFirstYear; year <= CnLastYear; ++year) {
        for (int index = 0; index < 24; ++index) {
            int month = 0, day = 0, hour = 0, minute = 0;
            ASSERT_TRUE(GetSolarTermMoment(year, index, month, day, hour, minute));
            ASSERT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= GetMonthDays(year, month) &&
                        hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59)
                << year << " " << index << ": " << month << "-" << day << " " << hour << ":" << minute;
        }
    }
}

// GetYearStemBranch goes by the year number alone. 1984 and year 4 are 1980 = 33 * 60 years apart
// and both 甲子, and year -1 sits one step before year 1. GetDateYearStemBranch turns at 立春 and
// GetMonthStemBranch at each month-opening term. From year 1 on, the day index is (day number +
// 14) % 60: 2000-01-01 gives (730120 + 14) % 60 = 54, 戊午.
TEST(KvCnCalendar, StemBranchOfYearsMonthsAndDays)
{
    const std::pair<int, const char*> years[] = {{1984, "甲子"}, {2024, "甲辰"}, {1949, "己丑"}, {2000, "庚辰"},
                                                 {4, "甲子"},    {1, "辛酉"},    {-1, "庚申"}};
    for (const auto& [year, name] : years)
        EXPECT_EQ(GetStemBranchName(GetYearStemBranch(year)), name) << year;
    EXPECT_EQ(GetYearBranch(2024), 4);
    EXPECT_EQ(GetAnimalName(GetYearBranch(2023)), "兔");

    struct TDayCase {
        TCivil civil;
        const char* year;
        const char* month;
        const char* day;
    };
    const TDayCase cases[] = {
        {{1949, 10, 1}, "己丑", "癸酉", "甲子"},
        {{2000, 1, 1}, "己卯", "丙子", "戊午"},
        {{1900, 1, 31}, "己亥", "丁丑", "甲辰"},
        {{2024, 2, 10}, "甲辰", "丙寅", "甲辰"},
        {{2024, 1, 5}, "癸卯", "甲子", ""},   // before 小寒: the 子 month
        {{2024, 1, 6}, "癸卯", "乙丑", ""},   // 小寒
        {{2024, 2, 3}, "癸卯", "乙丑", ""},
        {{2024, 2, 4}, "甲辰", "丙寅", ""},   // 立春 starts the year
        {{2024, 12, 6}, "甲辰", "丙子", ""},  // 大雪
        {{2024, 12, 5}, "甲辰", "乙亥", ""},
    };
    for (const TDayCase& c : cases) {
        const auto& [y, m, d] = c.civil;
        EXPECT_EQ(GetStemBranchName(GetDateYearStemBranch(y, m, d)), c.year) << y << "-" << m << "-" << d;
        EXPECT_EQ(GetStemBranchName(GetMonthStemBranch(y, m, d)), c.month) << y << "-" << m << "-" << d;
        // An empty day text skips the day check in rows that test only the year and month turns.
        if (*c.day) {
            EXPECT_EQ(GetStemBranchName(GetDayStemBranch(y, m, d)), c.day) << y << "-" << m << "-" << d;
        }
    }

    // From year 1 on the day cycle is the day number's.
    for (const TCivil& c : {TCivil{1, 1, 1}, TCivil{1582, 10, 4}, TCivil{1582, 10, 15}, TCivil{2100, 12, 31}})
        EXPECT_EQ(GetDayStemBranch(c.year, c.month, c.day), (GetDayNumber(c.year, c.month, c.day) + 14) % 60);
}

// CombineStemBranch maps stem 0..9 and branch 0..11 to a cycle index 0..59, such as 9 and 11 to
// 59. It gives -1 for out-of-range inputs and for pairs that never meet in the cycle, such as 0
// with 1. SplitStemBranch is its inverse on 0..59 and, on failure, returns false with both outputs
// set to -1.
TEST(KvCnCalendar, CombiningAndSplittingStemBranch)
{
    EXPECT_EQ(CombineStemBranch(0, 1), -1) << "甲 never pairs with 丑";
    EXPECT_EQ(CombineStemBranch(9, 11), 59);
    EXPECT_EQ(CombineStemBranch(0, 0), 0);
    EXPECT_EQ(CombineStemBranch(2, 2), 2);
    EXPECT_EQ(CombineStemBranch(10, 0), -1);
    EXPECT_EQ(CombineStemBranch(0, 12), -1);
    for (int index = 0; index < 60; ++index) {
        int stem = 0, branch = 0;
        ASSERT_TRUE(SplitStemBranch(index, stem, branch));
        EXPECT_EQ(CombineStemBranch(stem, branch), index);
    }
    int stem = 0, branch = 0;
    EXPECT_FALSE(SplitStemBranch(60, stem, branch));
    EXPECT_EQ(stem, -1);
    EXPECT_EQ(branch, -1);
    EXPECT_FALSE(SplitStemBranch(-1, stem, branch));
}

// Name lookups give empty text outside their ranges. Lunar day names use 初 for 1..10, 十 for
// 11..19, 二十 for 20, 廿 for 21..29 and 三十 for 30. Sign indices start at 白羊 as 0 from 3-21. The rows
// test boundary days: 1-19 is still 9 and 1-20 turns 10, 12-21 is 8 and 12-22 turns 9, and 12-31
// to 1-1 keeps 9 across the year.
TEST(KvCnCalendar, NamesAndSigns)
{
    EXPECT_EQ(GetStemBranchName(0), "甲子");
    EXPECT_EQ(GetStemBranchName(59), "癸亥");
    EXPECT_EQ(GetStemBranchName(60), "");
    EXPECT_EQ(GetStemBranchName(-1), "");
    EXPECT_EQ(GetAnimalName(4), "龙");
    EXPECT_EQ(GetAnimalName(12), "");
    EXPECT_EQ(GetSolarTermName(0), "立春");
    EXPECT_EQ(GetSolarTermName(23), "大寒");
    EXPECT_EQ(GetSolarTermName(24), "");
    EXPECT_EQ(GetSignName(0), "白羊");
    EXPECT_EQ(GetSignName(-1), "");

    const std::pair<int, const char*> days[] = {{1, "初一"},  {9, "初九"},  {10, "初十"}, {11, "十一"},
                                                {19, "十九"}, {20, "二十"}, {21, "廿一"}, {29, "廿九"},
                                                {30, "三十"}, {0, ""},      {31, ""}};
    for (const auto& [day, name] : days)
        EXPECT_EQ(GetLunarDayName(day), name) << day;

    struct TSign {
        int month, day, sign;
    };
    const TSign signs[] = {{12, 31, 9}, {1, 1, 9},   {1, 19, 9},   {1, 20, 10}, {2, 19, 11}, {3, 20, 11},
                           {3, 21, 0},  {6, 22, 3},  {12, 21, 8}, {12, 22, 9}};
    for (const TSign& s : signs)
        EXPECT_EQ(GetSignIndex(s.month, s.day), s.sign) << s.month << "-" << s.day;
}
