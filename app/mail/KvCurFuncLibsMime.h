// The common routines' stand-alone HTML message, which the work log stores: the compose window's builder with the
// stand-alone switches and the parts of a message written whole into a stream.
#pragma once

#include "KvMailBuilder.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace KvCurFuncLibs {

// ---- the stand-alone HTML message the work log stores (KvCurFuncLibsMime.cpp)

// The mailer text of stand-alone messages.
inline constexpr const char* kStandAloneMailer = "Orvane_KvMailMode SendMail MODE";
// The compose window's builder with the stand-alone switches: picture ids in upper-case digits, that mailer.
TKvMailBuilder StandAloneBuilder(TKvMailClock clock = TKvMailClock::System());
// The header of a stand-alone message: the fixed sender, no subject, the mailer and "Content-Transfer-Encoding: 8Bit".
TKvMessageHeader StandAloneHeader();

std::string NewBoundary();
// Points the local pictures of img elements at content ids listed in names (path, id), and the body's background at
// the background picture when one is given.
std::string EmbedImages(std::string_view html, const std::string& backgroundFile, TKvFileIds& names);
// Inline parts under the parent: the file's (or stream's) bytes, Base64, named by the file's bare name.
TKvMimePart& AddInlineFile(const std::string& fileName, std::string_view contentId, TKvMimePart& parent);
TKvMimePart& AddInlineStream(std::istream& stream, std::string_view name, TKvMimePart& parent,
                             std::string_view contentId);
std::vector<std::string> ComposeHeaders(const TKvMessageHeader& header);
TKvBuiltMessage MergeTopPartHeaders(const TKvMessageHeader& header, const TKvMimePart& top);
// Writes the whole message into the target: the HTML (UTF-8) with its pictures, the plain text, the background
// music and picture (empty: none). Raises Exception when a file cannot be read or the target cannot be written;
// nothing is written then.
void BuildHtmlMessage(std::string_view html, std::string_view plainText, std::ostream& target,
                      const std::string& musicFile, const std::string& backgroundFile);

}  // namespace KvCurFuncLibs
