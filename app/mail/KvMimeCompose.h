// Stands in for the socket library's MIME message class on the sending side: a part tree composed into the text
// lines of a message, with the header and body encodings that outgoing mail needs.
#pragma once

#include <QDateTime>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace KvMime {

// The charsets of text parts and encoded words: GB18030 for text that readers of its 2005 table and this system's
// converter (its 2022 table) read alike, UTF-8 for any other.
inline constexpr const char* kCharset = "GB18030";
inline constexpr const char* kUtf8 = "UTF-8";
// The longest encoded word of a header, and the longest header line that holds one.
inline constexpr std::size_t kMaxEncodedWord = 75;
inline constexpr std::size_t kMaxEncodedLine = 76;

// The bytes in Base64, lines of 76 characters.
std::vector<std::string> Base64Lines(std::string_view bytes);
// The text cut at its CR LF pairs; a last line break gives no empty line after it.
std::vector<std::string> SplitCrLf(std::string_view text);
// The bytes in quoted-printable, each line at most 76 characters; CR LF pairs stay line breaks.
std::vector<std::string> QuotedPrintableLines(std::string_view bytes);

// The charset UTF-8 text goes out in: GB18030 when its bytes decode to the same text under both tables of
// GB18030 (no character that one of them lacks or maps elsewhere, none the converter cannot map), else UTF-8.
const char* TextCharset(std::string_view utf8);
// UTF-8 text in the charset (TextCharset of it), with CR LF line breaks, ending with one (an empty text stays empty).
std::string TextPartBytes(std::string_view utf8, std::string_view charset);

// A header value with its control characters dropped; CR, LF and tab become blanks, so it stays one header.
std::string CleanHeaderValue(std::string_view utf8);
// UTF-8 text as B-words in its charset (TextCharset), never splitting a character: the first at most firstMax
// characters, the others at most restMax.
std::vector<std::string> EncodedWords(std::string_view utf8, std::size_t firstMax = kMaxEncodedWord,
                                      std::size_t restMax = kMaxEncodedWord);
// UTF-8 text as one B-word in its charset, however long.
std::string EncodedWord(std::string_view utf8);
// Whether folding the text at its blanks keeps every line of its header within 78 characters; prefixLength is
// what stands before it on the first line.
bool FoldsAtBlanks(std::string_view text, std::size_t prefixLength);
// A cleaned header text, as encoded words joined by blanks where it is not plain ASCII or cannot be folded at its
// blanks (encoded words can break anywhere). prefixLength is what stands before it on the header's first line
// ("Subject: "), so the first word still fits that line.
std::string HeaderText(std::string_view utf8, std::size_t prefixLength = 0);
// A mailbox entry ("addr" or "Name <addr>") with its display name encoded or quoted as it needs.
std::string Mailbox(std::string_view entry, std::size_t prefixLength = 0);
// A parameter value in double quotes; a name that is not plain ASCII is one encoded word, since older readers decode
// one word per parameter and would cut a name written in several.
std::string QuotedParameter(std::string_view utf8);
// The same value as RFC 2231 parameters beside it ("name*=UTF-8''..." or, when that would not fit a line, sections
// "name*0*=UTF-8''...", "name*1*=..." that never split a character), for the value QuotedParameter writes as an
// encoded word; none for plain ASCII.
std::vector<std::string> ExtendedParameter(std::string_view attribute, std::string_view utf8);

// One header line folded at blanks into lines of at most 78 characters (76 when it holds encoded words),
// preferring the blank after a ";". A line without a blank to fold at stays as it is.
std::vector<std::string> FoldHeader(std::string_view line);

// "Tue, 05 Mar 2024 14:07:09 +0800": the date and time with its offset from UTC.
std::string Rfc822Date(const QDateTime& when);

// The MIME type of a file by its name, "application/octet-stream" when the name says nothing. Message and
// multipart types become "application/octet-stream" too, since a Base64 body is not allowed for them.
std::string MimeTypeForFileName(std::string_view fileName);

}  // namespace KvMime

enum class TKvTransferEncoding { None, Base64, QuotedPrintable };

using TKvHeaderField = std::pair<std::string, std::string>;

// One part of a message: a multipart with children or a leaf with its body bytes.
class TKvMimePart {
public:
    std::string PrimaryType = "text";
    std::string SecondaryType = "plain";
    std::string Charset;      // written for text parts only
    std::string Boundary;     // written for multipart parts only
    TKvTransferEncoding Encoding = TKvTransferEncoding::None;
    std::string ContentId;    // without angle brackets
    std::string Disposition;  // "inline", "attachment" or empty
    std::string FileName;
    std::string Description;
    std::string Body;  // the content before its transfer encoding
    std::vector<std::unique_ptr<TKvMimePart>> Parts;

    bool IsMultipart() const;
    TKvMimePart& AddPart();

    // The part's header fields in the order written: Content-type, Content-Transfer-Encoding, Content-ID,
    // Content-Disposition, Content-Description; each only when it has a value.
    std::vector<TKvHeaderField> HeaderFields() const;
    // Appends the body: encoded content, or the children between boundary lines.
    void ComposeBody(std::vector<std::string>& lines) const;
    // Appends the folded header fields, an empty line and the body.
    void Compose(std::vector<std::string>& lines) const;
};
