/*
 * Byte-level text helpers on string views. Case folding touches only ASCII letters, which is why
 * BytesToHex, SameTextAscii and the ignore-case searches change no other bytes. MatchAt and
 * FindFrom carry the ignore-case matching for ReplaceText and GetToken. PosFrom uses 1-based
 * positions with 0 meaning not found, while the marker routines return empty text whenever a
 * marker is missing.
 */
#include "KvTextRoutines.h"

#include "Codecs.h"

namespace kv {

namespace {
char LowerByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char UpperByte(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool MatchAt(std::string_view text, std::size_t at, std::string_view pattern, bool ignoreCase)
{
    // Callers keep at no larger than text.size(), so the subtraction cannot wrap; a pattern longer
    // than the rest of the text fails here before any byte is read.
    if (text.size() - at < pattern.size()) return false;
    if (!ignoreCase) return text.compare(at, pattern.size(), pattern) == 0;
    for (std::size_t i = 0; i < pattern.size(); ++i)
        if (LowerByte(text[at + i]) != LowerByte(pattern[i])) return false;
    return true;
}

// 0-based index of the first match at or after from, or npos.
std::size_t FindFrom(std::string_view text, std::string_view pattern, std::size_t from, bool ignoreCase)
{
    // An empty pattern matches nowhere here, unlike find, which would return from; this keeps
    // ReplaceText from looping on it.
    if (pattern.empty() || from > text.size()) return std::string_view::npos;
    if (!ignoreCase) return text.find(pattern, from);
    for (std::size_t i = from; i + pattern.size() <= text.size(); ++i)
        if (MatchAt(text, i, pattern, true)) return i;
    return std::string_view::npos;
}

std::string Between(std::string_view text, std::string_view startMarker, std::string_view endMarker,
                    bool emptyEndTakesRest)
{
    if (startMarker.empty()) return {};
    std::size_t start = text.find(startMarker);
    if (start == std::string_view::npos) return {};
    std::size_t from = start + startMarker.size();
    if (endMarker.empty()) return emptyEndTakesRest ? std::string(text.substr(from)) : std::string();
    std::size_t end = text.find(endMarker, from);
    if (end == std::string_view::npos) return {};
    // For "a[b]c" with markers "[" and "]", this returns "b"; only the first start marker counts,
    // and the end marker is searched only after it.
    return std::string(text.substr(from, end - from));
}
}  // namespace

std::size_t PosFrom(std::string_view sub, std::string_view text, std::size_t offset)
{
    if (sub.empty() || text.empty() || offset < 1 || offset > text.size()) return 0;
    // Example: PosFrom("b", "abcb", 3) searches from index 2, finds index 3 and returns 4.
    if (text.size() - (offset - 1) < sub.size()) return 0;
    std::size_t at = text.find(sub, offset - 1);
    return at == std::string_view::npos ? 0 : at + 1;
}

std::string TextBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker)
{
    return Between(text, startMarker, endMarker, false);
}

std::string TextBetweenOrRest(std::string_view text, std::string_view startMarker, std::string_view endMarker)
{
    return Between(text, startMarker, endMarker, true);
}

std::string TextAfter(std::string_view text, std::string_view marker, std::string_view terminator)
{
    if (marker.empty() || terminator.empty()) return {};
    std::size_t start = text.find(marker);
    // The terminator only has to occur somewhere in the text. The cut is made at the first
    // occurrence of its first character after the marker, or at the end of the text, so "id=42;x"
    // with "id=" and ";" gives "42".
    if (start == std::string_view::npos || text.find(terminator) == std::string_view::npos) return {};
    std::size_t from = start + marker.size();
    std::size_t end = text.find(terminator.front(), from);
    if (end == std::string_view::npos) end = text.size();
    return std::string(text.substr(from, end - from));
}

std::string ReplaceText(std::string_view source, std::string_view pattern, std::string_view replacement,
                        bool ignoreCase, bool replaceAll)
{
    if (pattern.empty()) return std::string(source);
    std::string out;
    out.reserve(source.size());
    std::size_t from = 0;
    while (from <= source.size()) {
        std::size_t at = FindFrom(source, pattern, from, ignoreCase);
        if (at == std::string_view::npos) break;
        out.append(source.substr(from, at - from));
        out.append(replacement);
        // Matching continues after the inserted text, so matches never overlap and the replacement
        // is never scanned again: "aaa" with "aa" replaced by "b" gives "ba".
        from = at + pattern.size();
        if (!replaceAll) break;
    }
    out.append(source.substr(from));
    return out;
}

std::string ReplaceTextFlags(std::string_view source, std::string_view pattern, std::string_view replacement,
                             unsigned flags)
{
    return ReplaceText(source, pattern, replacement, (flags & kReplaceIgnoreCase) != 0, (flags & kReplaceAll) != 0);
}

std::string GetToken(std::string_view text, std::size_t index, std::string_view separator)
{
    if (index < 1) return {};
    if (separator.empty()) return index == 1 ? std::string(text) : std::string();
    std::size_t from = 0;
    for (std::size_t field = 1;; ++field) {
        // Separators always match ignoring case. For "a,b,,c" with ",", index 3 gives "" and index
        // 5, past the last field, also gives "".
        std::size_t at = FindFrom(text, separator, from, true);
        std::size_t end = at == std::string_view::npos ? text.size() : at;
        if (field == index) return std::string(text.substr(from, end - from));
        if (at == std::string_view::npos) return {};
        from = at + separator.size();
    }
}

std::string BytesToHex(std::string_view bytes) { return UpperAscii(StrToHex(bytes)); }

bool SameTextAscii(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && MatchAt(a, 0, b, true);
}

std::string UpperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = UpperByte(c);
    return out;
}

std::string LowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = LowerByte(c);
    return out;
}

std::string_view TrimBlanks(std::string_view text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return text.substr(b, e - b);
}

}  // namespace kv
