// Loads the real libGlyphkey.so with dlopen and calls its exports by name, as a foreign caller would.
#include "Codecs.h"
#include "KvTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

using TGetCode = void (*)(const char*, int32_t, char*);
using TGetCodeBounded = size_t (*)(const char*, int32_t, char*, size_t);

// The exports should never write this marker byte; the result is read up to the marker's first
// occurrence, so no expected answer may contain it.
constexpr char kUntouched = '\xEE';
constexpr std::size_t kBufferSize = 4096;

// The library is opened once for the suite; RTLD_NOW resolves every symbol at load, so a missing
// dependency fails in dlopen, and RTLD_LOCAL keeps its symbols out of the global namespace.
class Glyphkey : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string path = kvtest::ProgramDir() + "/libGlyphkey.so";
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        // On failure the pointers stay null, and SetUp's asserts then fail every test instead of
        // letting it call through null.
        ASSERT_NE(handle_, nullptr) << dlerror();
        getWb_ = reinterpret_cast<TGetCode>(dlsym(handle_, "GetWbCode"));
        getPy_ = reinterpret_cast<TGetCode>(dlsym(handle_, "GetPyCode"));
        getWbBounded_ = reinterpret_cast<TGetCodeBounded>(dlsym(handle_, "KvGetWbCodeBounded"));
        getPyBounded_ = reinterpret_cast<TGetCodeBounded>(dlsym(handle_, "KvGetPyCodeBounded"));
    }

    static void TearDownTestSuite()
    {
        // dlclose is only called on a handle that was actually opened.
        if (handle_)
            dlclose(handle_);
        handle_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(getWb_, nullptr);
        ASSERT_NE(getPy_, nullptr);
        ASSERT_NE(getWbBounded_, nullptr);
        ASSERT_NE(getPyBounded_, nullptr);
    }

    // Calls an export with a buffer of marker bytes and answers the bytes up to the first untouched one, after
    // checking that everything behind them is still untouched.
    static std::string Call(TGetCode fn, const char* src, int32_t firstLetters)
    {
        // The large buffer plays the part of a caller's fixed array; any byte written beyond the
        // answer is caught by the scan below.
        std::vector<char> buffer(kBufferSize, kUntouched);
        fn(src, firstLetters, buffer.data());
        std::size_t n = 0;
        while (n < buffer.size() && buffer[n] != kUntouched)
            ++n;
        for (std::size_t i = n; i < buffer.size(); ++i) {
            if (buffer[i] != kUntouched) {
                ADD_FAILURE() << "byte " << i << " written behind the result";
                break;
            }
        }
        return std::string(buffer.data(), n);
    }

    static std::string Wb(const std::string& utf8, int32_t firstLetters)
    {
        // The exports take GBK bytes, so UTF-8 text is converted first; the Gbk variants below
        // pass raw bytes for sequences the converter does not produce, such as lone lead bytes.
        return Call(getWb_, kv::Utf8ToGbk(utf8).c_str(), firstLetters);
    }

    static std::string Py(const std::string& utf8, int32_t firstLetters)
    {
        return Call(getPy_, kv::Utf8ToGbk(utf8).c_str(), firstLetters);
    }

    static std::string WbGbk(const std::string& gbk, int32_t firstLetters) { return Call(getWb_, gbk.c_str(), firstLetters); }
    static std::string PyGbk(const std::string& gbk, int32_t firstLetters) { return Call(getPy_, gbk.c_str(), firstLetters); }

    // Static, so the handle and the function pointers loaded once serve every test in the suite.
    static inline void* handle_ = nullptr;
    static inline TGetCode getWb_ = nullptr;
    static inline TGetCode getPy_ = nullptr;
    static inline TGetCodeBounded getWbBounded_ = nullptr;
    static inline TGetCodeBounded getPyBounded_ = nullptr;
};

