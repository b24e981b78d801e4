// Routines that several pages and windows share: the page factory and help, backup and compaction, texts, the
// question and error boxes, input codes, the account check, links, the lock, tip and about windows, and the
// stand-alone HTML message of the work log.
// The routines that show no window live in kvapp (KvCurFuncLibs.cpp); those that do, in kvapp_windows
// (KvCurFuncLibsForms.cpp).
#pragma once

#include "KvMailBuilder.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

class TComponent;
class TKvFrame;
class TKvFrameBar;
class TWinControl;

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

// ---- windows (kvapp_windows)

// The message box with caption "询问", Yes and No; true for Yes.
bool AskYesNo(const QString& message);
// The message box with caption "错误" and OK.
void ShowErrorBox(const QString& message);
// Opens the author's web site in the user's browser.
void VisitWebSite();

// A page class the factory can make: a page owned by the client area, and the switch to feedback mode of the
// queries page. The issue that builds a page registers its class; until then the factory makes no page of it.
struct TKvFrameClass {
    std::function<TKvFrame*(TComponent* owner)> create;
    std::function<void(TKvFrame* page)> setFeedbackMode;
};
void RegisterFrameClass(const QString& className, TKvFrameClass frameClass);
void UnregisterFrameClasses();
// Whether the factory can make the page of that caption (its class is registered).
bool ModuleFrameAvailable(const QString& caption);
// The page of that caption: brought to the front when it is open (Created false), else made, listed in the bar and
// shown (Created true). None, and Created unchanged, for a caption the factory does not know.
TKvFrame* ShowModuleFrame(const QString& caption, TWinControl* parent, TKvFrameBar* frameBar, bool& created);

// ---- mail to write

// Opens the one compose window on account 0, addressed to the recipient. The mail windows' library registers it
// (RegisterComposeWindow); until then no mail can be written from the pages and the help menu.
using TComposeOpener = std::function<void(const QString& recipient)>;
void RegisterComposeOpener(TComposeOpener opener);
bool ComposeAvailable();
// With no mail account: asks to set one up and runs "邮箱配置" on Yes; stops when there is still none. Then the
// compose window, addressed to the recipient.
void WriteMailTo(const QString& recipient);
// The same, addressed to the feedback mailbox.
void WriteFeedbackMail();
// Registers the compose window as the opener (kvapp_mail).
void RegisterComposeWindow();

// Shows the help topic of a page caption (empty: the start topic) in the help window.
void ShowHelp(const QString& caption);

// The start-up password prompt; true only when the right password was given.
bool CheckStartPassword();
// The password change of "安全设置".
void ChangeLockPassword();
// The screen lock: a modal prompt without buttons or border that only the right password ends.
void LockScreen();
// The tip of the day (modeless; frees itself when closed).
void ShowTipOfDay();
void ShowAbout();

}  // namespace KvCurFuncLibs
