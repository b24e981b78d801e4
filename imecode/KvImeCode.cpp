/*
 * Turns GBK bytes into search codes: Wubi codes from a table embedded in the library, and Pinyin
 * from the pinyin tables. TKvWbCodeTable splits the resource text into lines and indexes each
 * two-byte key to its first line. WbCodes and ConvertToPinyin walk the text, copying single bytes
 * and looking up each double-byte character, and both cut their result to a byte limit. The
 * exported C functions catch every exception as an empty result and copy the bytes without a
 * terminating zero.
 */
#include "KvImeCode.h"

#include "KvImeCodeInternal.h"
#include "KvPinyinTables.h"

#include <algorithm>
#include <cstring>

namespace KvImeCode {

// Defined in the source that the build generates from WbRootCode.txt.
std::string_view WbRootCodeResource();

namespace {

// One embedded resource; data returns its bytes.
struct TResource {
    const char* type;
    const char* name;
    std::string_view (*data)();
};

const TResource kResources[] = {
    {"TXT", "WbRootCode", &WbRootCodeResource},
};

// ASCII-only case folding; the four-iterator std::equal also requires equal lengths.
bool SameTextAscii(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// CR LF counts as one break: "a\r\n\r\nb" gives "a", "" and "b". A final break adds no empty line.
std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

// Bytes up to 20 hex cover blank, tab, CR, LF and zero.
std::string_view TrimControlBytes(std::string_view s)
{
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

unsigned char ByteAt(std::string_view text, std::size_t i)
{
    // Past the end stands the text's terminating zero.
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
}

bool IsAsciiLetterOrDigit(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Lead byte A2: the circled, bracketed and dotted numbers and the Roman numerals; 0 for the gaps.
int NumberedSign(unsigned char trail)
{
    struct TRun {
        unsigned char first, last;
    };
    // Each run numbers from 1: trail 0xB1 gives 1 and 0xC4 gives 20.
    static constexpr TRun kRuns[] = {{0xA1, 0xAA}, {0xB1, 0xC4}, {0xC5, 0xD8}, {0xD9, 0xE2}, {0xE5, 0xEE}, {0xF1, 0xFC}};
    for (const TRun& run : kRuns) {
        if (trail >= run.first && trail <= run.last)
            return trail - run.first + 1;
    }
    return 0;
}

// Writes one or two digits, enough for NumberedSign's largest value, 20.
void AppendNumber(std::string& out, int n)
{
    if (n >= 10)
        out += static_cast<char>('0' + n / 10);
    out += static_cast<char>('0' + n % 10);
}

// Lead byte A6: capitals at trails A1-B8, small letters at C1-D8.
std::string_view GreekText(unsigned char trail)
{
    static constexpr std::string_view kGreek[24] = {"a", "b", "g", "d", "e", "z", "e",  "th", "i", "k",  "l",  "m",
                                                    "n", "x", "o", "p", "r", "s", "t", "u",  "ph", "kh", "ps", "o"};
    if (trail >= 0xA1 && trail <= 0xB8)
        return kGreek[trail - 0xA1];
    if (trail >= 0xC1 && trail <= 0xD8)
        return kGreek[trail - 0xC1];
    return {};
}

// 0 outside the grid. Entries may also be 0, and the caller tests the range.
int PinyinNumber(unsigned char lead, unsigned char trail)
{
    int row = lead - kPinyinFirstLead;
    int column = trail - kPinyinFirstTrail;
    if (row < 0 || row >= kPinyinLeadCount || column < 0 || column >= kPinyinTrailCount)
        return 0;
    return kPinyinIndex[row][column];
}

// Appends the text of one double-byte character; false when the character has no reading.
bool AppendPinyinOfCharacter(std::string& out, unsigned char lead, unsigned char trail, int flags)
{
    switch (lead) {
    case 0xA2:
        if (trail <= 0xA0)
            return false;
        if (int n = NumberedSign(trail))
            AppendNumber(out, n);
        return true;
    case 0xA3: {
        // Full-width ASCII: the trail byte less 80 hex, as one byte.
        unsigned char c = static_cast<unsigned char>(trail - 0x80);
        if ((flags & kPyKeepSingleBytes) || IsAsciiLetterOrDigit(c))
            out += static_cast<char>(c);
        return true;
    }
    case 0xA6: {
        std::string_view greek = GreekText(trail);
        out += greek;
        return !greek.empty();
    }
    default:
        break;
    }
    int number = PinyinNumber(lead, trail);
    if (number <= 0 || number > kPinyinSyllableCount)
        return false;
    std::string_view syllable = kPinyinSyllables[number - 1];
    // Initials mode keeps the syllable's first byte.
    out += (flags & kPyWholeSyllables) ? syllable : syllable.substr(0, 1);
    return true;
}

// A limit of 0 or less becomes 0, so the walks produce nothing.
std::size_t CutLength(int maxLength)
{
    return maxLength > 0 ? static_cast<std::size_t>(maxLength) : 0;
}

}  // namespace

// Keys come from a line's first two bytes. Lines shorter than two bytes are skipped, and a later
// line with the same key is never reached.
TKvWbCodeTable::TKvWbCodeTable(std::string_view text) : lines_(SplitLines(text)), firstLine_(65536, -1)
{
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::string& line = lines_[i];
        if (line.size() < 2)
            continue;
        int key = static_cast<unsigned char>(line[0]) * 256 + static_cast<unsigned char>(line[1]);
        if (firstLine_[key] < 0)
            firstLine_[key] = static_cast<int>(i);
    }
}

// A 2-byte line gives an empty code, the same answer as no line.
std::string TKvWbCodeTable::FindCode(unsigned char lead, unsigned char trail) const
{
    int line = firstLine_[lead * 256 + trail];
    if (line < 0)
        return {};
    // Bytes 3 to 12 of the line.
    std::string_view code = std::string_view(lines_[line]).substr(2, 10);
    return std::string(TrimControlBytes(code));
}

// A linear search over kResources. With no match the table gets no lines, and every Wubi lookup is
// empty.
std::string_view FindResource(std::string_view type, std::string_view name)
{
    for (const TResource& resource : kResources) {
        if (SameTextAscii(resource.type, type) && SameTextAscii(resource.name, name))
            return resource.data();
    }
    return {};
}

const TKvWbCodeTable& WbTable()
{
    static const TKvWbCodeTable table(FindResource("TXT", "WbRootCode"));
    return table;
}

std::string FindWbCode(unsigned char lead, unsigned char trail)
{
    return WbTable().FindCode(lead, trail);
}

// The loop stops once the limit is reached, but a whole code can run past it, so the result is cut
// at the end: a limit of 3 and the code "abcd " give "abc". A lead byte without a matching line
// still uses up two bytes.
std::string WbCodes(const TKvWbCodeTable& table, std::string_view text, bool firstLetters, int maxLength)
{
    const std::size_t limit = CutLength(maxLength);
    std::string result;
    std::size_t i = 0;
    while (i < text.size() && result.size() < limit) {
        unsigned char c = ByteAt(text, i);
        if (c <= 0x7F) {
            result += static_cast<char>(c);
            ++i;
            continue;
        }
        // A lead byte in the last place pairs with the terminating zero, which no line matches.
        std::string code = table.FindCode(c, ByteAt(text, i + 1));
        i += 2;
        if (code.empty())
            continue;
        if (firstLetters) {
            result += code.front();
        } else {
            result += code;
            result += ' ';
        }
    }
    if (result.size() > limit)
        result.resize(limit);
    return result;
}

// A byte counts as single when it is 80 hex or below, or when the next byte is below 40 hex, as
// the terminating zero is. Negative flags give an empty result.
std::string ConvertToPinyin(std::string_view text, int flags, int maxLength)
{
    if (flags < 0)
        return {};
    const std::size_t limit = CutLength(maxLength);
    std::string result;
    std::size_t i = 0;
    while (i < text.size() && result.size() < limit) {
        unsigned char c = ByteAt(text, i);
        unsigned char next = ByteAt(text, i + 1);
        if (c <= 0x80 || next < 0x40) {
            if ((flags & kPyKeepSingleBytes) || IsAsciiLetterOrDigit(c))
                result += static_cast<char>(c);
            ++i;
            continue;
        }
        i += 2;
        if (!AppendPinyinOfCharacter(result, c, next, flags) && (flags & kPyMarkUnknown))
            result += '?';
    }
    if (result.size() > limit)
        result.resize(limit);
    return result;
}

}  // namespace KvImeCode

namespace {

// Loads the Wubi table as soon as the library is loaded.
[[maybe_unused]] const KvImeCode::TKvWbCodeTable& gLoadedWbTable = KvImeCode::WbTable();

// Null reads as empty text.
std::string_view SourceText(const char* src)
{
    return src ? std::string_view(src) : std::string_view();
}

// Only the low byte is tested: 0x100 counts as false.
bool LowByteSet(int32_t flag)
{
    return (flag & 0xFF) != 0;
}

// Answers the size only when there is somewhere to write it; no terminating zero is added.
std::size_t CopyResult(const std::string& result, char* dest)
{
    if (dest && !result.empty())
        std::memcpy(dest, result.data(), result.size());
    return dest ? result.size() : 0;
}

// Clamping to kMaxLength keeps the int cast in range; a destSize of 0 writes nothing.
int BoundedLength(size_t destSize)
{
    return static_cast<int>(std::min<size_t>(destSize, KvImeCode::kMaxLength));
}

// No exception crosses the C boundary; any failure gives an empty result.
std::string WbResult(const char* src, int32_t firstLetters, int maxLength) noexcept
{
    try {
        return KvImeCode::WbCodes(KvImeCode::WbTable(), SourceText(src), LowByteSet(firstLetters), maxLength);
    } catch (...) {
        return {};
    }
}

// A set low byte means initials, otherwise whole syllables; single bytes are always kept.
// kPyMarkUnknown is never set here, so characters without a reading are dropped.
std::string PyResult(const char* src, int32_t firstLetters, int maxLength) noexcept
{
    try {
        int flags = LowByteSet(firstLetters) ? KvImeCode::kPyKeepSingleBytes
                                             : KvImeCode::kPyKeepSingleBytes | KvImeCode::kPyWholeSyllables;
        return KvImeCode::ConvertToPinyin(SourceText(src), flags, maxLength);
    } catch (...) {
        return {};
    }
}

}  // namespace

// No bound: the caller's buffer must hold the whole result.
KV_IME_API void GetWbCode(const char* src, int32_t firstLetters, char* dest)
{
    CopyResult(WbResult(src, firstLetters, KvImeCode::kMaxLength), dest);
}

KV_IME_API void GetPyCode(const char* src, int32_t firstLetters, char* dest)
{
    CopyResult(PyResult(src, firstLetters, KvImeCode::kMaxLength), dest);
}

// Answers the number of bytes written, at most destSize.
KV_IME_API size_t KvGetWbCodeBounded(const char* src, int32_t firstLetters, char* dest, size_t destSize)
{
    return CopyResult(WbResult(src, firstLetters, BoundedLength(destSize)), dest);
}

KV_IME_API size_t KvGetPyCodeBounded(const char* src, int32_t firstLetters, char* dest, size_t destSize)
{
    return CopyResult(PyResult(src, firstLetters, BoundedLength(destSize)), dest);
}
