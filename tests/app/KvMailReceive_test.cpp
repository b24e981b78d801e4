// The whole program's receive dialog on an X display of the test's own, without a window manager and with one
// (openbox), driven with real keys and clicks against a POP3 server on 127.0.0.1 that stays silent until the case
// lets it refuse the login: the dialog stays above the main window when that is clicked, "收取" again brings the same
// dialog forward with the keys instead of opening a second one (while the receive runs and after it failed), the
// login's error box comes over the dialog, Enter is the dialog's "完成" and Esc its "取消", which drops the
// connection. Which window lies above which is read from the window manager's stacking list or the X server's own
// order, where the keys are from the X server's focus. Screenshots of the steps are kept under the build's
// test-output folder.
#include <QImage>

#include "KvConfig.h"
#include "KvProgramOnXvfb.h"
#include "KvScriptedPeer.h"
#include "KvTestSupport.h"
#include "KvXdo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

using kvtest::program::kMain;
using kvtest::program::kTip;
const char* const kReceiving = "^收取邮件$";
const char* const kAnyReceive = "^收取";
const char* const kErrorBox = "^错误$";

// The server's refusal of the password: longer than a line of the dialog.
const char* const kRefusal = "-ERR 500 Error: (FileNotFound) the mailbox file of this account could not be opened";

// Where things are, in their windows' own coordinates (the program draws every window at a fixed size).
namespace at {
using namespace kvtest::program::at;
// The main window: the tool bar's "邮件管理" and "退出", the page bar under the pages.
const QPoint kMailPage(72, 71), kExit(368, 71);
const QRect kPageBar(130, 524, 580, 24);
// The mail page inside the main window: its "收取"; the main window's status bar, clear of the dialog.
const QPoint kReceive(268, 144), kStatusBar(361, 556);
// A point of the screen (1024 x 768) off every window.
const QPoint kOffWindows(1015, 760);
} // namespace at

class QuillmateReceive : public kvtest::ProgramOnDesktop {
protected:
    QuillmateReceive() : ProgramOnDesktop("quillmate-receive-") {}
    // The peer goes before the promise its first script waits on.
    void TearDown() override
    {
        StopProgram();
        Release();
    }

    // The first connection gets the greeting only once released; then the password is refused. The later ones
    // stay silent until the program drops them.
    void Serve(kvtest::PeerConnection& c)
    {
        if (c.Index() > 0) {
            if (c.WaitClosed(kvtest::WaitLimitMs()))
                ++dropped;
            return;
        }
        released.wait();
        c.Send("+OK ready\r\n");
        while (auto line = c.ReadLine()) {
            if (line->rfind("USER ", 0) == 0) {
                c.Send("+OK\r\n");
            } else if (line->rfind("PASS ", 0) == 0) {
                c.Send(std::string(kRefusal) + "\r\n");
            } else if (*line == "QUIT") {
                c.Send("+OK\r\n");
                return;
            } else {
                c.Send("-ERR\r\n");
            }
        }
    }
    void Release()
    {
        if (!releasedOnce.exchange(true))
            release.set_value();
    }

    // The program with one account whose POP3 server is the peer, its mail page open.
    void OpenMailPage(int port)
    {
        {
            TKvProgConfig settings(dir.File("Config.Data"));
            TMailAccountForm account;
            account.userName = "Sales";
            account.EmailAddress = "sales@example.org";
            account.SMTPServer = "127.0.0.1";
            account.Pop3Server = "127.0.0.1";
            account.Pop3Port = port;
            account.PWD = "secret";
            ASSERT_NE(settings.AddMailAccountFrom(account), nullptr);
        }
        ASSERT_NO_FATAL_FAILURE(SignIn());
        ClickIn(kTip, at::kTipClose);
        ASSERT_TRUE(x.WaitUntilGone(kTip));
        const std::string main = Window(kMain);
        const QImage bar = Region(main, at::kPageBar, "00-page-bar");
        ClickIn(kMain, at::kMailPage);
        ASSERT_TRUE(kvtest::WaitUntil([&] { return Region(Window(kMain), at::kPageBar, "00-mail-page") != bar; }))
            << Log();
    }

