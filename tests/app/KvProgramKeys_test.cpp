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
#include <QByteArray>
#include <QImage>
#include <QScopeGuard>

#include "KvConfig.h"
#include "KvProgramOnXvfb.h"
#include "KvSmtpScript.h"
#include "KvTestSupport.h"
#include "KvXdo.h"
#include "SynBigTable.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <semaphore>
#include <set>
#include <sstream>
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
// The mail page's first mail in its list.
const QPoint kFirstMail(480, 212);
// The compose window's text of 主题, its format bar's 粗体, the button of its font size box and the item "18pt" of the
// box's open list.
const QRect kSubjectText(82, 185, 600, 15);
const QPoint kBold(273, 221), kSizeBox(203, 221), kSize18(180, 310);
} // namespace at

// Where a script of the local server waits until the test lets it go on, once per opening.
class Gate {
public:
    void Open() { go_.release(); }
    bool Pass() { return go_.try_acquire_for(kvtest::WaitLimit()); }

private:
    std::counting_semaphore<16> go_{0};
};

// The processes of the program's pages: the children of the engine's zygote for pages (the one started without
// "--no-zygote-sandbox"), which forks them without a command line of their own.
std::set<int> PageProcesses(int program)
{
    namespace fs = std::filesystem;
    std::map<int, int> parents;
    std::map<int, std::string> commands;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::ifstream statFile(entry.path() / "stat");
        std::string stat;
        std::getline(statFile, stat);
        const std::size_t end = stat.rfind(") ");
        if (end == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(end + 2));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        const int pid = std::stoi(name);
        parents[pid] = parent;
        std::ifstream commandFile(entry.path() / "cmdline");
        commands[pid].assign(std::istreambuf_iterator<char>(commandFile), std::istreambuf_iterator<char>());
    }
    const auto pageZygote = [&](int pid) {
        const std::string& command = commands[pid];
        return parents[pid] == program && command.find("--type=zygote") != std::string::npos &&
               command.find("--no-zygote-sandbox") == std::string::npos;
    };
    std::set<int> pages;
    for (const auto& [pid, parent] : parents)
        if (pageZygote(parent))
            pages.insert(pid);
    return pages;
}

// The rightmost column of a picture of text with a dark pixel, -1 without one: the caret's column, or while the caret
// blinks off the last letter's edge next to it. A letter typed moves it by its width.
int InkRight(const QImage& image)
{
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128)
                return x;
    return -1;
}
// A letter is narrower than this in no font 主题 shows; the caret's blink moves the edge less.
constexpr int kLetterWidth = 3;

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

    // The signal sent to every process of the program's pages once there is one; the processes it went to.
    std::set<int> SignalPages(int signal)
    {
        std::set<int> pages;
        kvtest::WaitUntil([&] { return !(pages = PageProcesses(program->Pid())).empty(); });
        for (const int pid : pages)
            EXPECT_EQ(::kill(pid, signal), 0) << pid;
        return pages;
    }
    // The compose window's editor shows the caret's font: its page is ready, and what was typed before is in it.
    bool EditorReady(const std::string& name)
    {
        return kvtest::WaitUntil(
            [&] { return kvtest::DarkPixels(Region(Window(kCompose), at::kFontName, name)) >= 10; });
    }
    // "发送" clicked, and the mail the local server gets; the progress window closed once it reads "完成".
    std::string SendAndReceive(const std::function<std::size_t()>& mailCount,
                               const std::function<std::string()>& lastMail, const std::string& name)
    {
        const std::size_t before = mailCount();
        (void)SendAndSeeItRun(name);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return mailCount() == before + 1; })) << Log();
        ClickProgressButton(kSendProgress);
        EXPECT_TRUE(x.WaitUntilGone(kSendProgress));
        return lastMail();
    }

    // Letters typed one at a time into the compose window's 主题 (which has the keys), each waited for until it shows
    // there; how long each took is written to the test's output. An "错误" box that comes up meanwhile takes the keys:
    // it is kept in a shot and closed with Enter, the keys go back to 主题, and a letter the box took is typed again.
    // Returns whether a box came.
    bool TypeTimedIntoTheSubject(const std::string& letters, const std::string& name)
    {
        using Clock = std::chrono::steady_clock;
        bool told = false;
        const auto boxUp = [&] { return !x.Windows(kvtest::program::kErrorBox).empty(); };
        const auto subjectEdge = [&] { return InkRight(Region(Window(kCompose), at::kSubjectText, name)); };
        // The rightmost ink of 主题 with no box over it; a box up is closed first.
        const auto edgeWithoutTheBox = [&] {
            for (int boxes = 0; boxes < 3; ++boxes) {
                if (!boxUp()) {
                    const int edge = subjectEdge();
                    if (!boxUp())
                        return edge;
                    continue;
                }
                told = true;
                Shot(name + "-told");
                PressAway("Return");
                EXPECT_TRUE(x.WaitUntilGone(kErrorBox)) << "Enter is the box's 确定";
                ClickIn(kCompose, at::kSubject);
            }
            ADD_FAILURE() << "a box stays over 主题";
            return -1;
        };
        for (const char letter : letters) {
            const int edge = edgeWithoutTheBox();
            const auto typed = Clock::now();
            TypeAway(std::string(1, letter));
            for (;;) {
                const bool came = kvtest::WaitUntil([&] { return boxUp() || subjectEdge() >= edge + kLetterWidth; });
                EXPECT_TRUE(came) << "the letter " << letter << " did not show in 主题\n" << Log();
                if (!came)
                    return told;
                if (edgeWithoutTheBox() >= edge + kLetterWidth)
                    break;
                // The box took it.
                TypeAway(std::string(1, letter));
            }
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - typed).count();
            std::cout << name << ": the letter " << letter << " showed in 主题 " << ms << " ms after it was typed"
                      << std::endl;
        }
        Shot(name);
        return told;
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

