/*
 * Builds the text of outgoing MIME parts. It chooses between kCharset (the GB18030 name that
 * IsGb18030 tests for) and UTF-8 for each text. It turns header values into plain text, quoted
 * strings, RFC 2047 Base64 encoded words or RFC 2231 parameters, folds header lines, and splits
 * bodies into Base64, quoted-printable or CRLF lines. TKvMimePart::Compose is the entry point:
 * HeaderFields builds each field with these helpers, FoldHeader breaks each field into lines, a
 * blank line follows, and ComposeBody appends the body. For a multipart, ComposeBody instead
 * appends each child's Compose between boundary lines. All output is a vector of lines without
 * line ends.
 */
#include "KvMimeCompose.h"

#include "Codecs.h"
#include "KvTextRoutines.h"

#include <QMimeDatabase>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace KvMime {

namespace {
// Base64 body lines are cut every 76 characters, and the last line holds whatever remains.
constexpr std::size_t kBase64LineLength = 76;

bool IsPlainAscii(std::string_view text)
{
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// Text that a reader would take for encoded words must be encoded itself.
bool NeedsEncoding(std::string_view text) { return !IsPlainAscii(text) || text.find("=?") != std::string_view::npos; }

// Characters that GB18030 readers of the 2005 table (Python's codecs, iconv-lite, older systems) and this system's
// converter (the 2022 table) do not read alike: the private-use code points of vertical forms and radicals that the
// 2022 table no longer maps, the standard characters it put on their bytes, and U+1E3F with U+E7C7, whose bytes
// those readers swap.
constexpr char32_t kGb18030Differences[] = {
    0x1E3F,  0x9FB4,  0x9FB5,  0x9FB6,  0x9FB7,  0x9FB8,  0x9FB9,  0x9FBA,  0x9FBB,  0xE78D,  0xE78E,  0xE78F,  0xE790,
    0xE791,  0xE792,  0xE793,  0xE794,  0xE795,  0xE796,  0xE7C7,  0xE816,  0xE817,  0xE818,  0xE81E,  0xE826,  0xE82B,
    0xE82C,  0xE831,  0xE832,  0xE83B,  0xE843,  0xE854,  0xE855,  0xE864,  0xFE10,  0xFE11,  0xFE12,  0xFE13,  0xFE14,
    0xFE15,  0xFE16,  0xFE17,  0xFE18,  0xFE19,  0x20087, 0x20089, 0x200CC, 0x215D7, 0x2298F, 0x241FE,
};

// Length of the UTF-8 character that starts at pos, cut at the text's end.
std::size_t Utf8CharLength(std::string_view utf8, std::size_t pos)
{
    const unsigned char lead = static_cast<unsigned char>(utf8[pos]);
    // Lead bytes below 0xC0 (ASCII and stray continuation bytes) count as one byte, so a scan
    // always moves forward. 0xC0 to 0xDF start two bytes, 0xE0 to 0xEF three, and the rest four.
    const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return std::min(length, utf8.size() - pos);
}

// The code point of the (well-formed) UTF-8 character at pos.
char32_t CodePointAt(std::string_view utf8, std::size_t pos, std::size_t length)
{
    static const unsigned char kLeadMask[] = {0x7F, 0x1F, 0x0F, 0x07};
    // Takes the payload bits of the lead byte and appends six bits per continuation byte; for
    // example, C3 A9 gives (0x03 << 6) | 0x29 = U+00E9.
    char32_t code = static_cast<unsigned char>(utf8[pos]) & kLeadMask[length - 1];
    for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<unsigned char>(utf8[pos + i]) & 0x3F);
    return code;
}

bool IsGb18030(std::string_view charset) { return charset == kCharset; }

// Length of the GB18030 character that starts at pos: one, two or four bytes.
std::size_t Gb18030CharLength(std::string_view gb, std::size_t pos)
{
    unsigned char lead = static_cast<unsigned char>(gb[pos]);
    // Bytes below 0x81 and 0xFF stand alone, as does a lead byte at the very end of the text.
    if (lead < 0x81 || lead == 0xFF || pos + 1 >= gb.size()) return 1;
    unsigned char second = static_cast<unsigned char>(gb[pos + 1]);
    // A digit as second byte marks the four-byte form, cut to what remains of the text; any other
    // second byte makes a two-byte character.
    if (second >= 0x30 && second <= 0x39) return pos + 4 <= gb.size() ? 4 : gb.size() - pos;
    return 2;
}

std::string WordOfBytes(std::string_view bytes, std::string_view charset)
{
    // Always uses the B (Base64) form, so the word can hold any bytes, including blanks and '?'.
    return "=?" + std::string(charset) + "?B?" + kv::EncodeBase64(bytes) + "?=";
}

// The text's bytes in the charset TextCharset gives it.
std::string BytesIn(std::string_view utf8, std::string_view charset)
{
    return IsGb18030(charset) ? kv::ConvertCharset(utf8, "UTF-8", kCharset) : std::string(utf8);
}

// RFC 2231 attribute characters stand as they are; every other byte is percent-encoded.
bool IsAttributeChar(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// The room a first word has after the prefix on a line that holds encoded words.
std::size_t FirstWordRoom(std::size_t prefixLength)
{
    // When at least 16 characters of room remain after the prefix, the word may fill the rest of
    // the line up to kMaxEncodedWord; otherwise it gets a fixed 16.
    return prefixLength + 16 < kMaxEncodedLine ? std::min(kMaxEncodedWord, kMaxEncodedLine - prefixLength) : 16;
}

bool IsAddressSpecial(char c) { return std::string_view("()<>[]:;@\\,.\"").find(c) != std::string_view::npos; }

// Escapes only the quote and the backslash, so a"b becomes "a\"b".
std::string QuoteAscii(std::string_view text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string JoinWords(const std::vector<std::string>& words)
{
    std::string joined;
    for (const std::string& word : words) {
        if (!joined.empty()) joined += ' ';
        joined += word;
    }
    return joined;
}
}  // namespace

std::vector<std::string> Base64Lines(std::string_view bytes)
{
    std::string encoded = kv::EncodeBase64(bytes);
    std::vector<std::string> lines;
    lines.reserve(encoded.size() / kBase64LineLength + 1);
    for (std::size_t at = 0; at < encoded.size(); at += kBase64LineLength)
        lines.emplace_back(encoded, at, kBase64LineLength);
    return lines;
}

// Splits at CRLF only: a lone CR or LF stays inside its line, and a final CRLF adds no empty line.
// For example, "a\r\n\r\nb\r\n" gives a, an empty line, and b.
std::vector<std::string> SplitCrLf(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::vector<std::string> QuotedPrintableLines(std::string_view bytes)
{
    // The encoder's output is split at CRLF into the lines that ComposeBody appends.
    return SplitCrLf(kv::EncodeQuotedPrintable(bytes));
}

const char* TextCharset(std::string_view utf8)
{
    // ASCII text reads the same in either charset, so it is labelled kCharset.
    if (IsPlainAscii(utf8)) return kCharset;
    if (!kv::IsValidUtf8(utf8)) return kUtf8;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::size_t length = Utf8CharLength(utf8, pos);
        // Any code point that GB18030 readers disagree on sends the whole text to UTF-8; the table
        // must stay sorted for binary_search to work.
        if (std::binary_search(std::begin(kGb18030Differences), std::end(kGb18030Differences),
                               CodePointAt(utf8, pos, length)))
            return kUtf8;
        pos += length;
    }
    // A character the converter cannot map would come back as '?'.
    return kv::ConvertCharset(kv::ConvertCharset(utf8, "UTF-8", kCharset), kCharset, "UTF-8") == utf8 ? kCharset : kUtf8;
}

std::string TextPartBytes(std::string_view utf8, std::string_view charset)
{
    std::string text;
    text.reserve(utf8.size() + utf8.size() / 32 + 2);
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        char c = utf8[i];
        // CR, LF and CRLF each become one CRLF, so "a\rb\nc\r\n" gives "a\r\nb\r\nc\r\n".
        if (c == '\r') {
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
            text += "\r\n";
        } else if (c == '\n') {
            text += "\r\n";
        } else {
            text += c;
        }
    }
    // A part that does not end in a line break gets one; empty text stays empty.
    if (!text.empty() && text.back() != '\n') text += "\r\n";
    // Line ends are fixed while the text is still UTF-8, because the conversion takes UTF-8 input.
    return BytesIn(text, charset);
}

std::string CleanHeaderValue(std::string_view utf8)
{
    std::string clean;
    clean.reserve(utf8.size());
    for (char c : utf8) {
        unsigned char u = static_cast<unsigned char>(c);
        // Line breaks and tabs become blanks, so a value cannot start a new header line. Other
        // control bytes and DEL are dropped, and bytes from 0x80 up are kept for UTF-8.
        if (c == '\r' || c == '\n' || c == '\t')
            clean += ' ';
        else if (u >= 0x20 && u != 0x7F)
            clean += c;
    }
    return clean;
}

std::vector<std::string> EncodedWords(std::string_view utf8, std::size_t firstMax, std::size_t restMax)
{
    // "=?charset?B?" and "?=" around the Base64 of at most a whole number of three-byte groups.
    const std::string_view charset = TextCharset(utf8);
    // Adds the seven delimiter characters of "=?", "?B?" and "?=" to the length of the charset
    // name.
    const std::size_t overhead = charset.size() + 7;
    // Works out bytes per word: every four Base64 characters carry three bytes. With a five-letter
    // charset name (overhead 12), a 75-character word holds (75 - 12) / 4 * 3 = 45 bytes, which is
    // 60 Base64 characters. A room too small for that still gets 3 bytes.
    auto maxBytes = [&](std::size_t maxLength) { return maxLength > overhead + 4 ? (maxLength - overhead) / 4 * 3 : 3; };
    const std::string bytes = BytesIn(utf8, charset);
    std::vector<std::string> words;
    std::size_t start = 0, pos = 0, limit = maxBytes(firstMax);
    while (pos < bytes.size()) {
        // Steps by whole characters of the chosen charset, so no word splits a character.
        std::size_t length = IsGb18030(charset) ? Gb18030CharLength(bytes, pos) : Utf8CharLength(bytes, pos);
        // A word is closed before the character that would overflow it, but never while it is
        // empty, so a single character larger than the limit gets a word of its own.
        if (pos + length - start > limit && pos > start) {
            words.push_back(WordOfBytes(std::string_view(bytes).substr(start, pos - start), charset));
            start = pos;
            // Only the first word is fitted to the room after the header name; later words start
            // continuation lines.
            limit = maxBytes(restMax);
        }
        pos += length;
    }
    if (pos > start) words.push_back(WordOfBytes(std::string_view(bytes).substr(start, pos - start), charset));
    return words;
}

std::string EncodedWord(std::string_view utf8)
{
    const std::string_view charset = TextCharset(utf8);
    return WordOfBytes(BytesIn(utf8, charset), charset);
}

bool FoldsAtBlanks(std::string_view text, std::size_t prefixLength)
{
    constexpr std::size_t kFoldedLine = 78;
    // used starts as the prefix length on the first line and is zero on each continuation line.
    std::size_t lineStart = 0, used = prefixLength;
    while (lineStart < text.size()) {
        // A continuation line starts with the blanks before its word.
        std::size_t word = text.find_first_not_of(' ', lineStart);
        if (word == std::string_view::npos) break;
        std::size_t end = std::min(text.find(' ', word), text.size());
        // The line from lineStart holds the blanks before the word plus the word itself. With a
        // prefix of 9, a first word of 70 characters makes 79 > 78, so the text does not fold at
        // blanks.
        if (used + end - lineStart > kFoldedLine) return false;
        used = 0;
        lineStart = end;
    }
    return true;
}

std::string HeaderText(std::string_view utf8, std::size_t prefixLength)
{
    std::string clean = CleanHeaderValue(utf8);
    // Plain text is kept when it needs no encoding and each word fits a folded line; otherwise the
    // whole value becomes encoded words joined by blanks.
    if (!NeedsEncoding(clean) && FoldsAtBlanks(clean, prefixLength)) return clean;
    return JoinWords(EncodedWords(clean, FirstWordRoom(prefixLength)));
}

std::string Mailbox(std::string_view entry, std::size_t prefixLength)
{
    std::string clean(kv::TrimBlanks(CleanHeaderValue(entry)));
    std::size_t open = clean.rfind('<');
    // Without a trailing '>' and a '<' before it, the entry is taken as a bare address and
    // returned cleaned.
    if (clean.empty() || clean.back() != '>' || open == std::string::npos) return clean;
    std::string address(kv::TrimBlanks(std::string_view(clean).substr(open + 1, clean.size() - open - 2)));
    std::string name(kv::TrimBlanks(std::string_view(clean).substr(0, open)));
    // One pair of surrounding quotes is dropped, so the name is judged and re-quoted without them.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    if (name.empty()) return "<" + address + ">";
    // Non-ASCII names, names holding "=?" and names with a word too long to fold become encoded
    // words.
    if (NeedsEncoding(name) || !FoldsAtBlanks(name, prefixLength + 2))
        return JoinWords(EncodedWords(name, FirstWordRoom(prefixLength))) + " <" + address + ">";
    // An ASCII name holding any address special is quoted, so Sales, EU becomes "Sales, EU".
    for (char c : name)
        if (IsAddressSpecial(c)) return QuoteAscii(name) + " <" + address + ">";
    return name + " <" + address + ">";
}

std::string QuotedParameter(std::string_view utf8)
{
    std::string clean = CleanHeaderValue(utf8);
    // Either way the value is a quoted string; an encoded word is placed inside the quotes.
    return NeedsEncoding(clean) ? "\"" + EncodedWord(clean) + "\"" : QuoteAscii(clean);
}

std::vector<std::string> ExtendedParameter(std::string_view attribute, std::string_view utf8)
{
    // Within a folded line with its blank, section number and ";".
    constexpr std::size_t kMaxParameter = 68;
    const std::string clean = CleanHeaderValue(utf8);
    // An empty result tells the caller to add no RFC 2231 form; only values that need encoding get
    // one.
    if (!NeedsEncoding(clean)) return {};
    // Percent-encoded UTF-8, one piece per character, so that a section never splits one.
    std::vector<std::string> pieces;
    for (std::size_t pos = 0; pos < clean.size();) {
        const std::size_t length = Utf8CharLength(clean, pos);
        std::string piece;
        for (unsigned char c : std::string_view(clean).substr(pos, length)) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            // Each byte outside the attribute characters becomes %XX, so é (C3 A9) gives %C3%A9.
            piece += IsAttributeChar(c) ? std::string(1, static_cast<char>(c)) : std::string(hex);
        }
        pieces.push_back(std::move(piece));
        pos += length;
    }
    const std::string head = std::string(attribute) + "*=UTF-8''";
    std::string whole = head;
    for (const std::string& piece : pieces) whole += piece;
    // A value that fits in 68 characters stays a single unnumbered parameter.
    if (whole.size() <= kMaxParameter) return {whole};

