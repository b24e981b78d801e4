// The main window and the page factory, with stand-in pages under the designed class names: one page per caption,
// the mail page's account check, the commands of pages not built yet, closing with pages open, the lock, the
// compaction and backup commands, and the window as it looks.
#include "KvAppWindowsTest.h"

#include <QPointer>
#include <QScopeGuard>
#include <filesystem>

#include "FrmMain.h"
#include "KvBaseFrame.h"
#include "KvBuildSettings.h"
#include "KvConfig.h"
#include "KvCurFuncLibsForms.h"
#include "KvEdits.h"
#include "KvFrameBar.h"
#include "KvFrmLock.h"
#include "KvFrmSjSx.h"
#include "KvFrmSkin.h"
#include "KvFrmAbout.h"
#include "KvFrmTip.h"
#include "KvLabel.h"
#include "KvOutLookBar.h"
#include "KvSpeedButton.h"
#include "KvSplitter.h"
#include "KvStatusBar.h"
#include "KvToolBar.h"
#include "KvTestConnection.h"
#include "LiteConnection.h"
#include "Menus.h"

namespace fs = std::filesystem;

namespace {

// A page standing in for one not built yet: it knows its mode and can run the message loop while it goes, as the
// Fetion page does when it signs out.
class TStandInPage : public TKvFrame {
public:
    explicit TStandInPage(TComponent* owner) : TKvFrame(owner) { ++Alive; }
    ~TStandInPage() override
    {
        if (PumpsWhileFreed)
            kvtest::Pump(30);
        --Alive;
    }
    bool FeedbackMode = false;
    bool PumpsWhileFreed = false;
    static int Alive;
};
int TStandInPage::Alive = 0;

const char* const kPageClasses[] = {"TFrameRenMai", "TFrameEmailManage", "TFetionFrame", "TFrameSjInfo", "TFramGD",
                                    "TFramFeedBack", "TFrameWorkLog",     "TFramZw",      "TFramGdQuery"};

class FrmMain : public kvtest::AppWindows {
protected:
    void SetUp() override
    {
        AppWindows::SetUp();
        dm->ProgConfig()->SetShowDayTip(false);
        fs::copy_file(kvtest::ProgramDir() + "/Quillmate.chm", db.File("Quillmate.chm"));
    }
    void TearDown() override
    {
        TKvProgConfig::RunAccountDialog = nullptr;
        KvCurFuncLibs::UnregisterFrameClasses();
        AppWindows::TearDown();
    }

    static void RegisterStandIns()
    {
        for (const char* name : kPageClasses)
            KvCurFuncLibs::RegisterFrameClass(
                name, {[](TComponent* owner) { return new TStandInPage(owner); },
                       [](TKvFrame* page) { static_cast<TStandInPage*>(page)->FeedbackMode = true; }});
    }

    TFormMain* OpenMain()
    {
        TFormMain* main = nullptr;
        EXPECT_TRUE(OpenMainWindow(main));
        return main;
    }

