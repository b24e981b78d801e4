// The routines of the common unit that show windows: message boxes, the page factory, help, the password windows,
// the tip of the day, the about box and the web link.
#include "KvCurFuncLibsForms.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <map>

#include "KvBaseFrame.h"
#include "KvBuildSettings.h"
#include "KvCheckBox.h"
#include "KvCurFuncLibs.h"
#include "KvDataModule.h"
#include "KvEdits.h"
#include "KvFrmAbout.h"
#include "KvFrmHelp.h"
#include "KvFrmLock.h"
#include "KvFrmTip.h"
#include "KvLabel.h"
#include "KvMsgDlgs.h"
#include "KvSecrets.h"
#include "KvSpeedButton.h"

namespace {

// The page table of the factory, in the order it is searched.
struct TModuleRow {
    const char* caption;
    const char* className;
    bool needsMailAccount;
    bool feedbackMode;
};

constexpr TModuleRow kModules[] = {
    {"人脉管理", "TFrameRenMai", false, false},     {"邮件管理", "TFrameEmailManage", true, false},
    {"飞信", "TFetionFrame", false, false},         {"商机资料", "TFrameSjInfo", false, false},
    {"业务跟随", "TFramGD", false, false},          {"客户反馈", "TFramFeedBack", false, false},
    {"工作日志", "TFrameWorkLog", false, false},    {"账务管理", "TFramZw", false, false},
    {"跟单查询", "TFramGdQuery", false, false},     {"反馈查询", "TFramGdQuery", false, true},
};

std::map<QString, KvCurFuncLibs::TKvFrameClass>& FrameClasses()
{
    static std::map<QString, KvCurFuncLibs::TKvFrameClass> classes;
    return classes;
}

const TModuleRow* ModuleRow(const QString& caption)
{
    for (const TModuleRow& row : kModules)
        if (caption == QString::fromUtf8(row.caption))
            return &row;
    return nullptr;
}

const KvCurFuncLibs::TKvFrameClass* FrameClassOf(const TModuleRow& row)
{
    const auto it = FrameClasses().find(QString::fromLatin1(row.className));
    return it == FrameClasses().end() || !it->second.create ? nullptr : &it->second;
}

// The forms these routines make are owned by the main form, or by the application before there is one.
TComponent* FormOwner()
{
    if (TCustomForm* main = Application->MainForm())
        return main;
    return Application;
}

std::string ProgramFolder() { return KvDModule ? KvDModule->Folders().Program : std::string(); }

} // namespace

