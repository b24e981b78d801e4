// The whole program on an X display of the test's own, without a window manager and with one (openbox), driven with
// real keys and clicks: the keyboard comes back to the window a dialog or window was opened from when it closes
// (the advanced settings over the account dialog, the compose window over the main window and over the about box
// whose mail link opened it, the about box over the main window), so the next key acts there; the tip of the day
// stays above the main window only, so the account dialog opened while it shows comes over it and takes the keys.
// After the password the tip of the day, or the main window when the tip is off, has the keys at once. A fresh
// compose window takes the first keys in its To field, or in the body of a mail addressed already. While a send's
// progress window shows it has the keys (Esc and Enter close it), and nothing typed then reaches the body; after a
// send from the compose window, refused by the server or delivered, the letters typed go on in the body; the mail
// the local SMTP server (a scripted one) gets next shows them. A second send refused once the server went: after its
// "错误" box the progress window in front has the keys, and nothing typed reaches the body. An error of the compose
// window's own "从草稿加载" comes in a "错误" box over the compose window, which has the keys again after it, as after
// the file dialog.
// Where the keys are is read back from the X server's focus, which window lies above which from the window
// manager's stacking list or the X server's own order; each key is pressed with the mouse resting off every window,
// so it goes where that focus is. Screenshots of the steps are kept under the build's test-output folder.
#include <QImage>

#include "KvConfig.h"
#include "KvProgramOnXvfb.h"
#include "KvSmtpScript.h"
#include "KvTestSupport.h"
#include "KvXdo.h"
#include "SynBigTable.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <semaphore>
#include <vector>

namespace {

using kvtest::program::kAccount;
using kvtest::program::kAdvanced;
using kvtest::program::kCompose;
using kvtest::program::kErrorBox;
using kvtest::program::kMain;
using kvtest::program::kSendProgress;
using kvtest::program::kTip;
const char* const kAbout = "^关于$";
const char* const kHelp = "^帮助$";
// The file dialog of "从草稿加载", and a question box.
const char* const kOpenFile = "^打开$";
const char* const kQuestion = "^询问$";

// Where things are, in their windows' own coordinates (the program draws every window at a fixed size).
namespace at {
using namespace kvtest::program::at;
// The main window: its menu "帮助" with its items, the tool bar's "退出".
const QPoint kHelpMenu(224, 38), kWriteToAuthor(250, 120), kAbout(250, 144), kExit(368, 71);
const QRect kHelpMenuOpen(212, 50, 110, 100);
// The about box's mail link.
const QPoint kMailLink(120, 112);
// A point of the screen (1024 x 768) off every window.
const QPoint kOffWindows(1015, 760);
// The text of the compose window's font box, empty (white) until the editor has the caret.
const QRect kFontName(8, 214, 100, 14);
// The compose window's sender box and its To field (their text areas).
const QRect kFrom(82, 110, 600, 15), kTo(82, 134, 600, 15);
// The mail page: the main window's "邮件管理", the page bar under the pages, the mail page's "撰写" and its
// "HTML邮件".
const QPoint kMailPage(72, 71), kWrite(362, 144), kWriteHtml(402, 178);
const QRect kPageBar(130, 524, 580, 24), kWriteMenuOpen(345, 168, 110, 62);
// The compose window's menu "邮件" and its item "从草稿加载".
const QPoint kMailMenu(24, 41), kLoadDraft(67, 78);
const QRect kMailMenuOpen(8, 52, 130, 100);
} // namespace at

// Where a script of the local server waits until the test lets it go on, once per opening.
class Gate {
public:
    void Open() { go_.release(); }
    bool Pass() { return go_.try_acquire_for(kvtest::WaitLimit()); }

private:
    std::counting_semaphore<16> go_{0};
};

// How many pixels of two pictures of one size differ.
int DifferingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    return differing;
}

class QuillmateKeys : public kvtest::ProgramOnDesktop {
protected:
    QuillmateKeys() : ProgramOnDesktop("quillmate-keys-") {}

