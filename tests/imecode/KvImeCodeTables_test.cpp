// The tables inside Glyphkey and the look-ups behind its exports.
#include "KvImeCodeInternal.h"
#include "KvPinyinTables.h"

#include "Codecs.h"
#include "KvTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

using namespace KvImeCode;

namespace {

std::string Gbk(unsigned char lead, unsigned char trail)
{
    // A two-byte GBK key in lead, trail order, the form that the Wubi table lines start with.
    return std::string{static_cast<char>(lead), static_cast<char>(trail)};
}

bool IsGb2312(unsigned char lead, unsigned char trail)
{
    // The GB2312 hanzi area has leads B0 to F7 and trails A1 to FE. Leads B0 to D7 are level 1: 40
    // rows of 94, less the 5 empty cells D7FA to D7FE, give 3755. Leads D8 to F7 are level 2: 32
    // rows of 94, or 3008.
    if (lead < 0xB0 || lead > 0xF7 || trail < 0xA1 || trail > 0xFE)
        return false;
    return !(lead == 0xD7 && trail >= 0xFA);  // the end of level 1 is empty
}

bool Near(int actual, int designed, double tolerance)
{
    // The tolerance is relative to the designed count: 609 times 0.05 is 30.45, so 609 with 0.05
    // accepts 579 to 639.
    return std::abs(actual - designed) <= designed * tolerance;
}

int Cell(unsigned char lead, unsigned char trail)
{
    // The index starts at kPinyinFirstLead and kPinyinFirstTrail; a cell holds a 1-based syllable
    // number, or 0 for no reading.
    return kPinyinIndex[lead - kPinyinFirstLead][trail - kPinyinFirstTrail];
}

std::string Syllable(int number)
{
    // Numbers start at 1, so number 1 is element 0.
    return kPinyinSyllables[number - 1];
}

}  // namespace

// The public sources do not give the designed per-length counts exactly; they stay within a few percent of them.
TEST(GlyphkeyTables, WubiTableHasOneShortCodePerCharacter)
{
    const TKvWbCodeTable& table = WbTable();
    // 6765 lines are the 3755 plus 3008 GB2312 characters and two more at the head; 25 + 609 +
    // 3858 + 2273 also make 6765.
    ASSERT_EQ(table.LineCount(), 6765u);
    std::set<std::string> keys;
    std::map<std::size_t, int> byLength;
    for (const std::string& line : table.Lines()) {
        // Each line is a 2-byte key followed by 1 to 4 lowercase letters, hence 3 to 6 bytes.
        ASSERT_GE(line.size(), 3u);
        ASSERT_LE(line.size(), 6u) << line;
        for (char c : line.substr(2))
            ASSERT_TRUE(c >= 'a' && c <= 'z') << kv::StrToHex(line);
        // A key seen twice would make its second line unreachable, because the first line wins.
        EXPECT_TRUE(keys.insert(line.substr(0, 2)).second) << "twice: " << kv::StrToHex(line.substr(0, 2));
        ++byLength[line.size() - 2];
    }
    EXPECT_EQ(table.Lines()[0].substr(0, 2), Gbk(0xE6, 0x67));
    EXPECT_EQ(table.Lines()[1].substr(0, 2), Gbk(0xE9, 0x46));
    EXPECT_EQ(byLength[1], 25);
    EXPECT_PRED3(Near, byLength[2], 609, 0.05);
    EXPECT_PRED3(Near, byLength[3], 3858, 0.05);
    EXPECT_PRED3(Near, byLength[4], 2273, 0.05);
    std::string_view text = FindResource("TXT", "WbRootCode");
    EXPECT_PRED3(Near, static_cast<int>(text.size()), 48969, 0.01);
    // The text ends with a line break.
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(GlyphkeyTables, WubiTableCoversGb2312)
{
    int level1 = 0;
    int level2 = 0;
    for (int lead = 0xB0; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            if (!IsGb2312(lead, trail))
                continue;
            std::string code = FindWbCode(lead, trail);
            EXPECT_FALSE(code.empty()) << kv::StrToHex(Gbk(lead, trail));
            // The counts split at D7, since leads up to D7 are level 1.
            if (!code.empty())
                ++(lead <= 0xD7 ? level1 : level2);
        }
    }
    EXPECT_EQ(level1, 3755) << "every level-1 character has a Wubi code";
    EXPECT_EQ(level2, 3008);
    // D7FA lies in the empty tail of level 1, and 81 40 lies outside GB2312.
    EXPECT_EQ(FindWbCode(0xD7, 0xFA), "");
    EXPECT_EQ(FindWbCode(0x81, 0x40), "");
}

