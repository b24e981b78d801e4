// The whole program, started from a fresh program folder on an X display of the test's own and driven with real
// keys and clicks: the password prompt, the main window, help, the lock and the way out; a damaged settings file
// told in an error box at start; a lead found on a yellow-pages site of our own, saved and listed on the lead page;
// every page opened with a contact added and a Fetion message sent through the scripted service; a work-log entry
// written in its editor. Screenshots of each step are kept under the build's test-output folder.
#include <QImage>

#include "KvConfig.h"
#include "KvFetionPeer.h"
#include "KvLeadSiteServer.h"
#include "KvSecrets.h"
#include "KvTestServers.h"
#include "KvTestSupport.h"
#include "KvWorkLogEntry.h"
#include "KvXdo.h"
#include "LiteConnection.h"

#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const char* const kPrompt = "初始密码";
const char* const kMain = "^Trovix----Pelmatic$";
const char* const kLock = "^系统锁定$";
const char* const kEditor = "^工作日志编辑$";

// Rectangles of the main window and the search window, in their own coordinates.
const QRect kPageBar(130, 524, 580, 24);          // the page bar under the pages
const QRect kBelowMenuBar(5, 52, 150, 100);       // where the menu bar's menus open
const QRect kOutlook(10, 100, 100, 445);          // the outlook bar's buttons
const QRect kBuddyTree(130, 160, 160, 200);       // the Fetion page's buddy tree
const QRect kUngroupedBuddies(130, 208, 160, 26); // the row under "未分组", where its first buddy shows
const QRect kWorkLogGrid(130, 150, 580, 200);     // the work-log page's list of entries
const QRect kSearchKeyword(56, 38, 170, 20);      // the search window's keyword

