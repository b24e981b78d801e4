// Every file name the mail code derives from a message: preview pages, unpacked attachments and inline parts in the
// view folder, and the stored ".eml" files. A name derived from a date takes all of it, minutes included, down to
// the millisecond; a name taken from a mail is reduced to a safe bare name first.
#pragma once

#include "DateTime.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace KvMailNames {

// The date as "YYYY-MM-DD HH:MM:SS:ZZZ".
std::string DateStamp(kv::TDateTime date);

// A file name from outside reduced to a bare name that stays in its folder: no folder part, no control
// characters, none of the ";" and "=" that separate the attachment lists, not empty, "." or "..", and short enough
// for the names built from it.
std::string SafeBareName(std::string_view name);
// The extension of a bare name with its dot ("" when it has none).
std::string FileExtension(std::string_view bareName);

// Upper-case hexadecimal MD5 digest of the text in the program's GBK code page (GB18030, which keeps every text).
std::string TextDigest(std::string_view text);

// The first 16 hexadecimal digits of the MD5 digest of a part's bytes.
std::string BytesDigest(std::string_view bytes);

// Bare names in the view folder. An attachment's name also holds its place in the message's attachment list
// (from 0) and its size, so that every attachment has a file of its own and the mail index, which lists name and
// size in order, still tells the file; an inline part's holds the digest of its bytes.
std::string PreviewPageName(std::string_view subject, kv::TDateTime date);
std::string AttachmentFileName(std::string_view fileName, kv::TDateTime date, std::size_t index, std::uint64_t size);
std::string InlinePartFileName(std::string_view rawContentId, std::string_view fileName, std::string_view bytes);

// Full paths in the view folder.
std::string PreviewPagePath(std::string_view subject, kv::TDateTime date);
std::string AttachmentPath(std::string_view fileName, kv::TDateTime date, std::size_t index, std::uint64_t size);
// The same from the entry at that place of the index's attachment summary ("name=size"); empty for a place past the
// files a parse unpacks, or an entry without a size. The name alone touches no folder.
std::string AttachmentPathOfEntry(std::string_view entry, kv::TDateTime date, std::size_t index);
std::string AttachmentFileNameOfEntry(std::string_view entry, kv::TDateTime date, std::size_t index);

// Bare name of a received message's ".eml" file in the inbox folder.
std::string MailFileName(std::string_view from, std::string_view subject, kv::TDateTime date, int mailNo);

}  // namespace KvMailNames