    // The settings the program starts with: an account (on the local SMTP server at that port, when one is given)
    // and whether the tip of the day shows at start.
    void WriteSettings(int smtpPort, bool tipAtStart)
    {
        TKvProgConfig settings(dir.File("Config.Data"));
        settings.SetShowDayTip(tipAtStart);
        if (smtpPort == 0)
            return;
        TMailAccountForm account;
        account.userName = "Sales";
        account.EmailAddress = "sales@example.org";
        account.SMTPServer = "127.0.0.1";
        account.SMTPPort = smtpPort;
        account.Pop3Server = "127.0.0.1";
        account.PWD = "secret";
        ASSERT_NE(settings.AddMailAccountFrom(account), nullptr);
    }

    // A part of the display, in screen coordinates.
    QImage ScreenRegion(const QRect& area, const std::string& name) { return Shot(name).copy(area); }
    QRect ScreenRect(const std::string& window)
    {
        const kvtest::XWindowGeometry g = x.Geometry(window);
        return QRect(g.x, g.y, g.width, g.height);
    }
    // A menu of a window (the main window's when none is named) opened by a click, then its item clicked once the
    // menu shows.
    void ChooseFromMenu(const char* window, QPoint opener, QRect menu, QPoint item, const std::string& name)
    {
        const QImage before = Region(Window(window), menu, name + "-closed");
        ClickIn(window, opener);
        ASSERT_TRUE(kvtest::WaitUntil([&] { return Region(Window(window), menu, name + "-open") != before; }))
            << name;
        ClickIn(window, item);
    }
    void ChooseFromMenu(QPoint opener, QRect menu, QPoint item, const std::string& name)
    {
        ChooseFromMenu(kMain, opener, menu, item, name);
    }

    // Waits until the window of that name shows something else than the display showed there before (a window that
    // takes a browser paints after it is on the screen).
    bool Painted(const char* namePattern, const QImage& before)
    {
        return kvtest::WaitUntil([&] {
            const QRect area = ScreenRect(Window(namePattern));
            return ScreenRegion(area, "painting") != before.copy(area);
        });
    }

    // Waits until a part of the window of that name differs from what it showed before in at least that many pixels
    // (a blinking caret changes fewer than letters typed do).
    bool RegionChanges(const char* namePattern, const QRect& inWindow, const QImage& before, const std::string& name,
                       int pixels = 1)
    {
        return kvtest::WaitUntil(
            [&] { return DifferingPixels(Region(Window(namePattern), inWindow, name), before) >= pixels; });
    }

    // The mouse rests off every window: a key goes where the X server's focus is, not where the mouse is.
    void MouseAway() { x.MoveMouse(at::kOffWindows.x(), at::kOffWindows.y()); }
    void PressAway(const std::string& keys)
    {
        MouseAway();
        x.Key(keys);
    }
    void TypeAway(const std::string& letters)
    {
        MouseAway();
        x.Type(letters);
    }
    // F1 in the main window opens the help: the main window takes the keys. The screen is kept once the help shows.
    void ExpectF1OpensTheHelp(const std::string& name)
    {
        ASSERT_TRUE(HasTheKeys(kMain));
        const QImage before = Shot(name + "-before");
        PressAway("F1");
        ASSERT_FALSE(x.WaitForWindow(kHelp).empty()) << "F1 did not reach the main window\n" << Log();
        EXPECT_TRUE(Painted(kHelp, before));
        Shot(name);
    }
    // The compose window's "发送" clicked; once its progress window shows, what its button shows while the send runs
    // ("取消").
    QImage SendAndSeeItRun(const std::string& name)
    {
        const QImage before = Shot(name + "-before-send");
        ClickIn(kCompose, at::kSend);
        MouseAway();
        EXPECT_FALSE(Window(kSendProgress).empty()) << Log();
        EXPECT_TRUE(Painted(kSendProgress, before));
        const std::string progress = Window(kSendProgress);
        return Region(progress, ProgressButtonOf(progress), name + "-running");
    }
    // Waits until the progress window's button no longer shows what it showed while the send ran: "完成".
    bool SeeItDone(const QImage& running, const std::string& name)
    {
        // The button moves down with the window's bottom when the state takes more lines.
        const bool done = kvtest::WaitUntil([&] {
            const std::string progress = Window(kSendProgress);
            return DifferingPixels(Region(progress, ProgressButtonOf(progress), name + "-done"), running) > 0;
        });
        EXPECT_TRUE(done) << Log();
        return done;
    }
    // The progress window's button, clicked once it reads "完成".
    void CloseProgressWhenDone(const QImage& running, const std::string& name)
    {
        ASSERT_TRUE(SeeItDone(running, name));
        ClickProgressButton(kSendProgress);
        ASSERT_TRUE(x.WaitUntilGone(kSendProgress));
    }
    // Letters typed with the mouse off every window show in the compose window's body.
    void ExpectTypedIntoTheBody(const std::string& letters, const std::string& name)
    {
        const QImage body = Region(Window(kCompose), at::kBodyText, name + "-before");
        MouseAway();
        x.Type(letters);
        EXPECT_TRUE(RegionChanges(kCompose, at::kBodyText, body, name, 40)) << letters << " did not reach the body";
        Shot(name);
    }

