// The browser engine's cases once more on a real X server (an Xvfb of the test's own, no window manager): this
// program runs them again under it with the window system's own platform. There a process with browser views loads
// no GL driver, whatever GL integration its environment asks for (the views draw in software), and hands that
// environment on as it was given; in the sanitizer build a block of ours left behind in such a process is reported
// when it ends, and nothing else is.
#include <gtest/gtest.h>

#include <QImage>
#include <QScopeGuard>
#include <QScreen>
#include <QWindow>
#include <cstdlib>
#include <memory>
#include <string>

#include "KvControlsTest.h"
#include "KvSkinWebBrowser.h"
#include "KvXvfbCases.h"

namespace {

const char* const kGlIntegration = "QT_XCB_GL_INTEGRATION";
// The value of kGlIntegration the child was given, for the child to compare with what it holds.
const char* const kGlIntegrationGiven = "KV_GL_INTEGRATION_GIVEN";
const char* const kUnset = "(unset)";
// What a GL driver brings into a process: the X11 platform's GL integrations and Mesa's GLX, EGL and DRI drivers.
const char* const kGlDriverFiles[] = {"xcbglintegrations/", "libGLX_mesa", "libEGL_mesa", "/dri/"};

std::string GlIntegrationNow()
{
    const char* value = std::getenv(kGlIntegration);
    return value ? value : kUnset;
}

// RunUnderItsOwnXvfb, the child told which GL integration its environment gives it.
void RunBrowserProcess(const std::string& filter, const std::string& logName)
{
    setenv(kGlIntegrationGiven, GlIntegrationNow().c_str(), 1);
    const auto unset = qScopeGuard([] { unsetenv(kGlIntegrationGiven); });
    kvtest::RunUnderItsOwnXvfb(filter, logName);
}

TEST(ControlsXvfb, TheBrowserUnderARealXServer)
{
    RunBrowserProcess("EditorEngine.*:MailViewEngine.*:XvfbChildBrowserProcess.*", "browser-xvfb");
}

// A user's environment may ask the X11 platform for a GL integration; the browser process takes none all the same.
TEST(ControlsXvfb, NoGlDriverWhateverIntegrationTheEnvironmentAsksFor)
{
    const std::string before = GlIntegrationNow();
    const auto putBack = qScopeGuard([&before] {
        if (before == kUnset)
            unsetenv(kGlIntegration);
        else
            setenv(kGlIntegration, before.c_str(), 1);
    });
    for (const char* asked : {"xcb_glx", "xcb_egl"}) {
        SCOPED_TRACE(asked);
        setenv(kGlIntegration, asked, 1);
        RunBrowserProcess("XvfbChildBrowserProcess.*", std::string("browser-xvfb-") + asked);
    }
}

// The LeakSanitizer report at the end of a browser process under the X server that left one block of ours behind:
// the block, with the function that made it, and no other.
TEST(ControlsXvfb, ABlockOfOursLeftBehindInTheBrowserProcessIsReported)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "leaks are checked in the sanitizer build";
#endif
    if (kvtest::InXvfbChild())
        GTEST_SKIP() << "the child runs the cases";
    kvtest::XvfbServer server({"1024x768x24"});
    ASSERT_TRUE(server.Running());
    const std::string log = kvtest::BinaryDir() + "/test-output/browser-xvfb-leak.log";
    EXPECT_NE(kvtest::RunCasesUnderXvfb(server, "MailViewEngine.*:XvfbChildLeak.*", log), 0) << "see " << log;
    const std::string report = kvtest::ReadFile(log);
    EXPECT_NE(report.find("[  PASSED  ]"), std::string::npos) << "the cases themselves pass; see " << log;
    EXPECT_NE(report.find("ERROR: LeakSanitizer: detected memory leaks"), std::string::npos) << report;
    EXPECT_NE(report.find("Direct leak of 4321 byte(s) in 1 object(s)"), std::string::npos) << report;
    EXPECT_NE(report.find("LeaveABlockOfOursBehind"), std::string::npos) << "the stack names ours\n" << report;
    EXPECT_NE(report.find("SUMMARY: AddressSanitizer: 4321 byte(s) leaked in 1 allocation(s)."), std::string::npos)
        << "no other leak\n" << report;
}

// In the child: a skinned view that shows a page, as the browser's cases have.
class XvfbChildBrowserProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        KV_ONLY_IN_XVFB_CHILD();
        kvtest::WriteFile(folder.File("page.htm"),
                          "<html><head><meta charset=\"utf-8\"></head><body style=\"margin: 0\">"
                          "<div style=\"width: 120px; height: 60px; background: #00c000\"></div>"
                          "<p>中文邮件</p></body></html>");
        form = kvtest::MakeForm(Bounds(40, 40, 300, 200));
        view = new TKvWebBrowser(form.get());
        view->SetParent(form.get());
        view->SetBounds(0, 0, 300, 200);
        view->Browser()->SetViewFolder(QString::fromStdString(folder.Path()));
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->windowHandle(), kvtest::WaitLimitMs()));
        view->Navigate(QString::fromStdString(folder.File("page.htm")));
        ASSERT_TRUE(kvtest::WaitFor([this] { return view->Browser()->ReadyState() == READYSTATE_COMPLETE; }));
    }

    kvtest::TempDir folder;
    std::unique_ptr<TForm> form;
    TKvWebBrowser* view = nullptr;
};

TEST_F(XvfbChildBrowserProcess, LoadsNoGlDriverAndStillDrawsThePage)
{
    ASSERT_NE(std::getenv(kGlIntegrationGiven), nullptr) << "run by ControlsXvfb";
    // What the X server shows of the form.
    QImage shot;
    const bool drawn = kvtest::WaitFor([&] {
        shot = form->windowHandle()->screen()->grabWindow(0, 40, 40, 300, 200).toImage();
        return shot.pixel(20, 20) == qRgb(0, 0xc0, 0);
    });
    const std::string given = std::getenv(kGlIntegrationGiven);
    shot.save(QString::fromStdString(kvtest::BinaryDir() + "/test-output/browser-xvfb-no-gl-" +
                                     (given == kUnset ? "default" : given) + ".png"));
    EXPECT_TRUE(drawn) << "the page's green block on the screen";
    const std::string maps = kvtest::ReadFile("/proc/self/maps");
    std::string loaded;
    for (const char* driver : kGlDriverFiles) {
        if (maps.find(driver) != std::string::npos)
            loaded += std::string(" ") + driver;
    }
    EXPECT_EQ(loaded, "") << "a GL driver's files in the process";
}

TEST_F(XvfbChildBrowserProcess, HandsOnTheGlIntegrationAsGiven)
{
    const char* given = std::getenv(kGlIntegrationGiven);
    ASSERT_NE(given, nullptr) << "run by ControlsXvfb";
    EXPECT_EQ(GlIntegrationNow(), given);
}

// A block of ours that nothing frees or points to once this returns.
__attribute__((noinline)) void LeaveABlockOfOursBehind()
{
    char* block = new char[4321];
    block[0] = 'k';
}

class XvfbChildLeak : public XvfbChildBrowserProcess {};

TEST_F(XvfbChildLeak, LeavesABlockOfOursBehind)
{
    LeaveABlockOfOursBehind();
}

} // namespace
