#include "Codecs.h"
#include "Exception.h"

#include <gtest/gtest.h>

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
