/*
 * Builds and drives the main window: a menu bar, a tool bar, an outlook bar of page buttons, a
 * status bar and a client area whose frame bar holds the opened pages. The outlook bar's speed
 * buttons hold the commands, most of them opening a page by caption through OpenPage, and many
 * menu items and tool buttons just fire those buttons' OnClick, so each such command has one
 * handler. Command wraps a handler so that a std::exception goes to Application->HandleException.
 * The form also shows the tip of the day after its first showing, frees the pages on close, routes
 * a key to the help of the active page, and covers the window while it is locked.
 */
#include "FrmMain.h"

#include <QTimer>

#include "Dialogs.h"
#include "KvAppPictures.h"
#include "KvBaseFrame.h"
#include "KvCurFuncLibs.h"
#include "KvCurFuncLibsForms.h"
#include "KvDataModule.h"
#include "KvFrameBar.h"
#include "KvFrmSjSx.h"
#include "KvFormBuild.h"
#include "KvFrmSkin.h"
#include "KvMsgDlgs.h"
#include "KvOutLookBar.h"
#include "KvSpeedButton.h"
#include "KvSplitter.h"
#include "KvStatusBar.h"
#include "KvToolBar.h"
#include "Menus.h"

// Set by the constructor; the destructor clears it only while it still points at that form.
TFormMain* FormMain = nullptr;

namespace {

constexpr TColor kOutLookColor = 16644336; // RGB 240, 248, 253

// The program's forms on the screen, other than the given one.
std::vector<QPointer<QWidget>> OtherVisibleWindows(const QWidget* except)
{
    // QPointer entries become null when a window is destroyed meanwhile, so the unlock can skip
    // it.
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != except && w->isVisible() && dynamic_cast<TCustomForm*>(w))
            windows.emplace_back(w);
    return windows;
}

} // namespace

