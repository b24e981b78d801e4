// The texts the windows show for failures a user, a mail or a server can bring about, each a Chinese sentence (the
// system's, a library's or the server's own English text may follow in （）), each brought about where the user
// meets it and read off the window that shows it: a draft whose attachment count is no number (the compose window),
// an event handler's exception that is no standard one, a damaged settings file and a missing database engine (the
// start), a damaged mail index and an index the parser gets no room for (the mail page), the random source failing
// at the Fetion sign-in (the Fetion page), what a POP3 server brings into a receive (the receive dialog): a message
// far longer than listed, a reply or a line without end, no TLS where the account asks for it; and the database: a
// compaction while another program holds the file, on a disk with no room left and of a damaged file (the main
// window), a new lead on a list another program kept from being read (the lead page). The program's own boxes show
// what reaches the application's default handler.
#define OPENSSL_SUPPRESS_DEPRECATED // a failing random source is set through the method table
#include <openssl/rand.h>

#include <QScopeGuard>
#include <filesystem>
#include <functional>
#include <pugixml.hpp>

#include "KvFetionTest.h"
#include "KvWriteMailTest.h"

#include "Exception.h"
#include "FrameEmail.h"
#include "FrameFetion.h"
#include "FrmMain.h"
#include "KvAppPictures.h"
#include "KvConfig.h"
#include "KvDataModule.h"
#include "KvFetionPeer.h"
#include "KvLabel.h"
#include "KvMsgDlgs.h"
#include "KvSecrets.h"
#include "KvSjInfo.h"
#include "KvTestDatabase.h"
#include "KvToolBar.h"
#include "KvTreeView.h"
#include "SynBigTable.h"

namespace {

using namespace kvtest;

class ErrorTexts;

// A cause and the text a window shows for it; "<dir>" stands for the case's own folder, and a text ending in "…"
// is the beginning of what is shown (a library's detail follows that differs between its versions).
struct Cause {
    const char* name;
    QString (*bring)(ErrorTexts&); // brings the cause about and reads the text shown
    const char* shown;
};
void PrintTo(const Cause& c, std::ostream* os) { *os << c.name; }

const char* const kAccount = "a@example.com";

class ErrorTexts : public WriteMailWindow, public ::testing::WithParamInterface<Cause> {
public:
    void SetUp() override
    {
        WriteMailWindow::SetUp();
        // As the program's main has it: the default handler shows the message in the program's own box.
        UseMessageDialogForExceptions();
    }
    void TearDown() override
    {
        form.reset();
        if (mainWindow) {
            Application->SetMainForm(nullptr);
            mainWindow.reset();
        }
        module.reset();
        WriteMailWindow::TearDown();
    }

    // The text of the message box that came up, answered by the fixture's box answerer.
    QString BoxText()
    {
        if (!WaitFor([this] { return !boxes.Texts.empty(); }))
            return QStringLiteral("<no box>");
        return boxes.Texts.back();
    }
    QString InFolder(const QString& text) const
    {
        return QString(text).replace(QString::fromStdString(folder.Path()), QStringLiteral("<dir>"));
    }

    // The data module as the program's start makes it on the case's folder (the program's own files from the build's
    // program folder unless another is given): what it finds wrong goes to the default handler's box.
    void StartDataModule(const std::string& programFolder = ProgramDir())
    {
        module = std::make_unique<TKvDModule>(TKvFolders{programFolder + "/", folder.Path() + "/"},
                                              [](const std::string& m) { Application->ShowException(Exception(m)); });
        module->ImageList1 = KvAppPictures::MakeImageList1();
    }
    // Another program's connection to the case's database, through the engine the data module loaded.
    std::unique_ptr<TLiteConnection> OtherProgram() const
    {
        auto other = std::make_unique<TLiteConnection>();
        other->ClientLibrary = ProgramDir() + "/libKvDbEngine.so";
        other->Database = folder.Database();
        other->Password = DatabaseKey();
        other->Connect();
        return other;
    }
    // The main window as the program shows it once the password was given, active.
    TFormMain* OpenMainWindow()
    {
        StartDataModule();
        module->ProgConfig()->SetShowDayTip(false);
        mainWindow.reset(Create<TFormMain>(nullptr));
        Application->SetMainForm(mainWindow.get());
        mainWindow->Show();
        mainWindow->activateWindow();
        (void)QTest::qWaitForWindowActive(mainWindow.get(), WaitLimitMs());
        return mainWindow.get();
    }
    // A window of the case's own, shown and active, for a page.
    void ShowForm()
    {
        form->Show();
        form->activateWindow();
        (void)QTest::qWaitForWindowActive(form.get(), WaitLimitMs());
    }