    // Chooses an item of the main menu as a user does: a click on its entry of the menu bar, then on the item.
    static void ChooseFromMenu(TFormMain* main, const char* entry, const char* item)
    {
        TKvMenuBar* bar = main->KvMenuBar1;
        for (int i = 0; i < bar->EntryCount(); ++i) {
            TKvMenu* menu = bar->Entry(i).Menu;
            if (menu->Items()->Caption() != QString::fromUtf8(entry))
                continue;
            const TRect r = bar->Entry(i).ItemRect;
            const TPoint at((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
            kvtest::MouseMove(bar, at);
            kvtest::MouseClick(bar, at);
            TKvMenuPopWindow* root = menu->RootWindow();
            ASSERT_NE(root, nullptr) << entry;
            for (TKvMenuItem* choice : menu->Items()->VisibleItems()) {
                if (choice->Caption() != QString::fromUtf8(item))
                    continue;
                const TPoint p((choice->ItemRect.Left + choice->ItemRect.Right) / 2,
                               (choice->ItemRect.Top + choice->ItemRect.Bottom) / 2);
                kvtest::MouseMove(root, p - TPoint(1, 0));
                kvtest::MouseMove(root, p);
                kvtest::MouseClick(root, p);
                return;
            }
            FAIL() << item;
        }
        FAIL() << entry;
    }

    static std::vector<TFrmTip*> Tips()
    {
        std::vector<TFrmTip*> tips;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* tip = dynamic_cast<TFrmTip*>(w); tip && tip->isVisible())
                tips.push_back(tip);
        return tips;
    }

    TKvFrame* Show(TFormMain* main, const char* caption, bool& created)
    {
        return KvCurFuncLibs::ShowModuleFrame(QString::fromUtf8(caption), main->KvFormClient2, main->KvFrameBar1,
                                              created);
    }
};

} // namespace

TEST_F(FrmMain, AnOpenPageIsBroughtToTheFront)
{
    RegisterStandIns();
    TFormMain* main = OpenMain();
    bool created = false;
    TKvFrame* contacts = Show(main, "人脉管理", created);
    ASSERT_NE(contacts, nullptr);
    EXPECT_TRUE(created);
    EXPECT_EQ(contacts->Caption(), QStringLiteral("人脉管理"));
    EXPECT_EQ(contacts->Parent(), main->KvFormClient2);
    EXPECT_EQ(contacts->Owner(), main->KvFormClient2);
    TKvFrame* leads = Show(main, "商机资料", created);
    EXPECT_EQ(main->KvFrameBar1->ActiveIndex(), main->KvFrameBar1->IndexOfFrame(leads));

    EXPECT_EQ(Show(main, "人脉管理", created), contacts);
    EXPECT_FALSE(created);
    EXPECT_EQ(main->KvFrameBar1->GetFrameCount(), 2);
    EXPECT_EQ(main->KvFrameBar1->ActiveIndex(), main->KvFrameBar1->IndexOfFrame(contacts));
    EXPECT_TRUE(contacts->isVisible());
}

TEST_F(FrmMain, AnUnknownCaptionMakesNoPage)
{
    RegisterStandIns();
    TFormMain* main = OpenMain();
    for (bool before : {true, false}) {
        bool created = before;
        EXPECT_EQ(Show(main, "商机搜索", created), nullptr);
        EXPECT_EQ(created, before);
    }
    EXPECT_EQ(main->KvFrameBar1->GetFrameCount(), 0);
}

TEST_F(FrmMain, TheTwoQueryPagesAreTwoPagesOnlyTheSecondInFeedbackMode)
{
    RegisterStandIns();
    TFormMain* main = OpenMain();
    bool created = false;
    auto* followUps = static_cast<TStandInPage*>(Show(main, "跟单查询", created));
    auto* feedback = static_cast<TStandInPage*>(Show(main, "反馈查询", created));
    ASSERT_NE(followUps, nullptr);
    ASSERT_NE(feedback, nullptr);
    EXPECT_NE(followUps, feedback);
    EXPECT_FALSE(followUps->FeedbackMode);
    EXPECT_TRUE(feedback->FeedbackMode);
    EXPECT_EQ(main->KvFrameBar1->GetFrameCount(), 2);
}

TEST_F(FrmMain, TheMailPageNeedsAnAccount)
{
    RegisterStandIns();
    TFormMain* main = OpenMain();
    int dialogs = 0;
    bool answer = false;
    TKvProgConfig::RunAccountDialog = [&](TMailAccountForm& form) {
        ++dialogs;
        form.EmailAddress = "zs@example.com";
        return answer;
    };
    bool created = false;
    EXPECT_EQ(Show(main, "邮件管理", created), nullptr);
    EXPECT_FALSE(created);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(main->KvFrameBar1->GetFrameCount(), 0);
    answer = true;
    EXPECT_NE(Show(main, "邮件管理", created), nullptr);
    EXPECT_TRUE(created);
    EXPECT_EQ(dialogs, 2);
}

TEST_F(FrmMain, RegisteredPagesOpenFromTheirButtonsAndMenuItems)
{
    RegisterStandIns();
    TFormMain* main = OpenMain();
    main->KvOutLookBar1->SetActivePageIndex(0);
    kvtest::MouseClick(main->KvSpeedButton1, TPoint(40, 20));
    main->MenuItem("N23")->Click();
    ASSERT_EQ(main->KvFrameBar1->GetFrameCount(), 2);
    EXPECT_EQ(main->KvFrameBar1->GetFrame(0)->Caption(), QStringLiteral("人脉管理"));
    EXPECT_EQ(main->KvFrameBar1->GetFrame(1)->Caption(), QStringLiteral("业务跟随"));
}

TEST_F(FrmMain, ClosingFreesEveryPageEvenWhenOneRunsTheLoopWhileItGoes)
{
    RegisterStandIns();
    TFormMain* main = OpenMain();
    bool created = false;
    Show(main, "人脉管理", created);
    auto* fetion = static_cast<TStandInPage*>(Show(main, "飞信", created));
    Show(main, "工作日志", created);
    fetion->PumpsWhileFreed = true;
    ASSERT_EQ(TStandInPage::Alive, 3);
    // While the middle page goes, the page bar is painted and clicked; a timer that comes later (a slow machine)
    // goes with the window.
    QTimer::singleShot(10, main, [main] {
        main->KvFrameBar1->Repaint();
        kvtest::MouseClick(main->KvFrameBar1, TPoint(20, 10));
    });
    TCloseAction action = caHide;
    main->FormClose(main, action);
    EXPECT_EQ(TStandInPage::Alive, 0);
    EXPECT_EQ(main->KvFrameBar1->GetFrameCount(), 0);
    EXPECT_EQ(main->KvFrameBar1->ActiveIndex(), -1);
}

TEST_F(FrmMain, TheLockCoversTheWindowAndHidesTheOthersUntilTheRightPassword)
{
    TFormMain* main = OpenMain();
    KvCurFuncLibs::ShowTipOfDay();
    QPointer<TFrmTip> tip;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = dynamic_cast<TFrmTip*>(w))
            tip = t;
    ASSERT_TRUE(tip);
    ASSERT_TRUE(tip->isVisible());

