// The whole program started from a fresh copy of its program folder on an X display of the test's own, with what
// its whole-program tests share: finding its windows by name, clicking into them and keeping screenshots.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include "KvTestSupport.h"
#include "KvXdo.h"
#include "KvXvfbCases.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

namespace kvtest {

namespace program {
// The program's windows, by the patterns of their names.
inline const char* const kPrompt = "初始密码";
inline const char* const kMain = "^Trovix----Pelmatic$";
inline const char* const kTip = "^每日一贴$";
inline const char* const kAccount = "^邮箱账户设置$";
inline const char* const kAdvanced = "^邮件高级设置$";
inline const char* const kCompose = "^撰写邮件$";
// A send's progress window (the receive dialog's design caption) and the box of a send's socket error.
inline const char* const kSendProgress = "^收取邮件$";
inline const char* const kErrorBox = "^错误$";

// Where things are, in their windows' own coordinates (the program draws every window at a fixed size).
namespace at {
// The main window's menu "工具配置" and its item "邮箱配置".
inline const QPoint kToolsMenu(65, 38), kMailSettings(95, 60);
inline const QRect kToolsMenuOpen(40, 50, 120, 24);
// The tip's "关闭".
inline const QPoint kTipClose(318, 229);
// The account dialog: its edits, the section "邮件服务器" and "高级设置".
inline const QPoint kName(371, 87), kAddress(371, 151), kServersSection(76, 107), kSmtpServer(406, 87),
    kPop3Server(406, 119), kPassword(406, 183), kAdvanced(439, 222);
// The compose window: its close button, the subject, the editor, the tool bar's "发送"; the font box, which shows
// the caret's font once the editor is ready, and the first lines of the body.
inline const QPoint kComposeClose(781, 9), kSubject(438, 193), kBody(393, 351), kSend(32, 71);
inline const QRect kFontBox(5, 213, 140, 18), kBodyText(5, 236, 400, 60);
// The progress window's button ("取消" while the send runs, then "完成") and its middle, from the window's bottom
// left: the window grows downwards when its state takes more lines.
inline QRect ProgressButton(int windowHeight) { return QRect(296, windowHeight - 30, 64, 22); }
inline QPoint ProgressDone(int windowHeight) { return ProgressButton(windowHeight).center(); }
} // namespace at
} // namespace program

class ProgramOnXvfb {
protected:
    // The shots are kept as test-output/<shotPrefix><name>.png.
    explicit ProgramOnXvfb(std::string shotPrefix) : shotPrefix_(std::move(shotPrefix)) {}

    // Copies the program folder; false when the display did not start.
    bool PrepareProgramFolder()
    {
        if (!xvfb.Running())
            return false;
        namespace fs = std::filesystem;
        fs::copy(ProgramDir(), dir.Path(), fs::copy_options::recursive | fs::copy_options::skip_existing);
        fs::create_directories(BinaryDir() + "/test-output");
        return true;
    }
    void StopProgram()
    {
        if (program && program->Running())
            program->Stop();
    }

