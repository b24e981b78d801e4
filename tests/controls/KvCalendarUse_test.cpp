/*
 * Checks the layer that turns a date value, counted in days from 1899-12-30, into display texts:
 * lunar year, month and day, stem-branch year, month and day, animal, sign, solar term, civil and
 * lunar festivals, observance days and era. Most tests build a TKvCalendarInfo, call SetDate and
 * read its string fields. Some feed the same date to the free helpers (DateToLunar,
 * GetHolidayText, GetCnHolidayText) to confirm that the object and the helpers agree. TTexts
 * bundles all thirteen fields so that one comparison covers every text, and an all-empty TTexts
 * marks a date the calendar does not cover.
 */
#include "KvCalendarUse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace KvCalendarUse;

namespace {

// Mirrors the thirteen text fields of TKvCalendarInfo in a fixed order; the defaulted operator==
// compares every field, so one EXPECT_EQ catches any text that differs.
struct TTexts {
    std::string cnYear, cnMonth, cnDay, gzYear, gzMonth, gzDay, animal, xz, solarTerm, holiday, memorialDay,
        cnHoliday, eraName;
    bool operator==(const TTexts&) const = default;
};

// Prints each field in brackets, so gtest failure messages show an empty text as [] and keep every
// position visible.
std::ostream& operator<<(std::ostream& out, const TTexts& t)
{
    for (const std::string* s : {&t.cnYear, &t.cnMonth, &t.cnDay, &t.gzYear, &t.gzMonth, &t.gzDay, &t.animal, &t.xz,
                                 &t.solarTerm, &t.holiday, &t.memorialDay, &t.cnHoliday, &t.eraName})
        out << "[" << *s << "]";
    return out;
}

// Aggregate initialisation is positional, so this list must follow the field order of TTexts
// exactly; swapping two entries would silently pair the wrong texts.
TTexts TextsOf(const TKvCalendarInfo& info)
{
    return {info.CnYear, info.CnMonth,     info.CnDay,     info.GzYear,  info.GzMonth,
            info.GzDay,  info.Animal,      info.Xz,        info.SolarTerm, info.Holiday,
            info.MemorialDay, info.CnHoliday, info.EraName};
}

// A fresh object per call, so no text left by an earlier SetDate can leak into the result.
TTexts TextsOf(int year, int month, int day)
{
    TKvCalendarInfo info;
    info.SetDate(EncodeDate(year, month, day));
    return TextsOf(info);
}

}  // namespace

// Date values count days from 1899-12-30, so 1900-01-01 is 2. A fractional part is a time of day
// that DecodeDate drops. The day comes from the integer part cut toward zero even for negative
// values: -1.25 is 1899-12-29, not 12-28. DayOfWeek numbers Sunday 1 through Saturday 7, and day 0
// was a Saturday.
TEST(KvCalendarUse, DateValuesCountFrom1899_12_30)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_EQ(EncodeDate(2024, 2, 10), 45332);
    int y = 0, m = 0, d = 0;
    DecodeDate(45332.75, y, m, d);
    EXPECT_EQ((std::vector{y, m, d}), (std::vector{2024, 2, 10})) << "the time of day is cut off";
    DecodeDate(-1.25, y, m, d);
    EXPECT_EQ((std::vector{y, m, d}), (std::vector{1899, 12, 29}));
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 2, 10)), 7) << "a Saturday";
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 5, 12)), 1) << "a Sunday";
    EXPECT_EQ(DayOfWeek(0), 7);
}