    // The mail page with the one account (its POP3 server the scripted one on the port), on a window of its own: it
    // opens the account's store as it is made. Then the account is chosen in the tree as a user does.
    TFrameEmailManage* OpenMailPage(int pop3Port = 110, bool ssl = false, const std::function<void()>& beforePage = {})
    {
        StartDataModule();
        TMailAccountForm account;
        account.EmailAddress = kAccount;
        account.Pop3Server = "127.0.0.1";
        account.SMTPServer = "127.0.0.1";
        account.Pop3Port = pop3Port;
        account.POP3SSL = ssl;
        account.PWD = "pw";
        module->ProgConfig()->AddMailAccountFrom(account);
        form = MakeForm(Bounds(10, 10, 900, 640));
        if (beforePage)
            beforePage();
        auto* page = new TFrameEmailManage(form.get());
        page->SetParent(form.get());
        ShowForm();
        TKvTreeNode* node = page->ttreemailAccount->Items().GetItem(0);
        // The rows have their places once the tree has painted.
        (void)WaitFor([node] { return !node->ItemRect.IsEmpty(); });
        ClickAccountNode(page, node);
        return page;
    }

    // "收取" on the mail page against the scripted server, until the dialog's button reads "完成".
    TFrmGetMails* Receive(const Pop3Script& script, bool ssl, std::unique_ptr<ScriptedPeer>& peer)
    {
        peer = std::make_unique<ScriptedPeer>([&script](PeerConnection& c) { ServePop3(c, script); });
        TFrameEmailManage* page = OpenMailPage(peer->Port(), ssl);
        ClickToolButton(page->KvToolBar1, 0);
        const std::vector<TFrmGetMails*> dialogs = ReceiveDialogsOf(page);
        if (dialogs.size() != 1)
            return nullptr;
        QPointer<TFrmGetMails> dialog = dialogs.front();
        if (!WaitFor([&] { return dialog && dialog->KvSpeedButton1->Caption() == "完成"; }))
            return nullptr;
        RenderToPng(dialog, "ErrorTexts_" + QString::fromLatin1(GetParam().name));
        return dialog;
    }
    // The receive dialog's state once the receive has ended.
    static QString ReceiveState(ErrorTexts& t, const Pop3Script& script)
    {
        std::unique_ptr<ScriptedPeer> peer;
        TFrmGetMails* dialog = t.Receive(script, false, peer);
        if (!dialog)
            return QStringLiteral("<no receive ended>");
        return dialog->KvLabel3->Caption();
    }
    // The box over the receive dialog once the receive has ended.
    static QString ReceiveBox(ErrorTexts& t, const Pop3Script& script, bool ssl = false)
    {
        std::unique_ptr<ScriptedPeer> peer;
        if (!t.Receive(script, ssl, peer))
            return QStringLiteral("<no receive ended>");
        return t.BoxText();
    }

    // ---- the causes

    // "从草稿加载" with a draft whose attachment count is not a number.
    static QString DraftCountNoNumber(ErrorTexts& t)
    {
        const std::string file = t.folder.File("damaged.mbk");
        {
            TSynBigTableString table(file, 128);
            table.Add("someone@example.com", "SendTo");
            table.Add("x", "AttacheCount");
            table.UpdateToFile(true);
        }
        TOpenDialog::Answer = [file](TOpenDialog& dialog) {
            dialog.FileName = QString::fromStdString(file);
            return true;
        };
        ChooseMenu(QStringLiteral("邮件"), QStringLiteral("从草稿加载"));
        return t.BoxText();
    }

    // A click whose handler throws what is no standard exception.
    static QString HandlerThrowsNoStandardException(ErrorTexts& t)
    {
        t.form = MakeForm(Bounds(100, 100, 200, 80));
        auto* button = new TKvSpeedButton(t.form.get());
        button->SetBounds(10, 10, 80, 22);
        button->SetParent(t.form.get());
        button->OnClick = [](TObject*) { throw 42; };
        t.ShowForm();
        MouseMove(button, TPoint(40, 5));
        MouseClick(button, TPoint(40, 11));
        return t.BoxText();
    }