    // Starts the program on the test's display. In the sanitizer build it is checked for address errors and undefined
    // behaviour, not for leaks: LeakSanitizer's stop of every thread at the program's exit, while the browser engine's
    // threads end, now and then crashes on a busy machine ("Tracer caught signal 11") and fails a run that leaked
    // nothing. The test programs check our leaks, the browser's child under a real X server too.
    void Start(std::map<std::string, std::string> env = {})
    {
        const char* asan = std::getenv("ASAN_OPTIONS");
        env.insert({{"DISPLAY", xvfb.Display()},
                    {"QT_QPA_PLATFORM", "xcb"},
                    {"XDG_CACHE_HOME", dir.File("cache")},
                    {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"}});
        program = std::make_unique<ChildProcess>(std::vector<std::string>{dir.File("KvQuillmate")}, env,
                                                 dir.File("program.log"));
    }
    std::string Log() const { return ReadFile(dir.File("program.log")); }
    // The program started (with those variables) and the initial password typed into its prompt; the main window
    // shows.
    void SignIn(const std::map<std::string, std::string>& env = {})
    {
        Start(env);
        const std::string prompt = x.WaitForWindow(program::kPrompt);
        ASSERT_FALSE(prompt.empty()) << Log();
        x.Focus(prompt);
        x.Type("4629");
        x.Key("Return");
        ASSERT_FALSE(Window(program::kMain).empty());
    }
    // Signed in, and the tip of the day that shows with the main window closed.
    void SignInPastTheTip()
    {
        ASSERT_NO_FATAL_FAILURE(SignIn());
        const std::string tip = Window(program::kTip);
        ASSERT_FALSE(tip.empty());
        x.Raise(tip);
        ClickIn(program::kTip, program::at::kTipClose);
        ASSERT_TRUE(x.WaitUntilGone(program::kTip));
    }

    std::string ShotFile(const std::string& name) const
    {
        return BinaryDir() + "/test-output/" + shotPrefix_ + name + ".png";
    }
    // What the display shows now, kept under the name.
    QImage Shot(const std::string& name)
    {
        EXPECT_TRUE(x.Screenshot(ShotFile(name))) << name;
        return QImage(QString::fromStdString(ShotFile(name)));
    }
    // A part of the display, in the window's own coordinates.
    QImage Region(const std::string& window, const QRect& inWindow, const std::string& name)
    {
        const XWindowGeometry g = x.Geometry(window);
        return Shot(name).copy(inWindow.translated(g.x, g.y));
    }

    // The window of that name now.
    std::string Window(const char* namePattern)
    {
        const std::string found = x.WaitForWindow(namePattern);
        EXPECT_FALSE(found.empty()) << namePattern << "\n" << Log();
        return found;
    }
    // Waits until the window of that name has the X server's focus: the keys go there.
    bool HasTheKeys(const char* namePattern)
    {
        std::string focused;
        const bool has = WaitUntil([&] {
            focused = x.FocusedWindow();
            return !focused.empty() && focused == x.WaitForWindow(namePattern);
        });
        EXPECT_TRUE(has) << namePattern << " has not the keys: the X focus is on " << focused;
        return has;
    }
    void ClickIn(const char* namePattern, int dx, int dy, int button = 1)
    {
        const std::string window = Window(namePattern);
        const XWindowGeometry g = x.Geometry(window);
        x.Click(g.x + dx, g.y + dy, button);
    }
    void ClickIn(const char* namePattern, QPoint at) { ClickIn(namePattern, at.x(), at.y()); }
    // The progress window's button where it is now, and a click on it.
    QRect ProgressButtonOf(const std::string& window) { return program::at::ProgressButton(x.Geometry(window).height); }
    void ClickProgressButton(const char* namePattern)
    {
        const std::string window = Window(namePattern);
        const XWindowGeometry g = x.Geometry(window);
        const QPoint done = program::at::ProgressDone(g.height);
        x.Click(g.x + done.x(), g.y + done.y());
    }
    // A click into an edit of a window, then the text typed there.
    void TypeAt(const char* namePattern, int dx, int dy, const std::string& text)
    {
        ClickIn(namePattern, dx, dy);
        x.Type(text);
    }
    void TypeAt(const char* namePattern, QPoint at, const std::string& text)
    {
        TypeAt(namePattern, at.x(), at.y(), text);
    }

    XvfbServer xvfb{{"1024x768x24"}};
    XDisplay x{xvfb.Display()};
    TempDir dir;
    std::unique_ptr<ChildProcess> program;

private:
    std::string shotPrefix_;
};

// A whole-program test on each desktop: its display, the window manager when it has one and a fresh program folder;
// the program is stopped at the end.
class ProgramOnDesktop : public ::testing::TestWithParam<Desktop>, public ProgramOnXvfb {
protected:
    explicit ProgramOnDesktop(const std::string& shotPrefix) : ProgramOnXvfb(shotPrefix + GetParam().name + "-") {}
    void SetUp() override
    {
        ASSERT_TRUE(xvfb.Running());
        if (GetParam().windowManager) {
            manager = std::make_unique<WindowManager>(xvfb);
            ASSERT_TRUE(manager->Running());
        }
        ASSERT_TRUE(PrepareProgramFolder());
    }
    void TearDown() override { StopProgram(); }

    std::unique_ptr<WindowManager> manager;
};

// How many pixels of a picture are dark (letters on a light ground).
inline int DarkPixels(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

} // namespace kvtest