namespace KvCurFuncLibs {

// ---- message boxes and links

bool AskYesNo(const QString& message)
{
    return MsgBox(message, QStringLiteral("询问"), mtConfirmation, {mbYes, mbNo}) == mrYes;
}

void ShowErrorBox(const QString& message, QWidget* owner)
{
    if (owner)
        MessageBoxOwned(owner, message, QStringLiteral("错误"), mtError, {mbOK});
    else
        MsgBox(message, QStringLiteral("错误"), mtError, {mbOK});
}

void VisitWebSite()
{
    const QString address = QString::fromStdString(KvBuildSettings::WebAddress());
    if (address.isEmpty()) {
        ShowErrorBox(QStringLiteral("没有设置作者网站的地址。"));
        return;
    }
    // The desktop answers false when it finds no web browser to hand the address to.
    if (!QDesktopServices::openUrl(QUrl(address)))
        ShowErrorBox(QStringLiteral("没有找到可以打开网页的浏览器，请在浏览器中打开 ") + address + QStringLiteral("。"));
}

// ---- the page factory

void RegisterFrameClass(const QString& className, TKvFrameClass frameClass)
{
    FrameClasses()[className] = std::move(frameClass);
}

void UnregisterFrameClasses() { FrameClasses().clear(); }

TKvFrame* ShowModuleFrame(const QString& caption, TWinControl* parent, TKvFrameBar* frameBar, bool& created)
{
    const int index = frameBar->IndexOfCaption(caption);
    if (index >= 0) {
        frameBar->SetActiveIndex(index);
        created = false;
        return frameBar->GetFrame(index);
    }
    const TModuleRow* row = ModuleRow(caption);
    const TKvFrameClass* frameClass = row ? FrameClassOf(*row) : nullptr;
    if (!frameClass)
        return nullptr;
    if (row->needsMailAccount && !CheckMailAccount())
        return nullptr;
    TKvFrame* page = frameClass->create(parent);
    page->SetParent(parent);
    page->SetCaption(caption);
    if (row->feedbackMode && frameClass->setFeedbackMode)
        frameClass->setFeedbackMode(page);
    page->SetFrameBar(frameBar);
    created = true;
    return page;
}

// ---- mail to write

namespace {
TComposeOpener& ComposeOpener()
{
    static TComposeOpener opener;
    return opener;
}
} // namespace

void RegisterComposeOpener(TComposeOpener opener) { ComposeOpener() = std::move(opener); }

bool ComposeAvailable() { return bool(ComposeOpener()); }

void WriteMailTo(const QString& recipient)
{
    TKvProgConfig* config = KvDModule ? KvDModule->ProgConfig() : nullptr;
    if (!config || !ComposeAvailable())
        return;
    if (config->GetMailConfigCount() == 0) {
        if (AskYesNo(QStringLiteral("您还没有相应的邮箱设置，请先设置！")))
            ConfigMailAccount();
        if (config->GetMailConfigCount() == 0)
            return;
    }
    ComposeOpener()(recipient);
}

void WriteFeedbackMail() { WriteMailTo(QString::fromStdString(KvBuildSettings::FeedbackMailbox())); }

// ---- help

void ShowHelp(const QString& caption)
{
    const QString file = QString::fromStdString(ProgramFolder() + kHelpFile);
    if (!QFileInfo(file).isFile())
        return;
    TFrmHelp::ShowTopic(file, HelpTopic(caption));
}

// ---- the password windows, the tip and the about box

// The modal windows are held by guards: whatever frees one while it runs (its owner going), it is freed once.

bool CheckStartPassword()
{
    QPointer<TFormLock> form(Create<TFormLock>(Application->MainForm()));
    form->SetCaption(QStringLiteral("请输入密码——(初始密码为") + QString::fromStdString(KvSecrets::InitialPassword()) +
                     QStringLiteral(")"));
    form->SetHeight(105);
    form->PlaceButtonsAtBottom();
    const bool entered = form->ShowModal() == mrOk;
    delete form.data();
    return entered;
}

void ChangeLockPassword()
{
    QPointer<TFormLock> form(Create<TFormLock>(Application->MainForm()));
    form->SetCaption(QStringLiteral("设置密码"));
    form->ChangeMode = true;
    form->KvLabel1->SetCaption(QStringLiteral("旧密码："));
    for (TControl* control : {static_cast<TControl*>(form->KvLabel2), static_cast<TControl*>(form->KvLabel3),
                              static_cast<TControl*>(form->KvPasswordEdit2),
                              static_cast<TControl*>(form->KvPasswordEdit3)})
        control->Show();
    form->PlaceButtonsAtBottom();
    if (form->ShowModal() == mrOk && form)
        StoreLockPassword(form->KvPasswordEdit2->Text().toStdString());
    delete form.data();
}

void LockScreen()
{
    QPointer<TFormLock> form(Create<TFormLock>(Application->MainForm()));
    form->LockMode = true;
    form->KvSpeedButton1->Hide();
    form->KvSpeedButton2->Hide();
    form->KvFrmSkin1->SetBorderStyle(bsNone);
    form->KvFrmSkin1->SetMaxBtmHeightStyle(false);
    form->SetHeight(80);
    form->ShowModal();
    delete form.data();
}

void ShowTipOfDay()
{
    // One tip at a time: asked again, the open one comes forward.
    static QPointer<TFrmTip> open;
    if (open && open->isVisible()) {
        open->BringToFront();
        return;
    }
    auto* tip = Create<TFrmTip>(FormOwner());
    open = tip;
    tip->KvCheckBox1->SetChecked(KvDModule->ProgConfig()->GetShowDayTip());
    // The main window's tip: it stays above it.
    if (TCustomForm* main = Application->MainForm())
        tip->SetPopupParent(main);
    tip->Show();
    // It takes the keys at once, also at start without a window manager (its Esc is "关闭").
    tip->BringToFront();
}

void ShowAbout()
{
    QPointer<TFrmAbout> about(Create<TFrmAbout>(Application->MainForm()));
    about->ShowModal();
    delete about.data();
}

} // namespace KvCurFuncLibs