class Quillmate : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xvfb.Running());
        for (const char* name :
             {"KvQuillmate", "libGlyphkey.so", "libKvDbEngine.so", "libKvWebEngine.so", "KvUseData.DB", "Quillmate.chm"})
            fs::copy_file(kvtest::ProgramDir() + "/" + name, dir.File(name));
        fs::create_directories(kvtest::BinaryDir() + "/test-output");
    }

    void Start(std::map<std::string, std::string> env = {})
    {
        // In the sanitizer build the program is checked for address errors and undefined behaviour, not for leaks,
        // as in the other whole-program tests (LeakSanitizer's stop of the threads at exit crashes now and then).
        const char* asan = std::getenv("ASAN_OPTIONS");
        env.insert({{"DISPLAY", xvfb.Display()},
                    {"QT_QPA_PLATFORM", "xcb"},
                    {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"}});
        program = std::make_unique<kvtest::ChildProcess>(std::vector<std::string>{dir.File("KvQuillmate")}, env,
                                                         dir.File("program.log"));
    }

    // Opens the program folder's database with its engine and the build's key.
    void ConnectToDatabase(TLiteConnection& db) const
    {
        db.ClientLibrary = dir.File("libKvDbEngine.so");
        db.Database = dir.File("KvUseData.DB");
        db.Password = KvSecrets::DatabaseKey();
        db.Connect();
    }

    static QString ShotPath(const std::string& name)
    {
        return QString::fromStdString(kvtest::BinaryDir() + "/test-output/quillmate-" + name + ".png");
    }

    // Keeps what the display shows under the given name.
    void Shot(const std::string& name) { EXPECT_TRUE(x.Screenshot(ShotPath(name).toStdString())) << name; }

    // A rectangle of a window (in the window's own coordinates) as the display shows it now.
    QImage Region(const std::string& window, const QRect& area)
    {
        const kvtest::XWindowGeometry g = x.Geometry(window);
        const QString path = ShotPath("region");
        if (!x.Screenshot(path.toStdString()))
            return {};
        return QImage(path).copy(area.translated(g.x, g.y));
    }

    // Waits until a rectangle of a window shows something other than `before` in at least `columns` columns of
    // pixels: a menu that opened, a page that changed, text that was typed (a blinking caret changes one column).
    // The screen is kept under the given name.
    bool RegionChanges(const std::string& window, const QRect& area, const QImage& before, const std::string& name,
                       int columns = 1)
    {
        const bool changed = kvtest::WaitUntil([&] {
            const QImage now = Region(window, area);
            return !now.isNull() && ColumnsThatDiffer(now, before) >= columns;
        });
        Shot(name);
        return changed;
    }

    static int ColumnsThatDiffer(const QImage& a, const QImage& b)
    {
        if (a.size() != b.size())
            return a.width();
        int columns = 0;
        for (int x = 0; x < a.width(); ++x)
            for (int y = 0; y < a.height(); ++y)
                if (a.pixel(x, y) != b.pixel(x, y)) {
                    ++columns;
                    break;
                }
        return columns;
    }

    // Clicks a point of a window and waits until the rectangle shows the click's effect.
    bool ClickAndSee(const std::string& window, int dx, int dy, const QRect& area, const std::string& name)
    {
        const QImage before = Region(window, area);
        ClickIn(window, dx, dy);
        return RegionChanges(window, area, before, name);
    }

    // The page bar as it is now, for PageBarChanged.
    void NotePageBar(const std::string& main) { pageBar = Region(main, kPageBar); }

    // Waits until the page bar under the pages differs from what it showed when last noted: a page that opens adds
    // its caption there. The screen is kept under the given name.
    bool PageBarChanged(const std::string& main, const std::string& name)
    {
        const bool changed = RegionChanges(main, kPageBar, pageBar, name);
        NotePageBar(main);
        return changed;
    }

    // Types a text into the field at a point of a window, and waits until the field shows it (typing that a busy
    // display or a page loading beside it has swallowed is typed again, into the emptied field).
    bool TypeInto(const char* namePattern, int dx, int dy, const QRect& field, const std::string& text)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::string window = x.WaitForWindow(namePattern);
            if (window.empty())
                return false;
            ClickIn(window, dx, dy);
            x.Key("ctrl+a BackSpace");
            const QImage empty = Region(window, field);
            x.Type(text);
            if (RegionChanges(window, field, empty, "typed", kTypedColumns))
                return true;
        }
        return false;
    }

    // The same into the field that has the focus when the window opens.
    bool TypeIntoFocused(const char* namePattern, const std::string& text)
    {
        const std::string window = x.WaitForWindow(namePattern);
        if (window.empty())
            return false;
        x.Focus(window);
        const kvtest::XWindowGeometry g = x.Geometry(window);
        const QRect whole(0, 0, g.width, g.height);
        const QImage before = Region(window, whole);
        x.Type(text);
        return RegionChanges(window, whole, before, "typed", kTypedColumns);
    }

    // Typed text changes more columns than a caret does.
    static constexpr int kTypedColumns = 4;

    // Clicks a point of a window, in the window's own coordinates.
    void ClickIn(const std::string& window, int dx, int dy)
    {
        const kvtest::XWindowGeometry g = x.Geometry(window);
        x.Click(g.x + dx, g.y + dy);
    }
    // The same in the window of that name, looked up afresh: a window that takes a browser is made again by the
    // window system library, under a new id.
    void ClickInNamed(const char* namePattern, int dx, int dy, bool twice = false)
    {
        const std::string window = x.WaitForWindow(namePattern);
        ASSERT_FALSE(window.empty()) << namePattern;
        const kvtest::XWindowGeometry g = x.Geometry(window);
        if (twice)
            x.DoubleClick(g.x + dx, g.y + dy);
        else
            x.Click(g.x + dx, g.y + dy);
    }

    // Types into the password window and presses Enter.
    void EnterPassword(const std::string& window, const std::string& text)
    {
        x.Focus(window);
        x.Key("ctrl+a BackSpace");
        x.Type(text);
        x.Key("Return");
    }

    // Closes the tip of the day that the main window shows at start with its "关闭" (raised first: without a window
    // manager nothing keeps it above the main window).
    void CloseTip()
    {
        const std::string tip = x.WaitForWindow("^每日一贴$");
        ASSERT_FALSE(tip.empty());
        x.Raise(tip);
        ClickIn(tip, 318, 229);
        EXPECT_TRUE(x.WaitUntilGone("^每日一贴$"));
    }

    // Ends the program's error box with Enter.
    void AnswerErrorBox()
    {
        const std::string box = x.WaitForWindow("^错误$");
        ASSERT_FALSE(box.empty());
        x.Focus(box);
        x.Key("Return");
        EXPECT_TRUE(x.WaitUntilGone("^错误$"));
    }

    // Whether the running program has a file of that name mapped (a library it loaded).
    bool Loaded(const std::string& fileName) const
    {
        std::istringstream maps(kvtest::ReadFile("/proc/" + std::to_string(program->Pid()) + "/maps"));
        for (std::string line; std::getline(maps, line);)
            if (line.find(fileName) != std::string::npos)
                return true;
        return false;
    }

    void ExpectSettingsWritten()
    {
        ASSERT_TRUE(fs::exists(dir.File("Config.Data")));
        TKvProgConfig config(dir.File("Config.Data"));
        EXPECT_TRUE(config.LoadError().empty()) << config.LoadError();
        EXPECT_EQ(config.MailPath(), dir.File("Mails/"));
        EXPECT_TRUE(fs::is_directory(dir.File("Mails")));
    }

    kvtest::XvfbServer xvfb{{"1024x768x24"}};
    kvtest::XDisplay x{xvfb.Display()};
    kvtest::TempDir dir;
    std::unique_ptr<kvtest::ChildProcess> program;
    QImage pageBar;
};

} // namespace