    bool tipHidden = false, covered = false;
    kvtest::ModalScript script;
    script.On<TFormLock>([&](TFormLock* form) {
        tipHidden = !tip->isVisible();
        for (TControl* c : main->ControlList())
            if (dynamic_cast<KvFormClient*>(c) && c != main->KvFormClient1 && c->isVisible() && c->Align() == alClient)
                covered = true;
        kvtest::RenderToPng(main, "app-main-locked");
        EXPECT_TRUE(kvtest::WaitFor([form] { return form->KvPasswordEdit1->Focused(); }));
        kvtest::Type(form, "4629");
        kvtest::Key(form, Qt::Key_Return);
    });
    script.Run([main] { main->N3Click(main); });
    EXPECT_TRUE(tipHidden);
    EXPECT_TRUE(covered);
    ASSERT_TRUE(tip);
    EXPECT_TRUE(tip->isVisible());
    int clientAreas = 0;
    for (TControl* c : main->ControlList())
        clientAreas += dynamic_cast<KvFormClient*>(c) != nullptr;
    EXPECT_EQ(clientAreas, 1);
}

TEST_F(FrmMain, CompactionReportsSuccessOnlyWhenItWorked)
{
    TFormMain* main = OpenMain();
    kvtest::ExpectedExceptions exceptions;
    kvtest::ModalScript done;
    done.On<TMsgForm>(kvtest::AnswerBox);
    done.Run([main] { main->N11Click(main); });
    EXPECT_EQ(done.boxTexts, std::vector<QString>{QStringLiteral("数据收缩成功！")});
    EXPECT_EQ(done.boxCaptions, std::vector<QString>{QStringLiteral("消息")});
    EXPECT_TRUE(exceptions.messages.empty());

    TLiteConnection other;
    kvtest::ConnectDirect(other, db);
    other.ExecuteDirect("begin immediate");
    main->N11Click(main); // no message box: the engine's error goes to the default handler
    other.ExecuteDirect("rollback");
    ASSERT_EQ(exceptions.messages.size(), 1u);
    EXPECT_NE(exceptions.messages[0].find("locked"), std::string::npos) << exceptions.messages[0];
}