    // "给作者写信" from the main window's help menu: the compose window, addressed already, has the keys, and its
    // editor shows the caret's font once it is ready. The screens are kept under names that begin with Name.
    void WriteToTheAuthor(const std::string& name)
    {
        const QImage before = Shot(name + "-before-compose");
        ChooseFromMenu(at::kHelpMenu, at::kHelpMenuOpen, at::kWriteToAuthor, name + "-help-menu");
        ASSERT_FALSE(Window(kCompose).empty()) << Log();
        ASSERT_TRUE(HasTheKeys(kCompose));
        EXPECT_TRUE(Painted(kCompose, before));
        ASSERT_TRUE(kvtest::WaitUntil(
            [&] { return kvtest::DarkPixels(Region(Window(kCompose), at::kFontName, name + "-editor-ready")) >= 10; }))
            << "the editor never took the caret";
    }

    // "退出" on the main window's tool bar ends the program.
    void Exit()
    {
        x.Raise(Window(kMain));
        ClickIn(kMain, at::kExit);
        EXPECT_EQ(program->Wait(), 0) << Log();
    }

};

// "高级设置" closed with Esc: the account dialog has the keys, its focused edit takes what is typed and Enter is its
// "确定". Then the compose window of "给作者写信", closed with its close button, gives them back to the main window.
TEST_P(QuillmateKeys, AfterTheAdvancedSettingsAndTheComposeWindowTheKeysAreWhereTheyWere)
{
    ASSERT_NO_FATAL_FAILURE(SignIn());
    ClickIn(kTip, at::kTipClose);
    ASSERT_TRUE(x.WaitUntilGone(kTip));

    ChooseFromMenu(at::kToolsMenu, at::kToolsMenuOpen, at::kMailSettings, "01-tools-menu");
    ASSERT_FALSE(Window(kAccount).empty());
    TypeAt(kAccount, at::kName, "Sales");
    TypeAt(kAccount, at::kAddress, "sales@example.org");
    ClickIn(kAccount, at::kServersSection);
    TypeAt(kAccount, at::kPop3Server, "127.0.0.1");
    TypeAt(kAccount, at::kPassword, "secret");
    TypeAt(kAccount, at::kSmtpServer, "smtp");
    ClickIn(kAccount, at::kAdvanced);
    ASSERT_FALSE(Window(kAdvanced).empty());
    ASSERT_TRUE(HasTheKeys(kAdvanced));
    PressAway("Escape");
    ASSERT_TRUE(x.WaitUntilGone(kAdvanced)) << "Esc is the advanced settings' 取消";

    // The SMTP edit has the focus again (its text selected, as an edit that gets the focus selects it).
    ASSERT_TRUE(HasTheKeys(kAccount));
    Shot("02-account-after-advanced");
    x.Type("mail.example.org");
    PressAway("Return");
    ASSERT_TRUE(x.WaitUntilGone(kAccount)) << "Enter is the account dialog's 确定\n" << Log();
    EXPECT_TRUE(HasTheKeys(kMain));

    const QImage beforeCompose = Shot("03-before-compose");
    ChooseFromMenu(at::kHelpMenu, at::kHelpMenuOpen, at::kWriteToAuthor, "03-help-menu");
    ASSERT_FALSE(Window(kCompose).empty()) << Log();
    ASSERT_TRUE(HasTheKeys(kCompose));
    EXPECT_TRUE(Painted(kCompose, beforeCompose));
    Shot("04-compose");
    ClickIn(kCompose, at::kComposeClose);
    ASSERT_TRUE(x.WaitUntilGone(kCompose));
    ExpectF1OpensTheHelp("05-help-after-compose");

    Exit();
    TKvProgConfig settings(dir.File("Config.Data"));
    ASSERT_EQ(settings.GetMailConfigCount(), 1);
    EXPECT_EQ(settings.GetMailConfig(0)->SMTPServer(), "mail.example.org") << "typed after the advanced settings";
    EXPECT_EQ(settings.GetMailConfig(0)->Pop3Server(), "127.0.0.1");
}

