#include "KvMimeCompose.h"

#include "Codecs.h"
#include "KvTextRoutines.h"

#include <QMimeDatabase>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace KvMime {

namespace {
constexpr std::size_t kBase64LineLength = 76;

bool IsPlainAscii(std::string_view text)
{
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// Text that a reader would take for encoded words must be encoded itself.
bool NeedsEncoding(std::string_view text) { return !IsPlainAscii(text) || text.find("=?") != std::string_view::npos; }

// Length of the GB18030 character that starts at pos: one, two or four bytes.
std::size_t Gb18030CharLength(std::string_view gb, std::size_t pos)
{
    unsigned char lead = static_cast<unsigned char>(gb[pos]);
    if (lead < 0x81 || lead == 0xFF || pos + 1 >= gb.size()) return 1;
    unsigned char second = static_cast<unsigned char>(gb[pos + 1]);
    if (second >= 0x30 && second <= 0x39) return pos + 4 <= gb.size() ? 4 : gb.size() - pos;
    return 2;
}

std::string WordOfBytes(std::string_view bytes)
{
    return std::string("=?") + kCharset + "?B?" + kv::EncodeBase64(bytes) + "?=";
}

// The room a first word has after the prefix on a line that holds encoded words.
std::size_t FirstWordRoom(std::size_t prefixLength)
{
    return prefixLength + 16 < kMaxEncodedLine ? std::min(kMaxEncodedWord, kMaxEncodedLine - prefixLength) : 16;
}

bool IsAddressSpecial(char c) { return std::string_view("()<>[]:;@\\,.\"").find(c) != std::string_view::npos; }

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
    return SplitCrLf(kv::EncodeQuotedPrintable(bytes));
}

std::string TextPartBytes(std::string_view utf8)
{
    std::string text;
    text.reserve(utf8.size() + utf8.size() / 32 + 2);
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        char c = utf8[i];
        if (c == '\r') {
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
            text += "\r\n";
        } else if (c == '\n') {
            text += "\r\n";
        } else {
            text += c;
        }
    }
    if (!text.empty() && text.back() != '\n') text += "\r\n";
    return kv::ConvertCharset(text, "UTF-8", kCharset);
}

std::string CleanHeaderValue(std::string_view utf8)
{
    std::string clean;
    clean.reserve(utf8.size());
    for (char c : utf8) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '\r' || c == '\n' || c == '\t')
            clean += ' ';
        else if (u >= 0x20 && u != 0x7F)
            clean += c;
    }
    return clean;
}

std::vector<std::string> EncodedWords(std::string_view utf8, std::size_t firstMax, std::size_t restMax)
{
    // "=?GB18030?B?" and "?=" around the Base64 of at most a whole number of three-byte groups.
    const std::size_t overhead = std::string_view(kCharset).size() + 7;
    auto maxBytes = [&](std::size_t maxLength) { return maxLength > overhead + 4 ? (maxLength - overhead) / 4 * 3 : 3; };
    const std::string gb = kv::ConvertCharset(utf8, "UTF-8", kCharset);
    std::vector<std::string> words;
    std::size_t start = 0, pos = 0, limit = maxBytes(firstMax);
    while (pos < gb.size()) {
        std::size_t length = Gb18030CharLength(gb, pos);
        if (pos + length - start > limit && pos > start) {
            words.push_back(WordOfBytes(std::string_view(gb).substr(start, pos - start)));
            start = pos;
            limit = maxBytes(restMax);
        }
        pos += length;
    }
    if (pos > start) words.push_back(WordOfBytes(std::string_view(gb).substr(start, pos - start)));
    return words;
}

std::string EncodedWord(std::string_view utf8) { return WordOfBytes(kv::ConvertCharset(utf8, "UTF-8", kCharset)); }

std::string HeaderText(std::string_view utf8, std::size_t prefixLength)
{
    std::string clean = CleanHeaderValue(utf8);
    return NeedsEncoding(clean) ? JoinWords(EncodedWords(clean, FirstWordRoom(prefixLength))) : clean;
}