TEST_F(Quillmate, PasswordMainWindowHelpLockAndExit)
{
    Start();
    const std::string prompt = x.WaitForWindow(kPrompt);
    ASSERT_FALSE(prompt.empty()) << kvtest::ReadFile(dir.File("program.log"));
    Shot("1-prompt");
    // The prompt needs neither the browser engine nor a GL driver: they load with the first page.
    for (const char* library : {"libQt6WebEngineCore.so", "libKvWebEngine.so", "libGLX_mesa.so", "_dri.so"})
        EXPECT_FALSE(Loaded(library)) << library;

    // A wrong password shows the error and the prompt stays.
    EnterPassword(prompt, "1234");
    ASSERT_FALSE(x.WaitForWindow("^错误$").empty());
    Shot("2-wrong-password");
    AnswerErrorBox();
    EXPECT_FALSE(x.Windows(kPrompt).empty());

    // The initial password opens the main window, with the tip of the day.
    EnterPassword(prompt, "4629");
    const std::string main = x.WaitForWindow(kMain);
    ASSERT_FALSE(main.empty());
    EXPECT_TRUE(x.WaitUntilGone(kPrompt));
    const std::string tip = x.WaitForWindow("^每日一贴$");
    EXPECT_FALSE(tip.empty());
    if (!tip.empty())
        x.Raise(tip); // no window manager here keeps it on top
    Shot("3-main-window");

    // F1 with no page open shows the start topic of the help.
    x.Focus(main);
    x.Key("F1");
    const std::string help = x.WaitForWindow("^帮助$");
    EXPECT_FALSE(help.empty());
    Shot("4-help");
    EXPECT_TRUE(Loaded("libQt6WebEngineCore.so"));

    // "系统锁定" covers the window and hides the others until the password is typed.
    x.Raise(main);
    ASSERT_TRUE(ClickAndSee(main, 21, 39, kBelowMenuBar, "5-system-menu")); // "系统" opens its menu
    ClickIn(main, 60, 80);                                                 // "系统锁定"
    const std::string lock = x.WaitForWindow(kLock);
    ASSERT_FALSE(lock.empty());
    EXPECT_TRUE(x.WaitUntilGone("^帮助$"));
    EXPECT_TRUE(x.WaitUntilGone("^每日一贴$"));
    Shot("6-locked");
    EnterPassword(lock, "0000");
    AnswerErrorBox();
    EXPECT_FALSE(x.Windows(kLock).empty());
    EnterPassword(lock, "4629");
    EXPECT_TRUE(x.WaitUntilGone(kLock));
    EXPECT_FALSE(x.WaitForWindow("^帮助$").empty());
    Shot("7-unlocked");

    // "退出" on the tool bar ends the program, which writes its settings.
    x.Raise(main);
    ClickIn(main, 368, 71);
    EXPECT_EQ(program->Wait(), 0) << kvtest::ReadFile(dir.File("program.log"));
    ExpectSettingsWritten();
}