// The tip of the day shows at start; the account dialog opened meanwhile comes over it and takes the keys, also
// after a click on it. The about box's mail link opens the compose window over the box; closed, it gives the keys
// back to the box, whose Enter ends it, and the box gives them back to the main window.
TEST_P(QuillmateKeys, AModalDialogComesOverTheTipAndTheAboutBoxsComposeWindowGivesTheKeysBack)
{
    {
        TKvProgConfig settings(dir.File("Config.Data"));
        TMailAccountForm account;
        account.userName = "Sales";
        account.EmailAddress = "sales@example.org";
        account.SMTPServer = "127.0.0.1";
        account.Pop3Server = "127.0.0.1";
        account.PWD = "secret";
        ASSERT_NE(settings.AddMailAccountFrom(account), nullptr);
    }
    ASSERT_NO_FATAL_FAILURE(SignIn());
    const std::string tip = Window(kTip);
    ASSERT_FALSE(tip.empty());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return x.Above(tip, Window(kMain)); })) << "the tip is above the main window";
    Shot("11-tip");

    ChooseFromMenu(at::kToolsMenu, at::kToolsMenuOpen, at::kMailSettings, "12-tools-menu");
    const std::string account = Window(kAccount);
    ASSERT_FALSE(account.empty());
    ASSERT_TRUE(HasTheKeys(kAccount));
    // The tip lies within the dialog: the dialog is above it, also after a click on it.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return x.Above(account, tip); })) << "the tip stays above the modal dialog";
    Shot("13-tip-under-account-dialog");
    ClickIn(kAccount, at::kServersSection);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return x.Above(account, tip); }));
    Shot("14-tip-under-account-dialog-clicked");
    EXPECT_TRUE(HasTheKeys(kAccount));
    PressAway("Escape");
    ASSERT_TRUE(x.WaitUntilGone(kAccount)) << "Esc is the account dialog's 取消";
    EXPECT_TRUE(HasTheKeys(kMain));

    ChooseFromMenu(at::kHelpMenu, at::kHelpMenuOpen, at::kAbout, "15-help-menu");
    ASSERT_FALSE(Window(kAbout).empty());
    ASSERT_TRUE(HasTheKeys(kAbout));
    EXPECT_TRUE(kvtest::WaitUntil([&] { return x.Above(Window(kAbout), tip); })) << "the tip covers the about box";
    const QImage beforeCompose = Shot("16-about");
    ClickIn(kAbout, at::kMailLink);
    ASSERT_FALSE(Window(kCompose).empty()) << Log();
    ASSERT_TRUE(HasTheKeys(kCompose));
    EXPECT_TRUE(Painted(kCompose, beforeCompose));
    Shot("16-compose-over-about");
    ClickIn(kCompose, at::kComposeClose);
    ASSERT_TRUE(x.WaitUntilGone(kCompose));
    ASSERT_TRUE(HasTheKeys(kAbout));
    PressAway("Return");
    ASSERT_TRUE(x.WaitUntilGone(kAbout)) << "Enter is the about box's 确定";
    ExpectF1OpensTheHelp("17-help-after-about");
    Exit();
}

