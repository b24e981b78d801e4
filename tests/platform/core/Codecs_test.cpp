#include "Codecs.h"
#include "Exception.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

using namespace kv;

TEST(Codecs, Base64RoundTripsAndKnownVectors)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {std::string("\0\xff", 2), "AP8="}};
    for (const auto& [plain, coded] : cases) {
        EXPECT_EQ(EncodeBase64(plain), coded);
        EXPECT_EQ(DecodeBase64(coded), plain);
    }
    EXPECT_EQ(DecodeBase64("Zm9v\r\nYmFy"), "foobar") << "line breaks are skipped";
}

TEST(Codecs, QuotedPrintable)
{
    EXPECT_EQ(EncodeQuotedPrintable("a=b\xe4"), "a=3Db=E4");
    EXPECT_EQ(EncodeQuotedPrintable("end \r\nx"), "end=20\r\nx") << "a blank before a line end is encoded";
    std::string longLine(100, 'x');
    std::string coded = EncodeQuotedPrintable(longLine);
    EXPECT_NE(coded.find("=\r\n"), std::string::npos);
    EXPECT_EQ(DecodeQuotedPrintable(coded), longLine);
    EXPECT_EQ(DecodeQuotedPrintable("a=3Db=\r\nc=zz"), "a=bc=zz");
}

TEST(Codecs, DigestsMatchPublishedVectors)
{
    EXPECT_EQ(StrToHex(MD5("")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(StrToHex(SHA1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // RFC 2104 test case 2.
    EXPECT_EQ(StrToHex(HMAC_MD5("what do ya want for nothing?", "Jefe")), "750c783e6ab0b503eaa86e310a5db738");
    EXPECT_EQ(HexToStr("00ff41"), std::string("\0\xff" "A", 3));
}

TEST(Codecs, GbkAndUtf8)
{
    const std::string utf8 = "中国 abc";
    const std::string gbk = "\xd6\xd0\xb9\xfa abc";
    EXPECT_EQ(Utf8ToGbk(utf8), gbk);
    EXPECT_EQ(GbkToUtf8(gbk), utf8);
    EXPECT_EQ(GbkToUtf8("\xd6"), "?") << "a cut character becomes '?'";
}

namespace {

// Whether a shared object of that file name is mapped into the process.
bool IsMapped(const std::string& fileName)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.size() > fileName.size() && line.compare(line.size() - fileName.size() - 1, std::string::npos,
                                                          "/" + fileName) == 0)
            return true;
    return false;
}

}  // namespace

// A converter closed for good lets glibc unload its charset's module after a few other closes, and load it again
// at the next conversion: the thread keeps its converters open instead.
TEST(Codecs, ConvertersStayOpenWhileTheirThreadRuns)
{
    bool kept = false;
    std::string converted;
    std::thread([&] {
        converted = ConvertCharset(ConvertCharset("\xe4\xb8\xad", "UTF-8", "EUC-TW"), "EUC-TW", "UTF-8");
        for (const char* other : {"BIG5", "EUC-JP", "KOI8-R", "ISO-8859-2", "EUC-KR"}) ConvertCharset("a", other, "UTF-8");
        kept = IsMapped("EUC-TW.so");
    }).join();
    EXPECT_EQ(converted, "\xe4\xb8\xad");
    EXPECT_TRUE(kept) << "the module of a charset the thread converted stays loaded";
}

// A kept converter starts every conversion in its initial state, whatever the last one left.
TEST(Codecs, KeptConvertersStartEachTextAfresh)
{
    const std::string cut = "+ZeVnLA";  // UTF-7 in base64 mode, never shifted back
    const std::string whole = ConvertCharset("+ZeVnLA-", "UTF-7", "UTF-8");
    EXPECT_EQ(whole, "\xe6\x97\xa5\xe6\x9c\xac");
    ConvertCharset(cut, "UTF-7", "UTF-8");
    EXPECT_EQ(ConvertCharset("ab+-", "UTF-7", "UTF-8"), "ab+") << "read in the initial state, not in base64 mode";
}

// Charset names come from mail: more pairs than are kept open at once still convert, each with its own converter.
TEST(Codecs, ManyCharsetPairsConvertAlike)
{
    for (int round = 0; round < 2; ++round) {
        for (int page = 1250; page <= 1258; ++page)
            EXPECT_EQ(ConvertCharset("\x80", ("CP" + std::to_string(page)).c_str(), "UTF-8"),
                      page == 1251 ? "\xd0\x82" : "\xe2\x82\xac") << page;
        for (int part : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 15, 16})
            EXPECT_EQ(ConvertCharset("A\xe9", ("ISO-8859-" + std::to_string(part)).c_str(), "UTF-8").substr(0, 1), "A");
        EXPECT_EQ(ConvertCharset("\xd6\xd0", "GB18030", "UTF-8"), "\xe4\xb8\xad");
        EXPECT_EQ(ConvertCharset("\xe4\xb8\xad", "UTF-8", "GBK"), "\xd6\xd0");
    }
    EXPECT_THROW(ConvertCharset("a", "NO-SUCH-CHARSET", "UTF-8"), Exception);
}

// A charset the converter lacks is refused in the program's words. Every caller that passes a name taken from a mail
// falls back to the text's own charset, so no window shows it; it is here, not among the texts of the windows.
TEST(Codecs, ACharsetTheConverterLacksIsRefusedInChinese)
{
    try {
        ConvertCharset("text", "x-no-such-charset", "UTF-8");
        ADD_FAILURE() << "converted";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "不支持的字符集转换：x-no-such-charset -> UTF-8");
    }
}

