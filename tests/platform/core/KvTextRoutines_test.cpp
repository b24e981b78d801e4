/*
 * Tests the text helpers from KvTextRoutines and the conversions between Qt date-times and the
 * day-count TDateTime. Each text test feeds short strings through one helper, covering empty,
 * missing and repeated markers, overlapping matches and multibyte UTF-8 text. The date tests
 * decode a converted value back into its parts and into Qt, and check that DateTimeFromEpochMs
 * matches Qt's local-time result under several TZ settings. The TZ test changes the process
 * environment and restores it at the end, so later tests run in the original zone.
 */
#include "DateTime.h"
#include "KvTextRoutines.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

using namespace kv;

TEST(TextRoutines, PosFromCountsFromOneAndRefusesShortRests)
{
    // sub is searched for in text from the 1-based offset, and expected is the 1-based position of
    // the match or 0 for none. For example, "b" in "abcb" from offset 3 skips the b at 2 and finds
    // the one at 4. Offset 0, an offset past the end, an empty sub, and a sub longer than the rest
    // ("bcd" from 2 in "abc") all give 0.
    struct Case {
        const char *sub, *text;
        std::size_t offset, expected;
    } cases[] = {
        {"b", "abcb", 1, 2},  {"b", "abcb", 3, 4},   {"b", "abcb", 5, 0}, {"", "abc", 1, 0},
        {"a", "", 1, 0},      {"a", "abc", 0, 0},    {"bc", "abc", 2, 2}, {"bcd", "abc", 2, 0},
        {"abc", "abc", 1, 1}, {"x", "abc", 1, 0},
    };
    // The streamed sub and text name the failing row, which the loop would otherwise hide.
    for (const Case& c : cases) EXPECT_EQ(PosFrom(c.sub, c.text, c.offset), c.expected) << c.sub << " in " << c.text;
}

TEST(TextRoutines, TextBetweenNeedsBothMarkers)
{
    // The result is the text after the first start marker, up to the first end marker that follows
    // it. It is empty when either marker is missing or empty, or when the markers are adjacent.
    EXPECT_EQ(TextBetween("x<abc>z", "<", ">"), "abc");
    EXPECT_EQ(TextBetween("x<abc", "<", ">"), "");
    EXPECT_EQ(TextBetween("x>abc<", "<", ">"), "") << "the end marker must follow the start marker";
    EXPECT_EQ(TextBetween("x<a>b>", "<", ">"), "a") << "the first end marker after the start";
    EXPECT_EQ(TextBetween("abc", "", "c"), "");
    EXPECT_EQ(TextBetween("abc", "a", ""), "") << "an empty end marker never follows";
    EXPECT_EQ(TextBetween("<>", "<", ">"), "");
}

TEST(TextRoutines, TextBetweenOrRestTakesTheRestForAnEmptyEndMarker)
{
    // The only difference from TextBetween is an empty end marker, which takes everything after
    // the start marker. The second case's marker ends in the full-width colon exactly as the text
    // has it.
    EXPECT_EQ(TextBetweenOrRest("邮编:310000 电话", "邮编:", " "), "310000");
    EXPECT_EQ(TextBetweenOrRest("电话：0571-1", "电话：", ""), "0571-1");
    EXPECT_EQ(TextBetweenOrRest("abc", "x", ""), "");
    EXPECT_EQ(TextBetweenOrRest("a<b", "<", ">"), "") << "a non-empty end marker must follow";
}

TEST(TextRoutines, TextAfterStopsAtTheTerminatorsFirstByte)
{
    // The result runs from just after the marker to the first occurrence of the terminator's first
    // byte after it. If that byte occurs nowhere in the text, the result is empty. If it occurs
    // only before the marker, the whole rest is returned.
    EXPECT_EQ(TextAfter("\"Tahoma\"", "\"", "\""), "Tahoma") << "a quoted font name loses its quotes";
    EXPECT_EQ(TextAfter("name=abc;x", "=", ";"), "abc");
    EXPECT_EQ(TextAfter("name=a;b;zz", "=", ";zz"), "a") << "only the first byte of the terminator ends it";
    EXPECT_EQ(TextAfter(";name=abc", "=", ";"), "abc") << "a terminator only before the marker: the rest";
    EXPECT_EQ(TextAfter("name=abc", "=", ";"), "") << "the terminator must occur in the text";
    EXPECT_EQ(TextAfter("nameabc;", "=", ";"), "") << "the marker must occur in the text";
}

TEST(TextRoutines, ReplaceTextNeverOverlapsAndHonoursItsFlags)
{
    // The arguments after the replacement are ignore-case, then replace-all. Matches are taken
    // left to right and never overlap, so "aa" in "aaaa" is replaced twice, not three times. An
    // empty pattern leaves the text unchanged.
    EXPECT_EQ(ReplaceText("aaaa", "aa", "x", false, true), "xx");
    EXPECT_EQ(ReplaceText("aaaa", "aa", "x", false, false), "xaa");
    EXPECT_EQ(ReplaceText("abc", "", "x", true, true), "abc");
    EXPECT_EQ(ReplaceText("aBc abc", "B", "-", false, true), "a-c abc");
    EXPECT_EQ(ReplaceText("aBc abc", "b", "-", true, true), "a-c a-c");
    EXPECT_EQ(ReplaceText("\"a\"\"b\"", "\"", "", false, true), "ab");
    EXPECT_EQ(ReplaceText("中文中文", "文", "字", false, true), "中字中字");
    // The flags map onto the same two options. With flags 0 only the first exact match changes:
    // the lowercase a at index 1 gives "AbA". kReplaceIgnoreCase alone takes the uppercase A at 0
    // instead.
    EXPECT_EQ(ReplaceTextFlags("AaA", "a", "b", kReplaceAll | kReplaceIgnoreCase), "bbb");
    EXPECT_EQ(ReplaceTextFlags("AaA", "a", "b", kReplaceAll), "AbA");
    EXPECT_EQ(ReplaceTextFlags("AaA", "a", "b", kReplaceIgnoreCase), "baA");
    EXPECT_EQ(ReplaceTextFlags("AaA", "a", "b", 0), "AbA");
}