// After the password the tip of the day has the keys at once: Esc closes it, and then the main window has them (F1
// opens the help). With the tip off, the main window has them at once.
TEST_P(QuillmateKeys, AfterThePasswordTheTipOrTheMainWindowHasTheKeys)
{
    ASSERT_NO_FATAL_FAILURE(SignIn());
    ASSERT_FALSE(Window(kTip).empty());
    ASSERT_TRUE(HasTheKeys(kTip));
    Shot("21-tip-at-start");
    PressAway("Escape");
    ASSERT_TRUE(x.WaitUntilGone(kTip)) << "Esc is the tip's 关闭";
    ExpectF1OpensTheHelp("22-help-after-tip");
    Exit();

    WriteSettings(0, false);
    ASSERT_NO_FATAL_FAILURE(SignIn());
    ExpectF1OpensTheHelp("23-help-without-tip");
    Exit();
}

// The compose window's "发送" refused (the server drops the connection: the "错误" box, answered with Enter), then
// delivered twice. While a send's progress window shows it has the keys: while the send runs, once its "错误" box is
// gone and once it reads "完成"; the letters typed meanwhile reach no body. Esc closes it after the refused send,
// Enter after the first delivered one, a click after the second. Then the letters typed go on in the body where the
// caret was, which the next mail the server gets shows. Then the compose window closes and the main window has the
// keys. The server holds each outcome until the progress window has shown its button while the send runs, so that
// the button's change tells the send has ended.
TEST_P(QuillmateKeys, AfterASendTheLettersTypedGoOnInTheBody)
{
    Gate gate;
    std::mutex lock;
    std::vector<std::string> mails;
    kvtest::SmtpScript script;
    script.beforeQueued = [&](const std::string& mail) {
        {
            std::lock_guard<std::mutex> locked(lock);
            mails.push_back(mail);
        }
        gate.Pass();
    };
    kvtest::ScriptedPeer server([&](kvtest::PeerConnection& c) {
        if (c.Index() == 0) { // refused: the connection goes before the greeting
            gate.Pass();
            c.Close();
            return;
        }
        kvtest::ServeSmtp(c, script);
    });
    const auto mailCount = [&] {
        std::lock_guard<std::mutex> locked(lock);
        return mails.size();
    };
    const auto lastMail = [&] {
        std::lock_guard<std::mutex> locked(lock);
        return mails.empty() ? std::string() : mails.back();
    };
    WriteSettings(server.Port(), false);
    ASSERT_NO_FATAL_FAILURE(SignIn());
    const QImage beforeCompose = Shot("31-before-compose");
    ChooseFromMenu(at::kHelpMenu, at::kHelpMenuOpen, at::kWriteToAuthor, "31-help-menu");
    ASSERT_FALSE(Window(kCompose).empty()) << Log();
    // The compose window has painted once its font box (away from the menu) shows there.
    const QRect fontBox = at::kFontBox.translated(ScreenRect(Window(kCompose)).topLeft());
    ASSERT_TRUE(kvtest::WaitUntil(
        [&] { return DifferingPixels(ScreenRegion(fontBox, "32-font-box"), beforeCompose.copy(fontBox)) > 0; }));
    ASSERT_TRUE(HasTheKeys(kCompose));
    TypeAt(kCompose, at::kSubject, "Offer");
    // The font box is empty until the editor has the caret, which a click before the editor's page is there does not
    // give it: clicked until the box shows the caret's font, then once more to put the caret into the body.
    ASSERT_TRUE(kvtest::WaitUntil([&] {
        ClickIn(kCompose, at::kBody);
        return kvtest::DarkPixels(Region(Window(kCompose), at::kFontName, "32-editor-ready")) >= 10;
    })) << "the editor never showed the caret's font";
    ClickIn(kCompose, at::kBody);
    ExpectTypedIntoTheBody("one", "33-body-typed");

    QImage running = SendAndSeeItRun("34-refused");
    ASSERT_TRUE(HasTheKeys(kSendProgress)) << "while the send runs";
    TypeAway("qq");
    gate.Open();
    ASSERT_FALSE(Window(kErrorBox).empty()) << Log();
    ASSERT_TRUE(HasTheKeys(kErrorBox));
    PressAway("Return");
    ASSERT_TRUE(x.WaitUntilGone(kErrorBox)) << "Enter is the box's 确定";
    ASSERT_TRUE(SeeItDone(running, "34-refused"));
    ASSERT_TRUE(HasTheKeys(kSendProgress)) << "after its error box";
    TypeAway("xx");
    PressAway("Escape");
    ASSERT_TRUE(x.WaitUntilGone(kSendProgress)) << "Esc is the progress window's button";
    EXPECT_TRUE(HasTheKeys(kCompose));
    ExpectTypedIntoTheBody("two", "35-typed-after-refused-send");

    running = SendAndSeeItRun("36-delivered");
    ASSERT_TRUE(HasTheKeys(kSendProgress)) << "while the send runs";
    TypeAway("yy");
    ASSERT_TRUE(kvtest::WaitUntil([&] { return mailCount() == 1; })) << Log();
    EXPECT_NE(lastMail().find("onetwo"), std::string::npos) << "typed after the refused send\n" << lastMail();
    gate.Open();
    ASSERT_TRUE(SeeItDone(running, "36-delivered"));
    ASSERT_TRUE(HasTheKeys(kSendProgress)) << "once it reads 完成";
    TypeAway("zz");
    Shot("36-delivered-before-enter");
    PressAway("Return");
    ASSERT_TRUE(x.WaitUntilGone(kSendProgress)) << "Enter is the progress window's 完成";
    Shot("36-delivered-after-enter");
    EXPECT_TRUE(HasTheKeys(kCompose));
    ExpectTypedIntoTheBody("three", "37-typed-after-delivered-send");

    running = SendAndSeeItRun("38-delivered-again");
    ASSERT_TRUE(kvtest::WaitUntil([&] { return mailCount() == 2; })) << Log();
    EXPECT_NE(lastMail().find("onetwothree"), std::string::npos) << "typed after the delivered send\n" << lastMail();
    gate.Open();
    CloseProgressWhenDone(running, "38-delivered-again");
    EXPECT_TRUE(HasTheKeys(kCompose));
    for (const char* typedToTheProgressWindow : {"qq", "xx", "yy", "zz"})
        EXPECT_EQ(lastMail().find(typedToTheProgressWindow), std::string::npos)
            << typedToTheProgressWindow << " reached the body\n" << lastMail();

    ClickIn(kCompose, at::kComposeClose);
    ASSERT_TRUE(x.WaitUntilGone(kCompose));
    ExpectF1OpensTheHelp("39-help-after-compose");
    Exit();
}

