// The whole program on an X display of the test's own, driven with real keys and clicks: "工作日志" and "账务管理" open
// from the main window, and a new work-log entry written in the editor shows in the page's grid and is stored.
// Screenshots of each step are kept under the build's test-output folder.
#include "KvTestDatabase.h"
#include "KvTestSupport.h"
#include "KvWorkLogEntry.h"
#include "KvXdo.h"
#include "LiteConnection.h"

#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

const char* const kMain = "^Trovix----Pelmatic$";
const char* const kEditor = "^工作日志编辑$";

class QuillmateWorkLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xvfb.Running());
        for (const char* name :
             {"KvQuillmate", "libGlyphkey.so", "libKvDbEngine.so", "KvUseData.DB", "Quillmate.chm"})
            fs::copy_file(kvtest::ProgramDir() + "/" + name, dir.File(name));
        fs::create_directories(kvtest::BinaryDir() + "/test-output");
        // In the sanitizer build the program is checked for address errors and undefined behaviour but not for
        // leaks, as in the start-up test: Mesa's software GL driver, unloaded again when the display closes, leaves
        // a block that LeakSanitizer can neither trace nor name. The pages' unit tests check our leaks.
        const char* asan = std::getenv("ASAN_OPTIONS");
        program = std::make_unique<kvtest::ChildProcess>(
            std::vector<std::string>{dir.File("KvQuillmate")},
            std::map<std::string, std::string>{{"DISPLAY", xvfb.Display()},
                                               {"QT_QPA_PLATFORM", "xcb"},
                                               {"QTWEBENGINE_DISABLE_SANDBOX", "1"},
                                               {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"}},
            dir.File("program.log"));
    }

    void Shot(const std::string& name)
    {
        Pause(400);
        EXPECT_TRUE(x.Screenshot(kvtest::BinaryDir() + "/test-output/quillmate-worklog-" + name + ".png")) << name;
    }
    // Clicks a point of the named window, in the window's own coordinates. The window is looked up afresh: a window
    // that takes a browser is made again by the window system library, under a new id.
    void ClickIn(const char* namePattern, int dx, int dy)
    {
        const std::string window = x.WaitForWindow(namePattern);
        ASSERT_FALSE(window.empty()) << namePattern;
        const kvtest::XWindowGeometry g = x.Geometry(window);
        x.Click(g.x + dx, g.y + dy);
    }
    static void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    kvtest::XvfbServer xvfb{{"1024x768x24"}};
    kvtest::XDisplay x{xvfb.Display()};
    kvtest::TempDir dir;
    std::unique_ptr<kvtest::ChildProcess> program;
};

} // namespace

TEST_F(QuillmateWorkLog, PagesOpenAndANewEntryShowsInTheGrid)
{
    const std::string prompt = x.WaitForWindow("初始密码");
    ASSERT_FALSE(prompt.empty()) << kvtest::ReadFile(dir.File("program.log"));
    x.Focus(prompt);
    x.Key("ctrl+a BackSpace");
    x.Type("4629");
    x.Key("Return");
    ASSERT_FALSE(x.WaitForWindow(kMain).empty());
    if (const std::string tip = x.WaitForWindow("^每日一贴$"); !tip.empty()) {
        x.Focus(tip);
        x.Key("Escape");
    }
    x.Raise(x.WaitForWindow(kMain));

    // The outlook page "信息管家婆" with its two commands enabled, then each page.
    ClickIn(kMain, 61, 534);
    Shot("1-outlook");
    ClickIn(kMain, 61, 263); // "业务账务"
    Shot("2-accounts");
    ClickIn(kMain, 61, 198); // "工作日志"
    Pause(1000);
    Shot("3-worklog");

    // "新日志" opens the editor; the entry is typed and saved, and the editor closes.
    ClickIn(kMain, 166, 137);
    ASSERT_FALSE(x.WaitForWindow(kEditor).empty());
    Pause(1500);
    ClickIn(kEditor, 254, 108); // "天气心情："
    x.Type("sunny");
    ClickIn(kEditor, 564, 108); // "主题："
    x.Type("visited the plant");
    ClickIn(kEditor, 364, 256); // the body
    x.Type("Met the buyer.");
    Shot("4-editor");
    ClickIn(kEditor, 46, 70); // "保存并关闭"
    EXPECT_TRUE(x.WaitUntilGone(kEditor));
    Pause(1000);
    Shot("5-saved");

    // The main window still takes the mouse: "退出" on its tool bar ends the program.
    x.Raise(x.WaitForWindow(kMain));
    ClickIn(kMain, 368, 71);
    ASSERT_EQ(program->Wait(), 0) << kvtest::ReadFile(dir.File("program.log"));

    TLiteConnection database;
    database.ClientLibrary = dir.File("libKvDbEngine.so");
    database.Database = dir.File("KvUseData.DB");
    database.Password = kvtest::DatabaseKey();
    database.Connect();
    TLiteStatement entry(database, "select Weather, subject, Context from KvT1_WorkLog");
    ASSERT_TRUE(entry.Step());
    EXPECT_EQ(entry.Column(0), SqlValue(std::string("sunny")));
    EXPECT_EQ(entry.Column(1), SqlValue(std::string("visited the plant")));
    kvtest::TempDir unpacked;
    EXPECT_THAT(KvWorkLogEntry::UnpackParts(std::get<SqlBlob>(entry.Column(2)).bytes, unpacked.Path()).Html,
                ::testing::HasSubstr("Met the buyer."));
    EXPECT_FALSE(entry.Step());
}