TEST_F(Glyphkey, WholePinyinOfTheSampleCharacters)
{
    const std::pair<std::string, std::string> cases[] = {
        {"\xB0\xA1", "a"},     {"\xB9\xFA", "guo"}, {"\xD6\xD0", "zhong"},
        {"\xD7\xF9", "zuo"},   {"\x81\x40", "yu"},  {"\xE6\x67", "rong"},
    };
    for (const auto& [gbk, pinyin] : cases) {
        // A second argument of 1 gives only the first letter, and 0 gives the whole syllable.
        EXPECT_EQ(PyGbk(gbk, 0), pinyin) << kv::StrToHex(gbk);
        EXPECT_EQ(PyGbk(gbk, 1), pinyin.substr(0, 1)) << kv::StrToHex(gbk);
    }
}

TEST_F(Glyphkey, CharactersWithoutReadingGiveNothing)
{
    // None of these has a pinyin in the index; when they are mixed with ASCII, the single bytes
    // still come through.
    for (const char* gbk : {"\xB7\xF0", "\xB8\xF8", "\xF7\xD4"}) {
        EXPECT_EQ(PyGbk(gbk, 0), "") << kv::StrToHex(gbk);
        EXPECT_EQ(PyGbk(gbk, 1), "") << kv::StrToHex(gbk);
    }
    EXPECT_EQ(PyGbk("a\xB7\xF0" "b", 1), "ab");
}

TEST_F(Glyphkey, TwoCharactersGiveTheirCodesSideBySide)
{
    EXPECT_EQ(Py("中国", 1), "zg");
    EXPECT_EQ(Py("中国", 0), "zhongguo");
    EXPECT_EQ(Wb("中国", 1), "kl");
    // Initials get no blank, so "kl" and "k l " differ in length by two.
    EXPECT_EQ(Wb("中国", 0), "k l ") << "every whole Wubi code is followed by a blank";
}

TEST_F(Glyphkey, TheTwentyFiveOneKeyCodes)
{
    const std::string chars = "工了以在有地一上不是中国同民为这我的要和产发人经主";
    // Twenty-five characters give the keys a to y in order; no one-key code uses z.
    EXPECT_EQ(Wb(chars, 1), "abcdefghijklmnopqrstuvwxy");
    EXPECT_EQ(Wb(chars, 0), "a b c d e f g h i j k l m n o p q r s t u v w x y ");
}

TEST_F(Glyphkey, LongerWubiCodesAreTheShortestOfTheirCharacter)
{
    // Whole codes vary in length, four letters for the two table-head characters and two for 啊;
    // with 1 only the first letter remains, as 座 gives y.
    EXPECT_EQ(Wb("镕鎔", 0), "qpwk qpwk ") << "the two GBK characters at the head of the table";
    EXPECT_EQ(Wb("啊", 0), "kb ");
    EXPECT_EQ(Wb("座", 1), "y");
}

TEST_F(Glyphkey, MixedAsciiAndChinese)
{
    struct TCase {
        std::string text, pyInitials, pyWhole, wbInitials, wbWhole;
    };
    // ASCII passes unchanged in every mode; in whole Wubi the blank follows the code, so "中A"
    // gives "k", then " ", then "A", which is "k A".
    const TCase cases[] = {
        {"ABC 中", "ABC z", "ABC zhong", "ABC k", "ABC k "},
        {"中A", "zA", "zhongA", "kA", "k A"},
        {"Tel:010-中国,Ltd.", "Tel:010-zg,Ltd.", "Tel:010-zhongguo,Ltd.", "Tel:010-kl,Ltd.", "Tel:010-k l ,Ltd."},
        {"a\tb\r\n", "a\tb\r\n", "a\tb\r\n", "a\tb\r\n", "a\tb\r\n"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Py(c.text, 1), c.pyInitials) << c.text;
        EXPECT_EQ(Py(c.text, 0), c.pyWhole) << c.text;
        EXPECT_EQ(Wb(c.text, 1), c.wbInitials) << c.text;
        EXPECT_EQ(Wb(c.text, 0), c.wbWhole) << c.text;
    }
}

