// The stand-alone HTML message of the work log: the compose window's builder with its own switches, written to a
// stream.
#include "KvCurFuncLibsMime.h"

#include "Exception.h"
#include "KvBuildSettings.h"

namespace KvCurFuncLibs {

// Each call makes a new builder, so the wrappers below share nothing but the clock, which is the
// system one by default.
TKvMailBuilder StandAloneBuilder(TKvMailClock clock)
{
    TKvMailStyle style;
    // The same mailer text goes into the style, which HeaderOf puts into drafts' headers, and into
    // StandAloneHeader.
    style.Mailer = kStandAloneMailer;
    style.UpperCaseIds = true;
    return TKvMailBuilder(std::move(clock), style);
}

TKvMessageHeader StandAloneHeader()
{
    TKvMessageHeader header;
    header.From = KvBuildSettings::FixedSender();
    header.Mailer = kStandAloneMailer;
    header.CustomLines = {"Content-Transfer-Encoding: 8Bit"};
    return header;
}

// A fresh builder waits for the millisecond tick to move, so two calls in a row give boundaries
// with different tick parts.
std::string NewBoundary() { return StandAloneBuilder().NewBoundary(); }

std::string EmbedImages(std::string_view html, const std::string& backgroundFile, TKvFileIds& names)
{
    // Only whether a background file is named matters here; its bytes are read when its part is
    // added.
    return StandAloneBuilder().EmbedImages(html, !backgroundFile.empty(), names);
}

TKvMimePart& AddInlineFile(const std::string& fileName, std::string_view contentId, TKvMimePart& parent)
{
    return StandAloneBuilder().AddInlineFile(fileName, contentId, parent);
}

TKvMimePart& AddInlineStream(std::istream& stream, std::string_view name, TKvMimePart& parent,
                             std::string_view contentId)
{
    return StandAloneBuilder().AddInlineStream(stream, name, parent, contentId);
}

std::vector<std::string> ComposeHeaders(const TKvMessageHeader& header)
{
    // No extra lines follow the header fields.
    return StandAloneBuilder().ComposeHeaders(header, {});
}

TKvBuiltMessage MergeTopPartHeaders(const TKvMessageHeader& header, const TKvMimePart& top)
{
    return StandAloneBuilder().MergeTopPartHeaders(header, top);
}

void BuildHtmlMessage(std::string_view html, std::string_view plainText, std::ostream& target,
                      const std::string& musicFile, const std::string& backgroundFile)
{
    TKvMailDraft draft;
    // The HTML form builds the mixed, related and alternative nesting with both texts.
    // draft.Attachments stays empty, so no attachment parts are added.
    draft.Form = TKvMailDraft::TForm::Html;
    // Only From is set, so the subject and recipients stay empty and the Date line takes the
    // clock's time.
    draft.From = StandAloneHeader().From;
    draft.HtmlText = std::string(html);
    draft.BodyText = std::string(plainText);
    draft.MusicFile = musicFile;
    draft.BackgroundFile = backgroundFile;
    // The whole message is built in memory first, so a file that cannot be read raises before any
    // byte reaches the target.
    const std::string text = StandAloneBuilder().BuildHtmlMessage(draft).Text();
    target.write(text.data(), static_cast<std::streamsize>(text.size()));
    // The stream state after the single write tells whether writing failed.
    if (!target) throw Exception("无法写入日志内容");
}

}  // namespace KvCurFuncLibs