    // The program starts on a settings file that is set aside.
    static QString Settings(ErrorTexts& t, const std::string& bytes)
    {
        WriteFile(t.folder.File("Config.Data"), bytes);
        t.StartDataModule();
        return t.InFolder(t.BoxText());
    }
    static QString SettingsNotDeciphered(ErrorTexts& t) { return Settings(t, "short"); }
    static QString SettingsWithoutRoot(ErrorTexts& t)
    {
        return Settings(t, KvConfigFile::Encipher("<?xml version=\"1.0\"?><Other/>", KvSecrets::ConfigKey()));
    }
    static QString SettingsNoXml(ErrorTexts& t)
    {
        return Settings(t, KvConfigFile::Encipher("no settings here", KvSecrets::ConfigKey()));
    }

    // The mail page opens the store of an account whose index is set aside.
    static QString MailIndex(ErrorTexts& t, const std::string& bytes, const std::function<void()>& beforePage = {})
    {
        const std::string account = t.folder.Path() + "/Mails/" + kAccount;
        std::filesystem::create_directories(account);
        WriteFile(account + "/MailRs.Cfg", bytes);
        t.OpenMailPage(110, false, beforePage);
        return t.InFolder(t.BoxText());
    }
    static QString MailIndexWithoutRoot(ErrorTexts& t) { return MailIndex(t, "no index here"); }
    static QString MailIndexNoXml(ErrorTexts& t) { return MailIndex(t, "<a@example.com><ReciveBox></a@example.com>"); }

    // The parser gets no room for the index the mail page opens: the first block it asks for after the settings are
    // read is refused.
    static QString MailIndexNoRoom(ErrorTexts& t)
    {
        std::string index = "<a@example.com><ReciveBox>";
        for (int i = 0; i < 20; ++i)
            index += "<MailRecord HasRead=\"True\" Subject=\"s" + std::to_string(i) + "\"/>";
        index += "</ReciveBox></a@example.com>";
        static const auto allocate = pugi::get_memory_allocation_function();
        static bool refuse = false;
        const auto deallocate = pugi::get_memory_deallocation_function();
        pugi::set_memory_management_functions(
            [](std::size_t size) -> void* { return std::exchange(refuse, false) ? nullptr : allocate(size); },
            deallocate);
        const auto restore = qScopeGuard([deallocate] {
            refuse = false;
            pugi::set_memory_management_functions(allocate, deallocate);
        });
        return MailIndex(t, index, [] { refuse = true; });
    }

    // The random source fails when the Fetion sign-in answers the service's challenge.
    static QString NoRandomBytes(ErrorTexts& t)
    {
        t.StartDataModule();
        static RAND_METHOD failing = {};
        failing.bytes = [](unsigned char*, int) { return 0; };
        failing.pseudorand = failing.bytes;
        const RAND_METHOD* before = RAND_get_rand_method();
        const auto restore = qScopeGuard([before] { RAND_set_rand_method(before); });
        FetionPeerOptions options;
        // The register that the challenge answers: the sign-in's secure requests are over by then.
        options.sipc = [](SipcLink&, const SipcPacket& packet) {
            if (packet.Method() == "R")
                RAND_set_rand_method(&failing);
            return false;
        };
        FetionPeer peer(FetionTestAccount(), std::move(options));
        t.form = MakeForm(Bounds(20, 20, 780, 540));
        // The page goes before the service it is connected to.
        const auto closePage = qScopeGuard([&t] { t.form.reset(); });
        auto* page = new TFetionFrame(t.form.get());
        page->SetParent(t.form.get());
        UseService(*page->KvFetion1, peer);
        t.ShowForm();
        Click(page->KvSkinEdit1);
        Type(page->KvSkinEdit1, QString::fromStdString(peer.Account().mobileNo));
        Click(page->KvPasswordEdit1);
        Type(page->KvPasswordEdit1, QString::fromStdString(peer.Account().password));
        Click(page->KvSpeedButton5);
        return t.BoxText();
    }

    // The program starts from a folder without its database engine.
    static QString NoDatabaseEngine(ErrorTexts& t)
    {
        const std::string program = t.folder.File("program");
        std::filesystem::create_directories(program);
        t.StartDataModule(program);
        return t.InFolder(t.BoxText());
    }

