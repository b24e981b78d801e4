/*
 * Builds a messaging page from a sign-in strip, a contact tree, a history browser and a send area,
 * all driven by one client whose events update them. The client's calls pump the message loop
 * while they run. InClientCall therefore counts nesting in a shared TCallLife and hooks the main
 * window's close query, so a close during a call only aborts the client. The page or main window
 * then closes once the outermost call returns. A page destroyed mid-call parks its detached client
 * in TCallLife until the call ends. Messages reach the history page as script calls built from
 * escaped string literals.
 */
#include "FrameFetion.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <thread>

#include "Codecs.h"
#include "FrameRenM.h"
#include "KvCurFuncLibsForms.h"
#include "KvDataModule.h"
#include "KvEdits.h"
#include "KvFetionService.h"
#include "KvFrmImportFromFetion.h"
#include "KvFrmProgress.h"
#include "KvFrmSetSeriNum.h"
#include "KvLabel.h"
#include "KvMsgDlgs.h"
#include "KvNoteBook.h"
#include "KvProgressBar.h"
#include "KvSkinWebBrowser.h"
#include "KvSpeedButton.h"
#include "KvSplitter.h"
#include "KvTreeView.h"
#include "SysUtils.h"
#include "Thread.h"

namespace {

// Relative to the program folder, which the constructor prepends.
const QString kHistoryPage = QStringLiteral("Browser/MsgHistory.htm");

// Each control is owned by the page, so it is freed with the page, and is shown inside parent. A
// caption is set only when one is given.
template <class T>
T* Add(TFetionFrame* page, TWinControl* parent, const char* name, const TRect& bounds, TAlign align = alNone,
       const QString& caption = {})
{
    T* control = new T(page);
    control->SetName(QString::fromLatin1(name));
    control->SetBoundsRect(bounds);
    control->SetAlign(align);
    if (!caption.isEmpty())
        control->SetCaption(caption);
    control->SetParent(parent);
    return control;
}

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// The send box limit is counted in GBK bytes, not in characters.
std::size_t GbkBytes(const QString& text) { return kv::GbkLength(text.toStdString()); }

// The main window, disabled while the page signs out at its close.
void EnableMainWindow(bool enabled)
{
    // Does nothing while there is no application object or no main form.
    if (TCustomForm* main = Application ? Application->MainForm() : nullptr)
        main->SetEnabled(enabled);
}

// Keeps the clients of pages freed while a read of the client's own ran on the main thread below the page's end
// (a close clicked while the listener waits for data): each goes once that read has returned. Owned by the
// application, so no client outlives the program's windows.
class TClientKeeper : public TComponent {
public:
    static void Keep(std::unique_ptr<TKvFetion> client)
    {
        // The keeper is made on first use and owned by Application. It therefore lives until the
        // application's components are freed.
        if (!instance_)
            instance_ = new TClientKeeper(Application);
        instance_->clients_.push_back(std::move(client));
        // Each new client restarts the 20 ms sweep.
        instance_->timer_.start();
    }
    ~TClientKeeper() override
    {
        timer_.stop();
        clients_.clear();
        // Clearing instance_ lets a later Keep create a new keeper.
        if (instance_ == this)
            instance_ = nullptr;
    }

private:
    explicit TClientKeeper(TComponent* owner) : TComponent(owner)
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Sweep(); });
    }
    void Sweep()
    {
        // A client is destroyed as soon as its read has returned. The timer stops once none
        // remain, so an idle keeper does no work.
        std::erase_if(clients_, [](const std::unique_ptr<TKvFetion>& client) { return !client->Reading(); });
        if (clients_.empty())
            timer_.stop();
    }

    std::vector<std::unique_ptr<TKvFetion>> clients_;
    QTimer timer_;
    static inline TClientKeeper* instance_ = nullptr;
};

// A client goes at once, or, while a read of its own runs on the main thread, once that has returned.
void FreeClient(std::unique_ptr<TKvFetion> client)
{
    // A null client, or one that is not reading, is destroyed here when the parameter goes out of
    // scope.
    if (client && client->Reading())
        TClientKeeper::Keep(std::move(client));
}

// Nothing the client reports reaches a page that has gone.
void DetachClient(TKvFetion& c)
{
    // Clears every handler that BindClient sets, so both lists must change together.
    c.OnLoging = {};
    c.OnLoged = {};
    c.OnLogOut = {};
    c.OnError = {};
    c.OnLogedSeirNum = {};
    c.OnSetSeriNumRet = {};
    c.OnRecivedMsg = {};
    c.OnGetSystemMsg = {};
    c.OnSendUnSuccessEvent = {};
    c.OnFriendAddRequest = {};
    c.OnUserLogetOtherSpace = {};
    c.OnContactChange = {};
    c.OnUnParserPack = {};
}

} // namespace

// ---- construction

TFetionFrame::TFetionFrame(TComponent* owner)
    : TKvFrame(owner), KvFetion1(KvFetionService::MakeClient("KvFetion1")), life_(std::make_shared<TCallLife>())
{
    // Pictures come before the controls that use them. The controls are built before BindClient,
    // because the client's handlers write to them.
    SetName(QStringLiteral("FetionFrame"));
    LoadPictures();
    BuildControls();
    BindClient();
    // Closing the page while a call of its client runs waits for the call to end.
    FrameClient->SetOnBtnClick([this](TObject* sender, bool closeClick) { ClosePage(sender, closeClick); });
    KvWebBrowser1->Navigate(ProgramFolder() + kHistoryPage);
}