    std::vector<std::string> sections;
    std::string section;
    for (const std::string& piece : pieces) {
        if (section.empty()) {
            const std::string number = std::to_string(sections.size());
            // Section numbers count from 0, and only section 0 carries the charset prefix:
            // name*0*=UTF-8''…, then name*1*=… and so on.
            section = std::string(attribute) + "*" + number + "*=" + (sections.empty() ? "UTF-8''" : "");
        } else if (section.size() + piece.size() > kMaxParameter) {
            sections.push_back(std::move(section));
            section = std::string(attribute) + "*" + std::to_string(sections.size()) + "*=";
        }
        section += piece;
    }
    sections.push_back(std::move(section));
    return sections;
}

std::vector<std::string> FoldHeader(std::string_view line)
{
    // Lines holding encoded words fold at kMaxEncodedLine, and all others at 78.
    const std::size_t limit = line.find("=?") != std::string_view::npos ? kMaxEncodedLine : 78;
    std::vector<std::string> lines;
    std::string rest(line);
    // The first line keeps its name and at least one word of the value.
    std::size_t colon = rest.find(':');
    // Breaking is allowed only from just past "Name: ", so the first line keeps at least one value
    // character; without a colon, breaking starts at the second character.
    std::size_t minBreak = colon == std::string::npos ? 1 : colon + 2;
    while (rest.size() > limit) {
        std::size_t blank = std::string::npos, afterSemicolon = std::string::npos;
        for (std::size_t i = minBreak; i < rest.size() && i <= limit; ++i) {
            // Only the first blank of a run counts as a break point, so the whole run moves to the
            // next line.
            if (rest[i] != ' ' || rest[i - 1] == ' ') continue;
            blank = i;
            if (rest[i - 1] == ';') afterSemicolon = i;
        }
        // The last break within the limit that follows a ';' is preferred, which keeps parameters
        // whole; otherwise the last blank within the limit is used.
        std::size_t at = afterSemicolon != std::string::npos ? afterSemicolon : blank;
        if (at == std::string::npos) {
            // With no blank in reach, the line breaks at the first blank past the limit; if there
            // is none, the rest stays as one long line.
            for (at = std::max(minBreak, limit + 1); at < rest.size(); ++at)
                if (rest[at] == ' ' && rest[at - 1] != ' ') break;
            if (at >= rest.size()) break;
        }
        lines.push_back(rest.substr(0, at));
        rest.erase(0, at);  // the continuation line starts with the blank
        std::size_t word = rest.find_first_not_of(' ');
        // The next break must come after the first character of the continuation's word, so no
        // line consists only of blanks.
        minBreak = word == std::string::npos ? rest.size() : word + 1;
    }
    lines.push_back(std::move(rest));
    return lines;
}

