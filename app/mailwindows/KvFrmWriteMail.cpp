#include "KvFrmWriteMail.h"

#include "Event.h"
#include "KvConfig.h"
#include "KvCurFuncLibs.h"
#include "KvCurFuncLibsForms.h"
#include "KvCurFuncLibsMail.h"
#include "KvDataModule.h"
#include "KvEdits.h"
#include "KvFrmGetMails.h"
#include "KvFrmSkin.h"
#include "KvHtmlEditor.h"
#include "KvLabel.h"
#include "KvListView.h"
#include "KvMsgDlgs.h"
#include "KvSendThread.h"
#include "KvSkinCombobox.h"
#include "KvSmtpSend.h"
#include "KvSpeedButton.h"
#include "KvSplitter.h"
#include "KvStatusBar.h"
#include "KvStdSkinControl.h"
#include "KvTextRoutines.h"
#include "KvToolBar.h"
#include "Menus.h"
#include "MusicPlayer.h"
#include "PngImage.h"
#include "Thread.h"

#include <QCoreApplication>
#include <QWindow>

TFrmWriteMail* FrmWriteMail = nullptr;
QString TFrmWriteMail::ProgramFolder;

namespace {

// The caption and frame the window had on the platform it was designed on; the skinned frame draws its own inside
// the window.
constexpr int kDesignedFrameHeight = 34;

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

template <class T>
T* Add(TComponent* owner, TWinControl* parent, const char* name, const TRect& bounds, TAlign align = alNone,
       const QString& caption = {})
{
    T* control = new T(owner);
    control->SetName(QString::fromLatin1(name));
    control->SetBoundsRect(bounds);
    if (!caption.isEmpty()) control->SetCaption(caption);
    control->SetAlign(align);
    control->SetParent(parent);
    return control;
}

// The tool bar of the window: the three commands with their pictures above their captions.
struct TToolRow {
    const char* caption;
    const char* picture;  // under "IconRes/MailInfo/"; null for the separator
};
constexpr TToolRow kToolRows[] = {
    {"发送", "SendMail.Png"}, {"保存", "SaveMailCg.png"}, {"", nullptr}, {"附件", "Attach.png"}};

}  // namespace