TFetionFrame::~TFetionFrame()
{
    // depth counts the InClientCall frames still running below this destructor on the stack.
    if (life_->depth > 0) {
        // Freed under a running call of the client: the client goes once the call has returned.
        KvFetion1->Abort();
        // pageGone tells the running call's lambdas and its scope guard not to touch this page.
        // The guard then frees orphan.
        life_->pageGone = true;
        DetachClient(*KvFetion1);
        // After the move KvFetion1 is null, so the dialog check, the sign-out and the release
        // below are all skipped.
        life_->orphan = std::move(KvFetion1);
    }
    // From here on every client event handler returns at once, because the controls are about to
    // go.
    destroying_ = true;
    // The code dialog is deleted only when it was opened for this page's own client.
    if (FormSetSeriNum && KvFetion1 && FormSetSeriNum->Client == KvFetion1.get())
        delete FormSetSeriNum.data();
    if (KvFetion1)
        SignOutAtClose();
    // Puts back the main window's close handler in case a hook is still installed.
    RestoreMainCloseQuery();
    // The controls go while the client, whose handlers now do nothing, still exists; then the client.
    BeginDestruction();
    ReleaseClient();
}

// A read of the client's own may run below this on the main thread (the close was clicked while the listener
// waited for data): the client, signed out already, then goes once that read has returned.
void TFetionFrame::ReleaseClient()
{
    // Handlers are cleared only when the client outlives this page. Otherwise it is destroyed
    // right away.
    if (KvFetion1 && KvFetion1->Reading())
        DetachClient(*KvFetion1);
    FreeClient(std::move(KvFetion1));
}

