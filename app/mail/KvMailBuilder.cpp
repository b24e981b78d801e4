/*
 * Builds MIME messages as lists of lines. BuildMessage picks the HTML or plain layout, HeaderOf
 * turns the draft into header fields, and the Add helpers build the part tree with a new boundary
 * for each part. MergeTopPartHeaders then lifts the top part's content fields into the message
 * header before the body is appended. EmbedImages rewrites the HTML's local pictures to content
 * ids, which the caller adds as inline parts. The injected clock supplies the date, the boundary
 * ticks and the random digits.
 */
#include "KvMailBuilder.h"

#include "Exception.h"
#include "KvHtmlParser.h"
#include "KvMailNames.h"
#include "KvTextRoutines.h"
#include "SysUtils.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace {

std::string CannotOpen(const std::string& path, int error)
{
    return "无法打开文件“" + path + "”：" + kv::SysErrorMessage(error);
}

std::string ReadFileBytes(const std::string& path)
{
    std::error_code ec;
    // A directory is reported as such, whatever opening it would have given.
    if (std::filesystem::is_directory(path, ec)) throw Exception(CannotOpen(path, EISDIR));
    // errno is cleared so that the message reports the open's own error, and ENOENT is used when
    // the stream sets none.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Exception(CannotOpen(path, errno ? errno : ENOENT));
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // bad() means the read itself failed; the eof and fail states are expected at the end of the
    // file.
    if (in.bad()) throw Exception("无法读取文件“" + path + "”：" + kv::SysErrorMessage(errno ? errno : EIO));
    return bytes;
}

