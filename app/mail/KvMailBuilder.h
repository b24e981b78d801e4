// Builds the compose window's outgoing mail as the lines of one MIME message: the HTML form (a plain-text
// alternative, the HTML with its pictures by content id, background picture and music) or the plain form, each
// with the attachments. A build depends only on its input, the clock and the random source given to the builder.
#pragma once

#include "KvMimeCompose.h"

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Where a build takes the time, the millisecond tick and random numbers from.
struct TKvMailClock {
    std::function<QDateTime()> Now;          // the message date, with its offset from UTC
    std::function<std::uint32_t()> TickMs;   // a millisecond tick
    std::function<void()> Sleep1Ms;
    std::function<std::uint32_t()> Random;   // below 2147483647

    static TKvMailClock System();
};

// What the compose window hands to a build.
struct TKvMailDraft {
    enum class TForm { Html, Plain };
    TForm Form = TForm::Html;
    std::string From;  // the selected sender entry: an address, or a name and the address in angle brackets
    std::string Subject;
    std::vector<std::string> To, CC;  // the recipient check's lists
    std::string HtmlText;             // HTML form: the editor's HTML
    std::string BodyText;             // HTML form: the editor body's text; plain form: the memo's text
    std::vector<std::string> Attachments;  // full paths, in list order
    std::string BackgroundFile, MusicFile;  // empty when not chosen
};

// The switches that let another builder of the same tree share this one.
struct TKvMailStyle {
    std::string Mailer = "Orvane_KvMailMode SendMail MODE";
    bool UpperCaseIds = false;  // picture content ids in upper-case digits
};

// The message header as the builders set it; the optional lines are written only when set.
struct TKvMessageHeader {
    enum class TPriority { Normal, High, Low };
    std::string From;
    std::vector<std::string> To, CC;
    std::string Subject;
    QDateTime Date;  // invalid: the clock's now
    std::string Organization;
    std::string MessageId;
    std::string ReplyTo;
    TPriority Priority = TPriority::Normal;
    std::string Mailer;  // empty: the class's own mailer text
    std::vector<std::string> CustomLines;
};

struct TKvBuiltMessage {
    std::vector<std::string> Lines;
    std::int64_t Size = 0;  // bytes of the lines joined with CR LF

    // The lines joined with CR LF, ending with one, as the message is stored.
    std::string Text() const;
};

// Pictures embedded by a build: file path and content id, in order of first use.
using TKvFileIds = std::vector<std::pair<std::string, std::string>>;

class TKvMailBuilder {
public:
    static constexpr const char* kSongId = "__Orvane_Song";
    static constexpr const char* kBackgroundId = "__Orvane_BackGroundPic";
    static constexpr const char* kBgSoundLine = "<bgsound src=\"cid:__Orvane_Song\" loop=\"-1\">";
    static constexpr const char* kDefaultMailer = "Orvane - MailSend library by Orvane";

    explicit TKvMailBuilder(TKvMailClock clock = TKvMailClock::System(), TKvMailStyle style = {});

    // The form the draft names. Raises Exception when a file cannot be opened; nothing is built then.
    TKvBuiltMessage BuildMessage(const TKvMailDraft& draft);
    TKvBuiltMessage BuildHtmlMessage(const TKvMailDraft& draft);
    TKvBuiltMessage BuildPlainMessage(const TKvMailDraft& draft);

    // Points the sources of img elements that name an existing picture file (a path or a "file:" address) at
    // content ids listed in ids, and the body's background at the background picture when there is one. Other
    // sources stay as they are. A charset that a meta element declares becomes the one the HTML goes out in.
    std::string EmbedImages(std::string_view html, bool withBackground, TKvFileIds& ids) const;
    // The HTML with the background-music line after its first line that reads "<head>"; unchanged without one.
    static std::string InsertBgSound(std::string_view html);

    TKvMimePart& AddAttachmentFile(const std::string& path, TKvMimePart& parent);
    // The stream's bytes from its position to its end.
    TKvMimePart& AddAttachmentStream(std::istream& stream, std::string_view fileName, TKvMimePart& parent);
    TKvMimePart& AddInlineFile(const std::string& path, std::string_view contentId, TKvMimePart& parent);
    TKvMimePart& AddInlineStream(std::istream& stream, std::string_view fileName, TKvMimePart& parent,
                                 std::string_view contentId);
    // One attachment part per file; nothing without a parent.
    void AddAttachments(const std::vector<std::string>& files, TKvMimePart* parent);

    // The header lines in the order mail is written, in front of lines.
    std::vector<std::string> ComposeHeaders(const TKvMessageHeader& header, const std::vector<std::string>& lines);
    // The message: its headers, the top part's content lines, then the composed part tree.
    TKvBuiltMessage MergeTopPartHeaders(const TKvMessageHeader& header, const TKvMimePart& top);

    // Tick and random number as "XXXXXXXX_XXXXXXXX_Orvane_Boundary"; waits for a new tick, so no two share one.
    std::string NewBoundary();

    // The ";"-separated fields of a recipient edit, trimmed, up to the first empty one.
    static std::vector<std::string> RecipientFields(std::string_view text);
    // The content id of a picture file: 32 hexadecimal digits of the MD5 digest of its path.
    std::string PictureId(std::string_view path) const;

private:
    TKvMimePart& AddMultipart(TKvMimePart& parent, const char* secondary);
    void SetupMultipart(TKvMimePart& part, const char* primary, const char* secondary);
    TKvMimePart& AddTextPart(TKvMimePart& parent, const char* secondary, const char* description,
                             TKvTransferEncoding encoding, std::string_view utf8);
    TKvMimePart& AddFilePart(TKvMimePart& parent, std::string bytes, std::string_view fileName);
    TKvMimePart& AddAttachmentPart(TKvMimePart& parent, std::string bytes, std::string_view fileName);
    TKvMimePart& AddInlinePart(TKvMimePart& parent, std::string bytes, std::string_view fileName,
                               std::string_view contentId);
    TKvMessageHeader HeaderOf(const TKvMailDraft& draft) const;

    TKvMailClock clock_;
    TKvMailStyle style_;
};