TEST(KvCalendarUse, TextsOfWholeDays)
{
    struct TCase {
        int year, month, day;
        TTexts texts;
    };
    // Rows cover a lunar new year, its eve, a 立春 day still in the old lunar year, a year carrying
    // an era text, and two leap months whose month text starts with 闰.
    const TCase cases[] = {
        {2024, 2, 10, {"2024", "正月", "初一", "甲辰", "丙寅", "甲辰", "龙", "宝瓶", "", "", "气象节", "春节", ""}},
        {2024, 2, 9, {"2023", "腊月", "三十", "甲辰", "丙寅", "癸卯", "兔", "宝瓶", "", "", "", "除夕", ""}},
        // The stem-branch year turns at 立春 while the animal follows the lunar year.
        {2024, 2, 4, {"2023", "腊月", "廿五", "甲辰", "丙寅", "戊戌", "兔", "宝瓶", "立春", "", "", "", ""}},
        {1949, 10, 1, {"1949", "八月", "初十", "己丑", "癸酉", "甲子", "牛", "天秤", "", "国庆节", "", "", ""}},
        {1948, 5, 9,
         {"1948", "四月", "初一", "戊子", "丁巳", "甲午", "鼠", "金牛", "", "母亲节", "", "",
          "[近、现代]中华民国  民国37年"}},
        {2033, 12, 22, {"2033", "闰冬", "初一", "癸丑", "甲子", "丁未", "牛", "摩羯", "", "", "", "", ""}},
        {2023, 3, 22, {"2023", "闰二", "初一", "癸卯", "乙卯", "己卯", "兔", "白羊", "", "", "水日", "", ""}},
    };
    // The streamed date labels which row failed, since the TTexts dump alone does not show the
    // input.
    for (const TCase& c : cases)
        EXPECT_EQ(TextsOf(c.year, c.month, c.day), c.texts) << c.year << "-" << c.month << "-" << c.day;
}

TEST(KvCalendarUse, ConsecutiveDatesRefillEveryText)
{
    TKvCalendarInfo info;
    // The same pair is run twice on one object, so a text left over from the previous SetDate, or
    // one that depends on call order, would show. 2023-03-21 to 22 steps from the second month's
    // day 30 into its leap month.
    for (int round = 0; round < 2; ++round) {
        info.SetDate(EncodeDate(2023, 3, 21));
        EXPECT_EQ(info.CnMonth, "二月");
        EXPECT_EQ(info.CnDay, "三十");
        info.SetDate(EncodeDate(2023, 3, 22));
        EXPECT_EQ(info.CnMonth, "闰二");
        EXPECT_EQ(info.CnDay, "初一");
    }
    // Half a day is added: Date() must return the value unchanged, while every text follows the
    // whole day.
    info.SetDate(EncodeDate(2024, 10, 6) + 0.5);
    EXPECT_EQ(info.Date(), EncodeDate(2024, 10, 6) + 0.5) << "the value is kept as given";
    EXPECT_EQ(info.Holiday, "老人节");
    EXPECT_EQ(info.MemorialDay, "老人节");
    // The next day must clear Holiday while MemorialDay gets a new text, proving that each field
    // is refilled on its own and not only when it becomes non-empty.
    info.SetDate(EncodeDate(2024, 10, 7));
    EXPECT_EQ(info.Holiday, "");
    EXPECT_EQ(info.MemorialDay, "住房日");
}

// Every text is empty for a date after 2100-12-31, for a day removed by the 1582 reform, and for
// huge or NaN values.
TEST(KvCalendarUse, DatesBeyondTheCalendarHaveNoTexts)
{
    const TTexts empty{};
    TKvCalendarInfo info;
    // A covered date is set first, so the check shows that SetDate clears every field of the old
    // date rather than leaving them in place.
    info.SetDate(EncodeDate(2024, 2, 10));
    info.SetDate(EncodeDate(2101, 1, 1));
    EXPECT_EQ(TextsOf(info), empty) << "GzMonth included";
    EXPECT_EQ(TextsOf(1582, 10, 10), empty) << "a day dropped by the reform";
    EXPECT_NE(TextsOf(2100, 12, 31), empty);
    // Values far outside any date, and NaN, must yield empty texts rather than a date from a
    // wrapped or undefined conversion.
    for (double value : {-1e300, 1e300, std::nan("")}) {
        info.SetDate(value);
        EXPECT_EQ(TextsOf(info), empty) << value;
    }
}