TEST_F(Quillmate, CancellingThePromptEndsTheProgramWithoutAMainWindow)
{
    Start();
    const std::string prompt = x.WaitForWindow(kPrompt);
    ASSERT_FALSE(prompt.empty()) << kvtest::ReadFile(dir.File("program.log"));
    ClickIn(prompt, 216 + 28, 78 + 10); // "取消"
    EXPECT_EQ(program->Wait(), 0) << kvtest::ReadFile(dir.File("program.log"));
    EXPECT_TRUE(x.Windows(kMain, false).empty());
    ExpectSettingsWritten();
}

// A settings file that does not decipher is set aside and told at start in an error box titled "错误", before the
// password prompt; the program goes on with the default settings.
TEST_F(Quillmate, ADamagedSettingsFileIsToldInAnErrorBoxAndTheProgramGoesOn)
{
    kvtest::WriteFile(dir.File("Config.Data"), "short");
    Start();
    ASSERT_FALSE(x.WaitForWindow("^错误$").empty()) << kvtest::ReadFile(dir.File("program.log"));
    Shot("damaged-settings");
    AnswerErrorBox();
    const std::string prompt = x.WaitForWindow(kPrompt);
    ASSERT_FALSE(prompt.empty()) << kvtest::ReadFile(dir.File("program.log"));
    EXPECT_TRUE(fs::exists(dir.File("Config.Data.damaged")));
    ClickIn(prompt, 216 + 28, 78 + 10); // "取消"
    EXPECT_EQ(program->Wait(), 0) << kvtest::ReadFile(dir.File("program.log"));
    ExpectSettingsWritten();
}

TEST_F(Quillmate, ALeadFoundBySearchIsSavedAndShownOnTheLeadPage)
{
    kvtest::LeadSiteServer site("three");
    Start({{"QUILLMATE_LEAD_SITE", site.Site()}});
    const std::string prompt = x.WaitForWindow(kPrompt);
    ASSERT_FALSE(prompt.empty()) << kvtest::ReadFile(dir.File("program.log"));
    EnterPassword(prompt, "4629");
    const std::string main = x.WaitForWindow(kMain);
    ASSERT_FALSE(main.empty());
    x.Raise(main);
    NotePageBar(main);
    ClickIn(main, 220, 71); // "商机资料库"
    ASSERT_TRUE(PageBarChanged(main, "lead-1-page"));
    ClickIn(main, 172, 71); // "商机搜寻"
    const std::string search = x.WaitForWindow("^商机搜寻$");
    ASSERT_FALSE(search.empty());
    ASSERT_TRUE(TypeInto("^商机搜寻$", 130, 47, kSearchKeyword, "abc"));
    ClickIn(search, 528, 47); // "搜索"
    const std::string shown = x.WaitForWindow("返回123项$");
    ASSERT_FALSE(shown.empty());
    Shot("lead-2-search");
    ASSERT_TRUE(ClickAndSee(search, 100, 95, QRect(20, 85, 300, 20), "lead-3-chosen")); // the first company
    ClickIn(search, 648, 47);                                                          // "收藏"
    const std::string box = x.WaitForWindow("^消息$");
    ASSERT_FALSE(box.empty());
    Shot("lead-4-saved");
    x.Focus(box);
    x.Key("Return");
    EXPECT_TRUE(x.WaitUntilGone("^消息$"));
    ClickIn(search, 659, 7); // close
    EXPECT_TRUE(x.WaitUntilGone("^商机搜寻"));

    // The lead page, refreshed, lists the saved lead as its current row.
    x.Raise(main);
    EXPECT_TRUE(ClickAndSee(main, 408, 134, QRect(409, 292, 1, 1), "lead-5-refreshed")); // the page's "刷新"

    ClickIn(main, 368, 71); // "退出"
    EXPECT_EQ(program->Wait(), 0) << kvtest::ReadFile(dir.File("program.log"));
    TLiteConnection db;
    ConnectToDatabase(db);
    TLiteStatement leads(db, "select CompName, Address, Yb, PhoneNum, QH, Status from KvT1_SjSC");
    ASSERT_TRUE(leads.Step());
    EXPECT_EQ(std::get<std::string>(leads.Column(0)), "北京中国贸易有限公司");
    EXPECT_EQ(std::get<std::string>(leads.Column(4)), "11-110100");
    EXPECT_EQ(std::get<std::int64_t>(leads.Column(5)), 0);
    EXPECT_FALSE(leads.Step());
    EXPECT_EQ(site.RequestLines(), std::vector<std::string>{"POST /search.asp HTTP/1.1"});
}