TFrmWriteMail::TFrmWriteMail(TComponent* owner)
    : TFormBase2(owner), MusicPlayer(std::make_unique<TMusicPlayer>()),
      logedIn_(std::make_shared<std::atomic<bool>>(false))
{
    KvInitMailResources();
    SetName(QStringLiteral("FrmWriteMail"));
    SetCaption(QStringLiteral("撰写邮件"));
    SetClientSize(809, 475 + kDesignedFrameHeight);
    Position = poScreenCenter;
    BuildControls();
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnShow = [this](TObject* sender) { FormShow(sender); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
    FrmWriteMail = this;
}

TFrmWriteMail::~TFrmWriteMail()
{
    // FormDestroy: a send still under way goes first, then the client with its connection.
    AbortAndWaitForSend();
    if (progress_) delete progress_.data();
    MusicPlayer.reset();
    if (smtp_) {
        smtp_->Sock().SetOnMonitor(nullptr);
        smtp_->Sock().SetOnStatus(nullptr);
    }
    smtp_.reset();
    if (FrmWriteMail == this) FrmWriteMail = nullptr;
}

// ---- building

void TFrmWriteMail::BuildControls()
{
    TWinControl* client = KvFormClient1;
    KvMenuBar1 = Add<TKvMenuBar>(this, client, "KvMenuBar1", Bounds(0, 0, 809, 18), alTop);
    KvToolBar1 = Add<TKvToolBar>(this, client, "KvToolBar1", Bounds(0, 18, 809, 50), alTop);
    KvPanel2 = Add<TKvPanel>(this, client, "KvPanel2", Bounds(0, 68, 809, 109), alTop);
    KvStatusBar1 = Add<TKvStatusBar>(this, client, "KvStatusBar1", Bounds(0, 455, 809, 20), alBottom);
    KvPanel3 = Add<TKvPanel>(this, client, "KvPanel3", Bounds(0, 177, 809, 278), alClient);

    KvToolBar1->SetShowBtnCaption(true);
    for (const TToolRow& row : kToolRows) {
        TKvToolButton* button = KvToolBar1->Buttons().Add();
        button->SetCaption(QString::fromUtf8(row.caption));
        if (!row.picture) {
            button->SetToolStyle(Kv_Split);
            continue;
        }
        button->SetWidth(60);
    }
    KvToolBar1->Buttons().GetItem(0)->OnClick = [this](TObject* sender) { KvToolBar1Buttons0Click(sender); };
    KvToolBar1->Buttons().GetItem(3)->OnClick = [this](TObject*) { AddAttach(); };

    BuildHeader();
    BuildEditorPanel();
    BuildMenu();
    KvMenuBar1->SetMainMenu(MainMenu1);
}

void TFrmWriteMail::BuildHeader()
{
    const char* captions[] = {"发件人：", "收件人：", "抄    送：", "主    题："};
    TKvLabel** labels[] = {&KvLabel1, &KvLabel2, &KvLabel3, &KvLabel4};
    const char* names[] = {"KvLabel1", "KvLabel2", "KvLabel3", "KvLabel4"};
    for (int i = 0; i < 4; ++i)
        *labels[i] = Add<TKvLabel>(this, KvPanel2, names[i], Bounds(12, 12 + 25 * i, 60, 14), alNone,
                                   QString::fromUtf8(captions[i]));
    const TAnchors stretch = akLeft | akTop | akRight;
    KvSkinCombobox1 = Add<TKvSkinCombobox>(this, KvPanel2, "KvSkinCombobox1", Bounds(76, 8, 720, 20));
    EdtSEndTo = Add<TKvSkinEdit>(this, KvPanel2, "EdtSEndTo", Bounds(76, 33, 720, 20));
    EdtCs = Add<TKvSkinEdit>(this, KvPanel2, "EdtCs", Bounds(76, 58, 720, 20));
    EdtSubject = Add<TKvSkinEdit>(this, KvPanel2, "EdtSubject", Bounds(76, 83, 720, 20));
    for (TControl* field : std::initializer_list<TControl*>{KvSkinCombobox1, EdtSEndTo, EdtCs, EdtSubject})
        field->SetAnchors(stretch);
    // The fixed list shows when it has the keys, as the edits do with their caret.
    KvSkinCombobox1->SetShowFocused(true);
}

void TFrmWriteMail::BuildEditorPanel()
{
    KvToolBar2 = Add<TKvToolBar>(this, KvPanel3, "KvToolBar2", Bounds(0, 0, 807, 26), alTop);
    BuildFormatBar();
    ListViewAttach = Add<TKvListView>(this, KvPanel3, "ListViewAttach", Bounds(0, 216, 807, 60), alBottom);
    KvSplitter1 = Add<TKvSplitter>(this, KvPanel3, "KvSplitter1", Bounds(0, 211, 807, 5), alBottom);
    KvHtmlEditor1 = Add<TKvHtmlEditor>(this, KvPanel3, "KvHtmlEditor1", Bounds(0, 26, 807, 185), alClient);
    KvMemo1 = Add<TKvMemo>(this, KvPanel3, "KvMemo1", Bounds(0, 26, 807, 185), alNone);
    KvMemo1->SetFrameVisible(false);
    KvMemo1->Hide();

    KvHtmlEditor1->DOCTYPE = QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">");
    KvHtmlEditor1->TableAttrs().BorderColor = clBlack;
    KvHtmlEditor1->TableAttrs().CellPadding = 0;
    KvHtmlEditor1->TableAttrs().CellSpacing = 0;
    KvHtmlEditor1->SetTimeout(30);

    ListViewAttach->SetItemHeight(18);
    ListViewAttach->SetColumnVisible(false);
    ListViewAttach->OnDrawItem = [this](TObject* sender, TKvListItem* item, TRect rect, bool& defaultDraw) {
        DrawAttachment(sender, item, rect, defaultDraw);
    };

    // The font boxes lie over the bar's two spacers.
    CmbFont = Add<TKvSkinCombobox>(this, KvPanel3, "CmbFont", Bounds(2, 3, 146, 20));
    CmbFont->SetStyle(KvcbEditStyle);
    CmbFontSize = Add<TKvSkinCombobox>(this, KvPanel3, "CmbFontSize", Bounds(153, 3, 58, 20));
    for (const char* size : {"8pt", "10pt", "12pt", "14pt", "18pt", "24pt", "36pt"})
        CmbFontSize->Items().Add(QString::fromLatin1(size));
    CmbFontSize->SetText(QStringLiteral("12pt"));
    CmbFontSize->SetShowFocused(true);
    CmbFont->OnItemChange = [this](TObject* sender) { CmbFontChange(sender); };
    CmbFont->OnChange = [this](TObject* sender) { CmbFontChange(sender); };
    CmbFontSize->OnItemChange = [this](TObject* sender) { CmbFontSizeChange(sender); };
    CmbFont->BringToFront();
    CmbFontSize->BringToFront();

    KvMenu1 = new TKvMenu(this);
    KvMenu1->SetName(QStringLiteral("KvMenu1"));
    KvToolBar2->Buttons().GetItem(4)->SetDropMenu(KvMenu1);
}