    // "系统" → "收缩数据库" on the main window.
    static QString Compact(TFormMain* main, ErrorTexts& t)
    {
        ChooseMenuIn(main->KvMenuBar1, QStringLiteral("系统"), QStringLiteral("收缩数据库"));
        return t.BoxText();
    }
    static QString CompactionWhileAnotherProgramHoldsTheFile(ErrorTexts& t)
    {
        TFormMain* main = t.OpenMainWindow();
        const auto other = t.OtherProgram();
        other->ExecuteDirect("begin immediate");
        return Compact(main, t);
    }
    static QString CompactionOnADiskWithNoRoomLeft(ErrorTexts& t)
    {
        TFormMain* main = t.OpenMainWindow();
        FileSizeLimit noRoom(4096);
        return Compact(main, t);
    }
    static QString CompactionOfADamagedFile(ErrorTexts& t)
    {
        TFormMain* main = t.OpenMainWindow();
        std::FILE* file = std::fopen(t.folder.Database().c_str(), "r+b");
        if (!file)
            return QStringLiteral("<no database>");
        const std::string garbage(100, '\x5A');
        std::fwrite(garbage.data(), 1, garbage.size(), file);
        std::fclose(file);
        return Compact(main, t);
    }

    // "新增" on the lead page after another program held the database while a region was chosen, so that its list
    // could not be read.
    static QString NewLeadOnAListNotRead(ErrorTexts& t)
    {
        t.StartDataModule();
        t.form = MakeForm(Bounds(10, 10, 900, 640));
        auto* page = new TFrameSjInfo(t.form.get());
        page->SetParent(t.form.get());
        t.ShowForm();
        TKvTreeNode* country = page->KvTreeView1->Items().GetItem(0);
        const auto click = [page](TKvTreeNode* node) {
            (void)WaitFor([node] { return !node->ItemRect.IsEmpty(); });
            const TRect r = node->ItemRect;
            MouseClick(page->KvTreeView1, TPoint(r.Right - 10, (r.Top + r.Bottom) / 2));
        };
        click(country->GetItem(1)); // a province without leads: the boxes show it, so that "新增" has a region
        {
            const auto other = t.OtherProgram();
            other->ExecuteDirect("begin exclusive");
            click(country->GetItem(0));
            if (!WaitFor([&t] { return !t.boxes.Texts.empty(); }))
                return QStringLiteral("<the list was read>");
            if (!t.boxes.Texts.front().endsWith(QStringLiteral("（database is locked）")))
                return QStringLiteral("<another failure: %1>").arg(t.boxes.Texts.front());
        }
        t.boxes.Texts.clear();
        ClickToolButton(page->KvToolBar1, TFrameSjInfo::kNewButton);
        return t.BoxText();
    }

    // What a POP3 server brings into a receive.
    static QString MessageFarLongerThanListed(ErrorTexts& t)
    {
        Pop3Script script;
        script.Messages = {{"U1", TestMessage(1)}};
        script.EndlessRetr = 1;
        return ReceiveState(t, script);
    }
    static QString ListingWithoutEnd(ErrorTexts& t)
    {
        Pop3Script script;
        script.Messages = {{"U1", TestMessage(1)}};
        script.EndlessUidl = true;
        return ReceiveBox(t, script);
    }
    static QString GreetingWithoutEnd(ErrorTexts& t)
    {
        Pop3Script script;
        script.EndlessGreeting = true;
        return ReceiveBox(t, script);
    }
    static QString NoTlsWhereTheAccountAsksForIt(ErrorTexts& t) { return ReceiveBox(t, Pop3Script(), true); }