// The mail page (an account in the settings) and the pages of contacts, follow-ups, feedback and both queries open from
// the tool bar and the outlook bar, each adding its caption to the page bar; a contact added in the dialog by real keys
// is in the database after the program ends.
TEST_F(Quillmate, PagesOpenAndAContactAddedInTheDialogIsStored)
{
    fs::create_directories(dir.File("IconRes"));
    fs::copy_file(kvtest::ProgramDir() + "/IconRes/RM.bmp", dir.File("IconRes/RM.bmp"));
    {
        // One mail account in the settings, so that the mail page opens without asking for one.
        TKvProgConfig settings(dir.File("Config.Data"));
        TMailAccountForm account;
        account.EmailAddress = "me@example.com";
        account.SMTPServer = "127.0.0.1";
        account.Pop3Server = "127.0.0.1";
        settings.AddMailAccountFrom(account);
    }
    Start();
    const std::string prompt = x.WaitForWindow(kPrompt);
    ASSERT_FALSE(prompt.empty()) << kvtest::ReadFile(dir.File("program.log"));
    EnterPassword(prompt, "4629");
    ASSERT_FALSE(x.WaitForWindow(kMain).empty());
    CloseTip();
    // The main window as it is now: the mail page's browser gives it a GL surface, for which Qt makes a new X window.
    const auto main = [this] { return x.WaitForWindow(kMain); };
    x.Raise(main());
    NotePageBar(main());

    ClickInNamed(kMain, 72, 71); // "邮件管理" on the tool bar
    EXPECT_TRUE(PageBarChanged(main(), "p0-mail"));
    ClickInNamed(kMain, 61, 153); // the outlook bar's "人脉"
    EXPECT_TRUE(PageBarChanged(main(), "p1-contacts"));

    // "添加" of the page's tool bar; the dialog's name edit has the focus.
    ClickInNamed(kMain, 309, 134);
    ASSERT_TRUE(TypeIntoFocused("^添加联系人$", "O'Brien \"Q\""));
    Shot("p2-contact-dialog");
    ClickInNamed("^添加联系人$", 263, 287); // "确定"
    EXPECT_TRUE(x.WaitUntilGone("^添加联系人$"));
    Shot("p3-contact-added");

    ClickInNamed(kMain, 268, 71); // "业务跟随"
    EXPECT_TRUE(PageBarChanged(main(), "p4-follow-ups"));
    ClickInNamed(kMain, 316, 71); // "客户反馈"
    EXPECT_TRUE(PageBarChanged(main(), "p5-feedback"));
    ASSERT_TRUE(ClickAndSee(main(), 61, 512, kOutlook, "p6-sales-outlook")); // the outlook bar's "销售相关"
    ClickInNamed(kMain, 61, 423);                                            // "业务跟单查询"
    EXPECT_TRUE(PageBarChanged(main(), "p7-follow-up-queries"));
    ClickInNamed(kMain, 61, 485); // "反馈查询"
    EXPECT_TRUE(PageBarChanged(main(), "p8-feedback-queries"));

    // "退出" ends the program with the pages open; the contact is in the database.
    x.Raise(main());
    ClickInNamed(kMain, 368, 71);
    EXPECT_EQ(program->Wait(), 0) << kvtest::ReadFile(dir.File("program.log"));
    TLiteConnection db;
    ConnectToDatabase(db);
    TLiteStatement rows(db, "select ContactName, RelationLevel, Sex, Birth is null from KVT0_Contact");
    ASSERT_TRUE(rows.Step());
    EXPECT_EQ(std::get<std::string>(rows.Column(0)), "O'Brien \"Q\"");
    EXPECT_EQ(std::get<std::int64_t>(rows.Column(1)), 4);
    EXPECT_EQ(std::get<std::int64_t>(rows.Column(2)), 2);
    EXPECT_EQ(std::get<std::int64_t>(rows.Column(3)), 1);
    EXPECT_FALSE(rows.Step());
}

