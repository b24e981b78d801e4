// The whole program on an X display of the test's own: the main window is one X window from its first show. The
// first page with a browser (the mail page, opened from the outlook bar's "邮件") neither makes it anew under
// another id nor unmaps it, as the X server reports the window's life to a watcher of its own (xev).
#include <QImage>

#include "KvConfig.h"
#include "KvProgramOnXvfb.h"
#include "KvTestSupport.h"
#include "KvXdo.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using kvtest::program::kMain;

// Where things are in the main window, in its own coordinates: the outlook bar's "邮件", the page bar under the pages;
// on the mail page the account's inbox in the tree, the first row of the list and the message view under it.
const QPoint kMailButton(61, 215);
const QRect kPageBar(130, 524, 580, 24);
const QPoint kInbox(171, 144);
const QPoint kFirstMail(330, 211);
const QRect kMessageView(250, 360, 460, 150);

// What the X server tells of a window's structure and properties, from the moment it is made: xev's report.
class WindowWatch {
public:
    WindowWatch(const kvtest::XDisplay& x, const std::string& window, const std::string& logFile)
        : x_(x), window_(window), logFile_(logFile),
          xev_({"xev", "-display", x.Display(), "-id", window, "-event", "structure", "-event", "property"}, {},
               logFile)
    {
    }
    // Sets a property of the window until the watcher reports its change (it may not watch yet when it is first
    // set): what the X server did to the window before has reached the watcher then.
    bool Mark(const std::string& name)
    {
        return kvtest::WaitUntil([&] {
            kvtest::RunCommand({"xprop", "-display", x_.Display(), "-id", window_, "-f", name, "8s", "-set", name, "1"});
            return Report().find("(" + name + ")") != std::string::npos;
        });
    }
    std::string Report() const { return kvtest::ReadFile(logFile_); }

private:
    const kvtest::XDisplay& x_;
    std::string window_;
    std::string logFile_;
    kvtest::ChildProcess xev_;
};

class QuillmateMainWindow : public ::testing::Test, public kvtest::ProgramOnXvfb {
protected:
    QuillmateMainWindow() : ProgramOnXvfb("quillmate-main-window-") {}
    void SetUp() override
    {
        ASSERT_TRUE(PrepareProgramFolder());
        // One mail account in the settings, so that the mail page opens without asking for one, with a message in
        // its inbox.
        TKvProgConfig settings(dir.File("Config.Data"));
        TMailAccountForm account;
        account.EmailAddress = "me@example.com";
        account.SMTPServer = "127.0.0.1";
        account.Pop3Server = "127.0.0.1";
        ASSERT_NE(settings.AddMailAccountFrom(account), nullptr);
        std::filesystem::create_directories(dir.File("Mails/me@example.com/收件箱"));
        kvtest::WriteFile(dir.File("Mails/me@example.com/收件箱/1.eml"),
                          "From: li@example.com\r\nTo: me@example.com\r\nSubject: hello\r\n"
                          "Date: Tue, 05 Mar 2024 14:07:09 +0800\r\nMIME-Version: 1.0\r\n"
                          "Content-Type: text/plain; charset=utf-8\r\n\r\nThe body of the message\r\n");
    }
    void TearDown() override { StopProgram(); }

    // Whether the running program has a file of that name mapped (a library it loaded).
    bool Maps(const std::string& fileName) const
    {
        std::istringstream maps(kvtest::ReadFile("/proc/" + std::to_string(program->Pid()) + "/maps"));
        for (std::string line; std::getline(maps, line);)
            if (line.find(fileName) != std::string::npos)
                return true;
        return false;
    }
};

// The main window shows without the browser engine or a GL driver. The mail page opens, and a message chosen in its
// list shows in its message view: the engine is loaded, its view is in the window and draws. All the while the
// window stays the one X window it was.
TEST_F(QuillmateMainWindow, StaysOneXWindowWhenTheFirstPageWithABrowserOpens)
{
    ASSERT_NO_FATAL_FAILURE(SignInPastTheTip());
    const std::string main = Window(kMain);
    ASSERT_FALSE(main.empty());
    for (const char* library : {"libQt6WebEngineCore.so", "libKvWebEngine.so", "libGLX_mesa.so", "_dri.so"})
        EXPECT_FALSE(Maps(library)) << library;
    WindowWatch watch(x, main, dir.File("xev.log"));
    ASSERT_TRUE(watch.Mark("KV_TEST_BEFORE")) << watch.Report();

    const QImage pageBar = Region(main, kPageBar, "01-before");
    ClickIn(kMain, kMailButton);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return Region(Window(kMain), kPageBar, "02-mail-page") != pageBar; }))
        << Log();
    ClickIn(kMain, kInbox);
    const QImage empty = Region(Window(kMain), kMessageView, "03-inbox");
    ClickIn(kMain, kFirstMail);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return Region(Window(kMain), kMessageView, "04-message") != empty; }))
        << Log();
    EXPECT_TRUE(Maps("libQt6WebEngineCore.so"));

    ASSERT_EQ(Window(kMain), main) << "the main window was made anew";
    ASSERT_EQ(x.Windows(kMain, false), std::vector<std::string>{main});
    ASSERT_TRUE(watch.Mark("KV_TEST_AFTER")) << watch.Report();
    const std::string report = watch.Report();
    EXPECT_EQ(report.find("UnmapNotify"), std::string::npos) << report;
    EXPECT_EQ(report.find("DestroyNotify"), std::string::npos) << report;
}

} // namespace