// ---- menus

TMenuItem* TFrmWriteMail::AddMenuItem(TMenuItem* parent, const char* name, const QString& caption, TNotifyEvent onClick)
{
    return MainMenu1->AddItem(parent, QString::fromLatin1(name), caption, std::move(onClick));
}

TMenuItem* TFrmWriteMail::MenuItem(const QString& name) const { return MainMenu1->Find(name); }

void TFrmWriteMail::BuildMenu()
{
    MainMenu1 = new TMainMenu(this);
    MainMenu1->SetName(QStringLiteral("MainMenu1"));
    TMenuItem* root = MainMenu1->Items();
    const auto run = [this](void (TFrmWriteMail::*command)()) { return [this, command](TObject*) { (this->*command)(); }; };
    const auto edit = [this](const char* command) { return [this, command](TObject*) { EditCommand(QString::fromLatin1(command)); }; };

    TMenuItem* mail = AddMenuItem(root, "NMail", QStringLiteral("邮件"));
    AddMenuItem(mail, "NSendNow", QStringLiteral("立即发送"),
                [this](TObject*) { FireEvent(KvToolBar1->Buttons().GetItem(0)->OnClick, KvToolBar1->Buttons().GetItem(0)); });
    AddMenuItem(mail, "NLoadDraft", QStringLiteral("从草稿加载"), run(&TFrmWriteMail::LoadDraft));
    AddMenuItem(mail, "NSaveDraft", QStringLiteral("保存为草稿"), run(&TFrmWriteMail::SaveDraft));
    AddMenuItem(mail, "NSaveBody", QStringLiteral("保存邮件正文为"), run(&TFrmWriteMail::SaveBodyAsText));
    AddMenuItem(mail, "NMailLine", QStringLiteral("-"));
    AddMenuItem(mail, "NClose", QStringLiteral("关闭"), [this](TObject*) { Close(); });

    TMenuItem* editMenu = AddMenuItem(root, "NEdit", QStringLiteral("编辑"));
    AddMenuItem(editMenu, "NUndo", QStringLiteral("撤销"), edit("Undo"));
    AddMenuItem(editMenu, "NRedo", QStringLiteral("重做"), edit("Redo"));
    AddMenuItem(editMenu, "NEditLine1", QStringLiteral("-"));
    AddMenuItem(editMenu, "NCut", QStringLiteral("剪切"), edit("Cut"));
    AddMenuItem(editMenu, "NCopy", QStringLiteral("复制"), edit("Copy"));
    AddMenuItem(editMenu, "NPaste", QStringLiteral("粘贴"), edit("Paste"));
    AddMenuItem(editMenu, "NSelectAll", QStringLiteral("全选"), edit("SelectAll"));
    AddMenuItem(editMenu, "NEditLine2", QStringLiteral("-"));
    AddMenuItem(editMenu, "NFind", QStringLiteral("查找"), edit("Find"));
    AddMenuItem(editMenu, "NReplace", QStringLiteral("替换"));

    TMenuItem* insert = AddMenuItem(root, "NInsert", QStringLiteral("插入"));
    TMenuItem* background = AddMenuItem(insert, "NBackground", QStringLiteral("背景图片"));
    AddMenuItem(background, "NSetBg", QStringLiteral("插入背景图片"), run(&TFrmWriteMail::SetBackBmp));
    AddMenuItem(background, "NClearBg", QStringLiteral("清空背景"), run(&TFrmWriteMail::ClearBackground));
    TMenuItem* music = AddMenuItem(insert, "NBgMusic", QStringLiteral("背景音乐"));
    AddMenuItem(music, "NSetBgMusic", QStringLiteral("插入背景音乐"), run(&TFrmWriteMail::SetBgMusic));
    AddMenuItem(music, "NClearBgMusic", QStringLiteral("清除背景音乐"), run(&TFrmWriteMail::ClearBgMusic));
    AddMenuItem(insert, "NInsertPic", QStringLiteral("普通图片"), run(&TFrmWriteMail::InsertPicClick));
    AddMenuItem(insert, "NAddAttch", QStringLiteral("添加附件"), run(&TFrmWriteMail::AddAttach));

    TMenuItem* format = AddMenuItem(root, "NFormat", QStringLiteral("格式"));
    AddMenuItem(format, "NHtmlMail", QStringLiteral("HTML邮件"), run(&TFrmWriteMail::SwitchToHtml));
    AddMenuItem(format, "NTextMail", QStringLiteral("纯文本邮件"), run(&TFrmWriteMail::SwitchToText));
}

