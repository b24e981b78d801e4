// Date formatting and conversion after the format settings: the zh_CN defaults, FormatDateTime's letters,
// StrToDate and its conversion error, IncMonth at the month ends.
#include <gtest/gtest.h>

#include <QDate>

#include "SysUtils.h"

#include <cerrno>

namespace {

// The parts are encoded through TryEncodeDateTime. A failed encoding marks the calling test failed
// but still returns 0, so the comparison that follows fails too.
kv::TDateTime At(int y, int m, int d, int h = 0, int n = 0, int s = 0)
{
    kv::TDateTimeParts p;
    p.year = y;
    p.month = m;
    p.day = d;
    p.hour = h;
    p.minute = n;
    p.second = s;
    kv::TDateTime value = 0;
    EXPECT_TRUE(kv::TryEncodeDateTime(p, value));
    return value;
}

class FormatSettingsCase : public ::testing::Test {
protected:
    // FormatSettings is global. Resetting it before and after each test keeps changes such as the
    // day-first format below from reaching other tests.
    void SetUp() override { kv::FormatSettings = kv::TFormatSettings::ChineseDefaults(); }
    void TearDown() override { kv::FormatSettings = kv::TFormatSettings::ChineseDefaults(); }
};

TEST_F(FormatSettingsCase, TheDefaultsAreChinese)
{
    const kv::TFormatSettings& s = kv::FormatSettings;
    EXPECT_EQ(s.ShortDateFormat, QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(s.DateSeparator, QChar(u'-'));
    // Day names are indexed from Sunday at 0 to Saturday at 6.
    EXPECT_EQ(s.LongDayNames[0], QStringLiteral("星期日"));
    EXPECT_EQ(s.LongDayNames[6], QStringLiteral("星期六"));
    EXPECT_EQ(s.ShortDayNames[1], QStringLiteral("周一"));
    // Month names are zero-based, so index 10 is the eleventh month.
    EXPECT_EQ(s.LongMonthNames[10], QStringLiteral("十一月"));
    EXPECT_EQ(s.ShortMonthNames[11], QStringLiteral("12月"));
}

struct FormatCase {
    const char* name;
    const char* format;
    const char* expected;
};

// The fixture base gives every parameterised format case fresh Chinese settings.
class FormatDateTimeCase : public FormatSettingsCase, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatDateTimeCase, LettersAreReplacedAndTheRestStands)
{
    // The value falls on a Saturday, which is why the day-name cases expect index 6 of the name
    // arrays.
    const kv::TDateTime value = At(2024, 2, 3, 9, 5, 7);
    EXPECT_EQ(kv::FormatDateTime(QString::fromUtf8(GetParam().format), value), QString::fromUtf8(GetParam().expected));
}

// Year, month and day letters work in either case, and a slash is replaced by the DateSeparator.
// "mm" right after "hh" means minutes. ddddd expands to the ShortDateFormat, and text in double or
// single quotes is copied as it stands.
INSTANTIATE_TEST_SUITE_P(
    Letters, FormatDateTimeCase,
    ::testing::Values(FormatCase{"DateUpper", "YYYY-MM-DD", "2024-02-03"},
                      FormatCase{"DateLower", "yyyy-mm-dd", "2024-02-03"}, FormatCase{"Unpadded", "yy/m/d", "24-2-3"},
                      FormatCase{"ChineseMonth", "YYYY年MM月", "2024年02月"},
                      FormatCase{"LongDayName", "dddd", "星期六"}, FormatCase{"ShortDayName", "ddd", "周六"},
                      FormatCase{"MonthNames", "mmm mmmm", "2月 二月"}, FormatCase{"ShortDate", "ddddd", "2024-02-03"},
                      FormatCase{"MinutesAfterHours", "hh:mm:ss", "09:05:07"},
                      FormatCase{"QuotedText", "\"d\"d'm'", "d3m"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

struct ReadCase {
    const char* name;
    const char* text;
    int y, m, d; // 0: not a date
};

class StrToDateCase : public FormatSettingsCase, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(StrToDateCase, ADateIsReadInTheFormatsOrder)
{
    const ReadCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    if (c.y == 0) {
        try {
            kv::StrToDate(text);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            // The message puts the input inside Chinese quotation marks. Any exception other than
            // EConvertError escapes the catch and fails the test.
            EXPECT_EQ(std::string(e.what()), "“" + std::string(c.text) + "”不是有效的日期");
        }
        return;
    }
    EXPECT_EQ(kv::StrToDate(text), At(c.y, c.m, c.d));
}

// Parts are read in the order the ShortDateFormat gives: year, month, day. A day the month lacks,
// month 13, letters, empty text and a fourth part all raise.
INSTANTIATE_TEST_SUITE_P(Texts, StrToDateCase,
                         ::testing::Values(ReadCase{"Padded", "2024-03-15", 2024, 3, 15},
                                           ReadCase{"Unpadded", "2024-3-5", 2024, 3, 5},
                                           ReadCase{"LeapDay", "2024-02-29", 2024, 2, 29},
                                           ReadCase{"NoSuchDay", "2023-02-30", 0, 0, 0},
                                           ReadCase{"MonthThirteen", "2024-13-01", 0, 0, 0},
                                           ReadCase{"Letters", "2024-ab-01", 0, 0, 0},
                                           ReadCase{"Empty", "", 0, 0, 0},
                                           ReadCase{"FourParts", "2024-01-01-01", 0, 0, 0}),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST_F(FormatSettingsCase, StrToDateFollowsAnotherOrderAndSeparator)
{
    // A day-month-year format with a dot separator changes both the order of the parts and the
    // character they are split on.
    kv::FormatSettings.ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    kv::FormatSettings.DateSeparator = u'.';
    EXPECT_EQ(kv::StrToDate(QStringLiteral("15.03.2024")), At(2024, 3, 15));
    // When the year is left out, the current year is used, so the expected value is built from
    // today's year.
    const int year = QDate::currentDate().year();
    EXPECT_EQ(kv::StrToDate(QStringLiteral("15.03")), At(year, 3, 15));
}

struct MonthCase {
    const char* name;
    int y, m, d, months;
    int ey, em, ed;
};

class IncMonthCase : public ::testing::TestWithParam<MonthCase> {};

TEST_P(IncMonthCase, TheDayIsCutToTheMonthAndTheTimeStays)
{
    const MonthCase& c = GetParam();
    // The time of day is kept, and the day is cut to the target month's length. For example, 31
    // March minus one month gives 29 February in a leap year, and 31 January minus two months
    // gives 30 November of the previous year.
    EXPECT_EQ(kv::IncMonth(At(c.y, c.m, c.d, 13, 30), c.months), At(c.ey, c.em, c.ed, 13, 30));
}

INSTANTIATE_TEST_SUITE_P(Months, IncMonthCase,
                         ::testing::Values(MonthCase{"YearBackFromLeapDay", 2024, 2, 29, -12, 2023, 2, 28},
                                           MonthCase{"MonthBackFromThe31st", 2024, 3, 31, -1, 2024, 2, 29},
                                           MonthCase{"OverTheYearEnd", 2024, 12, 15, 1, 2025, 1, 15},
                                           MonthCase{"BackOverTheYearStart", 2024, 1, 31, -2, 2023, 11, 30}),
                         [](const ::testing::TestParamInfo<MonthCase>& info) { return std::string(info.param.name); });

struct ErrorCase {
    const char* name;
    int errnum;
    const char* expected;
};

class SysErrorMessageCase : public ::testing::TestWithParam<ErrorCase> {};

// Each listed errno gets a Chinese text with the system's message in full-width parentheses. An
// error without a Chinese text returns only the system's message.
TEST_P(SysErrorMessageCase, CommonErrorsInChineseWithTheSystemsWordsAsDetail)
{
    EXPECT_EQ(kv::SysErrorMessage(GetParam().errnum), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SysErrorMessageCase,
    ::testing::Values(ErrorCase{"Refused", ECONNREFUSED, "服务器拒绝连接（Connection refused）"},
                      ErrorCase{"TimedOut", ETIMEDOUT, "连接超时（Connection timed out）"},
                      ErrorCase{"Reset", ECONNRESET, "连接被服务器断开（Connection reset by peer）"},
                      ErrorCase{"NoSpace", ENOSPC, "磁盘空间不足（No space left on device）"},
                      ErrorCase{"NoPermission", EACCES, "没有权限（Permission denied）"},
                      ErrorCase{"NotPermitted", EPERM, "没有权限（Operation not permitted）"},
                      ErrorCase{"Missing", ENOENT, "文件或文件夹不存在（No such file or directory）"},
                      ErrorCase{"RareStaysInTheSystemsWords", EFBIG, "File too large"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

} // namespace