// The final run: a fresh program folder as the build lays it, with settings that point at the scripted Fetion service,
// the fixture search site and a local SMTP account whose certificate is trusted through OpenSSL's SSL_CERT_FILE.
// Every page of the factory and the search window open; a contact is added; the Fetion page signs in and sends a
// message that the service receives; "退出" ends the program, which signs out and writes its settings.
TEST_F(Quillmate, EveryPageOpensAContactIsAddedAndAFetionMessageReachesTheService)
{
    fs::copy(kvtest::ProgramDir(), dir.Path(), fs::copy_options::recursive | fs::copy_options::skip_existing);
    kvtest::LeadSiteServer site("three");
    kvtest::SmtpServerOptions smtpOptions;
    smtpOptions.implicitTls = true;
    smtpOptions.users = {{"sales@example.org", "mail-secret"}};
    kvtest::SmtpTestServer smtp(smtpOptions);
    kvtest::FetionAccount account;
    account.password = "Pa55-word"; // xdotool's typing of text outside ASCII can lose characters on a busy display
    account.groups = {{"1", "同事"}};
    account.buddies = {{"sip:100000001@fetion.com.cn;p=101", "老张", "1", "zhang", "13800000001", ""},
                       {"sip:100000003@fetion.com.cn;p=103", "小三", "", "san", "13800000003", ""}};
    kvtest::FetionPeer peer(account);
    {
        TKvProgConfig settings(dir.File("Config.Data"));
        TMailAccountForm mail;
        mail.EmailAddress = "sales@example.org";
        mail.userName = "sales@example.org";
        mail.PWD = "mail-secret";
        mail.SMTPServer = "localhost";
        mail.SMTPPort = smtp.Port();
        mail.SMTPSSL = true;
        mail.Pop3Server = "localhost";
        mail.Pop3Port = 1;
        ASSERT_NE(settings.AddMailAccountFrom(mail), nullptr);
    }
    std::string domains;
    for (const std::string& domain : kvtest::FetionPeer::ServiceDomains())
        domains += (domains.empty() ? "" : ";") + domain;
    Start({{"QUILLMATE_LEAD_SITE", site.Site()},
           {"QUILLMATE_FETION_NAVIGATION_HOST", peer.NavigationHost()},
           {"QUILLMATE_FETION_SIGNIN_HOST", peer.SignInHost()},
           {"QUILLMATE_FETION_DOMAINS", domains},
           {"SSL_CERT_FILE", peer.CaFile()}});

    const std::string prompt = x.WaitForWindow(kPrompt);
    ASSERT_FALSE(prompt.empty()) << kvtest::ReadFile(dir.File("program.log"));
    EnterPassword(prompt, "4629");
    ASSERT_FALSE(x.WaitForWindow(kMain).empty());
    CloseTip();
    // The main window as it is now: a page's browser gives it a GL surface, for which Qt makes a new X window.
    const auto main = [this] { return x.WaitForWindow(kMain); };
    x.Raise(main());
    NotePageBar(main());

    // "人脉管理", and a contact added in its dialog.
    ClickInNamed(kMain, 26, 71);
    EXPECT_TRUE(PageBarChanged(main(), "all-01-contacts"));
    ClickInNamed(kMain, 309, 134); // "添加"
    ASSERT_TRUE(TypeIntoFocused("^添加联系人$", "Zhou Min"));
    ClickInNamed("^添加联系人$", 263, 287); // "确定"
    EXPECT_TRUE(x.WaitUntilGone("^添加联系人$"));
    Shot("all-02-contact-added");

    // "邮件管理" on the account of the settings.
    ClickInNamed(kMain, 73, 71);
    EXPECT_TRUE(PageBarChanged(main(), "all-03-mail"));

    // "飞信": signed in with real keys, a message to the ungrouped buddy (offline: an SMS) sent with Ctrl+Enter.
    ClickInNamed(kMain, 121, 71);
    EXPECT_TRUE(PageBarChanged(main(), "all-04-fetion"));
    ASSERT_TRUE(TypeInto(kMain, 243, 137, QRect(195, 128, 100, 18), account.mobileNo)); // the number
    ASSERT_TRUE(TypeInto(kMain, 399, 137, QRect(350, 128, 100, 18), account.password)); // the password
    const QImage emptyTree = Region(main(), kBuddyTree);
    ClickInNamed(kMain, 494, 137); // "登录"
    const bool subscribed =
        peer.WaitSipc([](const kvtest::SipcPacket& p) { return p.Method() == "SUB"; }).has_value();
    if (!subscribed)
        Shot("all-04-fetion-not-signed-in");
    ASSERT_TRUE(subscribed) << peer.HttpRequests().size() << " HTTP requests, " << peer.SipcPackets().size()
                            << " SIP-C packets\n" << kvtest::ReadFile(dir.File("program.log"));
    ASSERT_TRUE(RegionChanges(main(), kBuddyTree, emptyTree, "all-05-fetion-buddies"));
    ClickInNamed(kMain, 168, 194); // "未分组"
    const QImage closedGroup = Region(main(), kUngroupedBuddies);
    ClickInNamed(kMain, 168, 194, true); // opened
    ASSERT_TRUE(RegionChanges(main(), kUngroupedBuddies, closedGroup, "all-06-fetion-group-open"));
    ClickInNamed(kMain, 188, 221); // "小三"
    ASSERT_TRUE(TypeInto(kMain, 500, 452, QRect(400, 430, 200, 40), "hello from Quillmate")); // the send box
    x.Key("ctrl+Return");
    const auto sms = peer.WaitSipc(
        [](const kvtest::SipcPacket& p) { return p.Method() == "M" && p.Header("N") == "SendSMS"; });
    ASSERT_TRUE(sms.has_value());
    EXPECT_EQ(sms->body, "hello from Quillmate");
    EXPECT_EQ(sms->Header("T"), "sip:100000003@fetion.com.cn;p=103");
    Shot("all-07-fetion-sent");

    // "商机搜寻": the search window finds the fixture site's companies.
    ClickInNamed(kMain, 172, 71);
    ASSERT_FALSE(x.WaitForWindow("^商机搜寻$").empty());
    ASSERT_TRUE(TypeInto("^商机搜寻$", 130, 47, kSearchKeyword, "abc"));
    ClickInNamed("^商机搜寻$", 528, 47); // "搜索"
    EXPECT_FALSE(x.WaitForWindow("返回123项$").empty());
    Shot("all-08-lead-search");
    ClickInNamed("^商机搜寻", 659, 7); // close
    EXPECT_TRUE(x.WaitUntilGone("^商机搜寻"));

    // The pages of the tool bar and of the outlook bar's other two pages.
    const struct {
        int x, y;
        const char* shot;
        bool outlookPage; // a page of the outlook bar: its buttons change, no page opens
    } clicks[] = {
        {221, 71, "all-09-leads", false},
        {269, 71, "all-10-follow-ups", false},
        {317, 71, "all-11-feedback", false},
        {61, 512, "all-12-sales-outlook", true}, // "销售相关"
        {61, 423, "all-13-follow-up-queries", false},
        {61, 485, "all-14-feedback-queries", false},
        {61, 534, "all-15-manager-outlook", true}, // "信息管家婆"
        {61, 198, "all-16-worklog", false},
        {61, 263, "all-17-accounts", false},
    };
    for (const auto& c : clicks) {
        x.Raise(main());
        if (c.outlookPage)
            EXPECT_TRUE(ClickAndSee(main(), c.x, c.y, kOutlook, c.shot)) << c.shot;
        else {
            ClickInNamed(kMain, c.x, c.y);
            EXPECT_TRUE(PageBarChanged(main(), c.shot)) << c.shot;
        }
    }

    // "退出": the Fetion page signs out as it closes, and the settings are written.
    const std::size_t before = peer.SipcPackets().size();
    x.Raise(main());
    ClickInNamed(kMain, 368, 71);
    EXPECT_EQ(program->Wait(), 0) << kvtest::ReadFile(dir.File("program.log"));
    // The program has ended: what it sent has arrived.
    EXPECT_TRUE(peer.WaitSipc([](const kvtest::SipcPacket& p) { return p.Method() == "R" && p.Header("X") == "0"; },
                              before)
                    .has_value());
    ExpectSettingsWritten();
    TKvProgConfig settings(dir.File("Config.Data"));
    ASSERT_EQ(settings.GetMailConfigCount(), 1);
    EXPECT_EQ(settings.GetMailConfig(0)->SMTPPort(), smtp.Port());

    TLiteConnection db;
    ConnectToDatabase(db);
    TLiteStatement rows(db, "select ContactName, RelationLevel from KVT0_Contact");
    ASSERT_TRUE(rows.Step());
    EXPECT_EQ(std::get<std::string>(rows.Column(0)), "Zhou Min");
    EXPECT_EQ(std::get<std::int64_t>(rows.Column(1)), 4);
    EXPECT_FALSE(rows.Step());
}