void TFrmWriteMail::EditCommand(const QString& command)
{
    if (HtmlShown()) {
        if (command == "Undo") return KvHtmlEditor1->Undo();
        if (command == "Redo") return KvHtmlEditor1->Redo();
        if (command == "Find") {
            KvHtmlEditor1->ShowFindDialog();
            return;
        }
        if (TWebDocument* document = KvHtmlEditor1->Browser()->Document())
            document->ExecCommand(command == "SelectAll" ? QStringLiteral("selectAll") : command.toLower());
        return;
    }
    TKvSkinMemo* memo = KvMemo1->Memo();
    // The memo's redo is its undo, which the edit window toggles.
    if (command == "Undo" || command == "Redo") memo->Undo();
    if (command == "Cut") memo->CutToClipboard();
    if (command == "Copy") memo->CopyToClipboard();
    if (command == "Paste") memo->PasteFromClipboard();
    if (command == "SelectAll") memo->SelectAll();
}

// ---- the window's life

void TFrmWriteMail::FormCreate(TObject*)
{
    sending_ = false;
    logedIn_->store(false);
    LoadToolIcons();
    FillFontList();
    Icon().LoadFromFile(ProgramFile(QStringLiteral("vorazu.ico")));
    KvHtmlEditor1->OnDisplayChanged = [this](TObject* sender) { UpdateEditorState(sender); };
    // In the plain-text form the memo holds the mail: a page lost behind it takes nothing with it.
    KvHtmlEditor1->GetEmbeddedWB()->OnPageLost = [this](TObject*, TWebPageState state, QString& text) {
        if (HtmlShown()) return;
        text = (state == wpsGone ? QStringLiteral("编辑器的网页已意外关闭。") : QStringLiteral("编辑器的网页没有响应。")) +
               QStringLiteral("纯文本邮件的正文不受影响，已保留，可以照常编辑和发送。");
    };
    ListViewAttach->Hide();
    KvSplitter1->Hide();
    KvHtmlEditor1->SetEditMode(true);
}

void TFrmWriteMail::LoadToolIcons()
{
    for (int i = 0; i < KvToolBar1->Buttons().Count(); ++i) {
        const TToolRow& row = kToolRows[i];
        if (!row.picture) continue;
        auto png = std::make_unique<TPngImage>();
        if (png->LoadFromFile(ProgramFile(QStringLiteral("IconRes/MailInfo/") + QString::fromLatin1(row.picture))))
            KvToolBar1->Buttons().GetItem(i)->Glphy().SetGraphic(std::move(png));
    }
}

QString TFrmWriteMail::ProgramFile(const QString& name)
{
    QString folder = ProgramFolder;
    if (folder.isEmpty() && KvDModule) folder = Q(KvDModule->Folders().Program);
    if (folder.isEmpty()) folder = QCoreApplication::applicationDirPath();
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder + name;
}

void TFrmWriteMail::FormShow(TObject*)
{
    if (MailPage) {
        // Opened from the mail page: every account of its tree, the first one chosen.
        KvSkinCombobox1->Items().Clear();
        for (const std::string& address : MailPage->AccountAddresses()) KvSkinCombobox1->Items().Add(Q(address));
        if (KvSkinCombobox1->GetCount() > 0) KvSkinCombobox1->SetItemIndex(0);
    }
    // The first keys go to the recipients, or to the body of a mail addressed already; the window gives the control
    // the focus once it is on the screen.
    if (EdtSEndTo->Text().trimmed().isEmpty())
        EdtSEndTo->setFocus(Qt::OtherFocusReason);
    else
        FocusBody();
}

