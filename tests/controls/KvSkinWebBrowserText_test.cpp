// The browser unit's text routines: the entity table, entity encoding, colours, addresses, style texts, font sizes
// and the small string helpers.
#include <gtest/gtest.h>

#include "KvSkinWebBrowser.h"

namespace {

using namespace KvSkinWebBrowser;

TEST(EntityTable, HoldsTheNamesOfHtml401)
{
    // The table holds 252 names, looked up by character code. Codes without a name, such as a CJK
    // character or the apostrophe, give an empty string.
    EXPECT_EQ(EntityCount(), 252);
    EXPECT_STREQ(EntityName(34), "quot");
    EXPECT_STREQ(EntityName(160), "nbsp");
    EXPECT_STREQ(EntityName(255), "yuml");
    EXPECT_STREQ(EntityName(402), "fnof");
    EXPECT_STREQ(EntityName(913), "Alpha");
    EXPECT_STREQ(EntityName(982), "piv");
    EXPECT_STREQ(EntityName(338), "OElig");
    EXPECT_STREQ(EntityName(8364), "euro");
    EXPECT_STREQ(EntityName(9830), "diams");
    EXPECT_STREQ(EntityName(u'中'), "");
    EXPECT_STREQ(EntityName(39), "") << "the apostrophe has no name in HTML 4.01";
}

// A named input text and the text it should become after encoding.
struct EncodeCase {
    const char* name;
    QString text;
    QString encoded;
};

class EncodeEntitiesCases : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeEntitiesCases, Encode)
{
    // EncodeEntities rewrites its argument in place, so the case's text is copied first.
    QString text = GetParam().text;
    EncodeEntities(text);
    EXPECT_EQ(text, GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(
    EntityTable, EncodeEntitiesCases,
    ::testing::Values(
        EncodeCase{"NamedMarkupCharacters", "a<b & \"c\">", "a&lt;b &amp; &quot;c&quot;&gt;"},
        EncodeCase{"TypographicQuotes", QString::fromUtf8("\u201Cx\u201D"), "&ldquo;x&rdquo;"},
        EncodeCase{"ChineseStays", QString::fromUtf8("中文"), QString::fromUtf8("中文")},
        EncodeCase{"OutsideCp936ByNumber", QString::fromUtf8("\u0E01"), "&#3585;"},
        EncodeCase{"NoBreakSpaceEllipsisDash", QString::fromUtf8("\u00A0\u2026\u2014"), "&nbsp;&hellip;&mdash;"},
        EncodeCase{"CrLfStaysOne", "a\r\nb", "a\r\nb"},
        EncodeCase{"LoneCrGainsLf", "a\rb", "a\r\nb"},
        EncodeCase{"LoneLfStays", "a\nb", "a\nb"},
        EncodeCase{"ProcessingEndIsEncodedToo", "x?>", "x?&gt;"},
        EncodeCase{"SurrogatePairIsOneCharacter", QString::fromUtf8("\U0001F600"), "&#128512;"}),
    [](const ::testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

TEST(BrowserTextRoutines, AnsiCharactersAreThoseOfCp936)
{
    // IsAnsiChar tests a single UTF-16 unit against CP936, so a lone high surrogate fails.
    EXPECT_TRUE(IsAnsiChar(u'A'));
    EXPECT_TRUE(IsAnsiChar(u'中'));
    EXPECT_TRUE(IsAnsiChar(u'\u00B7'));
    EXPECT_FALSE(IsAnsiChar(u'\u0E01'));
    EXPECT_FALSE(IsAnsiChar(char16_t(0xD83D)));
}

TEST(BrowserTextRoutines, AttributeValuesEscapeTheMarkupCharactersOnly)
{
    // Only <, >, & and the double quote are escaped. The apostrophe and non-ASCII characters pass
    // through, even those that have entity names.
    EXPECT_EQ(EscapeAttribute("a<b & \"c\">'d'"), "a&lt;b &amp; &quot;c&quot;&gt;'d'");
    EXPECT_EQ(EscapeAttribute(QString::fromUtf8("中文\u00A0\u201Cx\u201D")), QString::fromUtf8("中文\u00A0\u201Cx\u201D"));
}

TEST(BrowserTextRoutines, ColoursAsHtml)
{
    // Colours come out as # followed by uppercase hex in red, green, blue order. clNone gives
    // white.
    EXPECT_EQ(ColorToHtml(clBlack), "#000000");
    EXPECT_EQ(ColorToHtml(RGB(0x12, 0xAB, 0xCD)), "#12ABCD");
    EXPECT_EQ(ColorToHtml(clNone), "#FFFFFF");
    EXPECT_EQ(ColorToHtml(clRed), "#FF0000");
}

TEST(BrowserTextRoutines, AddressesBecomePaths)
{
    // File addresses lose their scheme and are percent-decoded. "about:" addresses lose their
    // prefix, and "blank" too. Other schemes are returned unchanged. When the address is the given
    // base plus a fragment, only the fragment remains.
    EXPECT_EQ(UrlToPath("file:///home/u/a.jpg"), "/home/u/a.jpg");
    EXPECT_EQ(UrlToPath("file:///home/u/a%20b.jpg"), "/home/u/a b.jpg");
    EXPECT_EQ(UrlToPath("about:blank#top"), "#top");
    EXPECT_EQ(UrlToPath("about:home"), "home");
    EXPECT_EQ(UrlToPath("http://a.cn/x"), "http://a.cn/x");
    EXPECT_EQ(UrlToPath("file:///KvEditor.htm#top", "file:///KvEditor.htm"), "#top");
    EXPECT_EQ(MakeRelativeUrl("file:///tmp/a.htm"), "/tmp/a.htm");
    // Fragments and mailto addresses count as local; https addresses do not.
    EXPECT_TRUE(IsLocalUrl("#top"));
    EXPECT_TRUE(IsLocalUrl("mailto:x@y.cn"));
    EXPECT_FALSE(IsLocalUrl("https://a.cn"));
}

TEST(BrowserTextRoutines, StyleNamesInLowerCase)
{
    // Property names become lowercase, while values keep their case. A semicolon inside url(...)
    // does not start a new property.
    EXPECT_EQ(GetStyleText("BORDER-RIGHT: medium none; COLOR: Red"), "border-right: medium none; color: Red");
    EXPECT_EQ(GetStyleText("BACKGROUND: url(HTTP://A/B;C.PNG); FONT: X"), "background: url(HTTP://A/B;C.PNG); font: X");
}

TEST(BrowserTextRoutines, FontSizesFromTheTable)
{
    // Each point size maps to an HTML size from 1 to 7, paired position by position. For example,
    // 12 points gives 3, and anything from 30 points up gives 7.
    const int points[] = {1, 8, 9, 10, 11, 12, 13, 14, 16, 18, 21, 24, 30, 36, 72};
    const int sizes[] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 7};
    for (std::size_t i = 0; i < std::size(points); ++i)
        EXPECT_EQ(HtmlFontSizeOfPoints(points[i]), sizes[i]) << points[i] << " pt";
    EXPECT_EQ(PointsOfHtmlFontSize(2), 10);
    EXPECT_EQ(PointsOfHtmlFontSize(7), 36);
    // The reverse lookup gives 10 for size 2 and 36 for size 7, and 0 for size 0, which is outside
    // 1..7.
    EXPECT_EQ(PointsOfHtmlFontSize(0), 0);
}

TEST(BrowserTextRoutines, PositionsAndReplacing)
{
    // PosText ignores case and counts from 1, returning 0 when the text is absent. PosFrom matches
    // case and starts at a 1-based position. PosTextFrom ignores case.
    EXPECT_EQ(PosText("B", "abcb"), 2);
    EXPECT_EQ(PosText("x", "abc"), 0);
    EXPECT_EQ(PosFrom("b", "abcb", 3), 4);
    EXPECT_EQ(PosFrom("B", "abcb", 0), 0);
    EXPECT_EQ(PosTextFrom("B", "abcb", 0), 2);
    EXPECT_TRUE(SameText(QString::fromUtf8("中文abc"), QString::fromUtf8("中文ABC")));
    EXPECT_EQ(CompareText("abc", "ABC"), 0);
    EXPECT_LT(CompareText("a", "b"), 0);
    // The first flag ignores case and the second replaces every match. With case matched, only the
    // lowercase "<p>" goes; with neither flag, only the first "a" is replaced.
    EXPECT_EQ(WideReplace("<P>a<p>b", "<p>", "", true, true), "ab");
    EXPECT_EQ(WideReplace("<P>a<p>b", "<p>", "", false, true), "<P>ab");
    EXPECT_EQ(WideReplace("aaa", "a", "b", false, false), "baa");
    EXPECT_EQ(LeftStr("abc", 2), "ab");
    EXPECT_EQ(RightStr("abc", 2), "bc");
    EXPECT_EQ(RightStr("abc", 5), "abc");
    // Only complete comments are removed; an unterminated "<!--" is left in place.
    EXPECT_EQ(StripComments("a<!--x-->b<!--y-->c<!--z"), "abc<!--z");
}

} // namespace