std::string Rfc822Date(const QDateTime& when)
{
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate date = when.date();
    const QTime time = when.time();
    // offsetFromUtc is in seconds: +19800 gives 330 minutes, printed as +0530, and -10800 gives
    // -0300.
    const int offset = when.offsetFromUtc() / 60;
    const int absOffset = offset < 0 ? -offset : offset;
    char text[64];
    // Qt numbers days from Monday 1 to Sunday 7 and months from 1, hence the minus one when
    // indexing the tables.
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02d%02d", days[date.dayOfWeek() - 1],
                  date.day(), months[date.month() - 1], date.year(), time.hour(), time.minute(), time.second(),
                  offset < 0 ? '-' : '+', absOffset / 60, absOffset % 60);
    return text;
}

std::string MimeTypeForFileName(std::string_view fileName)
{
    static const QMimeDatabase database;
    const QString name = QString::fromUtf8(fileName.data(), static_cast<qsizetype>(fileName.size()));
    // Matches by file name extension only, never by contents.
    std::string type = database.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name().toStdString();
    if (type.empty() || type.rfind("message/", 0) == 0 || type.rfind("multipart/", 0) == 0)
        return "application/octet-stream";
    return type;
}

}  // namespace KvMime

bool TKvMimePart::IsMultipart() const { return kv::SameTextAscii(PrimaryType, "multipart"); }