TEST_F(FrmMain, TheBackupCommandWritesTheChosenFile)
{
    TFormMain* main = OpenMain();
    kvtest::TempDir out;
    QString answer;
    main->AskBackupFile = [&answer] { return answer; };
    main->N5Click(main); // cancelled: nothing
    EXPECT_TRUE(fs::is_empty(out.Path()));

    answer = QString::fromStdString(out.File("backup.bak"));
    main->N5Click(main);
    const std::string backup = kvtest::ReadFile(out.File("backup.bak"));
    ASSERT_GE(backup.size(), 17u);
    EXPECT_EQ(backup.substr(backup.size() - 16), "KV_UserData_Back");

    answer = QString::fromStdString(db.Database());
    {
        kvtest::ExpectedExceptions exceptions;
        main->N5Click(main);
        ASSERT_EQ(exceptions.messages.size(), 1u);
        EXPECT_EQ(exceptions.messages[0], "不能备份到正在使用的数据库文件");
    }
    EXPECT_TRUE(main->MenuItem("N5")->Parent() == main->MenuItem("N1"));
    EXPECT_EQ(main->MenuItem("N1")->IndexOf(main->MenuItem("N5")),
              main->MenuItem("N1")->IndexOf(main->MenuItem("N11")) + 1);
}

TEST_F(FrmMain, TheWindowAsDesigned)
{
    RegisterStandIns();
    TFormMain* main = OpenMain();
    EXPECT_EQ(main->Caption(), QStringLiteral("Trovix----Pelmatic"));
    EXPECT_EQ(main->Constraints().MinWidth, 500);
    EXPECT_EQ(main->Constraints().MinHeight, 416);
    EXPECT_EQ(main->KvMenuBar1->Height(), 18);
    EXPECT_EQ(main->KvToolBar1->Height(), 48);
    EXPECT_EQ(main->KvOutLookBar1->Width(), 121);
    EXPECT_EQ(main->KvOutLookBar1->Color(), TColor(16644336));
    EXPECT_EQ(main->KvFrameBar1->Height(), 22);
    EXPECT_EQ(main->KvStatusBar1->Height(), 20);
    EXPECT_EQ(main->KvStatusBar1->Panels().Items(0)->Text(), QStringLiteral("Pelmatic-----Velmora工作室作品"));
    EXPECT_EQ(main->KvSplitter1->MinSize(), 300);
    EXPECT_EQ(main->KvOutLookBar1->PageCount(), 3);
    EXPECT_EQ(main->KvOutLookBar1->ActivePageIndex(), 0);
    EXPECT_EQ(main->KvToolBar1->Buttons().Count(), 10);
    EXPECT_EQ(main->KvToolBar1->Buttons().GetItem(3)->ToolStyle(), Kv_Split);
    EXPECT_EQ(main->KvToolBar1->Buttons().GetItem(1)->Caption(), QStringLiteral("邮件管理"));

    bool created = false;
    Show(main, "人脉管理", created);
    Show(main, "业务跟随", created);
    kvtest::Pump(20);
    const QImage image = kvtest::RenderToPng(main, "app-main");
    // The outlook page's background, right of its buttons.
    const TPoint inPage = main->KvOutLookBar1->ClientToScreen(TPoint(116, 300));
    const QPoint at = main->mapFromGlobal(inPage);
    EXPECT_EQ(QColor(image.pixel(at)), QColor(240, 248, 253));
    // The page bar lists both pages.
    EXPECT_EQ(main->KvFrameBar1->GetFrameCount(), 2);
}

// ---- the menu's commands, clicked and their effect checked

TEST_F(FrmMain, SecuritySettingsChangesThePasswordInItsDialog)
{
    TFormMain* main = OpenMain();
    kvtest::ModalScript script;
    QString caption;
    script.On<TFormLock>([&caption](TFormLock* form) {
        caption = form->Caption();
        EXPECT_TRUE(kvtest::WaitFor([form] { return form->KvPasswordEdit1->Focused(); }));
        kvtest::Type(form, "4629");
        kvtest::Key(form, Qt::Key_Return);
        kvtest::Type(form, "x7");
        kvtest::Key(form, Qt::Key_Return);
        kvtest::Type(form, "x7");
        kvtest::Key(form, Qt::Key_Return);
    });
    script.Run([main] { ChooseFromMenu(main, "系统", "安全设置"); });
    EXPECT_EQ(caption, QStringLiteral("设置密码"));
    EXPECT_EQ(dm->LockPassword, std::optional<std::string>("x7"));
    TLiteStatement stored(dm->DbConnection.Lite(), "select PassWord from Quillmate");
    ASSERT_TRUE(stored.Step());
    EXPECT_EQ(std::get<std::string>(stored.Column(0)), "x7");
}

