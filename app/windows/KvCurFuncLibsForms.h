// The common routines that show windows: the question and error boxes, the page factory, the compose window's
// opener, help, the start-up password, the lock, tip and about windows.
#pragma once

#include <QString>
#include <functional>

class TComponent;
class TKvFrame;
class TKvFrameBar;
class TWinControl;
class QWidget;

namespace KvCurFuncLibs {

// The message box with caption "询问", Yes and No; true for Yes.
bool AskYesNo(const QString& message);
// The message box with caption "错误" and OK, above the owner's window when one is given (else the active form's).
void ShowErrorBox(const QString& message, QWidget* owner = nullptr);
// Opens the author's web site in the user's browser.
void VisitWebSite();

// A page class the factory can make: a page owned by the client area, and the switch to feedback mode of the
// queries page. Each page's library registers its class.
struct TKvFrameClass {
    std::function<TKvFrame*(TComponent* owner)> create;
    std::function<void(TKvFrame* page)> setFeedbackMode;
};
void RegisterFrameClass(const QString& className, TKvFrameClass frameClass);
void UnregisterFrameClasses();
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