TKvMimePart& TKvMimePart::AddPart()
{
    Parts.push_back(std::make_unique<TKvMimePart>());
    return *Parts.back();
}

std::vector<TKvHeaderField> TKvMimePart::HeaderFields() const
{
    std::vector<TKvHeaderField> fields;
    std::string type = PrimaryType + "/" + SecondaryType;
    // Only multipart parts name their boundary, and only text parts with a non-empty Charset name
    // it.
    if (IsMultipart()) {
        type += "; boundary=\"" + Boundary + "\"";
    } else if (kv::SameTextAscii(PrimaryType, "text") && !Charset.empty()) {
        type += "; charset=" + Charset;
    }
    // The RFC 2231 name goes before the encoded word that older readers take, the file name after it: readers that
    // know both then take the RFC 2231 form of each, as Python's email does.
    if (!FileName.empty()) {
        for (const std::string& extended : KvMime::ExtendedParameter("name", FileName)) type += "; " + extended;
        type += "; name=" + KvMime::QuotedParameter(FileName);
    }
    fields.emplace_back("Content-type", type);
    // Multipart parts and parts with encoding None carry no transfer-encoding field.
    if (!IsMultipart() && Encoding != TKvTransferEncoding::None)
        fields.emplace_back("Content-Transfer-Encoding",
                            Encoding == TKvTransferEncoding::Base64 ? "base64" : "quoted-printable");
    // The ID is cleaned of line breaks and control bytes before the angle brackets are put around
    // it.
    if (!ContentId.empty()) fields.emplace_back("Content-ID", "<" + KvMime::CleanHeaderValue(ContentId) + ">");
    if (!Disposition.empty()) {
        // The disposition is lowercased; the file name follows as a quoted string and, when
        // needed, as RFC 2231 sections.
        std::string disposition = kv::LowerAscii(Disposition);
        if (!FileName.empty()) {
            disposition += "; FileName=" + KvMime::QuotedParameter(FileName);
            for (const std::string& extended : KvMime::ExtendedParameter("filename", FileName))
                disposition += "; " + extended;
        }
        fields.emplace_back("Content-Disposition", disposition);
    }
    if (!Description.empty())
        fields.emplace_back("Content-Description", KvMime::HeaderText(Description, std::strlen("Content-Description: ")));
    return fields;
}