TEST(TextRoutines, GetTokenCountsEmptyFields)
{
    // Tokens are numbered from 1, and the empty field between two adjacent separators counts as
    // one. Index 0, or an index past the last field, gives an empty result.
    EXPECT_EQ(GetToken("a;;c", 1, ";"), "a");
    EXPECT_EQ(GetToken("a;;c", 2, ";"), "");
    EXPECT_EQ(GetToken("a;;c", 3, ";"), "c");
    EXPECT_EQ(GetToken("a;;c", 0, ";"), "");
    EXPECT_EQ(GetToken("a;;c", 4, ";"), "");
    EXPECT_EQ(GetToken("1xY2Xy3", 2, "xy"), "2") << "letters of the separator match regardless of case";
    EXPECT_EQ(GetToken("cid:abc@x", 2, ":"), "abc@x");
    EXPECT_EQ(GetToken("abc", 1, ""), "abc");
}

TEST(TextRoutines, BytesToHexIsUpperCaseHighNibbleFirst)
{
    EXPECT_EQ(BytesToHex("abc"), "616263");
    EXPECT_EQ(BytesToHex(""), "");
    // The length argument keeps the leading NUL byte, which would otherwise end the literal before
    // any byte is read.
    EXPECT_EQ(BytesToHex(std::string("\x00\xff\x1a", 3)), "00FF1A");
}

TEST(TextRoutines, AsciiHelpers)
{
    // The comparison ignores ASCII case but still requires equal length, so a missing trailing
    // colon makes it false.
    EXPECT_TRUE(SameTextAscii("Cid:", "cID:"));
    EXPECT_FALSE(SameTextAscii("cid", "cid:"));
    // CR, LF, spaces and tabs go only at the ends, and the inner space stays.
    EXPECT_EQ(TrimBlanks("\r\n a b\t"), "a b");
    EXPECT_EQ(UpperAscii("img中"), "IMG中");
}

TEST(DateTime, RoundTripsAndDecodesToTheMillisecond)
{
    QDateTime when(QDate(2009, 3, 3), QTime(10, 20, 30, 456));
    TDateTime value = DateTimeFromQt(when);
    TDateTimeParts p = DecodeDateTime(value);
    EXPECT_EQ(p.year, 2009);
    EXPECT_EQ(p.month, 3);
    EXPECT_EQ(p.day, 3);
    EXPECT_EQ(p.hour, 10);
    EXPECT_EQ(p.minute, 20);
    EXPECT_EQ(p.second, 30);
    EXPECT_EQ(p.msec, 456);
    EXPECT_EQ(DateTimeToQt(value), when);
    // Day zero decodes to 1899-12-30, as checked below. The date here is two days later, and noon
    // adds half a day, which gives 2.5.
    EXPECT_DOUBLE_EQ(DateTimeFromQt(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5);
    TDateTimeParts zero = DecodeDateTime(0);
    EXPECT_EQ(zero.year, 1899);
    EXPECT_EQ(zero.day, 30);
    // A default-constructed, invalid QDateTime converts to 0 instead of failing.
    EXPECT_EQ(DateTimeFromQt(QDateTime()), 0);
}

TEST(DateTime, FromEpochMsIsQtsLocalTimeInEveryZone)
{
    // The value is copied into a std::string because setenv may invalidate the pointer that getenv
    // returned.
    const char* saved = std::getenv("TZ");
    const std::string savedZone = saved ? saved : "";
    // The moments cover the epoch, both daylight-saving switches, both sides of the 32-bit seconds
    // limit, a far-future value and negative values.
    const qint64 moments[] = {0,
                              1236046830456,        // 2009-03-03 02:20:30.456 UTC
                              1710054000000,        // 2024-03-10 07:00 UTC, the hour New York moves forward
                              1730613600000,        // 2024-11-03 06:00 UTC, the hour it moves back
                              2147483647999,        // the last millisecond the C library is asked about
                              2147483648000,        // past it: Qt's rules
                              4102444800000,        // 2100-01-01
                              -1,                   // before 1970
                              -2208988800000};      // 1900-01-01
    for (const char* zone : {"UTC", "Asia/Shanghai", "America/New_York", "Europe/London", "Australia/Lord_Howe"}) {
        setenv("TZ", zone, 1);
        // tzset makes the C library reread TZ. Without it, local-time calls could keep using the
        // previous zone.
        tzset();
        for (qint64 ms : moments)
            EXPECT_DOUBLE_EQ(DateTimeFromEpochMs(ms), DateTimeFromQt(QDateTime::fromMSecsSinceEpoch(ms)))
                << zone << " " << ms;
    }
    // The original TZ is restored, or removed if there was none, so the change does not leak into
    // other tests.
    if (saved)
        setenv("TZ", savedZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