// GetHolidayText takes the day of the month and the date value. Most festivals are fixed days, but
// 母亲节, 父亲节 and 感恩节 move with the weekday. The 2024 and 2025 rows put them on the second Sunday of
// May, the third Sunday of June and the fourth Thursday of November. The empty rows (5-5, 5-19,
// 6-9, 11-21) are the neighbouring weeks.
TEST(KvCalendarUse, CivilFestivals)
{
    struct TCase {
        int year, month, day;
        const char* text;
    };
    const TCase cases[] = {
        {2024, 1, 1, "元旦节"},   {2024, 2, 14, "情人节"},  {2024, 3, 8, "妇女节"},  {2024, 4, 1, "愚人节"},
        {2024, 5, 1, "劳动节"},   {2024, 5, 4, "青年节"},   {2024, 5, 12, "母亲节"}, {2024, 5, 5, ""},
        {2024, 5, 19, ""},        {2024, 6, 1, "儿童节"},   {2024, 6, 16, "父亲节"}, {2024, 6, 9, ""},
        {2024, 7, 1, "建党节"},   {2024, 8, 1, "建军节"},   {2024, 9, 10, "教师节"}, {2024, 10, 1, "国庆节"},
        {2024, 10, 6, "老人节"},  {2024, 10, 31, "万圣节"}, {2024, 11, 8, "记者日"}, {2024, 11, 28, "感恩节"},
        {2024, 11, 21, ""},       {2024, 12, 25, "圣诞节"}, {2024, 12, 24, ""},      {2025, 5, 11, "母亲节"},
        {2025, 6, 15, "父亲节"},  {2025, 11, 27, "感恩节"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(GetHolidayText(c.day, EncodeDate(c.year, c.month, c.day)), c.text)
            << c.year << "-" << c.month << "-" << c.day;
}

// GetMemorialDayText depends on month and day only. 1-1, 8-1 and 12-25 give empty text here
// although GetHolidayText names them, while 10-6 and 11-8 give a text from both functions.
TEST(KvCalendarUse, ObservanceDays)
{
    const std::tuple<int, int, const char*> cases[] = {
        {2, 2, "湿地日"},  {3, 12, "植树节"}, {3, 22, "水日"},    {5, 31, "无烟日"}, {6, 26, "反毒品"},
        {7, 11, "人口日"}, {9, 27, "旅游日"}, {10, 6, "老人节"},  {11, 8, "记者日"}, {11, 17, "大学生"},
        {12, 24, "平安夜"}, {1, 1, ""},       {8, 1, ""},         {12, 25, ""}};
    for (const auto& [month, day, text] : cases)
        EXPECT_EQ(GetMemorialDayText(month, day), text) << month << "-" << day;
}

// GetCnHolidayText gets the lunar month and day from DateToLunar plus the date value. The date
// lets it decide 除夕, the twelfth month's last day, whether that is day 29 or 30.
TEST(KvCalendarUse, LunarFestivals)
{
    struct TCase {
        int year, month, day;
        const char* text;
    };
    const TCase cases[] = {
        {2024, 2, 10, "春节"},   {2024, 2, 24, "元宵节"},  {2024, 6, 10, "端午节"}, {2024, 8, 10, "七夕节"},
        {2024, 9, 17, "中秋节"}, {2024, 10, 11, "重阳节"}, {2025, 1, 7, "腊八节"},  {2024, 2, 9, "除夕"},
        {2025, 1, 28, "除夕"},   // the eve of a 29-day twelfth month
        {2025, 1, 27, ""},       {2025, 10, 6, "中秋节"},  {2023, 4, 5, ""},        // 2023 leap 2/15
        {2025, 8, 8, ""},
    };
    for (const TCase& c : cases) {
        const double date = EncodeDate(c.year, c.month, c.day);
        int ly = 0, lm = 0, ld = 0;
        bool leap = false;
        // ASSERT stops the case if the date lies outside the lunar range, because lm and ld would
        // then be meaningless.
        ASSERT_TRUE(DateToLunar(date, ly, lm, ld, leap));
        EXPECT_EQ(GetCnHolidayText(lm, ld, date), c.text) << c.year << "-" << c.month << "-" << c.day;
    }
    // Day 1, 5, 7, 8, 9 or 15 of another month is never the eve.
    EXPECT_EQ(GetCnHolidayText(1, 15, EncodeDate(2024, 2, 24)), "元宵节");
    // Day 15 of the twelfth month gives nothing although day 15 of the first month is 元宵节, so the
    // month is matched as well as the day.
    EXPECT_EQ(GetCnHolidayText(12, 15, EncodeDate(2024, 2, 9)), "");
    // Day 29 of the twelfth month is the eve only when no day 30 follows; here 2024-02-09 is still
    // day 30.
    EXPECT_EQ(GetCnHolidayText(12, 29, EncodeDate(2024, 2, 8)), "") << "2024's twelfth month has 30 days";
}

// A term name appears only on the term's own day; the day after 立春 and the day after 冬至 both give
// empty text.
TEST(KvCalendarUse, SolarTermOfTheDay)
{
    EXPECT_EQ(GetSolarTermText(EncodeDate(2024, 2, 4)), "立春");
    EXPECT_EQ(GetSolarTermText(EncodeDate(2024, 2, 5)), "");
    EXPECT_EQ(GetSolarTermText(EncodeDate(2024, 1, 6)), "小寒");
    EXPECT_EQ(GetSolarTermText(EncodeDate(2024, 1, 20)), "大寒");
    EXPECT_EQ(GetSolarTermText(EncodeDate(2024, 6, 21)), "夏至");
    EXPECT_EQ(GetSolarTermText(EncodeDate(2024, 12, 21)), "冬至");
    EXPECT_EQ(GetSolarTermText(EncodeDate(2024, 12, 22)), "");
}

TEST(KvCalendarUse, TermsNearMidnightAndTheMonthsTheyBegin)
{
    // Each term falls on its day by the Sun, where the approximate term formula put it on the neighbouring day
    // (other: +1 the day after, -1 the day before); a term that begins a month carries the month's stem-branch.
    struct TCase {
        int year, month, day, other;
        const char* term;
        const char* gzYear;
        const char* gzMonth;
        const char* gzYearBefore;
        const char* gzMonthBefore;
    };
    const TCase cases[] = {
        {1911, 5, 7, -1, "立夏", "辛亥", "癸巳", "辛亥", "壬辰"},
        {1912, 10, 9, -1, "寒露", "壬子", "庚戌", "壬子", "己酉"},
        {1923, 2, 19, +1, "雨水", "癸亥", "甲寅", "癸亥", "甲寅"},
        {1927, 9, 9, -1, "白露", "丁卯", "己酉", "丁卯", "戊申"},
        {1928, 6, 22, -1, "夏至", "戊辰", "戊午", "戊辰", "戊午"},
        {1979, 1, 20, +1, "大寒", "戊午", "乙丑", "戊午", "乙丑"},
        {2016, 7, 7, -1, "小暑", "丙申", "乙未", "丙申", "甲午"},
        {2020, 12, 7, -1, "大雪", "庚子", "戊子", "庚子", "丁亥"},
        {2037, 9, 23, -1, "秋分", "丁巳", "己酉", "丁巳", "己酉"},
        {2040, 10, 8, -1, "寒露", "庚申", "丙戌", "庚申", "乙酉"},
        {2042, 7, 23, -1, "大暑", "壬戌", "丁未", "壬戌", "丁未"},
        {2051, 3, 20, +1, "春分", "辛未", "辛卯", "辛未", "辛卯"},
        {2059, 2, 19, -1, "雨水", "己卯", "丙寅", "己卯", "丙寅"},
        {2083, 2, 3, +1, "立春", "癸卯", "甲寅", "壬寅", "癸丑"},
        {2084, 3, 19, +1, "春分", "甲辰", "丁卯", "甲辰", "丁卯"},
        {2085, 1, 4, +1, "小寒", "甲辰", "丁丑", "甲辰", "丙子"},
        {2097, 5, 5, -1, "立夏", "丁巳", "乙巳", "丁巳", "甲辰"},
    };
    // Each term day must carry the term's name. When the term opens a month, GzMonth must also
    // change from the day before; in rows where before and after match (雨水, 夏至, 大寒, 秋分, 大暑, 春分),
    // the term falls mid-month. 2083-02-03 is the one row where GzYear changes too, since 立春 opens
    // the stem-branch year.
    for (const TCase& c : cases) {
        const double date = EncodeDate(c.year, c.month, c.day);
        TKvCalendarInfo info;
        info.SetDate(date);
        EXPECT_EQ((std::vector<std::string>{info.SolarTerm, info.GzYear, info.GzMonth}),
                  (std::vector<std::string>{c.term, c.gzYear, c.gzMonth}))
            << c.year << "-" << c.month << "-" << c.day;
        info.SetDate(date - 1);
        EXPECT_EQ((std::vector<std::string>{info.GzYear, info.GzMonth}),
                  (std::vector<std::string>{c.gzYearBefore, c.gzMonthBefore}))
            << "the day before " << c.year << "-" << c.month << "-" << c.day;
        // date + other is the day the approximate formula would have chosen, which must show no
        // term.
        EXPECT_EQ(GetSolarTermText(date + c.other), "") << c.year << "-" << c.month << "-" << c.day;
    }
}

// A festival's lunar month and day repeated in the following leap month gives no festival.
// GetCnHolidayText gets the same lm and ld for both days and no leap flag, so it can only tell
// them apart from the date value it is given.
TEST(KvCalendarUse, LeapMonthsHoldNoFestivals)
{
    struct TCase {
        int year, month, day;
        const char* cnMonth;
        const char* cnHoliday;
    };
    const TCase cases[] = {
        {2009, 5, 28, "五月", "端午节"}, {2009, 6, 27, "闰五", ""}, {2006, 7, 31, "七月", "七夕节"},
        {2006, 8, 30, "闰七", ""},       {1995, 9, 9, "八月", "中秋节"}, {1995, 10, 9, "闰八", ""},
        {2014, 10, 2, "九月", "重阳节"}, {2014, 11, 1, "闰九", ""},
    };
    for (const TCase& c : cases) {
        const double date = EncodeDate(c.year, c.month, c.day);
        TKvCalendarInfo info;
        info.SetDate(date);
        EXPECT_EQ(info.CnMonth, c.cnMonth) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(info.CnHoliday, c.cnHoliday) << c.year << "-" << c.month << "-" << c.day;
        int ly = 0, lm = 0, ld = 0;
        bool leap = false;
        ASSERT_TRUE(DateToLunar(date, ly, lm, ld, leap));
        EXPECT_EQ(GetCnHolidayText(lm, ld, date), c.cnHoliday) << c.year << "-" << c.month << "-" << c.day;
    }
}

// Walks every day from 1901-01-01 to 2100-12-31 and counts festivals under the CnYear text, so
// each festival belongs to the lunar year it falls in. Lunar 2099's 除夕 lies in civil 2100, which
// is why 2100 is walked although only 1901..2099 are checked; lunar 1900 and 2100 are partial and
// are left out.
TEST(KvCalendarUse, EachLunarFestivalOnceALunarYear1901To2099)
{
    std::map<int, std::map<std::string, int>> festivalsByYear;
    TKvCalendarInfo info;
    for (double date = EncodeDate(1901, 1, 1); date <= EncodeDate(2100, 12, 31); ++date) {
        info.SetDate(date);
        // Leap months must never carry a festival; ASSERT stops the walk at the first day that
        // breaks this.
        if (info.CnMonth.starts_with("闰")) {
            ASSERT_EQ(info.CnHoliday, "") << info.CnYear << " " << info.CnMonth << info.CnDay;
        }
        if (!info.CnHoliday.empty())
            ++festivalsByYear[std::stoi(info.CnYear)][info.CnHoliday];
    }
    // Each of the eight lunar festivals exactly once; a missing or doubled day shows up as a count
    // of 0 or 2.
    const std::map<std::string, int> once = {{"春节", 1},   {"元宵节", 1}, {"端午节", 1}, {"七夕节", 1},
                                             {"中秋节", 1}, {"重阳节", 1}, {"腊八节", 1}, {"除夕", 1}};
    for (int year = 1901; year <= 2099; ++year)
        EXPECT_EQ(festivalsByYear[year], once) << year;
}

// GetEraText takes a signed year, with 0 as the year before 1. Years from 1949 on, and years
// before the first era row, give empty text. The first year of a reign is written 元年. Where
// dynasties overlap, the first row holding the year wins, so 1271 is 南宋 and not 元.
TEST(KvCalendarUse, Eras)
{
    const std::pair<int, const char*> cases[] = {
        {1949, ""},
        {2024, ""},
        {-2070, ""},
        {1948, "[近、现代]中华民国  民国37年"},
        {1920, "[近、现代]中华民国  民国9年"},
        {1912, "[近、现代]中华民国  民国元年"},
        {1911, "[清]无朝 爱新觉罗溥仪 宣统3年"},
        {1644, "[清]世祖 爱新觉罗福临 顺治元年"},
        {1271, "[南宋]度宗 赵禥 咸淳7年"},  // overlapping dynasties: the first row that holds the year
        {1280, "[元]世祖 孛儿只斤·忽必烈 至元17年"},
        {1279, "[元]世祖 孛儿只斤·忽必烈 至元16年"},
        {904, "[唐]昭宗 李晔 天佑元年"},
        {905, "[唐]昭宣帝 李祝 天佑2年"},
        {1, "[西汉]平帝 刘衍 元始元年"},
        {0, "[西汉]哀帝 刘欣 元寿2年"},
        {-139, "[西汉]武帝 刘彻 建元元年"},
        {-2069, "[夏]禹  禹元年"},
        {465, "[南朝/宋]明帝 刘彧 泰始元年"},
    };
    for (const auto& [year, text] : cases)
        EXPECT_EQ(GetEraText(year), text) << year;
}

// GetFieldText counts fields from 1 and trims spaces, and index 0 or past the end gives empty.
// When the last flag is true, empty fields are not counted. In the sample, field 6 is the empty
// one between ",," and field 7 is 民国, so counting only non-empty fields makes 民国 the sixth. The
// separator may be longer than one character. GetCnMonthName(13) is out of range and gives empty.
TEST(KvCalendarUse, FieldTexts)
{
    EXPECT_EQ(GetFieldText("1912,37,0,近、现代,中华民国,,民国", ",", 7, false), "民国");
    EXPECT_EQ(GetFieldText("1912,37,0,近、现代,中华民国,,民国", ",", 6, false), "");
    EXPECT_EQ(GetFieldText("1912,37,0,近、现代,中华民国,,民国", ",", 6, true), "民国");
    EXPECT_EQ(GetFieldText(" a , b ", ",", 2, false), "b");
    EXPECT_EQ(GetFieldText("a,b", ",", 3, false), "");
    EXPECT_EQ(GetFieldText("a,b", ",", 0, false), "");
    EXPECT_EQ(GetFieldText("a::b", "::", 2, false), "b");
    EXPECT_EQ(IfThenText(true, "x", "y"), "x");
    EXPECT_EQ(IfThenText(false, "x", "y"), "y");
    EXPECT_EQ(GetCnMonthName(11), "冬");
    EXPECT_EQ(GetCnMonthName(13), "");
}