// A fresh compose window takes the first keys where the user writes first: the To field of a new mail from the mail
// page's "撰写" > "HTML邮件" (the sender box, Shift+Tab away, shows when it has them), the body of a mail addressed
// already ("给作者写信"), once its page is there, without a click.
TEST_P(QuillmateKeys, AFreshComposeWindowTakesTheFirstKeysInItsToFieldOrInTheBodyOfAnAddressedMail)
{
    WriteSettings(kvtest::FreeLoopbackPort(), false); // nothing is sent
    ASSERT_NO_FATAL_FAILURE(SignIn());
    {
        const QImage bar = Region(Window(kMain), at::kPageBar, "41-page-bar");
        ClickIn(kMain, at::kMailPage);
        ASSERT_TRUE(RegionChanges(kMain, at::kPageBar, bar, "41-mail-page")) << Log();
    }
    const QImage beforeCompose = Shot("42-before-compose");
    ChooseFromMenu(at::kWrite, at::kWriteMenuOpen, at::kWriteHtml, "42-write-menu");
    ASSERT_FALSE(Window(kCompose).empty()) << Log();
    ASSERT_TRUE(HasTheKeys(kCompose));
    EXPECT_TRUE(Painted(kCompose, beforeCompose));
    const QImage from = Region(Window(kCompose), at::kFrom, "43-from");
    const QImage to = Region(Window(kCompose), at::kTo, "43-to");
    MouseAway();
    x.Type("buyer@example.com");
    EXPECT_TRUE(RegionChanges(kCompose, at::kTo, to, "44-to-typed", 40)) << "the first keys missed the To field";
    EXPECT_EQ(DifferingPixels(Region(Window(kCompose), at::kFrom, "44-from"), from), 0);
    Shot("44-typed-into-to");
    PressAway("shift+Tab");
    EXPECT_TRUE(RegionChanges(kCompose, at::kFrom, from, "45-from-focused", 40))
        << "the sender box shows nothing of the keys it has";
    Shot("45-sender-box-has-the-keys");
    ClickIn(kCompose, at::kComposeClose);
    ASSERT_TRUE(x.WaitUntilGone(kCompose));

    // "给作者写信": the mail is addressed; the body takes the keys once its page is there (the font box shows the
    // caret's font then).
    ASSERT_NO_FATAL_FAILURE(WriteToTheAuthor("46"));
    ExpectTypedIntoTheBody("Hello", "48-typed-into-the-body");
    ClickIn(kCompose, at::kComposeClose);
    ASSERT_TRUE(x.WaitUntilGone(kCompose));
    Exit();
}