    DatabaseFolder folder;
    std::unique_ptr<TKvDModule> module;
    std::unique_ptr<TFormMain> mainWindow;
    std::unique_ptr<TForm> form;
    ExceptionBoxScope programBox{nullptr}; // the test's own box comes back after the case
};

TEST_P(ErrorTexts, AWindowShowsTheCauseInChinese)
{
    const Cause& c = GetParam();
    const QString shown = c.bring(*this);
    QString beginning = QString::fromUtf8(c.shown);
    if (!beginning.endsWith(u'…')) {
        EXPECT_EQ(shown.toStdString(), c.shown);
        return;
    }
    beginning.chop(1);
    EXPECT_TRUE(shown.startsWith(beginning)) << shown.toStdString();
}

const Cause kCauses[] = {
    {"ADraftsAttachmentCountIsNoNumber", &ErrorTexts::DraftCountNoNumber, "“x”不是有效的整数值"},
    {"AHandlerThrowsNoStandardException", &ErrorTexts::HandlerThrowsNoStandardException, "发生未知错误"},
    {"ASettingsFileThatDoesNotDecipher", &ErrorTexts::SettingsNotDeciphered,
     "设置文件已损坏（无法解密：Decrypt stream error.），已另存为 <dir>/Config.Data.damaged，程序将使用默认设置。"},
    {"ASettingsFileWithoutItsRoot", &ErrorTexts::SettingsWithoutRoot,
     "设置文件已损坏（没有 ProgramConfig 元素），已另存为 <dir>/Config.Data.damaged，程序将使用默认设置。"},
    {"ASettingsFileThatIsNoXml", &ErrorTexts::SettingsNoXml,
     "设置文件已损坏（XML 格式错误：No document element found），已另存为 <dir>/Config.Data.damaged，程序将使用默认设置。"},
    {"AMailIndexWithoutItsRoot", &ErrorTexts::MailIndexWithoutRoot,
     "邮件索引已损坏（没有根元素），已另存为 <dir>/Mails/a@example.com/MailRs.Cfg.damaged，索引已按邮件文件重建。"},
    {"AMailIndexThatIsNoXml", &ErrorTexts::MailIndexNoXml,
     "邮件索引已损坏（XML 格式错误，第 28 字节：Start-end tags mismatch），已另存为 "
     "<dir>/Mails/a@example.com/MailRs.Cfg.damaged，索引已按邮件文件重建。"},
    {"AMailIndexTheParserHasNoRoomFor", &ErrorTexts::MailIndexNoRoom,
     "邮件索引已损坏（内存不足），已另存为 <dir>/Mails/a@example.com/MailRs.Cfg.damaged，索引已按邮件文件重建。"},
    {"NoRandomBytes", &ErrorTexts::NoRandomBytes, "无法取得随机数据"},
    {"AMessageFarLongerThanListed", &ErrorTexts::MessageFarLongerThanListed,
     "第1封邮件下载失败：邮件超过了允许的 1048978 字节（服务器列出的大小：201 字节），连接已断开"},
    {"AListingOfIdsWithoutEnd", &ErrorTexts::ListingWithoutEnd,
     "发生错误：服务器的应答过长（超过 16 MiB 或 1000000 行），连接已断开"},
    {"AGreetingWithoutEnd", &ErrorTexts::GreetingWithoutEnd,
     "发生错误：服务器发来的一行过长（Received line is too long）"},
    {"NoTlsWhereTheAccountAsksForIt", &ErrorTexts::NoTlsWhereTheAccountAsksForIt,
     "发生错误：安全连接失败（TLS handshake failed…"},
    {"NoDatabaseEngineAtTheStart", &ErrorTexts::NoDatabaseEngine,
     "无法加载数据库引擎，程序文件缺失或已损坏，请重新安装本程序（Cannot load client DLL: <dir>/program/libKvDbEngine.so）"},
    {"ACompactionWhileAnotherProgramHoldsTheFile", &ErrorTexts::CompactionWhileAnotherProgramHoldsTheFile,
     "数据库文件正被其他程序使用，操作未完成，请关闭使用它的其他程序或稍后再试（database is locked）"},
    {"ACompactionOnADiskWithNoRoomLeft", &ErrorTexts::CompactionOnADiskWithNoRoomLeft,
     "读写数据库文件时出错，操作未完成，请检查磁盘是否已满或已损坏后再试（disk I/O error）"},
    {"ACompactionOfADamagedFile", &ErrorTexts::CompactionOfADamagedFile,
     "数据库文件已损坏，或不是本程序的数据库，操作未完成，请退出程序，用备份的数据库文件替换它后重新启动"
     "（file is not a database）"},
    {"ANewLeadOnAListAnotherProgramKeptFromBeingRead", &ErrorTexts::NewLeadOnAListNotRead,
     "数据列表没有打开，无法进行此操作，请重新选择要显示的数据或重新打开本页后再试"
     "（Cannot perform this operation on a closed dataset）"},
};

INSTANTIATE_TEST_SUITE_P(Causes, ErrorTexts, ::testing::ValuesIn(kCauses),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