// The mails a local SMTP server (a scripted one) gets.
class MailsReceived {
public:
    MailsReceived()
        : server_([this](kvtest::PeerConnection& c) { kvtest::ServeSmtp(c, script_); })
    {
        script_.beforeQueued = [this](const std::string& mail) {
            std::lock_guard<std::mutex> locked(lock_);
            mails_.push_back(mail);
        };
    }
    int Port() { return server_.Port(); }
    std::size_t Count()
    {
        std::lock_guard<std::mutex> locked(lock_);
        return mails_.size();
    }
    std::string Last()
    {
        std::lock_guard<std::mutex> locked(lock_);
        return mails_.empty() ? std::string() : mails_.back();
    }

private:
    std::mutex lock_;
    std::vector<std::string> mails_;
    kvtest::SmtpScript script_;
    kvtest::ScriptedPeer server_;
};

// An addressed compose window ("给作者写信", and "回复邮件" from a mail's own menu on the mail page) keeps what is typed
// from the moment it shows, before its editor's page is there: letters, an Enter and a Backspace reach the mail the
// server gets, in order.
TEST_P(QuillmateKeys, WhatIsTypedAsAnAddressedComposeWindowShowsReachesTheMail)
{
    MailsReceived server;
    WriteSettings(server.Port(), false);
    {
        // A mail in the account's inbox, for the mail page to list.
        const std::string inbox = dir.File("Mails/sales@example.org/收件箱");
        std::filesystem::create_directories(inbox);
        kvtest::WriteFile(inbox + "/offer.eml", "From: Buyer <buyer@example.com>\r\nTo: sales@example.org\r\n"
                                                "Subject: Offer\r\nDate: Mon, 7 Dec 2026 10:00:00 +0800\r\n"
                                                "Content-Type: text/plain; charset=us-ascii\r\n\r\nPrices?\r\n");
    }
    ASSERT_NO_FATAL_FAILURE(SignIn());
    const auto typeAtOnce = [&] {
        ASSERT_FALSE(Window(kCompose).empty()) << Log();
        ASSERT_TRUE(HasTheKeys(kCompose));
        TypeAway("hello author 1234");
        PressAway("Return");
        TypeAway("55");
        PressAway("BackSpace");
        TypeAway("6");
    };
    const auto expectTyped = [](const std::string& mail) {
        const std::size_t at = mail.find("hello author 1234");
        ASSERT_NE(at, std::string::npos) << mail;
        EXPECT_NE(mail.find("56", at), std::string::npos) << "the Enter, then 55, a Backspace and 6\n" << mail;
        EXPECT_EQ(mail.find("556"), std::string::npos) << mail;
        EXPECT_EQ(mail.find("hello author 123456"), std::string::npos) << "the Enter was lost\n" << mail;
    };

    ChooseFromMenu(at::kHelpMenu, at::kHelpMenuOpen, at::kWriteToAuthor, "51-help-menu");
    ASSERT_NO_FATAL_FAILURE(typeAtOnce());
    ASSERT_TRUE(EditorReady("52-editor-ready")) << Log();
    Shot("52-typed-at-once");
    TypeAt(kCompose, at::kSubject, "Feedback");
    const std::string feedback = SendAndReceive([&] { return server.Count(); }, [&] { return server.Last(); },
                                                "53-feedback");
    ASSERT_NO_FATAL_FAILURE(expectTyped(feedback));
    EXPECT_NE(feedback.find("Subject: Feedback"), std::string::npos) << feedback;
    ClickIn(kCompose, at::kComposeClose);
    ASSERT_TRUE(x.WaitUntilGone(kCompose));

    // The mail page; its mail's own menu (a right click on it) > "回复邮件".
    {
        const QImage bar = Region(Window(kMain), at::kPageBar, "54-page-bar");
        ClickIn(kMain, at::kMailPage);
        ASSERT_TRUE(RegionChanges(kMain, at::kPageBar, bar, "54-mail-page")) << Log();
    }
    {
        const QRect menu(at::kFirstMail.x(), at::kFirstMail.y(), 100, 30);
        const QImage before = Region(Window(kMain), menu, "55-reply-menu-closed");
        ClickIn(kMain, at::kFirstMail.x(), at::kFirstMail.y(), 3);
        ASSERT_TRUE(RegionChanges(kMain, menu, before, "55-reply-menu-open")) << Log();
        ClickIn(kMain, at::kFirstMail.x() + 40, at::kFirstMail.y() + 12);
    }
    ASSERT_NO_FATAL_FAILURE(typeAtOnce());
    ASSERT_TRUE(EditorReady("56-editor-ready")) << Log();
    Shot("56-reply-typed-at-once");
    const std::string reply = SendAndReceive([&] { return server.Count(); }, [&] { return server.Last(); },
                                             "57-reply");
    ASSERT_NO_FATAL_FAILURE(expectTyped(reply));
    EXPECT_NE(reply.find("Subject: =?"), std::string::npos) << "回复：Offer\n" << reply;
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

// The process of the compose window's editor page stops, or ends, as the window shows. The letters typed into 主题
// land, in order; the "错误" box comes once, above the compose window. A stopped page that goes on takes the body,
// and the mail the server gets shows the subject and the body; after an ended page, the window closed and opened
// again as the box says works.
TEST_P(QuillmateKeys, AComposeWindowWhoseEditorPageStopsOrEndsTakesTheKeysAndTellsItOnce)
{
    MailsReceived server;
    WriteSettings(server.Port(), false);
    ASSERT_NO_FATAL_FAILURE(SignIn());
    struct Case {
        const char* name;
        int signal;
    };
    for (const Case c : {Case{"61-stopped", SIGSTOP}, Case{"62-killed", SIGKILL}}) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        ChooseFromMenu(at::kHelpMenu, at::kHelpMenuOpen, at::kWriteToAuthor, name + "-help-menu");
        ASSERT_FALSE(Window(kCompose).empty()) << Log();
        // The main window shows no page: the pages' processes are the compose window's (the editor's, and one the
        // engine keeps ready for the next page).
        const std::set<int> pages = SignalPages(c.signal);
        ASSERT_FALSE(pages.empty()) << "no page process came up\n" << Log();
        const auto goOn = [pages] {
            for (const int pid : pages)
                ::kill(pid, SIGCONT);
        };
        auto stopped = qScopeGuard([&] {
            if (c.signal == SIGSTOP)
                goOn();
        });
        ASSERT_TRUE(HasTheKeys(kCompose));
        bool toldWhileTyping = false;
        if (c.signal == SIGKILL) {
            // The box comes at once.
            ASSERT_FALSE(Window(kErrorBox).empty()) << Log();
        } else {
            ClickIn(kCompose, at::kSubject);
            toldWhileTyping = TypeTimedIntoTheSubject("Offer9", name + "-subject");
            // A loading page is asked once its load has taken a call's time-out (ten seconds), and told when that
            // question finds no answer within another.
            if (!toldWhileTyping) {
                ASSERT_FALSE(x.WaitForWindow(kErrorBox).empty()) << "nothing was told\n" << Log();
            }
        }
        // Unless it came while 主题 took its letters, and was closed then.
        if (!toldWhileTyping) {
            const std::string box = Window(kErrorBox);
            EXPECT_TRUE(kvtest::WaitUntil([&] { return x.Above(box, Window(kCompose)); }))
                << "the box is below the window";
            EXPECT_EQ(x.Windows(kvtest::program::kErrorBox).size(), 1u);
            Shot(name + "-told");
            ASSERT_TRUE(HasTheKeys(kErrorBox));
            PressAway("Return");
            ASSERT_TRUE(x.WaitUntilGone(kErrorBox)) << "Enter is the box's 确定";
        }
        if (c.signal == SIGSTOP) {
            // Keys for the body: they show nothing while the page is stopped, and go in once it goes on.
            ClickIn(kCompose, at::kBody);
            TypeAway("xyz");
            stopped.dismiss();
            goOn();
        } else {
            ASSERT_TRUE(HasTheKeys(kCompose));
            ClickIn(kCompose, at::kComposeClose);
            ASSERT_TRUE(x.WaitUntilGone(kCompose));
            ChooseFromMenu(at::kHelpMenu, at::kHelpMenuOpen, at::kWriteToAuthor, name + "-help-menu-again");
            ASSERT_FALSE(Window(kCompose).empty()) << Log();
            ASSERT_TRUE(HasTheKeys(kCompose));
            TypeAt(kCompose, at::kSubject, "Offer9");
            ClickIn(kCompose, at::kBody);
            TypeAway("xyz");
        }
        ASSERT_TRUE(EditorReady(name + "-editor-ready")) << Log();
        ExpectTypedIntoTheBody("after", name + "-body-typed");
        const std::string mail =
            SendAndReceive([&] { return server.Count(); }, [&] { return server.Last(); }, name + "-send");
        EXPECT_NE(mail.find("Subject: Offer9"), std::string::npos) << mail;
        EXPECT_NE(mail.find("xyzafter"), std::string::npos) << mail;
        EXPECT_TRUE(x.Windows(kvtest::program::kErrorBox).empty()) << "told more than once";
        ClickIn(kCompose, at::kComposeClose);
        ASSERT_TRUE(x.WaitUntilGone(kCompose));
    }
    Exit();
}