// "工作日志" and "账务管理" open from the main window, and a new work-log entry written in the editor shows in the
// page's grid and is stored.
TEST_F(Quillmate, TheWorkLogAndAccountsOpenAndANewEntryShowsInTheGrid)
{
    Start();
    const std::string prompt = x.WaitForWindow(kPrompt);
    ASSERT_FALSE(prompt.empty()) << kvtest::ReadFile(dir.File("program.log"));
    EnterPassword(prompt, "4629");
    ASSERT_FALSE(x.WaitForWindow(kMain).empty());
    CloseTip();
    const auto main = [this] { return x.WaitForWindow(kMain); };
    x.Raise(main());
    NotePageBar(main());

    // The outlook page "信息管家婆" with its two commands enabled, then each page.
    ASSERT_TRUE(ClickAndSee(main(), 61, 534, kOutlook, "worklog-1-outlook"));
    ClickInNamed(kMain, 61, 263); // "业务账务"
    EXPECT_TRUE(PageBarChanged(main(), "worklog-2-accounts"));
    ClickInNamed(kMain, 61, 198); // "工作日志"
    EXPECT_TRUE(PageBarChanged(main(), "worklog-3-worklog"));
    const QImage emptyGrid = Region(main(), kWorkLogGrid);

    // "新日志" opens the editor; the entry is typed and saved, and the editor closes.
    ClickInNamed(kMain, 166, 137);
    ASSERT_FALSE(x.WaitForWindow(kEditor).empty());
    ASSERT_TRUE(TypeInto(kEditor, 254, 108, QRect(200, 98, 110, 20), "sunny"));             // "天气心情："
    ASSERT_TRUE(TypeInto(kEditor, 564, 108, QRect(460, 98, 200, 20), "visited the plant")); // "主题："
    ASSERT_TRUE(TypeInto(kEditor, 364, 256, QRect(20, 140, 680, 300), "Met the buyer."));    // the body
    Shot("worklog-4-editor");
    ClickInNamed(kEditor, 46, 70); // "保存并关闭"
    EXPECT_TRUE(x.WaitUntilGone(kEditor));
    EXPECT_TRUE(RegionChanges(main(), kWorkLogGrid, emptyGrid, "worklog-5-saved"));

    // The main window still takes the mouse: "退出" on its tool bar ends the program.
    x.Raise(main());
    ClickInNamed(kMain, 368, 71);
    ASSERT_EQ(program->Wait(), 0) << kvtest::ReadFile(dir.File("program.log"));

    TLiteConnection database;
    ConnectToDatabase(database);
    TLiteStatement entry(database, "select Weather, subject, Context from KvT1_WorkLog");
    ASSERT_TRUE(entry.Step());
    EXPECT_EQ(entry.Column(0), SqlValue(std::string("sunny")));
    EXPECT_EQ(entry.Column(1), SqlValue(std::string("visited the plant")));
    kvtest::TempDir unpacked;
    EXPECT_THAT(KvWorkLogEntry::UnpackParts(std::get<SqlBlob>(entry.Column(2)).bytes, unpacked.Path()).Html,
                ::testing::HasSubstr("Met the buyer."));
    EXPECT_FALSE(entry.Step());
}