TEST_F(Glyphkey, OnlyTheLowByteOfTheFlagCounts)
{
    // Only the low byte is tested for zero: 0x100 and 0x7F00 have low byte 0 and give whole codes,
    // while 0x101 has 1 and -1 has 0xFF, so both give initials.
    EXPECT_EQ(Py("中国", 0x100), "zhongguo");
    EXPECT_EQ(Py("中国", 0x101), "zg");
    EXPECT_EQ(Wb("中国", 0x7F00), "k l ");
    EXPECT_EQ(Wb("中国", -1), "kl");
}

TEST_F(Glyphkey, NumberedSignsRow)
{
    // Each sign gives its number as digits in both modes, so a pair gives two numbers side by
    // side: one and ten make "110".
    const std::pair<std::string, std::string> cases[] = {
        {"\xA2\xA1\xA2\xAA", "110"},  // small Roman one and ten
        {"\xA2\xB1\xA2\xC4", "120"},  // one and twenty with a full stop
        {"\xA2\xC5\xA2\xD8", "120"},  // one and twenty in brackets
        {"\xA2\xD9\xA2\xE2", "110"},  // circled one and ten
        {"\xA2\xE5\xA2\xEE", "110"},  // bracketed ideographic one and ten
        {"\xA2\xF1\xA2\xFC", "112"},  // Roman one and twelve
        {"x\xA2\xAB" "y", "xy"},       // a gap in the row
        {"x\xA2\x40" "y", "xy"},       // a trail below A1
    };
    for (const auto& [gbk, pinyin] : cases) {
        EXPECT_EQ(PyGbk(gbk, 1), pinyin) << kv::StrToHex(gbk);
        EXPECT_EQ(PyGbk(gbk, 0), pinyin) << kv::StrToHex(gbk);
    }
    // ①, ⑩ and Ⅻ give "1", "10" and "12", which together make "11012".
    EXPECT_EQ(Py("①⑩Ⅻ", 1), "11012") << "as the GBK converter spells them";
}

TEST_F(Glyphkey, GreekLetters)
{
    // Letters map to Latin spellings of one or two letters: θ gives "th", ψ gives "ps" and ω gives
    // "o"; case makes no difference and both modes agree.
    EXPECT_EQ(Py("ΑΒΓΘΨΩ", 1), "abgthpso");
    EXPECT_EQ(Py("αβγθψω", 0), "abgthpso");
    EXPECT_EQ(PyGbk("x\xA6\xB9y", 1), "xy") << "a trail between capitals and small letters";
    EXPECT_EQ(Wb("αβ", 1), "") << "no Wubi codes for Greek";
}

TEST_F(Glyphkey, FullWidthAsciiBecomesAscii)
{
    // Only the pinyin export turns full-width ASCII into ASCII; the Wubi export drops it.
    EXPECT_EQ(Py("Ａ", 1), "A");
    EXPECT_EQ(Py("ＡＢｃ１！", 0), "ABc1!");
    EXPECT_EQ(Wb("Ａ", 1), "");
}

TEST_F(Glyphkey, OtherSymbolRowsGiveNothing)
{
    EXPECT_EQ(Py("、。“”", 1), "");
    EXPECT_EQ(Py("あア", 1), "");
    EXPECT_EQ(Wb("、。", 0), "");
}

TEST_F(Glyphkey, CharacterOutsideTheWubiTableGivesNoWubiCode)
{
    EXPECT_EQ(WbGbk("a\x81\x40" "b", 0), "ab");
    // The same bytes have a pinyin but no Wubi entry, so only the pinyin export puts something
    // between a and b.
    EXPECT_EQ(PyGbk("a\x81\x40" "b", 0), "ayub");
}

TEST_F(Glyphkey, EmptyAndNullTextWriteNothing)
{
    EXPECT_EQ(Call(getWb_, "", 1), "");
    EXPECT_EQ(Call(getPy_, "", 0), "");
    // A null source behaves like an empty one: nothing is written.
    EXPECT_EQ(Call(getWb_, nullptr, 0), "");
    EXPECT_EQ(Call(getPy_, nullptr, 1), "");
}