// "从草稿加载" in the compose window: its file dialog closed with Esc gives the keys back to the compose window. Given
// a file that is no draft and a draft whose attachment count is no number, each error comes in a "错误" box over the
// compose window (the main window stays below it), which has the keys; Enter ends the box, and the compose window is
// still in front with the keys: after the file that is no draft, which changed nothing, the letters typed go on in
// the body. The draft names a picture of this machine: the "询问" about it, right after the file dialog, comes over
// the compose window as well.
TEST_P(QuillmateKeys, AnErrorOfTheComposeWindowsOwnCommandComesOverItAndItKeepsTheKeys)
{
    WriteSettings(kvtest::FreeLoopbackPort(), false); // nothing is sent
    const std::string noDraft = dir.File("no-draft.mbk"), badCount = dir.File("bad-count.mbk");
    kvtest::WriteFile(noDraft, "no draft here\n");
    kvtest::WriteFile(dir.File("background.png"), "a picture of this machine");
    {
        TSynBigTableString draft(badCount, 128);
        draft.Add("buyer@example.com", "SendTo");
        draft.Add(dir.File("background.png"), "BgFile");
        draft.Add("x", "AttacheCount");
        draft.UpdateToFile(true);
    }
    ASSERT_NO_FATAL_FAILURE(SignIn());
    ASSERT_NO_FATAL_FAILURE(WriteToTheAuthor("51"));
    const std::string compose = Window(kCompose);
    const std::string main = Window(kMain);
    // The file dialog closed with Esc gives the keys back to the compose window.
    ChooseFromMenu(kCompose, at::kMailMenu, at::kMailMenuOpen, at::kLoadDraft, "53-cancelled-menu");
    ASSERT_FALSE(Window(kOpenFile).empty()) << Log();
    ASSERT_TRUE(HasTheKeys(kOpenFile));
    PressAway("Escape");
    ASSERT_TRUE(x.WaitUntilGone(kOpenFile));
    EXPECT_TRUE(HasTheKeys(kCompose)) << "after the file dialog";
    struct Draft {
        std::string file, name, typedAfter;
        bool asks; // about a file of this machine the draft names, before the error
    };
    for (const Draft& d : {Draft{noDraft, "54-no-draft", "Hello", false}, Draft{badCount, "55-bad-count", "", true}}) {
        ChooseFromMenu(kCompose, at::kMailMenu, at::kMailMenuOpen, at::kLoadDraft, d.name + "-menu");
        ASSERT_FALSE(Window(kOpenFile).empty()) << Log();
        ASSERT_TRUE(HasTheKeys(kOpenFile));
        x.Type(d.file);
        PressAway("Return");
        if (d.asks) {
            // The question comes right after the file dialog, over the compose window too.
            const std::string question = Window(kQuestion);
            ASSERT_FALSE(question.empty()) << Log();
            EXPECT_TRUE(HasTheKeys(kQuestion));
            EXPECT_TRUE(kvtest::WaitUntil([&] { return x.Above(question, compose) && x.Above(compose, main); }))
                << d.name << ": the question is above the compose window, the compose window above the main window";
            Shot(d.name + "-question");
            PressAway("Escape");
            ASSERT_TRUE(x.WaitUntilGone(kQuestion));
        }
        const std::string box = Window(kErrorBox);
        ASSERT_FALSE(box.empty()) << d.name << " is told in a box titled 错误\n" << Log();
        EXPECT_TRUE(HasTheKeys(kErrorBox)) << d.name;
        EXPECT_TRUE(kvtest::WaitUntil([&] { return x.Above(box, compose) && x.Above(compose, main); }))
            << d.name << ": the box is above the compose window, the compose window above the main window";
        Shot(d.name + "-box");
        PressAway("Return");
        ASSERT_TRUE(x.WaitUntilGone(kErrorBox)) << "Enter is the box's 确定";
        EXPECT_TRUE(HasTheKeys(kCompose)) << d.name;
        EXPECT_TRUE(x.Above(compose, main)) << d.name << ": the compose window stays in front";
        if (!d.typedAfter.empty())
            ExpectTypedIntoTheBody(d.typedAfter, d.name + "-typed-after-the-box");
        Shot(d.name + "-after-box");
    }
    ClickIn(kCompose, at::kComposeClose);
    ASSERT_TRUE(x.WaitUntilGone(kCompose));
    Exit();
}