TEST(Codecs, WellFormedUtf8)
{
    struct Row {
        std::string bytes;
        bool valid;
    } rows[] = {
        {"", true},           {"plain", true},      {"王镕😀", true},          {"\xF4\x8F\xBF\xBF", true},
        {"\xFF", false},      {"\xC0\xAF", false}, {"\xE0\x80\xAF", false}, {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false}, {"\xE9\x95", false}, {"\x80", false},
    };
    for (const Row& row : rows) EXPECT_EQ(IsValidUtf8(row.bytes), row.valid) << StrToHex(row.bytes);
}

TEST(Codecs, GbkLengthsCountWholeCharacters)
{
    EXPECT_EQ(GbkLength("abc"), 3u);
    EXPECT_EQ(GbkLength("中国abc"), 7u);
    EXPECT_EQ(GbkLength("😀"), 1u) << "a character GBK lacks counts as its '?'";
    EXPECT_EQ(CutToGbkLength("中国abc", 3), "中") << "never half a character";
    EXPECT_EQ(CutToGbkLength("中国abc", 4), "中国");
    EXPECT_EQ(CutToGbkLength("中国abc", 100), "中国abc");
    EXPECT_EQ(CutToGbkLength("", 5), "");
}

TEST(Codecs, AesEcbMatchesFips197)
{
    // FIPS-197 appendix C.1.
    std::string key = HexToStr("000102030405060708090a0b0c0d0e0f");
    std::string plain = HexToStr("00112233445566778899aabbccddeeff");
    std::string cipher = Aes128EcbEncrypt(key, plain);
    EXPECT_EQ(StrToHex(cipher), "69c4e0d86a7b0430d8cdb78070b4c55a");
    EXPECT_EQ(Aes128EcbDecrypt(key, cipher), plain);
    EXPECT_THROW(Aes128EcbDecrypt(key, "short"), Exception);
}

TEST(Codecs, RandomBytesHaveTheAskedLength)
{
    EXPECT_EQ(RandomBytes(0).size(), 0u);
    EXPECT_EQ(RandomBytes(33).size(), 33u);
    EXPECT_NE(RandomBytes(16), RandomBytes(16));
}