TEST(GlyphkeyTables, SyllableTableKeepsItsNumbering)
{
    const std::pair<int, const char*> samples[] = {
        {1, "a"},      {25, "cang"},  {84, "fu"},  {85, "fou"},  {92, "ji"},   {104, "guo"}, {127, "qiao"},
        {177, "lue"},  {219, "nue"},  {220, "yao"}, {261, "rong"}, {351, "yo"}, {354, "yu"},  {376, "zhong"},
        {393, "zuo"},  {394, ""},     {395, "ei"}, {399, "cen"}, {401, "jv"}, {405, "nv"},
    };
    for (const auto& [number, syllable] : samples)
        EXPECT_EQ(Syllable(number), syllable) << number;
    // Slot 394 is empty and skipped; every other slot must be 1 to 6 lowercase letters and unique,
    // including "jv" and "nv" after the gap.
    std::set<std::string> seen;
    for (int n = 1; n <= kPinyinSyllableCount; ++n) {
        std::string s = Syllable(n);
        if (n == 394)
            continue;
        EXPECT_TRUE(!s.empty() && s.size() <= 6 && s.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos) << n;
        EXPECT_TRUE(seen.insert(s).second) << s;
    }
}

TEST(GlyphkeyTables, PinyinIndexSamples)
{
    struct TCase {
        unsigned char lead, trail;
        int number;
    };
    const TCase cases[] = {
        {0xB0, 0xA1, 1}, {0xB9, 0xFA, 104}, {0xD6, 0xD0, 376}, {0xD7, 0xF9, 393}, {0x81, 0x40, 354},
        {0xE6, 0x67, 261}, {0xB7, 0xF0, 0}, {0xB8, 0xF8, 0}, {0xF7, 0xD4, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Cell(c.lead, c.trail), c.number) << kv::StrToHex(Gbk(c.lead, c.trail));
}

TEST(GlyphkeyTables, PinyinIndexRegions)
{
    int gb2312 = 0, gbk3 = 0, gbk4 = 0, other = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            int n = Cell(lead, trail);
            // Every cell of the square with leads 81 to FE and trails 40 to FE must hold 0 or a
            // valid number other than the empty 394.
            ASSERT_TRUE(n >= 0 && n <= kPinyinSyllableCount && n != 394) << lead << " " << trail;
            if (n == 0)
                continue;
            // Cells outside GB2312 are sorted by area: leads 81 to A0 outside the 7F column, or
            // leads from AA with trails up to A0 outside 7F; anything else counts as other.
            if (IsGb2312(lead, trail))
                ++gb2312;
            else if (lead <= 0xA0 && trail != 0x7F)
                ++gbk3;
            else if (lead >= 0xAA && trail <= 0xA0 && trail != 0x7F)
                ++gbk4;
            else
                ++other;
        }
    }
    // The 6763 GB2312 characters less three give 6760.
    EXPECT_EQ(gb2312, 6760) << "all of GB2312 but three characters";
    EXPECT_EQ(other, 0) << "the 7F column, the symbol rows and the user-defined areas hold no readings";
    // Unihan reads a few more of the rarer characters than the designed single-reading list did.
    EXPECT_PRED3(Near, gbk3, 5988, 0.02);
    EXPECT_PRED3(Near, gbk4, 7997, 0.02);
    EXPECT_PRED3(Near, gb2312 + gbk3 + gbk4, 20745, 0.01);
}

TEST(GlyphkeyTables, ResourceNamesIgnoreCase)
{
    EXPECT_FALSE(FindResource("TXT", "WbRootCode").empty());
    // Names are matched without regard to case, and both spellings return the same stored bytes.
    EXPECT_EQ(FindResource("txt", "WBROOTCODE").data(), FindResource("TXT", "WbRootCode").data());
    EXPECT_TRUE(FindResource("TXT", "PyRootCode").empty());
    // The resource type must match as well as the name.
    EXPECT_TRUE(FindResource("RCDATA", "WbRootCode").empty());
}

TEST(GlyphkeyTables, BuiltInTableIsTheCommittedFile)
{
    std::string file = kvtest::ReadFile(kvtest::SourceDir() + "/imecode/WbRootCode.txt");
    EXPECT_EQ(FindResource("TXT", "WbRootCode"), file);
}

TEST(WbCodeTable, LinesSplitAtCrLfOrEither)
{
    // A break may be CR LF, LF alone or CR alone, and the last line needs no break.
    TKvWbCodeTable table("\xB0\xA1" "a\r\n\xB0\xA2" "bb\n\xB0\xA3" "ccc\r\xB0\xA4" "dddd");
    EXPECT_EQ(table.LineCount(), 4u);
    EXPECT_EQ(table.FindCode(0xB0, 0xA1), "a");
    EXPECT_EQ(table.FindCode(0xB0, 0xA2), "bb");
    EXPECT_EQ(table.FindCode(0xB0, 0xA3), "ccc");
    EXPECT_EQ(table.FindCode(0xB0, 0xA4), "dddd");
    // The two lines are "x" and the empty line between the two breaks; no third line begins after
    // the final break.
    EXPECT_EQ(TKvWbCodeTable("x\r\n\r\n").LineCount(), 2u) << "an empty line counts, the last break ends a line";
}