TFormMain::TFormMain(TComponent* owner) : TFormBase2(owner)
{
    SetName(QStringLiteral("FormMain"));
    SetCaption(QStringLiteral("Trovix----Pelmatic"));
    // The designed client height of 541 is added to kDesignedFrameHeight.
    SetClientSize(723, 541 + kDesignedFrameHeight);
    SetConstraints({500, 416, 0, 0});
    Position = poScreenCenter;
    KeyPreview = true;
    TWinControl* client = KvFormClient1;
    KvMenuBar1 = AddAligned<TKvMenuBar>(this, client, "KvMenuBar1", Bounds(0, 0, 723, 18), alTop);
    KvStatusBar1 = AddAligned<TKvStatusBar>(this, client, "KvStatusBar1", Bounds(0, 521, 723, 20), alBottom);
    KvToolBar1 = AddAligned<TKvToolBar>(this, client, "KvToolBar1", Bounds(0, 18, 723, 48), alTop);
    KvOutLookBar1 = AddAligned<TKvOutLookBar>(this, client, "KvOutLookBar1", Bounds(0, 66, 121, 455), alLeft);
    KvSplitter1 = AddAligned<TKvSplitter>(this, client, "KvSplitter1", Bounds(121, 66, 4, 455), alLeft);
    KvFormClient2 = AddAligned<KvFormClient>(this, client, "KvFormClient2", Bounds(125, 66, 598, 455), alClient);
    // The frame bar sits at the bottom of the page area, not of the whole window.
    KvFrameBar1 = AddAligned<TKvFrameBar>(this, KvFormClient2, "KvFrameBar1", Bounds(0, 433, 598, 22), alBottom);

    TKvStatusPanel* panel = KvStatusBar1->Panels().Add();
    panel->SetWidth(200);
    panel->SetAlignment(taCenter);
    panel->SetText(QStringLiteral("Pelmatic-----Velmora工作室作品"));
    KvToolBar1->SetShowBtnCaption(false);
    KvOutLookBar1->SetColor(kOutLookColor);
    KvOutLookBar1->SetPageTitleHeight(22);
    KvSplitter1->SetMinSize(300);
    KvSplitter1->ClientMinSize = 120;

    // The menu and the tool bar are built before the outlook bar creates the speed buttons they
    // fire; their handlers read the button fields only when clicked.
    BuildMenu();
    BuildToolBar();
    BuildOutLookBar();
    KvMenuBar1->SetMainMenu(MainMenu1);

    // The backup command asks for its file through this function, which by default runs the file
    // dialog.
    AskBackupFile = [this] { return ExecFileDialog(this, true); };
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
    OnKeyDown = [this](TObject* sender, unsigned short& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
    FormMain = this;
}

TFormMain::~TFormMain()
{
    if (FormMain == this)
        FormMain = nullptr;
}

// Exceptions not derived from std::exception are not caught here.
TNotifyEvent TFormMain::Command(std::function<void()> command)
{
    return [command = std::move(command)](TObject* sender) {
        try {
            command();
        } catch (const std::exception& error) {
            Application->HandleException(sender, error);
        }
    };
}

void TFormMain::OpenPage(const QString& caption)
{
    // Whether the page was created or an open one shown is not used.
    bool created = false;
    KvCurFuncLibs::ShowModuleFrame(caption, KvFormClient2, KvFrameBar1, created);
}

// ---- menu

TMenuItem* TFormMain::AddMenuItem(TMenuItem* parent, const char* name, const QString& caption, TNotifyEvent onClick)
{
    return MainMenu1->AddItem(parent, QString::fromLatin1(name), caption, std::move(onClick));
}

TMenuItem* TFormMain::MenuItem(const QString& name) const { return MainMenu1->Find(name); }

void TFormMain::BuildMenu()
{
    MainMenu1 = new TMainMenu(this);
    MainMenu1->SetName(QStringLiteral("MainMenu1"));
    TMenuItem* root = MainMenu1->Items();
    // The handler holds a reference to the member field, not the pointer it holds now, so a field
    // still null here gives the button BuildOutLookBar stores in it later.
    const auto click = [](TKvSpeedButton*& button) {
        return [&button](TObject*) { FireEvent(button->OnClick, button); };
    };

    TMenuItem* system = AddMenuItem(root, "N1", QStringLiteral("系统"));
    AddMenuItem(system, "N2", QStringLiteral("安全设置"), Command([] { KvCurFuncLibs::ChangeLockPassword(); }));
    AddMenuItem(system, "N3", QStringLiteral("系统锁定"), Command([this] { N3Click(this); }));
    AddMenuItem(system, "N4", QStringLiteral("-"));
    // N11Click and N5Click wrap their own work in Command, so they are not wrapped again.
    AddMenuItem(system, "N11", QStringLiteral("收缩数据库"), [this](TObject* sender) { N11Click(sender); });
    AddMenuItem(system, "N5", QStringLiteral("备份数据库"), [this](TObject* sender) { N5Click(sender); });
    AddMenuItem(system, "N7", QStringLiteral("-"));
    // Close runs FormClose, which frees the open pages.
    AddMenuItem(system, "N8", QStringLiteral("退出"), [this](TObject*) { Close(); });

    TMenuItem* tools = AddMenuItem(root, "N9", QStringLiteral("工具配置"));
    AddMenuItem(tools, "N10", QStringLiteral("邮箱配置"), Command([] { KvCurFuncLibs::ConfigMailAccount(); }));

    TMenuItem* sales = AddMenuItem(root, "N17", QStringLiteral("销售助理"));
    AddMenuItem(sales, "N18", QStringLiteral("商机搜寻"), click(KvSpeedButton2));
    AddMenuItem(sales, "N20", QStringLiteral("商机资料"), click(KvSpeedButton5));
    AddMenuItem(sales, "N21", QStringLiteral("-"));
    AddMenuItem(sales, "N23", QStringLiteral("业务跟随"), click(KvSpeedButton6));
    AddMenuItem(sales, "N24", QStringLiteral("客户反馈"), click(KvSpeedButton7));

    TMenuItem* info = AddMenuItem(root, "N30", QStringLiteral("信息管家"));
    AddMenuItem(info, "N31", QStringLiteral("工作日志"), click(KvSpeedButton8));
    AddMenuItem(info, "N33", QStringLiteral("业务账务"), click(KvSpeedButton9));
    AddMenuItem(info, "N34", QStringLiteral("-"));
    AddMenuItem(info, "Bug1", QStringLiteral("改进反馈"), click(KvSpeedButton10));

    TMenuItem* help = AddMenuItem(root, "N36", QStringLiteral("帮助"));
    // The help item goes through FormKeyDown with VK_F1, so it shares the key's path to the active
    // page's help.
    AddMenuItem(help, "N37", QStringLiteral("帮助"), Command([this] {
                    unsigned short key = VK_F1;
                    FormKeyDown(this, key, 0);
                }));
    AddMenuItem(help, "N38", QStringLiteral("每日一贴"), Command([] { KvCurFuncLibs::ShowTipOfDay(); }));
    AddMenuItem(help, "N39", QStringLiteral("访问作者网站"), Command([] { KvCurFuncLibs::VisitWebSite(); }));
    AddMenuItem(help, "N40", QStringLiteral("给作者写信"), Command([] { KvCurFuncLibs::WriteFeedbackMail(); }));
    AddMenuItem(help, "N41", QStringLiteral("-"));
    AddMenuItem(help, "N42", QStringLiteral("关于"), Command([] { KvCurFuncLibs::ShowAbout(); }));
}

// ---- tool bar

TKvToolButton* TFormMain::AddToolButton(const QString& hint, const char* picture, TNotifyEvent onClick)
{
    TKvToolButton* button = KvToolBar1->Buttons().Add();
    // An empty hint makes a split button with no picture or handler, as the two calls with {} do.
    if (hint.isEmpty()) {
        button->SetToolStyle(Kv_Split);
        return button;
    }
    button->SetWidth(48);
    button->SetHint(hint);
    button->SetGlphy(KvAppPictures::Picture(QString::fromLatin1(picture)));
    button->OnClick = std::move(onClick);
    return button;
}

void TFormMain::BuildToolBar()
{
    // Holds a reference to the member field, as in BuildMenu, so the buttons created later are
    // fired.
    const auto click = [](TKvSpeedButton*& button) {
        return [&button](TObject*) { FireEvent(button->OnClick, button); };
    };
    AddToolButton(QStringLiteral("人脉管理"), "MainContacts", click(KvSpeedButton1));
    TKvToolButton* mail = AddToolButton(QStringLiteral("邮件管理"), "MainMail", click(KvSpeedButton3));
    mail->SetCaption(QStringLiteral("邮件管理"));
    AddToolButton(QStringLiteral("飞信信息"), "MainFetion", click(BtnFetion));
    AddToolButton({}, nullptr, {});
    AddToolButton(QStringLiteral("商机搜寻"), "MainLeadSearch", click(KvSpeedButton2));
    AddToolButton(QStringLiteral("商机资料库"), "MainLeads", click(KvSpeedButton5));
    AddToolButton(QStringLiteral("业务跟随"), "MainFollowUp", click(KvSpeedButton6));
    AddToolButton(QStringLiteral("客户反馈"), "MainFeedback", click(KvSpeedButton7));
    AddToolButton({}, nullptr, {});
    AddToolButton(QStringLiteral("退出程序"), "MainExit", [this](TObject*) { Close(); });
}

// ---- outlook bar

TKvSpeedButton* TFormMain::AddPageButton(TKvOutLookPage* page, const char* name, int row, const QString& caption,
                                         const char* picture, TNotifyEvent onClick)
{
    auto* button = new TKvSpeedButton(this);
    button->SetName(QString::fromLatin1(name));
    // Rows are 62 pixels apart: row 0 starts at 16 and row 2 at 140, each button 54 high.
    button->SetBounds(12, 16 + row * 62, 97, 54);
    button->SetAnchors(akLeft | akTop | akRight);
    button->SetFlat(true);
    button->SetCaption(caption);
    button->SetGlphy(KvAppPictures::Picture(QString::fromLatin1(picture)));
    button->OnClick = std::move(onClick);
    button->SetParent(page);
    return button;
}

void TFormMain::BuildOutLookBar()
{
    const auto page = [this](const char* name, const QString& caption) {
        auto* p = new TKvOutLookPage(this);
        p->SetName(QString::fromLatin1(name));
        p->SetCaption(caption);
        p->SetOutLookBar(KvOutLookBar1);
        return p;
    };
    // The caption is a literal kept as a pointer and turned into a QString from UTF-8 on each
    // click.
    const auto open = [this](const char* caption) {
        return Command([this, caption] { OpenPage(QString::fromUtf8(caption)); });
    };
    KvOutLookBar1->BeginLoad();
    OutLookPage1 = page("OutLookPage1", QStringLiteral("客户关系"));
    OutLookPage2 = page("OutLookPage2", QStringLiteral("销售相关"));
    OutLookPage5 = page("OutLookPage5", QStringLiteral("信息管家婆"));

    KvSpeedButton1 = AddPageButton(OutLookPage1, "KvSpeedButton1", 0, QStringLiteral("人脉"), "MainContacts",
                                   open("人脉管理"));
    KvSpeedButton3 = AddPageButton(OutLookPage1, "KvSpeedButton3", 1, QStringLiteral("邮件"), "MainMail",
                                   open("邮件管理"));
    BtnFetion = AddPageButton(OutLookPage1, "BtnFetion", 2, QStringLiteral("飞信短信"), "MainFetion", open("飞信"));

    KvSpeedButton2 = AddPageButton(OutLookPage2, "KvSpeedButton2", 0, QStringLiteral("商机搜寻"), "MainLeadSearch",
                                   Command([this] { KvSpeedButton2Click(this); }));
    KvSpeedButton5 = AddPageButton(OutLookPage2, "KvSpeedButton5", 1, QStringLiteral("商机资料"), "MainLeads",
                                   open("商机资料"));
    KvSpeedButton6 = AddPageButton(OutLookPage2, "KvSpeedButton6", 2, QStringLiteral("业务跟随"), "MainFollowUp",
                                   open("业务跟随"));
    KvSpeedButton7 = AddPageButton(OutLookPage2, "KvSpeedButton7", 3, QStringLiteral("客户反馈"), "MainFeedback",
                                   open("客户反馈"));
    KvSpeedButton4 = AddPageButton(OutLookPage2, "KvSpeedButton4", 4, QStringLiteral("业务跟单查询"),
                                   "MainFollowUpQuery", open("跟单查询"));
    KvSpeedButton11 = AddPageButton(OutLookPage2, "KvSpeedButton11", 5, QStringLiteral("反馈查询"),
                                    "MainFeedbackQuery", open("反馈查询"));

    KvSpeedButton8 = AddPageButton(OutLookPage5, "KvSpeedButton8", 0, QStringLiteral("工作日志"), "MainWorkLog",
                                   open("工作日志"));
    KvSpeedButton9 = AddPageButton(OutLookPage5, "KvSpeedButton9", 1, QStringLiteral("业务账务"), "MainAccounts",
                                   open("账务管理"));
    KvSpeedButton10 = AddPageButton(OutLookPage5, "KvSpeedButton10", 2, QStringLiteral("反馈改进"), "MainImprove",
                                    Command([] { KvCurFuncLibs::WriteFeedbackMail(); }));
    KvOutLookBar1->EndLoad();
    KvOutLookBar1->SetActivePageIndex(0);
}

// ---- form events

void TFormMain::FormCreate(TObject*)
{
    // Without the data module or its configuration no tip is shown.
    tipAtStart_ = KvDModule && KvDModule->ProgConfig() && KvDModule->ProgConfig()->GetShowDayTip();
}

void TFormMain::DoShow()
{
    TFormBase2::DoShow();
    if (!tipAtStart_)
        return;
    // Cleared first, so the tip is queued only on the first showing.
    tipAtStart_ = false;
    // After the window's own showing, so the tip goes on the screen after (above) it.
    QTimer::singleShot(0, this, [] { KvCurFuncLibs::ShowTipOfDay(); });
}

void TFormMain::FormClose(TObject*, TCloseAction& action)
{
    // A page's destructor may run the message loop (the Fetion page signs out): a second close meanwhile waits.
    if (closing_) {
        action = caNone;
        return;
    }
    closing_ = true;
    // Each page leaves the bar before it is freed, so nothing reaches a freed page while another one goes.
    const int count = KvFrameBar1->GetFrameCount();
    // The count is taken once and page 0 is freed each time, since each freed page leaves the bar;
    // the loop stops early when the bar has no page left.
    for (int i = 0; i < count; ++i) {
        TKvFrame* page = KvFrameBar1->GetFrame(0);
        if (!page)
            break;
        page->SetFrameBar(nullptr);
        delete page;
    }
    // Cleared after the pages are freed, so the close can proceed and a later close starts over.
    closing_ = false;
}

void TFormMain::FormKeyDown(TObject*, unsigned short& key, TShiftState)
{
    if (key != 112)
        return;
    const int active = KvFrameBar1->ActiveIndex();
    // With no active page the help is asked for with an empty caption.
    const TKvFrame* page = active >= 0 ? KvFrameBar1->GetFrame(active) : nullptr;
    KvCurFuncLibs::ShowHelp(page ? page->Caption() : QString());
}

void TFormMain::KvSpeedButton2Click(TObject*)
{
    // Whatever frees the window while it runs, it is freed once.
    QPointer<TFormSjSx> form(Create<TFormSjSx>(this));
    form->ShowModal();
    // When the form was already freed, the pointer is null and the delete does nothing.
    delete form.data();
}

void TFormMain::N3Click(TObject*)
{
    // The cover fills the window and sits above its content until the unlock.
    auto* cover = new KvFormClient(this);
    cover->SetAlign(alClient);
    cover->SetParent(this);
    cover->BringToFront();
    // The program's other windows (compose, tip, help) hide with the main window's content until the unlock.
    const std::vector<QPointer<QWidget>> others = OtherVisibleWindows(this);
    for (const QPointer<QWidget>& w : others)
        w->hide();
    // When locking throws, the cover is freed and the error passed on, and the hidden windows stay
    // hidden.
    try {
        KvCurFuncLibs::LockScreen();
    } catch (...) {
        delete cover;
        throw;
    }
    delete cover;
    for (const QPointer<QWidget>& w : others)
        if (w)
            w->show();
}

void TFormMain::N5Click(TObject* sender)
{
    const QString file = AskBackupFile ? AskBackupFile() : QString();
    // An empty or cancelled choice makes no backup.
    if (file.isEmpty())
        return;
    // The wrapped backup runs at once, with its error sent to the application's handler.
    Command([file] { KvCurFuncLibs::BackupDatabase(file.toStdString()); })(sender);
}

void TFormMain::N11Click(TObject* sender)
{
    Command([] {
        KvCurFuncLibs::CompactDatabase();
        // The message appears only when compacting returns without throwing.
        MsgBox(QStringLiteral("数据收缩成功！"), QStringLiteral("消息"), mtInformation, {mbOK});
    })(sender);
}