std::string Mailbox(std::string_view entry, std::size_t prefixLength)
{
    std::string clean(kv::TrimBlanks(CleanHeaderValue(entry)));
    std::size_t open = clean.rfind('<');
    if (clean.empty() || clean.back() != '>' || open == std::string::npos) return clean;
    std::string address(kv::TrimBlanks(std::string_view(clean).substr(open + 1, clean.size() - open - 2)));
    std::string name(kv::TrimBlanks(std::string_view(clean).substr(0, open)));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    if (name.empty()) return "<" + address + ">";
    if (NeedsEncoding(name)) return JoinWords(EncodedWords(name, FirstWordRoom(prefixLength))) + " <" + address + ">";
    for (char c : name)
        if (IsAddressSpecial(c)) return QuoteAscii(name) + " <" + address + ">";
    return name + " <" + address + ">";
}

std::string QuotedParameter(std::string_view utf8)
{
    std::string clean = CleanHeaderValue(utf8);
    return NeedsEncoding(clean) ? "\"" + EncodedWord(clean) + "\"" : QuoteAscii(clean);
}

std::vector<std::string> FoldHeader(std::string_view line)
{
    const std::size_t limit = line.find("=?") != std::string_view::npos ? kMaxEncodedLine : 78;
    std::vector<std::string> lines;
    std::string rest(line);
    // The first line keeps its name and at least one word of the value.
    std::size_t colon = rest.find(':');
    std::size_t minBreak = colon == std::string::npos ? 1 : colon + 2;
    while (rest.size() > limit) {
        std::size_t blank = std::string::npos, afterSemicolon = std::string::npos;
        for (std::size_t i = minBreak; i < rest.size() && i <= limit; ++i) {
            if (rest[i] != ' ' || rest[i - 1] == ' ') continue;
            blank = i;
            if (rest[i - 1] == ';') afterSemicolon = i;
        }
        std::size_t at = afterSemicolon != std::string::npos ? afterSemicolon : blank;
        if (at == std::string::npos) {
            for (at = std::max(minBreak, limit + 1); at < rest.size(); ++at)
                if (rest[at] == ' ' && rest[at - 1] != ' ') break;
            if (at >= rest.size()) break;
        }
        lines.push_back(rest.substr(0, at));
        rest.erase(0, at);  // the continuation line starts with the blank
        std::size_t word = rest.find_first_not_of(' ');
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
    const int offset = when.offsetFromUtc() / 60;
    const int absOffset = offset < 0 ? -offset : offset;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02d%02d", days[date.dayOfWeek() - 1],
                  date.day(), months[date.month() - 1], date.year(), time.hour(), time.minute(), time.second(),
                  offset < 0 ? '-' : '+', absOffset / 60, absOffset % 60);
    return text;
}

std::string MimeTypeForFileName(std::string_view fileName)
{
    static const QMimeDatabase database;
    const QString name = QString::fromUtf8(fileName.data(), static_cast<qsizetype>(fileName.size()));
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
    if (IsMultipart()) {
        type += "; boundary=\"" + Boundary + "\"";
    } else if (kv::SameTextAscii(PrimaryType, "text") && !Charset.empty()) {
        type += "; charset=" + Charset;
    }
    if (!FileName.empty()) type += "; name=" + KvMime::QuotedParameter(FileName);
    fields.emplace_back("Content-type", type);
    if (!IsMultipart() && Encoding != TKvTransferEncoding::None)
        fields.emplace_back("Content-Transfer-Encoding",
                            Encoding == TKvTransferEncoding::Base64 ? "base64" : "quoted-printable");
    if (!ContentId.empty()) fields.emplace_back("Content-ID", "<" + KvMime::CleanHeaderValue(ContentId) + ">");
    if (!Disposition.empty()) {
        std::string disposition = kv::LowerAscii(Disposition);
        if (!FileName.empty()) disposition += "; FileName=" + KvMime::QuotedParameter(FileName);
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
        body = KvMime::SplitCrLf(Body);
        break;
    }
    lines.insert(lines.end(), std::make_move_iterator(body.begin()), std::make_move_iterator(body.end()));
}

void TKvMimePart::Compose(std::vector<std::string>& lines) const
{
    for (const auto& [name, value] : HeaderFields())
        for (std::string& line : KvMime::FoldHeader(name + ": " + value)) lines.push_back(std::move(line));
    lines.emplace_back();
    ComposeBody(lines);
}
