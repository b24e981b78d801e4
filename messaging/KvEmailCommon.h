// The records of a received message that the mail page lists, the view folder where parsed messages are unpacked,
// the small string routines of the mail engines, and LoadMailFromStream, which turns the bytes of a received
// message into those records, unpacked parts and a preview page.
#pragma once

#include "DateTime.h"
#include "KvTextRoutines.h"

#include <cstdint>
#include <istream>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct _GMimeObject GMimeObject;

// The summary of a message kept in the mail index.
class TKvMailInfo {
public:
    std::string AttachName;  // "name=size" per attachment, joined with ";"
    bool UnRead = false;
    std::string Subject;
    bool IsImportant = false;
    std::string From;
    kv::TDateTime Date = 0;
    std::string MailFile;
    std::int64_t Size = 0;
};

// One message of the mail list.
class TKvMimeObj {
public:
    // "name=size=unpacked path" per attachment part; the path is empty for a part not unpacked (past
    // KvEmailCommon::kMaxUnpackedParts). An unnamed forwarded message is "<its subject>.eml".
    std::vector<std::string> Attachments;
    TKvMailInfo MailInfo;
    GMimeObject* HtmlPart = nullptr;  // the body part, only while a parse runs
    bool Parsed = false;
    std::string HtmlFile;
    pugi::xml_node MailRecord;  // the message's record in the mail index; not owned
};

// Content id -> local file name of the unpacked part, in the order found. Names match without regard to case and
// the first entry of a name wins, as in a name=value string list.
class TKvContentIdMap {
public:
    void Clear() { entries_.clear(); }
    void Add(std::string name, std::string value) { entries_.emplace_back(std::move(name), std::move(value)); }
    // Empty when no entry has that name.
    std::string Value(std::string_view name) const;
    int Count() const { return static_cast<int>(entries_.size()); }
    const std::vector<std::pair<std::string, std::string>>& Entries() const { return entries_; }

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

namespace KvEmailCommon {
// Files a parse writes into the view folder for one message (attachments, inline parts, bodies too large to
// show); parts past it are listed all the same, with an empty path.
constexpr int kMaxUnpackedParts = 500;
// A body part larger than this is not shown but listed as an attachment.
constexpr std::size_t kMaxShownBodyBytes = 4u << 20;
// Bounds of the header parts a parse reads: each line (longer ones are cut), each part (further lines are left out)
// and all of them together.
constexpr std::size_t kMaxHeaderLine = 64u << 10;
constexpr std::size_t kMaxHeaderPart = 1u << 20;
constexpr std::size_t kMaxHeaderBytes = 8u << 20;

// The message with its header parts (the message's, each part's and each forwarded message's) cut to the bounds
// above: the bytes themselves when nothing passes them, else the cut copy made in `cut`.
std::string_view BoundHeaders(std::string_view bytes, std::string& cut);

// Base64 as mail readers take it: characters outside the alphabet are skipped, the padding that completes a group
// ends the data, and a cut last group keeps its whole bytes.
std::string DecodeBase64Text(std::string_view text);
// A header's text with each run of adjacent encoded words in one charset (blanks between them only) made one
// word, so that a character split between two words decodes whole.
std::string JoinEncodedWords(std::string_view text);

using kv::BytesToHex;
using kv::GetToken;
using kv::PosFrom;
using kv::ReplaceText;
using kv::TextBetween;
// ReplaceText with bit 0 of the flags = replace all and bit 1 = ignore case.
inline std::string StringReplaceEx(std::string_view source, std::string_view pattern, std::string_view replacement,
                                   unsigned flags)
{
    return kv::ReplaceTextFlags(source, pattern, replacement, flags);
}
}  // namespace KvEmailCommon

// The view folder of unpacked parts and preview pages: $XDG_CACHE_HOME/Quillmate, else ~/.cache/Quillmate;
// created on first use. Files written there are never removed.
std::string InternetCacheFolder();

// Parses the message held in the stream, from its start to its end, into the mime object: the summary, the
// attachment list, the unpacked attachments and inline parts, and a preview page safe to show with scripts and
// remote loads off. Every part gets a file of its own (KvMailNames). The preview shows the body's
// text parts in order (one of an alternative); one too large to show is listed as an attachment instead. The map
// is cleared first and gets every inline part. Raises Exception when a file cannot be written in the view folder.
// Broken mail gives a best-effort record; any mail parses in bounded time and memory.
void LoadMailFromStream(TKvMimeObj& mime, std::istream& stream, TKvContentIdMap& contentIds);
void LoadMailFromBytes(TKvMimeObj& mime, std::string_view bytes, TKvContentIdMap& contentIds);
