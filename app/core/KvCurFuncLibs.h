// Routines that several pages and windows share, those that show no window: backup and compaction, texts, input
// codes, the account check, the lock password and help topics. The stand-alone HTML message of the work log is in
// KvCurFuncLibsMime.h (mail), the routines that show windows in KvCurFuncLibsForms.h (windows).
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace KvCurFuncLibs {

// ---- backup and compaction

// A database of up to this many bytes is stored unchanged in a backup; a larger one is compressed with bzip2.
constexpr std::int64_t kBackupStoreLimit = 1024000;
// The 16 bytes that end every backup file, after its flag byte (0 stored, 1 bzip2).
inline constexpr std::string_view kBackupTrailer = "KV_UserData_Back";

// Backs the data module's database file up into the target file.
void BackupDatabase(const std::string& targetFile);
// The same for any database file. The target is written beside itself and renamed into place, so a failure leaves
// no partial file; the database itself (the same file, also through a link) is refused. Failures raise Exception.
void BackupFile(const std::string& databaseFile, const std::string& targetFile);
// Rebuilds the database file with VACUUM on the data module's connection; engine errors raise ESQLiteError.
void CompactDatabase();

// ---- texts

// Decodes the bytes of a GB2312 web page; GBK and GB18030 bytes decode too. Text is UTF-8.
std::string GB2312ToText(std::string_view bytes);
// The scanners: byte positions, 1-based.
std::size_t PosFrom(std::string_view pattern, std::string_view text, std::size_t start);
// An empty end marker takes the rest of the text.
std::string TextBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker);
std::string TextAfter(std::string_view text, std::string_view marker, std::string_view terminator);
// Whether an e-mail address occurs anywhere in the text.
bool IsEmailAddress(std::string_view text);
// Whether the whole text is one e-mail address of the same form.
bool IsWholeEmailAddress(std::string_view text);

// Pinyin and Wubi initials of a text through the input-code library (UTF-8 in and out).
std::string GetPyInitials(const std::string& text);
std::string GetWbInitials(const std::string& text);

// ---- mail accounts (through the settings' account dialogs)

// No account yet: the dialog for a new one; otherwise the dialog of account 0.
void ConfigMailAccount();
// True when an account exists; else offers the dialog and answers whether one exists now.
bool CheckMailAccount();

// ---- lock password

// Stores a new lock password in table Quillmate (every row; a row is added when the table has none), then in the
// data module. A failing write raises and leaves the password in memory unchanged.
void StoreLockPassword(const std::string& password);

// ---- help topics

// The file name of the help topic for a page caption (UTF-8); bytes, since one topic's name is not UTF-8.
std::string HelpTopic(const QString& caption);
// The name of the help file in the program folder.
inline constexpr const char* kHelpFile = "Quillmate.chm";

}  // namespace KvCurFuncLibs