TEST(WbCodeTable, FirstLineWinsAndCodesAreTrimmed)
{
    // A duplicate key, an overlong code, a one-byte line and a blank code, each checked once
    // below.
    TKvWbCodeTable table("\xB0\xA1" " ab\t\r\n"
                         "\xB0\xA1" "zz\r\n"
                         "\xB0\xA2" "abcdefghijklmn\r\n"
                         "\xB0\r\n"
                         "\xB0\xA3" "   \r\n");
    // Blanks and tabs around the code are trimmed.
    EXPECT_EQ(table.FindCode(0xB0, 0xA1), "ab");
    EXPECT_EQ(table.FindCode(0xB0, 0xA2), "abcdefghij") << "bytes 3 to 12 of the line";
    EXPECT_EQ(table.FindCode(0xB0, 0x00), "") << "a line of one byte matches no key";
    EXPECT_EQ(table.FindCode(0xB0, 0xA3), "");
    EXPECT_EQ(table.FindCode(0xB0, 0xA4), "");
}

TEST(WbCodeTable, EmptyTableKeepsOnlySingleBytes)
{
    TKvWbCodeTable empty("");
    EXPECT_EQ(empty.LineCount(), 0u);
    EXPECT_EQ(WbCodes(empty, kv::Utf8ToGbk("ABC 中国"), false, kMaxLength), "ABC ");
    // With no lines, every Chinese character gives nothing, while the single bytes of "ABC " pass
    // through.
    EXPECT_EQ(WbCodes(empty, kv::Utf8ToGbk("中国"), true, kMaxLength), "");
}

TEST(ConvertToPinyin, FlagBits)
{
    struct TCase {
        std::string utf8;
        int flags;
        std::string expected;
    };
    // Flag 0 gives initials and drops everything but letters, and kPyKeepSingleBytes keeps
    // punctuation and blanks. Full-width letters become ASCII either way, but full-width
    // punctuation only with that flag. kPyMarkUnknown writes "?" for a character without a
    // reading, and negative flags give nothing.
    const TCase cases[] = {
        {"中国", 0, "zg"},
        {"中国", kPyWholeSyllables, "zhongguo"},
        {"a-b c!", 0, "abc"},
        {"a-b c!", kPyKeepSingleBytes, "a-b c!"},
        {"ＡＢ！", 0, "AB"},
        {"ＡＢ！", kPyKeepSingleBytes, "AB!"},
        {"佛a", kPyMarkUnknown, "?a"},
        {"佛、α", kPyMarkUnknown | kPyWholeSyllables, "??a"},
        {"中国", -1, ""},
        {"中国", -5, ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ConvertToPinyin(kv::Utf8ToGbk(c.utf8), c.flags, kMaxLength), c.expected) << c.utf8 << " " << c.flags;
}

TEST(ConvertToPinyin, MarksEveryKindOfCharacterWithoutReading)
{
    const int flags = kPyMarkUnknown | kPyKeepSingleBytes;
    EXPECT_EQ(ConvertToPinyin("\xA2\x40", flags, kMaxLength), "?") << "numbered-signs row below A1";
    // Unlike A2 40, a cell in the gap is not counted as a character, so even kPyMarkUnknown writes
    // nothing.
    EXPECT_EQ(ConvertToPinyin("\xA2\xAB", flags, kMaxLength), "") << "a gap in the numbered signs is no character";
    EXPECT_EQ(ConvertToPinyin("\xA6\xB9", flags, kMaxLength), "?") << "between the Greek capitals and small letters";
    EXPECT_EQ(ConvertToPinyin("\x81\x7F", flags, kMaxLength), "?") << "the 7F column";
    EXPECT_EQ(ConvertToPinyin("\xFF\xFF", flags, kMaxLength), "?") << "outside the index";
    EXPECT_EQ(ConvertToPinyin("\xAA\xA1", flags, kMaxLength), "?") << "user-defined area";
}

TEST(ConvertToPinyin, ResultIsCutToTheMaximumLength)
{
    const std::string text = kv::Utf8ToGbk("中国人");
    // The length cut can fall anywhere: 7 ends inside "guo", 0 gives nothing, and for Wubi 3 drops
    // the blank after "l".
    EXPECT_EQ(ConvertToPinyin(text, kPyWholeSyllables, 7), "zhonggu");
    EXPECT_EQ(ConvertToPinyin(text, kPyWholeSyllables, 0), "");
    EXPECT_EQ(ConvertToPinyin(text, 0, 2), "zg");
    EXPECT_EQ(WbCodes(WbTable(), text, false, 3), "k l");
}