TEST_F(FrmMain, MailSettingsAddsTheFirstAccountAndThenEditsIt)
{
    TFormMain* main = OpenMain();
    int added = 0;
    std::vector<std::string> edited;
    TKvProgConfig::RunAccountDialog = [&added](TMailAccountForm& form) {
        ++added;
        form.EmailAddress = "zs@example.com";
        form.SMTPServer = "smtp.example.com";
        return true;
    };
    TKvProgConfig::RunEditAccountDialog = [&edited](TKvMailConfig& account) {
        edited.push_back(account.EmailAddress());
    };
    const auto restore = qScopeGuard([] { TKvProgConfig::RunEditAccountDialog = nullptr; });
    ChooseFromMenu(main, "工具配置", "邮箱配置");
    EXPECT_EQ(added, 1);
    ASSERT_EQ(dm->ProgConfig()->GetMailConfigCount(), 1);
    EXPECT_EQ(dm->ProgConfig()->GetMailConfig(0)->EmailAddress(), "zs@example.com");
    ChooseFromMenu(main, "工具配置", "邮箱配置");
    EXPECT_EQ(added, 1);
    EXPECT_EQ(edited, std::vector<std::string>{"zs@example.com"}) << "the second time edits the account";
    EXPECT_EQ(dm->ProgConfig()->GetMailConfigCount(), 1);
}

TEST_F(FrmMain, TheTipOfTheDayComesForwardInsteadOfASecondOne)
{
    TFormMain* main = OpenMain();
    ChooseFromMenu(main, "帮助", "每日一贴");
    ASSERT_EQ(Tips().size(), 1u);
    TFrmTip* tip = Tips().front();
    EXPECT_EQ(tip->PopupParent(), main) << "the main window's tip stays above it";
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main, kvtest::WaitLimitMs()));
    ChooseFromMenu(main, "帮助", "每日一贴");
    EXPECT_EQ(Tips(), std::vector<TFrmTip*>{tip});
    EXPECT_TRUE(QTest::qWaitForWindowActive(tip, kvtest::WaitLimitMs())) << "the open tip comes forward";
    kvtest::Key(tip, Qt::Key_Escape);
    EXPECT_TRUE(kvtest::WaitFor([] { return Tips().empty(); })) << "Esc is its 关闭";
}

TEST_F(FrmMain, TheTipAtStartComesOnceTheWindowIsOnTheScreenAboveIt)
{
    dm->ProgConfig()->SetShowDayTip(true);
    auto* main = Create<TFormMain>(Application);
    Application->SetMainForm(main);
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_TRUE(Tips().empty()) << "not before the main window shows";
    main->Show();
    ASSERT_TRUE(kvtest::WaitFor([] { return Tips().size() == 1; }));
    TFrmTip* tip = Tips().front();
    EXPECT_EQ(tip->PopupParent(), main);
    EXPECT_EQ(tip->windowHandle()->transientParent(), main->windowHandle());
    EXPECT_EQ(tip->windowType(), Qt::Dialog) << "a window manager keeps it above the main window";
    EXPECT_TRUE(QTest::qWaitForWindowActive(tip, kvtest::WaitLimitMs()));
}

