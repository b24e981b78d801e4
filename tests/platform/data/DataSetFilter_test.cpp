/*
 * Tests TDataSetFilter, which parses a filter expression, binds its field names to a list of field
 * definitions, and then tests rows of SqlValue. It also tests CompareSqlValues, date-time text as
 * the database stores it, and the mapping from declared column types to field kinds. Passing runs
 * an expression over five fixed rows and returns the indices of those that match, so each case
 * just lists its expected rows. Syntax errors raise EDatabaseError from the constructor, and
 * unknown field names raise it from Bind.
 */
#include "DataSetFilter.h"
#include "Field.h"

#include <gtest/gtest.h>

namespace {

using kv::TDateTime;

// Row values line up with these definitions by position.
const std::vector<TFieldDef> ContactDefs = {
    {"FetionContact", ftString, "KVT0_Contact", "FetionContact"},
    {"MSNContact", ftString, "KVT0_Contact", "MSNContact"},
    {"QQContact", ftString, "KVT0_Contact", "QQContact"},
    {"RelationLevel", ftInteger, "KVT0_Contact", "RelationLevel"},
    {"Je", ftFloat, "KVT1_ZW", "Je"},
};

// T makes a literal an explicit text value. Null is a default SqlValue that stands for SQL NULL,
// which is distinct from the empty text T("").
SqlValue T(const char* s) { return std::string(s); }
const SqlValue Null;

// Fetion, MSN, QQ, level, amount.
const std::vector<std::vector<SqlValue>> Rows = {
    {T("123"), T(""), T(""), std::int64_t(0), 1.5},        // 0: Fetion only
    {T(""), T(""), T("555"), std::int64_t(3), 20.0},       // 1: QQ only
    {Null, Null, Null, std::int64_t(4), Null},             // 2: nothing, columns never written
    {T(""), T("m@x.cn"), T(""), std::int64_t(6), -3.25},   // 3: MSN only
    {T("9"), Null, T("O'Neil"), Null, 0.0},                // 4: Fetion and a quoted QQ, no level
};

// Bind must come before Matches, because it resolves the expression's field names against the
// definitions.
std::vector<int> Passing(const std::string& expression)
{
    TDataSetFilter filter(expression);
    filter.Bind(ContactDefs);
    std::vector<int> passing;
    for (std::size_t i = 0; i < Rows.size(); ++i)
        if (filter.Matches(Rows[i])) passing.push_back(static_cast<int>(i));
    return passing;
}

}  // namespace

// A blank expression passes every row. Inside the filter, a NULL in a text field compares equal to
// '': row 2 passes the all-empty case, and row 4's NULL MSN fails MSNContact <> ''.
TEST(DataSetFilter, ContactTreeFiltersSelectTheirContacts)
{
    const struct {
        std::string expression;
        std::vector<int> rows;
    } cases[] = {
        {"", {0, 1, 2, 3, 4}},
        {"   ", {0, 1, 2, 3, 4}},
        {"RelationLevel=3", {1}},
        {"RelationLevel=0", {0}},
        {"FetionContact <> ''", {0, 4}},
        {"MSNContact <> ''", {3}},
        {"QQContact <> ''", {1, 4}},
        {"FetionContact = '' and MSNContact = '' and QQContact = '' ", {2}},
    };
    for (const auto& c : cases) EXPECT_EQ(Passing(c.expression), c.rows) << c.expression;
}

TEST(DataSetFilter, ComparisonsAndConnectives)
{
    // Field names match regardless of case and may sit in brackets, a literal may stand on the
    // left, and a doubled quote inside a literal stands for one quote. A NULL number fails every
    // comparison, but not still negates that result, so row 4 passes "not (RelationLevel > 0)".
    // Text against text compares byte by byte, so in "FetionContact > '2'" the "123" of row 0
    // loses and the "9" of row 4 wins.
    const struct {
        std::string expression;
        std::vector<int> rows;
    } cases[] = {
        {"relationlevel >= 4", {2, 3}},
        {"RelationLevel < 4 or QQContact = 'O''Neil'", {0, 1, 4}},
        {"not (RelationLevel > 0)", {0, 4}},
        {"RelationLevel <> 3", {0, 2, 3}},  // a NULL number fails every comparison
        {"RelationLevel != 3 and not FetionContact = ''", {0}},
        {"Je < 0", {3}},
        {"Je = 20", {1}},
        {"Je > -4.5 and Je <= 1.5", {0, 3, 4}},
        {"FetionContact = 123", {0}},  // a text that is a number compares as one
        {"[QQContact] = '555'", {1}},
        {"'555' = QQContact", {1}},
        {"FetionContact > '2'", {4}},
        {"(RelationLevel = 3 or RelationLevel = 6) and MSNContact <> ''", {3}},
    };
    for (const auto& c : cases) EXPECT_EQ(Passing(c.expression), c.rows) << c.expression;
}

