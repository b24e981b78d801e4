/*
 * Rewrites a received message's raw bytes so that each header block ends where a mail reader would
 * end it. Both public functions scan lines with LineAt and collect TEdit records, each giving a
 * position, a byte count to erase and a text to insert. Apply then sorts the edits and copies the
 * input once with the edits spliced in; no edits means no copy and an empty result.
 * FrameHeaderBlock frames one block, and FrameParts runs it after each open delimiter that
 * DelimiterOf finds.
 */
#include "KvMailFraming.h"

#include <algorithm>

namespace KvMailFraming {

namespace {

// One change to the bytes: `erase` bytes at `at` replaced by `insert`.
struct TEdit {
    std::size_t at;
    std::size_t erase;
    std::string_view insert;
};

// `start` is the line's first byte and `next` is the first byte after its line end, or the input's
// size for a last line that has none.
struct TLine {
    std::string_view text;  // without its line end
    std::size_t start, next;
    bool crlf;
};

TLine LineAt(std::string_view bytes, std::size_t start)
{
    std::size_t end = bytes.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos) end = bytes.size();
    // Only a "\r" directly before the "\n" counts. For example, "ab\r\ncd" read at 0 gives text
    // "ab", crlf true and next 4; read at 4 it gives "cd", crlf false and next 6.
    const bool crlf = end > start && bytes[end - 1] == '\r';
    return {bytes.substr(start, end - start - (crlf ? 1 : 0)), start, next, crlf};
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Also drops carriage returns, so a delimiter line with trailing blanks still matches its boundary
// exactly.
std::string_view TrimEnd(std::string_view text)
{
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// Frames the header block that starts at `start` (see FrameTopHeaders).
void FrameHeaderBlock(std::string_view bytes, std::size_t start, std::vector<TEdit>& edits)
{
    // Until the first field, a line that starts with a blank continues nothing, so it is erased
    // together with its line end.
    bool fieldSeen = false;
    // Input that ends before any empty line gets nothing added at its end.
    for (std::size_t at = start; at < bytes.size();) {
        const TLine line = LineAt(bytes, at);
        // An empty line ends the block unchanged, and that includes a bare "\r\n", whose text is
        // empty.
        if (line.text.empty()) return;
        if (!fieldSeen && IsBlank(line.text[0])) {
            edits.push_back({line.start, line.next - line.start, {}});
        } else if (!IsHeaderLine(line.text)) {
            // Inserts an empty line that uses the offending line's own ending ("\n" when it has
            // none) and erases nothing, so everything from that line on reads as body.
            edits.push_back({line.start, 0, line.crlf ? "\r\n" : "\n"});
            return;
        } else {
            fieldSeen = true;
        }
        at = line.next;
    }
}

std::optional<std::string> Apply(std::string_view bytes, std::vector<TEdit>& edits)
{
    if (edits.empty()) return std::nullopt;
    // Edits that share a position keep the order in which they were added.
    std::stable_sort(edits.begin(), edits.end(), [](const TEdit& a, const TEdit& b) { return a.at < b.at; });
    std::string framed;
    // Adds two bytes per edit, which is enough for each inserted "\r\n"; erasures only shrink the
    // result.
    framed.reserve(bytes.size() + edits.size() * 2);
    std::size_t copied = 0;
    for (const TEdit& edit : edits) {
        // An edit that starts inside bytes an earlier edit already erased is dropped.
        if (edit.at < copied) continue;
        framed.append(bytes.substr(copied, edit.at - copied));
        framed.append(edit.insert);
        copied = edit.at + edit.erase;
    }
    framed.append(bytes.substr(std::min(copied, bytes.size())));
    return framed;
}

// CloseWithMore is a close delimiter with more text after it on the same line.
enum class TDelimiter { None, Open, Close, CloseWithMore };

// What the line is for these boundaries; `cut` is where a close delimiter with more after it ends.
TDelimiter DelimiterOf(std::string_view line, const std::vector<std::string>& boundaries, std::size_t& cut)
{
    if (line.substr(0, 2) != "--") return TDelimiter::None;
    const std::string_view rest = TrimEnd(line.substr(2));
    // Exact matches against every boundary are tried before any prefix match. With boundaries "a"
    // and "a--x", the line "--a--x" opens "a--x" instead of closing "a" with "x" after it.
    for (const std::string& boundary : boundaries) {
        if (rest == boundary) return TDelimiter::Open;
        if (rest.size() == boundary.size() + 2 && rest.substr(0, boundary.size()) == boundary &&
            rest.substr(boundary.size()) == "--")
            return TDelimiter::Close;
    }
    for (const std::string& boundary : boundaries) {
        if (rest.size() > boundary.size() + 2 && rest.substr(0, boundary.size()) == boundary &&
            rest.substr(boundary.size(), 2) == "--") {
            // Counted from the line's start: two dashes, the boundary and two dashes. For boundary
            // "b", the line "--b--tail" gives 5, and FrameParts erases "tail" but keeps the line
            // end. Trailing blanks alone are trimmed and give Close.
            cut = 2 + boundary.size() + 2;
            return TDelimiter::CloseWithMore;
        }
    }
    return TDelimiter::None;
}

}  // namespace

bool IsHeaderLine(std::string_view line)
{
    if (line.empty()) return false;
    if (IsBlank(line[0]) || line.substr(0, 5) == "From ") return true;
    // Example: "Subject : x" stops at the blank after the name, skips it and finds the colon, so
    // it counts as a field. "Subject x" does not.
    std::size_t i = 0;
    while (i < line.size() && line[i] != ':' && static_cast<unsigned char>(line[i]) > ' ' &&
           static_cast<unsigned char>(line[i]) < 0x7F)
        ++i;
    // The obsolete syntax's blanks between the name and its colon.
    const std::size_t name = i;
    while (name > 0 && i < line.size() && IsBlank(line[i])) ++i;
    return i < line.size() && line[i] == ':';
}

std::optional<std::string> FrameTopHeaders(std::string_view bytes)
{
    std::vector<TEdit> edits;
    // The top block starts at byte 0.
    FrameHeaderBlock(bytes, 0, edits);
    return Apply(bytes, edits);
}

std::optional<std::string> FrameParts(std::string_view bytes, const std::vector<std::string>& boundaries)
{
    std::vector<TEdit> edits;
    // Without boundaries no line can be a delimiter.
    if (boundaries.empty()) return std::nullopt;
    for (std::size_t at = 0; at < bytes.size();) {
        const TLine line = LineAt(bytes, at);
        std::size_t cut = 0;
        switch (DelimiterOf(line.text, boundaries, cut)) {
        case TDelimiter::Open:
            // The part's header block starts on the line after its open delimiter.
            FrameHeaderBlock(bytes, line.next, edits);
            break;
        case TDelimiter::CloseWithMore:
            edits.push_back({line.start + cut, line.text.size() - cut, {}});
            break;
        case TDelimiter::Close:
        case TDelimiter::None:
            break;
        }
        // Only a line that begins with "--" can be a delimiter.
        const std::size_t next = bytes.find("\n--", line.next - 1);
        at = next == std::string_view::npos ? bytes.size() : next + 1;
    }
    return Apply(bytes, edits);
}

}  // namespace KvMailFraming