// The about box is modal; the compose window its mail link opens takes the mouse and the keys at once.
TEST_F(FrmMain, TheAboutBoxsMailLinkOpensAWindowThatWorksAtOnce)
{
    TFormMain* main = OpenMain();
    TMailAccountForm account;
    account.EmailAddress = "me@example.com";
    ASSERT_NE(dm->ProgConfig()->AddMailAccountFrom(account), nullptr);
    std::unique_ptr<TForm> compose;
    int clicks = 0;
    QString recipient;
    KvCurFuncLibs::RegisterComposeOpener([&](const QString& to) {
        recipient = to;
        compose = kvtest::MakeForm(Bounds(300, 300, 200, 100));
        compose->OnClick = [&clicks](TObject*) { ++clicks; };
        compose->Show();
    });
    const auto unregister = qScopeGuard([] { KvCurFuncLibs::RegisterComposeOpener({}); });
    kvtest::ModalScript script;
    bool clickedWhileAboutIsUp = false;
    script.On<TFrmAbout>([&](TFrmAbout* about) {
        kvtest::RenderToPng(about, "app-about-from-menu");
        kvtest::MouseClick(about->KvLabel4, TPoint(5, 5));
        ASSERT_TRUE(compose);
        kvtest::MouseClick(compose.get(), TPoint(20, 20));
        clickedWhileAboutIsUp = clicks == 1 && about->isVisible();
        about->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(about, kvtest::WaitLimitMs()));
        kvtest::Key(about, Qt::Key_Return); // its 确定
    });
    script.Run([main] { ChooseFromMenu(main, "帮助", "关于"); });
    EXPECT_TRUE(clickedWhileAboutIsUp);
    EXPECT_EQ(recipient, QString::fromStdString(KvBuildSettings::FeedbackMailbox()));
    EXPECT_EQ(compose->windowHandle()->transientParent(), nullptr) << "let go when the about box closed";
}

// ---- modal windows freed while they run

namespace {

// A modal window that something frees while it runs (its owner going) is freed no second time by the routine that
// showed it, and the main window goes on.
struct FreedWhileModal {
    const char* name;
    const char* entry; // the menu's way to the window; none for the password prompt of the start
    const char* item;
    bool (*is)(QWidget*);
};
void PrintTo(const FreedWhileModal& row, std::ostream* os) { *os << row.name; }

template <class Form>
bool Is(QWidget* window)
{
    return dynamic_cast<Form*>(window) != nullptr;
}

class FrmMainModalFreed : public FrmMain, public ::testing::WithParamInterface<FreedWhileModal> {};

TEST_P(FrmMainModalFreed, TheWindowIsFreedOnceAndTheMainWindowGoesOn)
{
    const FreedWhileModal& row = GetParam();
    TFormMain* main = OpenMain();
    bool freed = false;
    kvtest::ModalScript script;
    script.On<TCustomForm>([&](TCustomForm* form) {
        ASSERT_TRUE(row.is(form)) << form->Caption().toStdString();
        delete form;
        freed = true;
    });
    script.Run([&] {
        if (row.entry)
            ChooseFromMenu(main, row.entry, row.item);
        else
            EXPECT_FALSE(KvCurFuncLibs::CheckStartPassword()) << "no one let in";
    });
    EXPECT_TRUE(freed);
    EXPECT_EQ(TCustomForm::ModalForm(), nullptr);
    EXPECT_TRUE(main->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Windows, FrmMainModalFreed,
                         ::testing::Values(FreedWhileModal{"LeadSearch", "销售助理", "商机搜寻", Is<TFormSjSx>},
                                           FreedWhileModal{"PasswordChange", "系统", "安全设置", Is<TFormLock>},
                                           FreedWhileModal{"Lock", "系统", "系统锁定", Is<TFormLock>},
                                           FreedWhileModal{"About", "帮助", "关于", Is<TFrmAbout>},
                                           FreedWhileModal{"StartPassword", nullptr, nullptr, Is<TFormLock>}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// "退出" ends the program: in a suite of its own, since an ended application runs no more modal loops.
class FrmMainExit : public FrmMain {};

TEST_F(FrmMainExit, TheMenusExitFreesThePagesAndEndsTheProgram)
{
    RegisterStandIns();
    TFormMain* main = OpenMain();
    bool created = false;
    Show(main, "人脉管理", created);
    Show(main, "工作日志", created);
    ASSERT_EQ(TStandInPage::Alive, 2);
    ChooseFromMenu(main, "系统", "退出");
    EXPECT_EQ(TStandInPage::Alive, 0);
    EXPECT_TRUE(Application->Terminated());
}
