// The form body of the lead search: the class library's form encoding of GBK bytes, and the pairs joined by "&".
#include <gtest/gtest.h>

#include "Codecs.h"
#include "KvHttpPostData.h"

namespace {

// Name labels the generated test; bytes is the input as given, and encoded is the expected output.
struct EncodeRow {
    const char* name;
    std::string bytes;
    std::string encoded;
};
// Prints only the name, so failure messages don't dump raw GBK or control bytes.
void PrintTo(const EncodeRow& row, std::ostream* os) { *os << row.name; }

class FormEncoding : public ::testing::TestWithParam<EncodeRow> {};

TEST_P(FormEncoding, EncodesByteByByte) { EXPECT_EQ(HTTPEncode(GetParam().bytes), GetParam().encoded); }

// Letters, digits and *@._-$!'() stay as they are, a space becomes +, and every other byte,
// including ~ and 0x00, becomes %XX in upper-case hex.
INSTANTIATE_TEST_SUITE_P(
    Bytes, FormEncoding,
    ::testing::Values(
        EncodeRow{"GbkTextWithTheCharactersThatStay", kv::Utf8ToGbk("中国 a*@._-$!'()~"),
                  "%D6%D0%B9%FA+a*@._-$!'()%7E"},
        EncodeRow{"LettersAndDigitsStay", "AZaz09", "AZaz09"},
        EncodeRow{"ReservedCharactersAreEncoded", "a&b=c+d/e?f%g#h", "a%26b%3Dc%2Bd%2Fe%3Ff%25g%23h"},
        EncodeRow{"ControlAndHighBytes", std::string("\0\t\x7F\x80\xFF", 5), "%00%09%7F%80%FF"},
        EncodeRow{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

class PostData : public ::testing::Test {
protected:
    THTTPPostData data;
};

TEST_F(PostData, TheSearchBodyKeepsTheButtonUnencoded)
{
    // Only this pair's value is form-encoded; the others go in raw, and "YP 搜索" still arrives as
    // GBK bytes with its space kept.
    data.Add("nr", "中国", true, true);
    data.Add("biglocation", "1", true, false);
    data.Add("city", "010", true, false);
    data.Add("B1", "YP 搜索", true, false);
    std::string body;
    ASSERT_TRUE(data.GetBody(body));
    EXPECT_EQ(body, "nr=%D6%D0%B9%FA&biglocation=1&city=010&B1=YP \xCB\xD1\xCB\xF7");
    // 15 + 14 + 9 + 7 bytes, plus the 4 GBK bytes of the two characters, make 49.
    EXPECT_EQ(body.size(), 49u);
    EXPECT_EQ(data.GetLength(), 49u);
}

TEST_F(PostData, WithNeitherFlagOnlyTheNameIsAdded)
{
    // With both flags false only the name is written; "x" has its value added and encoded even
    // though the third flag is false.
    data.Add("flag", "ignored", false, false);
    data.Add("x", "a b", false, true);
    std::string body;
    ASSERT_TRUE(data.GetBody(body));
    EXPECT_EQ(body, "flag&x=a+b");
    EXPECT_EQ(data.GetLength(), body.size());
}

TEST_F(PostData, NoPairsLeaveTheBodyUnset)
{
    std::string body = "untouched";
    // With no pairs GetBody returns false and leaves its argument as it was; Clear brings the data
    // back to that state.
    EXPECT_FALSE(data.GetBody(body));
    EXPECT_EQ(body, "untouched");
    EXPECT_EQ(data.GetLength(), 0u);
    data.Add("a", "1", true, false);
    data.Clear();
    EXPECT_FALSE(data.GetBody(body));
    EXPECT_EQ(data.Count(), 0);
}

} // namespace