QString TFetionFrame::ProgramFolder()
{
    // Falls back to the executable's own folder when there is no data module.
    if (KvDModule)
        return QString::fromStdString(KvDModule->Folders().Program);
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

void TFetionFrame::BuildControls()
{
    BuildSignInStrip();
    KvTreeView1 = Add<TKvTreeView>(this, FrameClient, "KvTreeView1", Bounds(0, 33, 160, 240), alLeft);
    KvTreeView1->SetItemHeight(27);
    KvTreeView1->SetSelectHeight(54);
    KvTreeView1->SetShowExpand(false);
    KvTreeView1->SetFrameVisible(false);
    // Each handler forwards to a member function, so the control layout and the behaviour stay
    // separate.
    KvTreeView1->OnDrawNode = [this](TObject* sender, TBitmap& buffer, TKvTreeNode* node, const TRect& r,
                                     bool selected, bool& defaultDraw) {
        KvTreeView1DrawNode(sender, buffer, node, r, selected, defaultDraw);
    };
    KvTreeView1->OnChange = [this](TObject* sender, TKvTreeNode* node) { KvTreeView1Change(sender, node); };
    KvSplitter1 = Add<TKvSplitter>(this, FrameClient, "KvSplitter1", Bounds(160, 33, 4, 240), alLeft);
    BuildChatArea();
}

void TFetionFrame::BuildSignInStrip()
{
    // Below the title strip, which is aligned to the top as well.
    KvNoteBookList1 = Add<TKvNoteBookList>(this, FrameClient, "KvNoteBookList1", Bounds(0, 40, 451, 33), alTop);
    KvNoteBook1 = new TKvNoteBook(this);
    KvNoteBook1->SetName(QStringLiteral("KvNoteBook1"));
    // The strip is a single notebook page made active at once, so its controls show without any
    // tab switch.
    KvNoteBookList1->InsertNoteBook(KvNoteBook1);
    KvNoteBookList1->SetActiveNoteBook(KvNoteBook1);
    KvLabel1 = Add<TKvLabel>(this, KvNoteBook1, "KvLabel1", Bounds(8, 9, 48, 14), alNone, QStringLiteral("手机号："));
    KvSkinEdit1 = Add<TKvSkinEdit>(this, KvNoteBook1, "KvSkinEdit1", Bounds(56, 5, 110, 21));
    KvLabel2 = Add<TKvLabel>(this, KvNoteBook1, "KvLabel2", Bounds(176, 9, 36, 14), alNone, QStringLiteral("密码："));
    KvPasswordEdit1 = Add<TKvPasswordEdit>(this, KvNoteBook1, "KvPasswordEdit1", Bounds(212, 5, 110, 21));
    KvSpeedButton5 = Add<TKvSpeedButton>(this, KvNoteBook1, "KvSpeedButton5", Bounds(332, 5, 60, 21), alNone,
                                         QStringLiteral("登录"));
    KvLabel7 = Add<TKvLabel>(this, KvNoteBook1, "KvLabel7", Bounds(400, 9, 240, 14));
    KvSpeedButton5->OnClick = [this](TObject* sender) { KvSpeedButton5Click(sender); };
    KvNoteBook1->OnResize = [this](TObject*) { LayoutSignInStrip(); };
    // Called once here for the designed size. Later calls come from the strip's resize.
    LayoutSignInStrip();
}

// The strip at any width: the two edits share what the labels and the button leave, 110 pixels each at most; the
// sign-in's steps take the rest.
void TFetionFrame::LayoutSignInStrip()
{
    // Worked with the designed sizes (edit left 56, label 36 wide, button 60 wide), fixed is
    // 56+10+36+10+60+4 = 176. At width 451, (451-176)/2 = 137 is clamped to 110. That puts the
    // label at 176, the password edit at 212, the button at 332, and the step text at 400, 47
    // pixels wide. At width 200 the edits shrink to 40.
    constexpr int kGap = 10, kEditMost = 110, kEditLeast = 40;
    const int width = KvNoteBook1->ClientWidth();
    const int fixed = KvSkinEdit1->Left() + kGap + KvLabel2->Width() + kGap + KvSpeedButton5->Width() + 4;
    const int edit = std::clamp((width - fixed) / 2, kEditLeast, kEditMost);
    KvSkinEdit1->SetWidth(edit);
    KvLabel2->SetLeft(KvSkinEdit1->Left() + edit + kGap);
    KvPasswordEdit1->SetBounds(KvLabel2->Left() + KvLabel2->Width(), KvPasswordEdit1->Top(), edit,
                               KvPasswordEdit1->Height());
    KvSpeedButton5->SetLeft(KvPasswordEdit1->Left() + edit + kGap);
    const int steps = KvSpeedButton5->Left() + KvSpeedButton5->Width() + 8;
    // The step text never gets a negative width when the strip is narrow.
    KvLabel7->SetBounds(steps, KvLabel7->Top(), std::max(0, width - steps - 4), KvLabel7->Height());
}

void TFetionFrame::BuildChatArea()
{
    KvPanel1 = Add<TKvPanel>(this, FrameClient, "KvPanel1", Bounds(164, 33, 287, 240), alClient);
    KvPanel1->SetShowFrame(false);
    KvLabel3 = Add<TKvLabel>(this, KvPanel1, "KvLabel3", Bounds(0, 0, 287, 20), alTop,
                             QStringLiteral("   交谈中请勿轻信汇款、中奖信息，勿轻易拨打陌生电话。"));
    KvLabel3->SetAlignment(taLeftJustify);

    KvPanel2 = Add<TKvPanel>(this, KvPanel1, "KvPanel2", Bounds(0, 116, 287, 124), alBottom);
    KvPanel2->SetShowFrame(false);
    KvSplitter2 = Add<TKvSplitter>(this, KvPanel1, "KvSplitter2", Bounds(0, 112, 287, 4), alBottom);
    // The splitter between the history and the send area cannot make the send area smaller than 90
    // pixels.
    KvSplitter2->ClientMinSize = 90;
    KvWebBrowser1 = Add<TKvWebBrowser>(this, KvPanel1, "KvWebBrowser1", Bounds(0, 20, 287, 92), alClient);
    KvWebBrowser1->Browser()->SetProfileKind(wpFetionHistory);
    KvWebBrowser1->SetShowFrame(false);

    BtnSl = Add<TKvSpeedButton>(this, KvPanel2, "BtnSl", Bounds(4, 3, 52, 21), alNone, QStringLiteral("私聊"));
    BtnQl = Add<TKvSpeedButton>(this, KvPanel2, "BtnQl", Bounds(60, 3, 52, 21), alNone, QStringLiteral("群发"));
    KvLabel12 = Add<TKvLabel>(this, KvPanel2, "KvLabel12", Bounds(120, 7, 160, 14));
    // The font is copied, recoloured and set back, so only the colour changes.
    TFont maroon = KvLabel12->Font();
    maroon.Color = clMaroon;
    KvLabel12->SetFont(maroon);
    KvMemo1 = Add<TKvMemo>(this, KvPanel2, "KvMemo1", Bounds(4, 28, 279, 62));
    SendBtn = Add<TKvSpeedButton>(this, KvPanel2, "SendBtn", Bounds(219, 96, 64, 24), alNone, QStringLiteral("发送"));
    SendBtn->SetToolBarBtnStyle(true);
    // Single-send mode is the starting mode.
    BtnSl->SetDown(true);
    KvPanel2->OnResize = [this](TObject*) { LayoutSendArea(); };
    LayoutSendArea();

    BtnSl->OnClick = [this](TObject* sender) { BtnSlClick(sender); };
    BtnQl->OnClick = [this](TObject* sender) { BtnQlClick(sender); };
    SendBtn->OnClick = [this](TObject* sender) { SendBtnClick(sender); };
    // The send box's handlers are set here, and its paste is watched for the byte limit.
    TKvSkinMemo* box = SendBox();
    box->OnKeyDown = [this](TObject* sender, unsigned short& key, TShiftState shift) {
        MemoKeyDown(sender, key, shift);
    };
    box->OnKeyPress = [this](TObject* sender, QChar& key) { MemoKeyPress(sender, key); };
    box->OnChange = [this](TObject* sender) { MemoChange(sender); };
    // The box's own handler is saved, so every message other than a paste still reaches it.
    // LimitPaste also passes a paste on when the whole clipboard text fits.
    memoWindowProc_ = box->WindowProc;
    box->WindowProc = [this](TMessage& message) {
        if (message.Msg == WM_PASTE)
            LimitPaste(message);
        else
            memoWindowProc_(message);
    };
    // Chat controls stay disabled until a sign-in succeeds.
    EnableChat(false);
}

// The send box and "发送" follow the send area's right and bottom edges, 4 pixels in, as designed for its first
// size; the mode line takes the width right of the two buttons.
void TFetionFrame::LayoutSendArea()
{
    // Worked with the designed 287 by 124 area, the button lands at 287-4-64 = 219 and 124-4-24 =
    // 96. The box is 279 wide and 96-6-28 = 62 high. Those are the designed bounds.
    const int width = KvPanel2->ClientWidth(), height = KvPanel2->ClientHeight();
    KvLabel12->SetWidth(std::max(0, width - KvLabel12->Left() - 4));
    SendBtn->SetBounds(width - 4 - SendBtn->Width(), height - 4 - SendBtn->Height(), SendBtn->Width(),
                       SendBtn->Height());
    // The box ends 6 pixels above the button's top.
    KvMemo1->SetBounds(4, 28, std::max(0, width - 8), std::max(0, SendBtn->Top() - 6 - 28));
}

void TFetionFrame::BindClient()
{
    // Every handler captures this. DetachClient clears them all before the page can outlive them.
    TKvFetion& c = *KvFetion1;
    c.OnLoging = [this](TKvFetion& s, const std::string& text) { KvFetion1Loging(s, text); };
    c.OnLoged = [this](TKvFetion& s) { KvFetion1Loged(s); };
    c.OnLogOut = [this](TKvFetion& s) { KvFetion1LogOut(s); };
    c.OnError = [this](TKvFetion& s, int& code, std::string& text) { KvFetion1Error(s, code, text); };
    c.OnLogedSeirNum = [this](TKvFetion& s, const TKvPicture& picture) { KvFetion1LogedSeirNum(s, picture); };
    c.OnSetSeriNumRet = [this](TKvFetion& s, const TKvPicture* picture, bool accepted) {
        KvFetion1SetSeriNumRet(s, picture, accepted);
    };
    c.OnRecivedMsg = [this](TKvFetion& s, const std::string& from, kv::TDateTime date, const std::string& msg) {
        KvFetion1RecivedMsg(s, from, date, msg);
    };
    c.OnGetSystemMsg = [this](TKvFetion& s, const std::string& from, kv::TDateTime date, const std::string& type,
                              const std::string& msg) { KvFetion1GetSystemMsg(s, from, date, type, msg); };
    c.OnSendUnSuccessEvent = [this](TKvFetion& s, const std::string& sid, const std::string& msg) {
        KvFetion1SendUnSuccessEvent(s, sid, msg);
    };
    c.OnFriendAddRequest = [this](TKvFetion& s, const TRequestContact& request, TFriendRequestHStyle& accept,
                                  std::string& name, TContactGroup*& group) {
        KvFetion1FriendAddRequest(s, request, accept, name, group);
    };
    c.OnUserLogetOtherSpace = [this](TKvFetion& s) { KvFetion1UserLogetOtherSpace(s); };
    c.OnContactChange = [this](TKvFetion& s, TKvFetionContact& contact) { KvFetion1ContactChangeEvent(s, contact); };
    c.OnUnParserPack = [this](TKvFetion& s, TKvFetionPackage& package) { KvFetion1UnParserPack(s, package); };
}

TKvSkinMemo* TFetionFrame::SendBox() const { return KvMemo1->Memo(); }

// ---- the client's events

void TFetionFrame::KvFetion1Loging(TKvFetion&, const std::string& text)
{
    if (!destroying_)
        KvLabel7->SetCaption(Text(text));
}

void TFetionFrame::KvFetion1Loged(TKvFetion&)
{
    if (destroying_)
        return;
    // The tree is rebuilt from the client's contact list on each sign-in.
    BuildTree();
    KvSpeedButton5->SetCaption(QStringLiteral("登出"));
    KvSpeedButton5->SetEnabled(true);
    EnableChat(true);
    KvLabel12->SetCaption(QStringLiteral("单发状态，未指定发送对象"));
}

// ResetSignInControls checks destroying_ itself.
void TFetionFrame::KvFetion1LogOut(TKvFetion&) { ResetSignInControls(); }

void TFetionFrame::KvFetion1Error(TKvFetion& sender, int& code, std::string& text)
{
    if (destroying_)
        return;
    // Empty text from the client is replaced by the standard text for the code.
    const std::string message = text.empty() ? KvFetion::ErrorText(code) : text;
    // The code is overwritten with 200 before control returns to the client.
    code = 200;
    // MsgBox runs a modal loop, and the page may be freed during it. The QPointer becomes null in
    // that case.
    QPointer<TFetionFrame> self(this);
    MsgBox(Text(message), QStringLiteral("错误"), mtError, {mbOK});
    if (!self || destroying_)
        return;
    // Aborts the client, then unlocks the sign-in controls for another try.
    sender.Abort();
    ResetSignInControls();
}

void TFetionFrame::KvFetion1LogedSeirNum(TKvFetion& sender, const TKvPicture& picture)
{
    if (!destroying_)
        KvFrmSetSeriNum::ShowFor(this, sender, picture);
}

void TFetionFrame::KvFetion1SetSeriNumRet(TKvFetion& sender, const TKvPicture* picture, bool accepted)
{
    // Runs even while the page is being destroyed, so the code dialog still gets its answer.
    KvFrmSetSeriNum::CodeAnswered(sender, picture, accepted);
}

QString TFetionFrame::NameOf(const std::string& uri) const
{
    // The name shown is the tree node's text when the contact has a live node, then the nickname,
    // then the mobile number. A sender that is not a contact is shown by its address.
    const TKvFetionContact* contact = KvFetion1->FindContactByUri(uri);
    if (!contact)
        return Text(uri);
    // NodeOf returns null for a stale node, for example after the tree was cleared.
    if (const TKvTreeNode* node = NodeOf(*contact))
        return node->Text();
    return Text(contact->NickName.empty() ? contact->MobileNo : contact->NickName);
}

void TFetionFrame::KvFetion1RecivedMsg(TKvFetion&, const std::string& from, kv::TDateTime date, const std::string& msg)
{
    if (destroying_)
        return;
    AppendMsg(NameOf(from), kv::FormatDateTime(QStringLiteral("ddddd hh:nn:ss"), date), false, Text(msg));
}

void TFetionFrame::KvFetion1GetSystemMsg(TKvFetion&, const std::string& from, kv::TDateTime date,
                                         const std::string&, const std::string& msg)
{
    if (destroying_)
        return;
    // The sender and the time are added below the message, each on its own line.
    AppendSysNotify(QStringLiteral("系统消息：\r\n") + Text(msg) + QStringLiteral("\r\n发送时间：") +
                    kv::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss:zzz"), date) +
                    QStringLiteral("\r\n来自：") + Text(from));
}

void TFetionFrame::KvFetion1SendUnSuccessEvent(TKvFetion&, const std::string& toSid, const std::string& msg)
{
    if (!destroying_)
        AppendSysNotify(QStringLiteral("发送消息 ") + Text(msg) + QStringLiteral(" 给 ") + Text(toSid) +
                        QStringLiteral(" 失败"));
}

void TFetionFrame::KvFetion1FriendAddRequest(TKvFetion&, const TRequestContact& request, TFriendRequestHStyle& accept,
                                             std::string&, TContactGroup*&)
{
    if (destroying_)
        return;
    const QString question = Text(request.Uri) + QStringLiteral("请求添加您为好友\r\n详细信息：") + Text(request.Desc);
    const TModalResult answer = MsgBox(question, QStringLiteral("消息"), mtConfirmation, {mbYes, mbNo, mbIgnore});
    // Only Yes accepts. No, Ignore and closing the box all deny.
    accept = answer == mrYes ? KVFH_Accept : KVFH_Deny;
}

void TFetionFrame::KvFetion1UserLogetOtherSpace(TKvFetion&)
{
    if (destroying_)
        return;
    // The box's modal loop may free the page, so the reset runs only if the page is still there.
    QPointer<TFetionFrame> self(this);
    MsgBox(QStringLiteral("用户在其他地方登陆"), QStringLiteral("消息"), mtConfirmation, {mbOK});
    if (self)
        ResetSignInControls();
}

void TFetionFrame::KvFetion1ContactChangeEvent(TKvFetion&, TKvFetionContact& contact)
{
    if (destroying_)
        return;
    TKvTreeNode* node = NodeOf(contact);
    // Only nodes inside an expanded group are repainted. Nodes in collapsed groups are drawn fresh
    // when the group opens.
    if (node && node->Parent() && node->Parent()->Expanded())
        KvTreeView1->InvalidateNode(node);
}

// Packages the client cannot parse are ignored.
void TFetionFrame::KvFetion1UnParserPack(TKvFetion&, TKvFetionPackage&) {}

// ---- signing in and out

void TFetionFrame::KvSpeedButton5Click(TObject*)
{
    // The button's caption holds the sign-in state: "登出" while signed in. A click then only
    // requests the logout, and the LogOut event resets the strip.
    if (KvSpeedButton5->Caption() == QStringLiteral("登出")) {
        KvFetion1->Logout();
        return;
    }
    // The number is handed to the client before it is checked, so an empty number is also passed
    // on.
    KvFetion1->SetPhoneNum(KvSkinEdit1->Text().toStdString());
    if (KvSkinEdit1->Text().isEmpty()) {
        MsgBox(QStringLiteral("请指定一个有效的手机号码"), QStringLiteral("错误"), mtError, {mbOK});
        return;
    }
    // The button and both edits stay disabled until Loged re-enables the button or
    // ResetSignInControls re-enables all three.
    KvSpeedButton5->SetEnabled(false);
    KvSkinEdit1->SetEnabled(false);
    KvPasswordEdit1->SetEnabled(false);
    SignIn();
}

void TFetionFrame::SignIn()
{
    const QString password = KvPasswordEdit1->Text();
    // The lambda holds its own copy of life, so it can still read pageGone after this page is
    // freed. signingIn_ is written back only while the page exists.
    const std::shared_ptr<TCallLife> life = life_;
    InClientCall([this, life, password](TKvFetion& client) {
        signingIn_ = true;
        client.Login(password.toStdString());
        if (!life->pageGone)
            signingIn_ = false;
    });
}

// The client's calls pump the message loop until they end: a close of the page or of the main window meanwhile stops
// the client and waits, and the page goes only once the outermost call has returned.
void TFetionFrame::InClientCall(const std::function<void(TKvFetion&)>& call)
{
    const std::shared_ptr<TCallLife> life = life_;
    TKvFetion* client = KvFetion1.get();
    // Only the outermost call installs the hook. Nested calls share it.
    if (life->depth++ == 0)
        HookMainCloseQuery();
    // The guard runs on return or on an exception. Only the last call to end does any work: it
    // frees the parked client when the page has gone, and otherwise restores the close handler and
    // performs any close requested meanwhile.
    auto end = qScopeGuard([this, life] {
        if (--life->depth > 0)
            return;
        if (life->pageGone) {
            FreeClient(std::move(life->orphan));
            return;
        }
        RestoreMainCloseQuery();
        AfterClientCalls();
    });
    // client is taken before the call, because the destructor may move KvFetion1 out while the
    // call runs.
    call(*client);
}

void TFetionFrame::AfterClientCalls()
{
    // A requested close of the main window wins over a page close.
    if (closeMainAfterCalls_) {
        closeMainAfterCalls_ = false;
        closeAfterCalls_ = false;
        if (TCustomForm* main = Application->MainForm())
            QTimer::singleShot(0, main, [main] { main->Close(); });
        return;
    }
    if (closeAfterCalls_) {
        closeAfterCalls_ = false;
        // Completes the page close that ClosePage put off.
        Release();
    }
}

void TFetionFrame::HookMainCloseQuery()
{
    TCustomForm* main = Application ? Application->MainForm() : nullptr;
    if (!main)
        return;
    hookedMain_ = main;
    // The saved handler comes back in RestoreMainCloseQuery. Meanwhile every close attempt is
    // refused, remembered, and turned into an abort so the running call returns.
    mainCloseQuery_ = main->OnCloseQuery;
    main->OnCloseQuery = [this](TObject*, bool& canClose) {
        canClose = false;
        closeMainAfterCalls_ = true;
        KvFetion1->Abort();
    };
}

void TFetionFrame::RestoreMainCloseQuery()
{
    if (hookedMain_)
        hookedMain_->OnCloseQuery = std::move(mainCloseQuery_);
    hookedMain_ = nullptr;
    mainCloseQuery_ = {};
}

void TFetionFrame::ClosePage(TObject* sender, bool closeClick)
{
    // Clicks other than close, and closes while no call runs, go straight to the frame's normal
    // handler.
    if (!closeClick || life_->depth == 0) {
        FrameClientBtnClick(sender, closeClick);
        return;
    }
    closeAfterCalls_ = true;
    // The page disappears at once. The real close waits in AfterClientCalls until the aborted call
    // has returned.
    SetFrameBar(nullptr);
    Hide();
    KvFetion1->Abort();
}

void TFetionFrame::ResetSignInControls()
{
    if (destroying_)
        return;
    EnableChat(false);
    KvSpeedButton5->SetEnabled(true);
    KvSkinEdit1->SetEnabled(true);
    KvPasswordEdit1->SetEnabled(true);
    ClearTree();
    KvSpeedButton5->SetCaption(QStringLiteral("登录"));
    KvLabel7->SetCaption(QString());
}

void TFetionFrame::EnableChat(bool enabled)
{
    SendBtn->SetEnabled(enabled);
    KvMemo1->SetEnabled(enabled);
    BtnSl->SetEnabled(enabled);
    BtnQl->SetEnabled(enabled);
}

// The page signs out as it closes; the progress window shows until the client reports itself signed out, or the
// client's time-out has passed.
void TFetionFrame::SignOutAtClose()
{
    // The main window is disabled while the wait loop below pumps messages, so no other input can
    // arrive during sign-out.
    KvFetion1->Logout();
    TCustomForm* main = Application ? Application->MainForm() : nullptr;
    EnableMainWindow(false);
    std::unique_ptr<TFrmProg> progress(Create<TFrmProg>(main ? static_cast<TComponent*>(main) : Application));
    progress->CenterOn(main);
    progress->Show();
    QElapsedTimer waited;
    waited.start();
    // The loop polls every 10 ms and advances the bar each round. The time-out is compared with
    // elapsed milliseconds, and the loop stops early once the client reports it is signed out.
    while (KvFetion1->LogedIn() && waited.elapsed() < KvFetion1->Timeout()) {
        progress->Advance(1);
        kv::ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    progress.reset();
    EnableMainWindow(true);
}

// ---- the tree

void TFetionFrame::BuildTree()
{
    KvTreeView1->BeginUpdate();
    KvTreeView1->Clear(false);
    TContactList& list = KvFetion1->ContactList();
    auto addContact = [this](TKvTreeNode* parent, TKvFetionContact* contact) {
        // A contact is labelled by its local name, then its nickname, then its mobile number.
        const std::string& name = !contact->LocalName.empty() ? contact->LocalName
                                  : !contact->NickName.empty() ? contact->NickName
                                                               : contact->MobileNo;
        TKvTreeNode* node = KvTreeView1->Items().AddChild(parent, Text(name));
        node->SetData(contact);
        // The contact remembers its node. NodeOf checks that link before use, since a cleared tree
        // leaves it stale.
        contact->TreeNode = node;
    };
    for (int g = 0; g < list.GetGroupCount(); ++g) {
        TContactGroup* group = list.GetGroup(g);
        // Each group becomes a top-level node whose data is the group, with its contacts one level
        // below.
        TKvTreeNode* top = KvTreeView1->Items().AddChild(nullptr, Text(group->Name));
        top->SetData(group);
        for (int i = 0; i < group->GetCount(); ++i)
            addContact(top, group->GetContact(i));
    }
    // The ungrouped node carries no data. Like the group nodes it sits at level 0, so ContactOf
    // never returns a contact for it.
    TKvTreeNode* ungrouped = KvTreeView1->Items().AddChild(nullptr, QStringLiteral("未分组"));
    for (int i = 0; i < list.GetContactCount(); ++i)
        addContact(ungrouped, list.GetContact(i));
    KvTreeView1->EndUpdate();
}

void TFetionFrame::ClearTree() { KvTreeView1->Clear(); }

bool TFetionFrame::InTree(const TKvTreeNode* node) const
{
    if (!node)
        return false;
    const TKvTreeNodes& items = KvTreeView1->Items();
    // Only level-1 nodes are searched, one pass over all contacts. This catches pointers left
    // behind by a Clear.
    for (int g = 0; g < items.GetCount(); ++g) {
        const TKvTreeNode* top = items.GetItem(g);
        for (int i = 0; i < top->GetCount(); ++i)
            if (top->GetItem(i) == node)
                return true;
    }
    return false;
}

TKvTreeNode* TFetionFrame::NodeOf(const TKvFetionContact& contact) const
{
    auto* node = static_cast<TKvTreeNode*>(contact.TreeNode);
    // The node must still be in the tree and must still point back to this same contact.
    return InTree(node) && node->Data() == &contact ? node : nullptr;
}

TKvFetionContact* TFetionFrame::ContactOf(const TKvTreeNode* node) const
{
    // Level 1 holds contacts. Group nodes and the ungrouped node at level 0 give null.
    return node && node->GetLevel() == 1 && InTree(node) ? static_cast<TKvFetionContact*>(node->Data()) : nullptr;
}

std::vector<KvFetionImport::TBuddy> TFetionFrame::TreeBuddies() const
{
    std::vector<KvFetionImport::TBuddy> buddies;
    const TKvTreeNodes& items = KvTreeView1->Items();
    // Contacts are collected in tree order, group by group, with the ungrouped ones last.
    for (int g = 0; g < items.GetCount(); ++g)
        for (int i = 0; i < items.GetItem(g)->GetCount(); ++i)
            if (const TKvFetionContact* contact = ContactOf(items.GetItem(g)->GetItem(i)))
                buddies.push_back(KvFetionImport::BuddyOf(*contact));
    return buddies;
}

void TFetionFrame::KvTreeView1Change(TObject*, TKvTreeNode*) { ShowSendMode(); }

void TFetionFrame::ShowSendMode()
{
    // In group mode the label already shows the group-send text and is left alone.
    if (!BtnSl->Down())
        return;
    const TKvTreeNode* node = KvTreeView1->Selected();
    // A selected group node counts as no recipient.
    KvLabel12->SetCaption(ContactOf(node) ? QStringLiteral("单发状态，对象为：") + node->Text()
                                          : QStringLiteral("单发状态，未指定发送对象"));
}

// ---- sending

void TFetionFrame::BtnQlClick(TObject*)
{
    KvLabel12->SetCaption(QStringLiteral("群发状态，消息将发给所有用户！"));
    // The two buttons act as a pair: exactly one is down, and SendMessage uses it to pick the
    // mode.
    BtnQl->SetDown(true);
    BtnSl->SetDown(false);
}

void TFetionFrame::BtnSlClick(TObject*)
{
    BtnQl->SetDown(false);
    BtnSl->SetDown(true);
    ShowSendMode();
}

void TFetionFrame::SendBtnClick(TObject*)
{
    if (SendBox()->Text().isEmpty()) {
        MsgBox(QStringLiteral("请指定有效的信息后发送"), QStringLiteral("消息"), mtInformation, {mbOK});
        // Focus is moved only when the box can take it.
        if (SendBox()->CanFocus())
            SendBox()->SetFocus();
        return;
    }
    SendMessage();
}

void TFetionFrame::SendMessage()
{
    const QString text = SendBox()->Text();
    // Single mode needs a contact selected in the tree.
    if (BtnSl->Down()) {
        TKvFetionContact* contact = ContactOf(KvTreeView1->Selected());
        if (!contact) {
            MsgBox(QStringLiteral("请在左边好友列表中指定一个有效的发送人！"), QStringLiteral("消息"), mtInformation, {mbOK});
            return;
        }
        if (!KvFetion1->LogedIn())
            return;
        const TKvFetionContact* own = KvFetion1->OwnContact();
        // The message is shown in the history and the box is cleared before the send, so a send
        // that later fails is reported through the send-failure event.
        AppendMsg(own ? Text(own->NickName) : QString(),
                  kv::FormatDateTime(QStringLiteral("ddddd hh:nn:ss"), kv::Now()), true, text);
        SendBox()->SetText(QString());
        // text is captured by reference. InClientCall runs the call before SendMessage returns, so
        // text is still alive.
        InClientCall([contact, &text](TKvFetion& client) {
            // The third argument tells the client whether the contact is offline.
            client.SendMsg(*contact, text.toStdString(), !contact->OnLine);
        });
        return;
    }
    if (!KvFetion1->LogedIn())
        return;
    // The buddies are taken by their addresses first: a send may pump the loop, and the list may change meanwhile.
    std::vector<std::string> uris;
    const TContactList& list = KvFetion1->ContactList();
    // Addresses are collected group by group, then the ungrouped contacts, the same order
    // BuildTree uses.
    for (int g = 0; g < list.GetGroupCount(); ++g)
        for (int i = 0; i < list.GetGroup(g)->GetCount(); ++i)
            uris.push_back(list.GetGroup(g)->GetContact(i)->Uri);
    for (int i = 0; i < list.GetContactCount(); ++i)
        uris.push_back(list.GetContact(i)->Uri);
    SendBox()->SetText(QString());
    const std::shared_ptr<TCallLife> life = life_;
    InClientCall([&uris, &text, life](TKvFetion& client) {
        for (const std::string& uri : uris) {
            // Checked before each send, because every send can pump the loop. During that time the
            // page may go, the client may be aborted, or the user may sign out.
            if (life->pageGone || client.Stopped() || !client.LogedIn())
                return;
            // Each contact is looked up again by address, and one that has left the list is
            // skipped.
            if (TKvFetionContact* contact = client.FindContactByUri(uri))
                client.SendMsg(*contact, text.toStdString(), !contact->OnLine);
        }
    });
}

// ---- the send box

void TFetionFrame::MemoKeyDown(TObject*, unsigned short& key, TShiftState shift)
{
    // Only Ctrl+Enter sends. A plain Enter reaches MemoKeyPress as a line break.
    if (key != VK_RETURN || !(shift & ssCtrl))
        return;
    // enterSent_ makes the key press that follows this key down get swallowed, so the send adds no
    // line break.
    enterSent_ = true;
    key = 0;
    SendMessage();
}

void TFetionFrame::MemoKeyPress(TObject*, QChar& key)
{
    if (enterSent_) {
        enterSent_ = false;
        key = QChar();
        return;
    }
    // A character that would take the box past its bytes is dropped; editing keys go on.
    const bool adds = key.unicode() == 13 || (key.unicode() >= 32 && key.unicode() != 127);
    if (!adds)
        return;
    TKvSkinMemo* box = SendBox();
    const QString text = box->Text();
    // The selection is left out, because typing replaces it. For "abcd" with "bc" selected (start
    // 1, length 2), kept is "ad".
    const QString kept = text.left(box->SelStart()) + text.mid(box->SelStart() + box->SelLength());
    // Enter inserts "\r\n", so it is counted as two bytes.
    const QString typed = key.unicode() == 13 ? QStringLiteral("\r\n") : QString(key);
    if (GbkBytes(kept) + GbkBytes(typed) > kSendBoxBytes)
        key = QChar();
}

// A paste takes only what fits into the box's bytes, cut between whole characters.
void TFetionFrame::LimitPaste(TMessage& message)
{
    TKvSkinMemo* box = SendBox();
    const QString text = box->Text();
    const int start = box->SelStart();
    const QString kept = text.left(start) + text.mid(start + box->SelLength());
    // room is what the limit leaves after kept, and 0 when kept is already over the limit.
    const std::size_t room = kSendBoxBytes - std::min(kSendBoxBytes, GbkBytes(kept));
    QString pasted = QGuiApplication::clipboard()->text();
    // Every line break becomes "\r\n" so the count matches what the box will hold. CRLF is folded
    // to LF first, so the last step does not turn it into "\r\r\n".
    pasted.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    pasted.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QString fits = Text(kv::CutToGbkLength(pasted.toStdString(), room));
    // When the whole text fits, the box's own paste handles it unchanged.
    if (fits.size() == pasted.size()) {
        memoWindowProc_(message);
        return;
    }
    // A cut that would split a line break keeps neither half.
    QString inserted = fits;
    // A cut between '\r' and '\n' leaves a lone '\r', which is dropped.
    if (inserted.endsWith(QLatin1Char('\r')))
        inserted.chop(1);
    box->SetText(text.left(start) + inserted + text.mid(start + box->SelLength()));
    // The caret goes after the inserted text, counted without the '\r's. Inserting "a\r\nb" at 5
    // puts it at 8.
    box->SetSelStart(start + int(QString(inserted).remove(QLatin1Char('\r')).size()));
}

void TFetionFrame::MemoChange(TObject*) { SendBtn->SetEnabled(!SendBox()->Text().isEmpty()); }

// ---- the history page

QString TFetionFrame::ScriptText(const QString& text)
{
    // Line breaks become <br> first, so the history shows them and they do not reach the escapes
    // below.
    QString breaks = text;
    breaks.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    breaks.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    breaks.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    QString literal = QStringLiteral("\"");
    for (const QChar ch : breaks) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'"': literal += QLatin1String("\\\""); break;
        case u'\\': literal += QLatin1String("\\\\"); break;
        case u'\b': literal += QLatin1String("\\b"); break;
        case u'\f': literal += QLatin1String("\\f"); break;
        case u'\n': literal += QLatin1String("\\n"); break;
        case u'\r': literal += QLatin1String("\\r"); break;
        case u'\t': literal += QLatin1String("\\t"); break;
        default:
            if (c < 0x20 || c == 0x2028 || c == 0x2029 || c == 0x7F)
                literal += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
            else
                literal += ch;
        }
    }
    // The result is a complete double-quoted literal that can be put straight into a script call.
    literal += QLatin1Char('"');
    return literal;
}