// A send delivered, then the server gone: the second send is refused with a "错误" box over the progress window. Enter
// ends the box and the progress window, in front, has the keys (the letters typed then reach no body) until Enter
// closes it; then the compose window has them again.
TEST_P(QuillmateKeys, AfterTheErrorBoxOfASecondSendTheProgressWindowKeepsTheKeys)
{
    Gate gate;
    std::atomic<int> delivered{0};
    kvtest::SmtpScript script;
    script.closeAfterMessages = 1;
    script.beforeQueued = [&](const std::string&) {
        ++delivered;
        gate.Pass();
    };
    kvtest::ScriptedPeer server([&](kvtest::PeerConnection& c) {
        if (c.Index() == 0)
            kvtest::ServeSmtp(c, script);
        else // gone: a new connection ends before the greeting
            c.Close();
    });
    WriteSettings(server.Port(), false);
    ASSERT_NO_FATAL_FAILURE(SignIn());
    ASSERT_NO_FATAL_FAILURE(WriteToTheAuthor("61"));
    TypeAt(kCompose, at::kSubject, "Offer");
    ClickIn(kCompose, at::kBody);
    ExpectTypedIntoTheBody("one", "63-body-typed");

    const QImage running = SendAndSeeItRun("64-delivered");
    gate.Open();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return delivered == 1; })) << Log();
    ASSERT_TRUE(SeeItDone(running, "64-delivered"));
    ASSERT_TRUE(HasTheKeys(kSendProgress));
    PressAway("Return");
    ASSERT_TRUE(x.WaitUntilGone(kSendProgress)) << "Enter is the progress window's 完成";
    ASSERT_TRUE(HasTheKeys(kCompose));
    const QImage body = Region(Window(kCompose), at::kBodyText, "65-body-before-refused-send");

    ClickIn(kCompose, at::kSend);
    MouseAway();
    const std::string box = Window(kErrorBox);
    ASSERT_FALSE(box.empty()) << Log();
    const std::string progress = Window(kSendProgress);
    ASSERT_TRUE(HasTheKeys(kErrorBox));
    EXPECT_TRUE(kvtest::WaitUntil([&] { return x.Above(box, progress); }));
    Shot("66-refused-box");
    PressAway("Return");
    ASSERT_TRUE(x.WaitUntilGone(kErrorBox)) << "Enter is the box's 确定";
    ASSERT_TRUE(HasTheKeys(kSendProgress)) << "the progress window in front has the keys after the box";
    EXPECT_TRUE(x.Above(progress, Window(kCompose)));
    Shot("67-after-the-box");
    TypeAway("qq");
    PressAway("Return");
    ASSERT_TRUE(x.WaitUntilGone(kSendProgress)) << "Enter is the progress window's 完成";
    ASSERT_TRUE(HasTheKeys(kCompose));
    Shot("68-after-the-progress-window");
    EXPECT_LT(DifferingPixels(Region(Window(kCompose), at::kBodyText, "68-body"), body), 40)
        << "what was typed to the progress window reached the body";
    ClickIn(kCompose, at::kComposeClose);
    ASSERT_TRUE(x.WaitUntilGone(kCompose));
    Exit();
}

INSTANTIATE_TEST_SUITE_P(Desktops, QuillmateKeys,
                         kvtest::Desktops(), kvtest::DesktopName);

} // namespace