void TFrmWriteMail::FocusBody()
{
    if (!HtmlShown()) {
        KvMemo1->Memo()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // An empty page has its caret at its start. A page not ready yet gets it when it is, and what is typed meanwhile
    // goes in then; a page that does not answer is not asked.
    KvHtmlEditor1->setFocus(Qt::OtherFocusReason);
    TKVEmWeb* page = KvHtmlEditor1->GetEmbeddedWB();
    if (page->EditorState() != wpsReady) return;
    try {
        if (page->GetBodyText().trimmed().isEmpty()) page->SetCaret(0);
    } catch (const EWebScriptError&) {
        // A page that went away takes no caret; the send or save that needs it says so.
    }
}

void TFrmWriteMail::FormClose(TObject*, TCloseAction& action)
{
    // A send under way is aborted, and the window waits for its thread before it goes.
    closing_ = true;
    AbortAndWaitForSend();
    KvHtmlEditor1->SetEditMode(false);
    MusicPlayer->Stop();
    action = caFree;
    if (FrmWriteMail == this) FrmWriteMail = nullptr;
}

bool TFrmWriteMail::AbortAndWaitForSend()
{
    if (!sendThread_) return false;
    if (watch_) watch_->Cancelled = true;
    sendThread_->AbortEvent().SetEvent();
    smtp_->Abort();
    smtp_->Sock().CloseSocket();
    kv::WaitPumping([this] { return sendThread_ == nullptr; }, kv::INFINITE_WAIT);
    return true;
}

bool TFrmWriteMail::HtmlShown() const { return KvHtmlEditor1->Visible(); }

TFrmGetMails* TFrmWriteMail::ProgressDialog() const { return progress_; }

// ---- the send

void TFrmWriteMail::KvToolBar1Buttons0Click(TObject*)
{
    // One send at a time: while a thread runs, the client is its own.
    if (sendThread_ || closing_) return;
    message_ = TKvBuiltMessage();
    if (!CheckRecipients()) return;
    if (kv::TrimBlanks(S(EdtSubject->Text())).empty() &&
        !KvCurFuncLibs::AskYesNo(QStringLiteral("确定指定无标题邮件吗？"))) {
        EdtSubject->SetFocus();
        return;
    }
    if (!BuildMessage()) return;
    StartSend();
}

bool TFrmWriteMail::CheckRecipients()
{
    struct TField {
        TKvSkinEdit* edit;
        std::vector<std::string>* list;
        const char* invalid;
    };
    const TField fields[] = {{EdtSEndTo, &to_, "发送地址中有无效的邮箱地址:"}, {EdtCs, &cc_, "抄送地址中有无效的邮箱地址:"}};
    to_.clear();
    cc_.clear();
    for (const TField& field : fields) {
        for (const std::string& address : TKvMailBuilder::RecipientFields(S(field.edit->Text()))) {
            // The whole field must be one address: "Name <a@x.com>" or "a@x.com, b" is no address of its own.
            if (!KvCurFuncLibs::IsWholeEmailAddress(address)) {
                MsgBox(QString::fromUtf8(field.invalid) + QLatin1Char('"') + Q(address) + QLatin1Char('"'),
                       QStringLiteral("消息"), mtInformation, {mbOK});
                field.edit->SetFocus();
                return false;
            }
            field.list->push_back(address);
        }
        if (field.list == &to_ && to_.empty()) {
            MsgBox(QStringLiteral("未指定任何有效的Email发送地址"), QStringLiteral("消息"), mtInformation, {mbOK});
            EdtSEndTo->SetFocus();
            return false;
        }
    }
    return true;
}

TKvMailDraft TFrmWriteMail::Draft() const
{
    TKvMailDraft draft;
    draft.From = S(KvSkinCombobox1->Text());
    draft.Subject = S(EdtSubject->Text());
    draft.To = to_;
    draft.CC = cc_;
    for (const QString& path : AttachmentPaths()) draft.Attachments.push_back(S(path));
    return draft;
}

bool TFrmWriteMail::ReadEditorPage(QString& html, QString* text, const QString& refused)
{
    return KvCurFuncLibs::ReadEditorPage(*KvHtmlEditor1, QStringLiteral("邮件正文"), refused, this, html, text);
}

bool TFrmWriteMail::BuildMessage()
{
    TKvMailDraft draft = Draft();
    if (HtmlShown()) {
        QString html, body;
        if (!ReadEditorPage(html, &body, QStringLiteral("邮件未发送。"))) return false;
        if (body.trimmed().isEmpty() && !KvCurFuncLibs::AskYesNo(QStringLiteral("确定要发送空白邮件？"))) {
            FocusBody();
            return false;
        }
        draft.Form = TKvMailDraft::TForm::Html;
        draft.HtmlText = S(html);
        draft.BodyText = S(body);
        draft.BackgroundFile = S(bgFile_);
        draft.MusicFile = S(bgMusicFile_);
    } else {
        const QString text = KvMemo1->Memo()->Text();
        if (text.trimmed().isEmpty() && !KvCurFuncLibs::AskYesNo(QStringLiteral("确定要发送空白邮件？"))) {
            KvMemo1->Memo()->SetFocus();
            return false;
        }
        draft.Form = TKvMailDraft::TForm::Plain;
        draft.BodyText = S(text);
    }
    if (!smtp_) smtp_ = std::make_unique<kv::TKvSmtpSend>();
    TKvMailBuilder builder;
    message_ = builder.BuildMessage(draft);
    return true;
}

void TFrmWriteMail::StartSend()
{
    sending_ = true;
    SetSmtpAccount(*smtp_, Account);

    TSendJob job;
    job.To = to_;
    job.CC = cc_;
    job.Lines = message_.Lines;
    job.Size = message_.Size;
    auto* thread = new TSendThread(*smtp_, logedIn_, std::move(job),
                                   "Smtp" + S(Name()) + kv::EventTimeStamp() + "Abort");
    thread->SetFreeOnTerminate(true);
    thread->OnTerminate = [this](kv::TThread* ended) { SendDone(ended); };
    thread->OnStepStatus = [this](const std::string& text) {
        if (progress_) progress_->KvLabel3->SetCaption(Q(text));
    };
    sendThread_ = thread;

    if (progress_) delete progress_.data();
    auto* dialog = Create<TFrmGetMails>(this, true);
    progress_ = dialog;
    dialog->CurMailFrame = MailPage;
    watch_ = std::make_shared<TSendWatch>(logedIn_);
    watch_->SendMailSize = message_.Size;
    dialog->SendThread = thread;
    dialog->SendAbortEvent = &thread->AbortEvent();
    dialog->SmtpSend = smtp_.get();
    dialog->WatchSend(*smtp_, watch_);
    dialog->KvLabel3->SetCaption(QStringLiteral("正在发送邮件"));
    dialog->KvLabel2->SetCaption(Q(smtp_->TargetHost()));
    dialog->KvLabel4->SetCaption(QStringLiteral("准备上传"));
    dialog->ShowSendPicture(ProgramFile(QStringLiteral("IconRes/MailInfo/SendMailData.gif")));
    // Shown above the compose window as its own, with the keys: Esc is its button, and nothing typed while it shows
    // reaches the mail.
    dialog->SetPopupParent(this);
    dialog->Show();
    dialog->BringToFront();
    thread->Start();
    SetEnabled(false);
}

void TFrmWriteMail::SendDone(kv::TThread* thread)
{
    const bool aborted = static_cast<TSendThread*>(thread)->Aborted();
    sendThread_ = nullptr;
    if (progress_) {
        progress_->KvSpeedButton1->SetCaption(QStringLiteral("完成"));
        progress_->SendThread = nullptr;
        progress_->SendAbortEvent = nullptr;
    }
    SetEnabled(true);
    sending_ = false;
    if (aborted) {
        // The connection of an aborted send is in no state to go on: the next send logs in afresh.
        if (progress_) progress_->SmtpSend = nullptr;
        smtp_->Sock().SetOnMonitor(nullptr);
        smtp_->Sock().SetOnStatus(nullptr);
        smtp_.reset();
        logedIn_->store(false);
    }
    // The window comes forward with its progress dialog and any box of the send above it. The dialog, still showing
    // "完成", keeps the keys (a box of the send above it takes them), so that Enter closes it.
    if (closing_) return;
    if (progress_ && progress_->isVisible()) {
        raise();
        progress_->BringToFront();
    } else {
        BringToFront();
    }
}