void TFetionFrame::AppendMsg(const QString& name, const QString& time, bool own, const QString& text)
{
    // Every string argument goes through ScriptText, so quotes and breaks in names or messages
    // cannot end the literal.
    KvWebBrowser1->Browser()->ExecScript(QStringLiteral("AppendMsg(1, 123456, %1, \"\", %2, %3, %4, false, 4, \"\")")
                                             .arg(ScriptText(name), ScriptText(time),
                                                  own ? QStringLiteral("true") : QStringLiteral("false"),
                                                  ScriptText(text)));
}

void TFetionFrame::AppendSysNotify(const QString& text)
{
    // The text passes through ScriptText, the same way messages do.
    KvWebBrowser1->Browser()->ExecScript(QStringLiteral("AppendSysNotify(1, %1, 4, \"\")").arg(ScriptText(text)));
}

// ---- registration

void RegisterFetionPage()
{
    // The page is created by class name through this factory.
    KvCurFuncLibs::RegisterFrameClass("TFetionFrame", {[](TComponent* owner) { return new TFetionFrame(owner); }, {}});
    RegisterFetionImport([](TFrameRenMai& contacts, TKvFrame* fetionPage) {
        // When the import is run from this page, the contacts come straight from its tree. From
        // any other page the import dialog runs instead.
        if (auto* page = dynamic_cast<TFetionFrame*>(fetionPage)) {
            KvFetionImport::ImportBuddies(*contacts.QueryContact, page->TreeBuddies());
            return;
        }
        // Whatever frees the dialog while it runs (its owner going), it is freed once.
        QPointer<TFrmImportFetion> dialog(Create<TFrmImportFetion>(&contacts));
        dialog->Page = &contacts;
        dialog->ShowModal();
        delete dialog.data();
    });
}