// Reads from the stream's current position to its end.
std::string ReadRestOfStream(std::istream& stream)
{
    return std::string{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

std::string BareFileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

QString ToQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The local file a picture source names: the path of a "file:" address, else the source itself.
std::string LocalPicturePath(const std::string& source)
{
    std::size_t at = kv::LowerAscii(source).find("file:///");
    if (at == std::string::npos) return source;
    return QUrl(ToQString(std::string_view(source).substr(at))).toLocalFile().toStdString();
}

// Only pictures are embedded: a source naming any other file stays a plain reference.
bool IsPictureFile(const std::string& path)
{
    if (path.empty()) return false;
    const QFileInfo info(ToQString(path));
    // Missing files and directories are never pictures.
    if (!info.isFile()) return false;
    static const QMimeDatabase database;
    // The type is judged from the content, so a renamed picture still counts and a misnamed
    // non-picture does not.
    return database.mimeTypeForFile(info, QMimeDatabase::MatchContent).name().startsWith(QLatin1String("image/"));
}

// The text of a meta element's content attribute with its "charset=" value replaced.
std::string ReplaceCharsetValue(const std::string& content, std::string_view charset)
{
    // The position is found in a lowered copy and used in the original. For example, "text/html;
    // charset=gb2312; x" with "utf-8" gives "text/html; charset=utf-8; x"; the 8 is the length of
    // "charset=", and the value ends at the next ';' or at the end.
    std::size_t at = kv::LowerAscii(content).find("charset=");
    if (at == std::string::npos) return content;
    std::size_t start = at + 8, end = content.find(';', start);
    if (end == std::string::npos) end = content.size();
    return content.substr(0, start) + std::string(charset) + content.substr(end);
}

// A charset its meta elements declare must say the one the HTML goes out in; false when none declares one.
bool DeclareCharset(TKvHtmlParser& parser, std::string_view charset)
{
    bool declared = false;
    // Both the charset attribute and the http-equiv form are rewritten, on the same element when
    // it has both.
    for (THtmlNode* meta : parser.Elements.Tags("meta")) {
        if (meta->HasAttribute("charset")) {
            meta->SetAttribute("charset", std::string(charset));
            declared = true;
        }
        if (kv::SameTextAscii(kv::TrimBlanks(meta->GetAttribute("http-equiv")), "content-type")) {
            meta->SetAttribute("content", ReplaceCharsetValue(meta->GetAttribute("content"), charset));
            declared = true;
        }
    }
    return declared;
}

// The HTML text with its meta elements declaring the charset the text goes out in (the declaration, being ASCII,
// may change which one that is, once).
std::string HtmlInItsCharset(TKvHtmlParser& parser)
{
    std::string html = parser.SaveToString();
    // The first round detects the charset, declares it and saves again. If the saved text now
    // detects differently, the second round declares that one; there are two rounds at most.
    for (int round = 0; round < 2; ++round) {
        const std::string_view charset = KvMime::TextCharset(html);
        if (!DeclareCharset(parser, charset)) break;
        html = parser.SaveToString();
        if (KvMime::TextCharset(html) == charset) break;
    }
    return html;
}

// The header's recipients: trimmed, up to the first empty one.
std::vector<std::string> RecipientList(const std::vector<std::string>& entries)
{
    std::vector<std::string> list;
    for (const std::string& entry : entries) {
        std::string trimmed(kv::TrimBlanks(entry));
        // For example, {" a ", "", "b"} gives {"a"}: entries after a blank one are dropped.
        if (trimmed.empty()) break;
        list.push_back(std::move(trimmed));
    }
    return list;
}

// Mailboxes joined with ", "; the first stands after the header's name.
std::string MailboxList(const std::vector<std::string>& entries, std::size_t prefixLength)
{
    std::string joined;
    for (const std::string& entry : entries) {
        if (!joined.empty()) joined += ", ";
        // joined.empty() is tested after the separator is added, so only the first mailbox gets
        // the header's prefix length.
        joined += KvMime::Mailbox(entry, joined.empty() ? prefixLength : 1);
    }
    return joined;
}

void AddFolded(std::vector<std::string>& lines, const std::string& line)
{
    for (std::string& folded : KvMime::FoldHeader(line)) lines.push_back(std::move(folded));
}

}  // namespace

TKvMailClock TKvMailClock::System()
{
    TKvMailClock clock;
    clock.Now = [] { return QDateTime::currentDateTime(); };
    clock.TickMs = [] {
        auto since = std::chrono::steady_clock::now().time_since_epoch();
        // The steady clock's milliseconds are cut to 32 bits, so the tick wraps; NewBoundary only
        // looks at whether it changed.
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
    };
    clock.Sleep1Ms = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    // Values lie in [0, 2147483647).
    clock.Random = [] { return QRandomGenerator::global()->bounded(2147483647u); };
    return clock;
}

std::string TKvBuiltMessage::Text() const
{
    std::string text;
    // Size leaves out the last line's CRLF, which Text adds, hence the extra 2.
    text.reserve(static_cast<std::size_t>(Size) + 2);
    for (const std::string& line : Lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

TKvMailBuilder::TKvMailBuilder(TKvMailClock clock, TKvMailStyle style)
    : clock_(std::move(clock)), style_(std::move(style))
{
}

TKvBuiltMessage TKvMailBuilder::BuildMessage(const TKvMailDraft& draft)
{
    return draft.Form == TKvMailDraft::TForm::Html ? BuildHtmlMessage(draft) : BuildPlainMessage(draft);
}

TKvBuiltMessage TKvMailBuilder::BuildHtmlMessage(const TKvMailDraft& draft)
{
    const TKvMessageHeader header = HeaderOf(draft);
    TKvMimePart top;
    // The Mixed top holds related, which holds alternative (plain, then HTML) and the music,
    // background and picture parts. Attachments go into the top beside related.
    SetupMultipart(top, "Multipart", "Mixed");
    TKvMimePart& related = AddMultipart(top, "related");
    TKvMimePart& alternative = AddMultipart(related, "alternative");
    AddTextPart(alternative, "plain", "Message text", TKvTransferEncoding::Base64, draft.BodyText);

    // The sound line goes in before embedding, so it is parsed and saved with the rest of the
    // HTML.
    std::string html = draft.MusicFile.empty() ? draft.HtmlText : InsertBgSound(draft.HtmlText);
    TKvFileIds pictures;
    html = EmbedImages(html, !draft.BackgroundFile.empty(), pictures);
    AddTextPart(alternative, "html", "HTML text", TKvTransferEncoding::QuotedPrintable, html);

    if (!draft.MusicFile.empty()) AddInlineFile(draft.MusicFile, kSongId, related);
    if (!draft.BackgroundFile.empty()) AddInlineFile(draft.BackgroundFile, kBackgroundId, related);
    // Pictures are added in the order EmbedImages listed them, each path once.
    for (const auto& [path, id] : pictures) AddInlineFile(path, id, related);
    AddAttachments(draft.Attachments, &top);
    return MergeTopPartHeaders(header, top);
}

TKvBuiltMessage TKvMailBuilder::BuildPlainMessage(const TKvMailDraft& draft)
{
    const TKvMessageHeader header = HeaderOf(draft);
    const bool withAttachments = !draft.Attachments.empty();
    TKvMimePart top;
    SetupMultipart(top, "Multipart", withAttachments ? "Mixed" : "alternative");
    // Without attachments the top itself is the alternative part and holds only the plain text;
    // AddAttachments then gets null and adds nothing.
    TKvMimePart& alternative = withAttachments ? AddMultipart(top, "alternative") : top;
    AddTextPart(alternative, "plain", "Message text", TKvTransferEncoding::Base64, draft.BodyText);
    AddAttachments(draft.Attachments, withAttachments ? &top : nullptr);
    return MergeTopPartHeaders(header, top);
}

std::string TKvMailBuilder::EmbedImages(std::string_view html, bool withBackground, TKvFileIds& ids) const
{
    TKvHtmlParser parser;
    parser.LoadFromString(html);
    // The body's background names the fixed background id, whose part BuildHtmlMessage adds.
    if (withBackground)
        if (THtmlNode* body = parser.Document().Body()) body->SetAttribute("background", std::string("cid:") + kBackgroundId);

    for (THtmlNode* img : parser.Elements.Tags("img")) {
        const std::string path = LocalPicturePath(std::string(kv::TrimBlanks(img->GetAttribute("src"))));
        if (!IsPictureFile(path)) continue;
        // A path already listed, whether by this call or by the caller, keeps its id, so a picture
        // used twice becomes one part.
        auto listed = std::find_if(ids.begin(), ids.end(), [&](const auto& entry) { return entry.first == path; });
        if (listed == ids.end()) {
            ids.emplace_back(path, PictureId(path));
            listed = std::prev(ids.end());
        }
        img->SetAttribute("src", "cid:" + listed->second);
    }
    // Saving through HtmlInItsCharset makes the meta declarations name the charset the text is
    // sent in.
    return HtmlInItsCharset(parser);
}

std::string TKvMailBuilder::InsertBgSound(std::string_view html)
{
    std::size_t start = 0;
    // Looks line by line for the first line that is "<head>" alone, ignoring case and blanks. A
    // head tag that shares its line with other text is not found, and the HTML comes back
    // unchanged.
    while (start <= html.size()) {
        std::size_t end = html.find('\n', start);
        std::string_view line = html.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (kv::SameTextAscii(kv::TrimBlanks(line), "<head>")) {
            std::string result(html);
            if (end == std::string_view::npos)
                result += std::string("\r\n") + kBgSoundLine;
            else
                result.insert(end + 1, std::string(kBgSoundLine) + "\r\n");
            return result;
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return std::string(html);
}

TKvMimePart& TKvMailBuilder::AddAttachmentFile(const std::string& path, TKvMimePart& parent)
{
    return AddAttachmentPart(parent, ReadFileBytes(path), BareFileName(path));
}

TKvMimePart& TKvMailBuilder::AddAttachmentStream(std::istream& stream, std::string_view fileName, TKvMimePart& parent)
{
    return AddAttachmentPart(parent, ReadRestOfStream(stream), fileName);
}

TKvMimePart& TKvMailBuilder::AddInlineFile(const std::string& path, std::string_view contentId, TKvMimePart& parent)
{
    return AddInlinePart(parent, ReadFileBytes(path), BareFileName(path), contentId);
}

TKvMimePart& TKvMailBuilder::AddInlineStream(std::istream& stream, std::string_view fileName, TKvMimePart& parent,
                                             std::string_view contentId)
{
    return AddInlinePart(parent, ReadRestOfStream(stream), fileName, contentId);
}

void TKvMailBuilder::AddAttachments(const std::vector<std::string>& files, TKvMimePart* parent)
{
    // The plain layout without attachments passes null, having nowhere to put them.
    if (!parent) return;
    for (const std::string& path : files) AddAttachmentFile(path, *parent);
}

std::vector<std::string> TKvMailBuilder::ComposeHeaders(const TKvMessageHeader& header,
                                                        const std::vector<std::string>& lines)
{
    using KvMime::HeaderText;
    std::vector<std::string> out;
    // Each number passed with a field equals the length of its name with ": " (6 for "From: ", 4
    // for "To: ", 9 for "Subject: ").
    AddFolded(out, "From: " + KvMime::Mailbox(header.From, 6));
    if (!header.To.empty()) AddFolded(out, "To: " + MailboxList(header.To, 4));
    if (!header.Subject.empty()) AddFolded(out, "Subject: " + HeaderText(header.Subject, 9));
    // An invalid date, as HeaderOf leaves it, takes the clock's time.
    AddFolded(out, "Date: " + KvMime::Rfc822Date(header.Date.isValid() ? header.Date : clock_.Now()));
    if (!header.CC.empty()) AddFolded(out, "CC: " + MailboxList(header.CC, 4));
    if (!header.Organization.empty()) AddFolded(out, "Organization: " + HeaderText(header.Organization, 14));
    out.push_back("MIME-Version: 1.0 (Created by Orvane)");
    AddFolded(out, "X-mailer: " + HeaderText(header.Mailer.empty() ? std::string(kDefaultMailer) : header.Mailer, 10));
    if (!header.MessageId.empty())
        AddFolded(out, "Message-ID: <" + std::string(kv::TrimBlanks(KvMime::CleanHeaderValue(header.MessageId))) + ">");
    if (!header.ReplyTo.empty()) AddFolded(out, "Reply-To: " + KvMime::Mailbox(header.ReplyTo, 10));
    // Normal priority adds no lines.
    if (header.Priority == TKvMessageHeader::TPriority::High)
        out.insert(out.end(), {"Priority: urgent", "X-Priority: 1", "X-MSMAIL-Priority: High"});
    if (header.Priority == TKvMessageHeader::TPriority::Low)
        out.insert(out.end(), {"Priority: non-urgent", "X-Priority: 5", "X-MSMAIL-Priority: low"});
    for (const std::string& line : header.CustomLines) AddFolded(out, KvMime::CleanHeaderValue(line));
    // The caller's lines, the merged content fields in MergeTopPartHeaders, come last.
    out.insert(out.end(), lines.begin(), lines.end());
    return out;
}

TKvBuiltMessage TKvMailBuilder::MergeTopPartHeaders(const TKvMessageHeader& header, const TKvMimePart& top)
{
    static const char* const kMerged[] = {"CONTENT-TYPE", "CONTENT-DESCRIPTION", "CONTENT-DISPOSITION", "CONTENT-ID",
                                          "CONTENT-TRANSFER-ENCODING"};
    // For each of the five names, the first field with that name, in any case, is taken. They
    // follow the list's order, not the part's, and other fields of the top part are dropped.
    const std::vector<TKvHeaderField> fields = top.HeaderFields();
    std::vector<std::string> contentLines;
    for (const char* name : kMerged) {
        for (const auto& [field, value] : fields) {
            if (kv::UpperAscii(field) != name) continue;
            AddFolded(contentLines, field + ": " + value);
            break;
        }
    }
    TKvBuiltMessage message;
    message.Lines = ComposeHeaders(header, contentLines);
    // The empty line ends the header, and the body follows it.
    message.Lines.emplace_back();
    top.ComposeBody(message.Lines);
    // For example, lines "A", "", "BC" give (1+2)+(0+2)+(2+2)-2 = 7, the length of "A\r\n\r\nBC".
    for (const std::string& line : message.Lines) message.Size += static_cast<std::int64_t>(line.size()) + 2;
    if (!message.Lines.empty()) message.Size -= 2;
    return message;
}

std::string TKvMailBuilder::NewBoundary()
{
    const std::uint32_t start = clock_.TickMs();
    std::uint32_t tick = start;
    while ((tick = clock_.TickMs()) == start) clock_.Sleep1Ms();
    char text[48];
    // Eight hex digits each for the tick and the random value; for example, tick 0x1A2B starts the
    // text with "00001A2B_".
    std::snprintf(text, sizeof text, "%08X_%08X_Orvane_Boundary", tick, clock_.Random() % 2147483647u);
    return text;
}

std::vector<std::string> TKvMailBuilder::RecipientFields(std::string_view text)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    // For example, "a; b;;c" gives {"a", "b"}: fields are trimmed, and the first empty one ends
    // the list, as a trailing ';' does.
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        std::string_view field = kv::TrimBlanks(text.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                                                  : end - start));
        if (field.empty()) break;
        fields.emplace_back(field);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return fields;
}

std::string TKvMailBuilder::PictureId(std::string_view path) const
{
    // The id depends only on the path's digest and the case switch, so a path gets the same id
    // each time.
    std::string digits = KvMailNames::TextDigest(path);
    return style_.UpperCaseIds ? digits : kv::LowerAscii(digits);
}

void TKvMailBuilder::SetupMultipart(TKvMimePart& part, const char* primary, const char* secondary)
{
    part.PrimaryType = primary;
    part.SecondaryType = secondary;
    part.Description = "Multipart message";
    // Every part, container or leaf, gets its own boundary.
    part.Boundary = NewBoundary();
}

TKvMimePart& TKvMailBuilder::AddMultipart(TKvMimePart& parent, const char* secondary)
{
    TKvMimePart& part = parent.AddPart();
    SetupMultipart(part, "Multipart", secondary);
    return part;
}

TKvMimePart& TKvMailBuilder::AddTextPart(TKvMimePart& parent, const char* secondary, const char* description,
                                         TKvTransferEncoding encoding, std::string_view utf8)
{
    TKvMimePart& part = parent.AddPart();
    part.PrimaryType = "text";
    part.SecondaryType = secondary;
    // The charset is chosen from the text, and the body is converted into it from UTF-8.
    part.Charset = KvMime::TextCharset(utf8);
    part.Encoding = encoding;
    part.Disposition = "inline";
    part.Description = description;
    part.Boundary = NewBoundary();
    part.Body = KvMime::TextPartBytes(utf8, part.Charset);
    return part;
}

TKvMimePart& TKvMailBuilder::AddFilePart(TKvMimePart& parent, std::string bytes, std::string_view fileName)
{
    TKvMimePart& part = parent.AddPart();
    const std::string type = KvMime::MimeTypeForFileName(fileName);
    const std::size_t slash = type.find('/');
    // The MIME type for the file name is split at the '/' into the two type fields.
    part.PrimaryType = type.substr(0, slash);
    part.SecondaryType = type.substr(slash + 1);
    part.Boundary = NewBoundary();
    part.FileName = std::string(fileName);
    part.Encoding = TKvTransferEncoding::Base64;
    part.Body = std::move(bytes);
    return part;
}

TKvMimePart& TKvMailBuilder::AddAttachmentPart(TKvMimePart& parent, std::string bytes, std::string_view fileName)
{
    TKvMimePart& part = AddFilePart(parent, std::move(bytes), fileName);
    part.Disposition = "attachment";
    part.Description = "Attached file: " + std::string(fileName);
    return part;
}

TKvMimePart& TKvMailBuilder::AddInlinePart(TKvMimePart& parent, std::string bytes, std::string_view fileName,
                                           std::string_view contentId)
{
    TKvMimePart& part = AddFilePart(parent, std::move(bytes), fileName);
    part.Disposition = "inline";
    part.Description = "Included file: " + std::string(fileName);
    part.ContentId = std::string(contentId);
    return part;
}

TKvMessageHeader TKvMailBuilder::HeaderOf(const TKvMailDraft& draft) const
{
    TKvMessageHeader header;
    // Date is left unset, so ComposeHeaders uses the clock's time, and the 8Bit line goes in as a
    // custom header.
    header.From = draft.From;
    header.Subject = draft.Subject;
    header.To = RecipientList(draft.To);
    header.CC = RecipientList(draft.CC);
    header.Mailer = style_.Mailer;
    header.CustomLines = {"Content-Transfer-Encoding: 8Bit"};
    return header;
}