void TKvMimePart::ComposeBody(std::vector<std::string>& lines) const
{
    if (IsMultipart()) {
        for (const auto& part : Parts) {
            // Each child is preceded by a delimiter line, and after the last child comes the
            // closing delimiter with its trailing "--".
            lines.push_back("--" + Boundary);
            part->Compose(lines);
        }
        lines.push_back("--" + Boundary + "--");
        return;
    }
    std::vector<std::string> body;
    switch (Encoding) {
    case TKvTransferEncoding::Base64:
        body = KvMime::Base64Lines(Body);
        break;
    case TKvTransferEncoding::QuotedPrintable:
        body = KvMime::QuotedPrintableLines(Body);
        break;
    case TKvTransferEncoding::None:
        // Body is split at CRLF, in the form TextPartBytes produces; a trailing CRLF adds no empty
        // line.
        body = KvMime::SplitCrLf(Body);
        break;
    }
    lines.insert(lines.end(), std::make_move_iterator(body.begin()), std::make_move_iterator(body.end()));
}

void TKvMimePart::Compose(std::vector<std::string>& lines) const
{
    for (const auto& [name, value] : HeaderFields())
        for (std::string& line : KvMime::FoldHeader(name + ": " + value)) lines.push_back(std::move(line));
    // The empty line ends the header block before the body lines.
    lines.emplace_back();
    ComposeBody(lines);
}