TEST_F(Glyphkey, TrailingLeadByte)
{
    EXPECT_EQ(PyGbk("\xD6\xD0\xB0", 1), "z\xB0") << "GetPyCode copies the lone lead byte";
    EXPECT_EQ(PyGbk("\xD6\xD0\xB0", 0), "zhong\xB0");
    EXPECT_EQ(WbGbk("\xD6\xD0\xB0", 1), "k") << "GetWbCode pairs it with the terminating zero and drops it";
    EXPECT_EQ(WbGbk("\xB0", 0), "");
}

TEST_F(Glyphkey, ByteBeforeALowTrailIsASingleByteForPinyin)
{
    EXPECT_EQ(PyGbk("\x80" "A", 1), "\x80" "A") << "80 is a single byte for Pinyin";
    EXPECT_EQ(WbGbk("\x80" "A", 1), "") << "and a lead byte for Wubi";
    // Trail 0x31 lies below 0x40, so 0xB0 is taken as a single byte and copied, followed by "1".
    EXPECT_EQ(PyGbk("\xB0\x31", 1), "\xB0" "1") << "a trail below 40 makes the lead a single byte";
}

TEST_F(Glyphkey, BoundedEntriesCutTheResultToTheBuffer)
{
    // 300 copies of one character, 600 bytes, long enough to overflow every bound used below.
    std::string longName;
    for (int i = 0; i < 300; ++i)
        longName += "\xD6\xD0";  // 中
    struct TCase {
        TGetCodeBounded fn;
        int32_t firstLetters;
        std::size_t size;
        std::string expected;
    };
    // Whole results are cut mid-code: "zhongzh" stops two letters into the second syllable, and "k
    // k k" stops before the third blank; a size of 0 writes nothing.
    const TCase cases[] = {
        {getPyBounded_, 1, 255, std::string(255, 'z')},
        {getWbBounded_, 1, 255, std::string(255, 'k')},
        {getPyBounded_, 0, 7, "zhongzh"},
        {getWbBounded_, 0, 5, "k k k"},
        {getPyBounded_, 1, 0, ""},
    };
    for (const TCase& c : cases) {
        std::vector<char> buffer(1024, kUntouched);
        // The return value counts the bytes written, and the checks compare it with the expected
        // length.
        std::size_t written = c.fn(longName.c_str(), c.firstLetters, buffer.data(), c.size);
        EXPECT_EQ(written, c.expected.size());
        EXPECT_EQ(std::string(buffer.data(), written), c.expected);
        EXPECT_EQ(buffer[written], kUntouched) << "no terminating zero, nothing behind the cut";
    }
}

TEST_F(Glyphkey, BoundedEntriesMatchTheExportsWhenTheResultFits)
{
    const std::string text = kv::Utf8ToGbk("北京 Quillmate 贸易有限公司 ①Ω");
    for (int32_t firstLetters : {0, 1}) {
        // A zeroed buffer of 256 leaves room after 255 written bytes; the text is short enough for
        // the whole result to fit.
        std::vector<char> buffer(256, 0);
        std::size_t n = getPyBounded_(text.c_str(), firstLetters, buffer.data(), 255);
        EXPECT_EQ(std::string(buffer.data(), n), PyGbk(text, firstLetters));
        std::fill(buffer.begin(), buffer.end(), 0);
        n = getWbBounded_(text.c_str(), firstLetters, buffer.data(), 255);
        EXPECT_EQ(std::string(buffer.data(), n), WbGbk(text, firstLetters));
    }
    // A null source or a null buffer returns 0.
    EXPECT_EQ(getPyBounded_(nullptr, 1, nullptr, 255), 0u);
    EXPECT_EQ(getWbBounded_(text.c_str(), 1, nullptr, 255), 0u) << "no buffer, nothing written";
}

}  // namespace