    // The mouse rests off every window: a key goes where the X server's focus is, not where the mouse is.
    void PressAway(const std::string& keys)
    {
        x.MoveMouse(at::kOffWindows.x(), at::kOffWindows.y());
        x.Key(keys);
    }
    // A click on the main window beside the dialog: the main window has the keys.
    void ClickTheMainWindow()
    {
        ClickIn(kMain, at::kStatusBar);
        HasTheKeys(kMain);
    }
    // "收取" on the mail page.
    void ClickReceive() { ClickIn(kMain, at::kReceive); }

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> releasedOnce{false};
    std::atomic<int> dropped{0};
    kvtest::ScriptedPeer peer{[this](kvtest::PeerConnection& c) { Serve(c); }};
};

TEST_P(QuillmateReceive, TheDialogStaysAboveTheMainWindowComesForwardOnceAndTakesEnterAndEsc)
{
    OpenMailPage(peer.Port());

    ClickReceive();
    const std::string dialog = Window(kReceiving);
    ASSERT_FALSE(dialog.empty()) << Log();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return peer.Connections() == 1; }));

    // The server says nothing: a click on the main window leaves the dialog above it.
    ClickTheMainWindow();
    EXPECT_TRUE(x.Above(dialog, Window(kMain))) << "the main window came over its receive dialog";
    Shot("01-dialog-after-a-click-on-the-main-window");

    // "收取" while the receive runs: the same dialog comes forward with the keys.
    ClickReceive();
    EXPECT_TRUE(HasTheKeys(kReceiving)) << "the dialog did not come forward";
    EXPECT_EQ(x.Windows(kAnyReceive).size(), 1u);
    EXPECT_EQ(peer.Connections(), 1);

    // The refusal: its box comes over the dialog, which stays above the main window.
    Release();
    const std::string box = Window(kErrorBox);
    ASSERT_FALSE(box.empty()) << Log();
    EXPECT_TRUE(kvtest::WaitUntil([&] { return x.Above(box, dialog); })) << "the error box is below the dialog";
    EXPECT_TRUE(x.Above(dialog, Window(kMain)));
    Shot("02-refusal-over-the-dialog");
    ASSERT_TRUE(HasTheKeys(kErrorBox));
    PressAway("Return");
    ASSERT_TRUE(x.WaitUntilGone(kErrorBox));
    ASSERT_FALSE(Window(kReceiving).empty()) << "the dialog stays until it is closed";

    // "收取" after the failed receive, its dialog still open: that one comes forward, no second one.
    ClickTheMainWindow();
    ClickReceive();
    EXPECT_TRUE(HasTheKeys(kReceiving));
    EXPECT_EQ(x.Windows(kAnyReceive).size(), 1u) << "a second receive dialog";
    Shot("03-failed-dialog-forward");
    // Enter is its "完成".
    PressAway("Return");
    ASSERT_TRUE(x.WaitUntilGone(kAnyReceive)) << "Enter did not close the dialog";
    EXPECT_TRUE(HasTheKeys(kMain));

    // A new receive; Esc is its "取消": the connection is dropped and the page can receive again.
    ClickReceive();
    ASSERT_FALSE(Window(kReceiving).empty());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return peer.Connections() == 2; }));
    ASSERT_TRUE(HasTheKeys(kReceiving));
    PressAway("Escape");
    ASSERT_TRUE(x.WaitUntilGone(kAnyReceive)) << "Esc did not cancel the receive";
    EXPECT_TRUE(kvtest::WaitUntil([&] { return dropped.load() == 1; })) << "the connection stays";
    ClickReceive();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return peer.Connections() == 3; })) << "no receive after the cancel";
    ASSERT_TRUE(HasTheKeys(kReceiving)) << "a box of the cancelled receive";
    PressAway("Escape");
    ASSERT_TRUE(x.WaitUntilGone(kAnyReceive));
    EXPECT_TRUE(kvtest::WaitUntil([&] { return dropped.load() == 2; }));
    EXPECT_TRUE(x.Windows(kErrorBox).empty()) << "a box of the cancelled receive";

    x.Raise(Window(kMain));
    ClickIn(kMain, at::kExit);
    EXPECT_EQ(program->Wait(), 0) << Log();
}

INSTANTIATE_TEST_SUITE_P(Desktops, QuillmateReceive,
                         kvtest::Desktops(), kvtest::DesktopName);

} // namespace