// The texts of a mail's base64 parts, decoded, one after the other.
std::string DecodedTexts(const std::string& mail)
{
    std::string texts;
    const std::string marker = "Content-Transfer-Encoding: base64";
    for (std::size_t at = mail.find(marker); at != std::string::npos; at = mail.find(marker, at + 1)) {
        const std::size_t start = mail.find("\r\n\r\n", at);
        if (start == std::string::npos)
            break;
        const std::size_t end = mail.find("\r\n--", start + 4);
        texts += QByteArray::fromBase64(QByteArray::fromStdString(mail.substr(start + 4, end - start - 4))).toStdString();
        texts += '\n';
    }
    return texts;
}

// The process of the compose window's editor page stops after the page answered, while the user works: a letter typed
// into the body, 粗体 and a font size chosen from the box's list hold nothing, so the letters typed into 主题 next show
// at once (how long each took is in the test's output), and the "错误" box comes once, over the compose window, after
// a call's time-out. The page let go on takes what was given meanwhile: 发送 delivers the body with the letter typed
// into it while it was stopped.
TEST_P(QuillmateKeys, AComposeWindowWhoseEditorPageStopsAfterItAnsweredHoldsNothing)
{
    MailsReceived server;
    WriteSettings(server.Port(), false);
    ASSERT_NO_FATAL_FAILURE(SignIn());
    ASSERT_NO_FATAL_FAILURE(WriteToTheAuthor("71"));
    ExpectTypedIntoTheBody("before", "72-body-typed");
    const QImage body = Region(Window(kCompose), at::kBodyText, "73-body-before-the-stop");
    const std::set<int> pages = SignalPages(SIGSTOP);
    ASSERT_FALSE(pages.empty()) << "no page process came up\n" << Log();
    auto goOn = qScopeGuard([&pages] {
        for (const int pid : pages)
            ::kill(pid, SIGCONT);
    });

    // The body has the keys.
    TypeAway("k");
    ClickIn(kCompose, at::kBold);
    ClickIn(kCompose, at::kSizeBox);
    ClickIn(kCompose, at::kSize18);
    ClickIn(kCompose, at::kSubject);
    const bool toldWhileTyping = TypeTimedIntoTheSubject("Offer", "74-subject");
    if (!toldWhileTyping) {
        const std::string box = Window(kErrorBox);
        ASSERT_FALSE(box.empty()) << "nothing was told\n" << Log();
        EXPECT_TRUE(kvtest::WaitUntil([&] { return x.Above(box, Window(kCompose)); })) << "the box is below the window";
        EXPECT_EQ(x.Windows(kvtest::program::kErrorBox).size(), 1u);
        Shot("75-told");
        ASSERT_TRUE(HasTheKeys(kErrorBox));
        PressAway("Return");
        ASSERT_TRUE(x.WaitUntilGone(kErrorBox)) << "Enter is the box's 确定";
    }
    ASSERT_TRUE(HasTheKeys(kCompose));

    goOn.dismiss();
    for (const int pid : pages)
        ::kill(pid, SIGCONT);
    EXPECT_TRUE(RegionChanges(kCompose, at::kBodyText, body, "76-body-after", 10)) << "the letter k never showed";
    const std::string mail =
        SendAndReceive([&] { return server.Count(); }, [&] { return server.Last(); }, "77-send");
    EXPECT_NE(mail.find("Subject: Offer"), std::string::npos) << mail;
    EXPECT_NE(DecodedTexts(mail).find("beforek"), std::string::npos) << DecodedTexts(mail) << "\n" << mail;
    EXPECT_TRUE(x.Windows(kvtest::program::kErrorBox).empty()) << "told more than once";
    ClickIn(kCompose, at::kComposeClose);
    ASSERT_TRUE(x.WaitUntilGone(kCompose));
    Exit();
}

INSTANTIATE_TEST_SUITE_P(Desktops, QuillmateKeys,
                         kvtest::Desktops(), kvtest::DesktopName);

} // namespace
