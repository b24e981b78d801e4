// The mail index "MailRs.Cfg" of an account: boxes of "MailRecord" elements, one record per stored message, and
// how a record's attributes are written and read.
#pragma once

#include "DateTime.h"
#include "KvEmailCommon.h"

#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace KvMailIndex {

inline constexpr const char* kFileName = "MailRs.Cfg";
inline constexpr const char* kInbox = "ReciveBox";
inline constexpr const char* kJunk = "RecycleBox";
inline constexpr const char* kOutbox = "SendBox";
inline constexpr const char* kRecord = "MailRecord";

// Box folders of the account folder, and the boxes the account tree shows.
inline constexpr const char* kInboxFolder = "收件箱";
inline constexpr const char* kOutboxFolder = "发件箱";
inline constexpr const char* kJunkFolder = "垃圾邮件箱";
inline constexpr const char* kSentFolder = "已发送邮件箱";

// The index element a box of the account tree lists; empty for any other name.
std::string BoxElement(std::string_view treeName);
// The folder that holds the messages of a box element; empty for any other name.
std::string BoxFolder(std::string_view boxElement);

// "2024-03-05T14:07:09.123Z" for the local time as it is, or "2024-03-05" at midnight.
std::string DateText(kv::TDateTime date);
// Either form, read as the local time it says (a trailing zone is not applied); false for anything else.
bool ParseDateText(std::string_view text, kv::TDateTime& date);
// A value beginning with T or Y is true, with F or N false; anything else gives the default.
bool ReadBool(std::string_view text, bool defaultValue);

// Loads an index whatever its root element is named (an address is no XML name). False, with the parser's
// message, when the bytes are not a whole document.
bool Parse(pugi::xml_document& document, std::string_view bytes, std::string& error);
// The same on the text itself, which the parse rewrites and the document then points into: it must outlive the
// document (or its next load).
bool ParseInPlace(pugi::xml_document& document, char* text, std::size_t size, std::string& error);
// The document as stored: UTF-8 with its declaration.
std::string Serialize(const pugi::xml_document& document);

// Appends a record with the attributes in their order: HasRead, AttachName, Subject, IsImportant, From, Date,
// Size, MailFile.
pugi::xml_node AppendRecord(pugi::xml_node box, const TKvMailInfo& info);
// Writes a mark ("HasRead", "IsImportant") into the record as "True" or "False": into its attribute, or a new one
// where the order of AppendRecord puts it (HasRead first, IsImportant after Subject, else last).
void SetMark(pugi::xml_node record, const char* name, bool value);
// The record's fields; an absent attribute gives its default (a read message, "无主题", "未知", now, 0).
void ReadRecord(pugi::xml_node record, TKvMailInfo& info, kv::TDateTime now);
// The "name=size" entries of an attachment summary up to the first empty one.
std::vector<std::string> AttachmentEntries(std::string_view attachName);

// The marks a record holds; unset for an attribute it lacks.
struct TRecordMarks {
    std::optional<bool> HasRead;
    std::optional<bool> IsImportant;
};
// The marks of every record that can still be read in the text of a damaged index, each record's tag read on its own
// wherever the damage is, keyed by the bare name of its MailFile in lower case (the first record of a name counts).
std::unordered_map<std::string, TRecordMarks> ReadableMarks(std::string_view text);

}  // namespace KvMailIndex