TEST(DataSetFilter, BrokenExpressionsAndUnknownFieldsAreErrors)
{
    // Each expression raises from the constructor, and the message is the fixed prefix followed by
    // the text unchanged.
    for (const char* broken : {"RelationLevel =", "= 3", "RelationLevel 3", "QQContact = 'open", "(RelationLevel = 3",
                               "RelationLevel = 3)", "RelationLevel = 3 and", "RelationLevel # 3", "[] = 1",
                               "and = 1"}) {
        try {
            TDataSetFilter filter(broken);
            FAIL() << broken;
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Invalid filter expression: ") + broken);
        }
    }
    // The expression parses, and only Bind finds that the field is missing.
    TDataSetFilter filter("Nickname = 'x'");
    try {
        filter.Bind(ContactDefs);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Field 'Nickname' not found");
    }
}

TEST(DataSetValues, CompareAsNumbersOrTexts)
{
    // The result is -1, 0 or 1, or no value when exactly one side is NULL, while two NULLs count
    // as equal. A number against numeric text compares as numbers (2 < 10). Two texts, or a number
    // against non-numeric text, compare as bytes ("2" > "10", "5" < "five"). A blob equals the
    // text with the same bytes.
    const struct {
        SqlValue a, b;
        std::optional<int> order;
    } cases[] = {
        {std::int64_t(2), 2.0, 0},
        {std::int64_t(2), T("10"), -1},
        {T("2"), T("10"), 1},  // two texts compare byte by byte
        {T("abc"), T("abd"), -1},
        {T("李"), T("李"), 0},
        {SqlBlob{"x"}, T("x"), 0},
        {std::int64_t(5), T("five"), -1},  // "5" against "five"
        {Null, Null, 0},
        {Null, T(""), std::nullopt},
        {std::int64_t(0), Null, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(CompareSqlValues(c.a, c.b), c.order);
}

TEST(DateTimeText, WrittenAndReadAsTheDatabaseKeepsThem)
{
    const struct {
        TDateTime value;
        const char* text;
    } cases[] = {
        {0, "1899-12-30 00:00:00"},
        {45351.75, "2024-02-29 18:00:00"},
        {36526 + (13 * 3600 + 5 * 60 + 9) / 86400.0, "2000-01-01 13:05:09"},
        {-1.25, "1899-12-29 06:00:00"},
        {2, "1900-01-01 00:00:00"},
        {45351.75 - 1e-10, "2024-02-29 18:00:00"},  // rounded to the millisecond first
        {45351 + 86399.9996 / 86400, "2024-03-01 00:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateTimeToSqlText(c.value), c.text) << c.value;
        TDateTime back = -99;
        ASSERT_TRUE(SqlTextToDateTime(c.text, back)) << c.text;
        EXPECT_EQ(DateTimeToSqlText(back), c.text);
    }
}

// Accepted forms: date only, surrounding spaces, a T separator, unpadded fields, no seconds, and
// milliseconds after a dot. Refused forms: a two-digit year, hour 24, minute 60, trailing text, an
// hour alone, a dot without digits, slashes, and days or months that do not exist.
TEST(DateTimeText, ReadsShorterFormsAndRefusesWhatIsNoDate)
{
    const struct {
        const char* text;
        TDateTime value;
    } good[] = {
        {"2024-02-29", 45351},
        {" 2024-02-29 18:00 ", 45351.75},
        {"2024-02-29T18:00:00", 45351.75},
        {"2024-2-9 8:00:00", 45331 + 8 / 24.0},
        {"2024-02-29 18:00:00.500", 45351.75 + 0.5 / 86400},
    };
    for (const auto& c : good) {
        TDateTime value = 0;
        ASSERT_TRUE(SqlTextToDateTime(c.text, value)) << c.text;
        EXPECT_NEAR(value, c.value, 1e-9) << c.text;
    }
    for (const char* bad : {"", "abc", "2023-02-29", "2024-13-01", "2024-00-10", "24-01-01", "2024-01-01 24:00:00",
                            "2024-01-01 12:60", "2024-01-01x", "2024-01-01 12", "2024-01-01 12:00:00.",
                            "2024/01/01"}) {
        TDateTime value = 7;
        EXPECT_FALSE(SqlTextToDateTime(bad, value)) << bad;
    }
}

// Matching ignores case and any length suffix. NUMERIC maps to a float, DATE to a date-time, and
// an empty declaration to unknown.
TEST(FieldKinds, FollowTheDeclaredType)
{
    const struct {
        const char* declared;
        TFieldType type;
    } cases[] = {
        {"INTEGER", ftInteger}, {"int", ftInteger},     {"TEXT", ftString},     {"VARCHAR(20)", ftString},
        {"REAL", ftFloat},      {"DOUBLE", ftFloat},    {"NUMERIC", ftFloat},   {"BOOLEAN", ftBoolean},
        {"DATETIME", ftDateTime}, {"DATE", ftDateTime}, {"BLOB", ftBlob},       {"", ftUnknown},
    };
    for (const auto& c : cases) EXPECT_EQ(FieldTypeOfDeclaration(c.declared), c.type) << c.declared;
}
