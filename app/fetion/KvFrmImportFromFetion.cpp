/*
 * A two-page dialog that signs in with its own client and imports the buddies into the contacts
 * page's query. The first page takes the number and password. The sign-in button switches to the
 * second page and calls Login, while a 20 ms watch aborts the client once the dialog is closing.
 * The client's events update the status label. A successful sign-in enables a timer whose single
 * run copies the buddies, imports them while advancing the bar, aborts the client and shows the
 * finish button.
 */
#include "KvFrmImportFromFetion.h"

#include <QTimer>
#include <chrono>
#include <thread>

#include "DataSet.h"
#include "ExtCtrls.h"
#include "FrameRenM.h"
#include "KvEdits.h"
#include "KvFetionImport.h"
#include "KvFetionService.h"
#include "KvFrmSetSeriNum.h"
#include "KvLabel.h"
#include "KvMsgDlgs.h"
#include "KvNoteBook.h"
#include "KvProgressBar.h"
#include "KvSpeedButton.h"
#include "Thread.h"

namespace {

// The caption and frame the window had on the platform it was designed on; the skinned frame draws inside.
constexpr int kDesignedFrameHeight = 34;
// The pause after each buddy, so the bar can be followed.
constexpr auto kStepPause = std::chrono::milliseconds(10);

// Creates a control owned by the form, then sets its name, bounds and optional caption. The parent
// is set last.
template <class T>
T* Add(TFrmImportFetion* form, TWinControl* parent, const char* name, const TRect& bounds, const QString& caption = {})
{
    T* control = new T(form);
    control->SetName(QString::fromLatin1(name));
    control->SetBoundsRect(bounds);
    if (!caption.isEmpty())
        control->SetCaption(caption);
    control->SetParent(parent);
    return control;
}

} // namespace

TFrmImportFetion::TFrmImportFetion(TComponent* owner)
    : TFormBase1(owner), KvFetion1(KvFetionService::MakeClient("KvFetion1"))
{
    SetName(QStringLiteral("FrmImportFetion"));
    SetCaption(QStringLiteral("从飞信导入"));
    // The height includes the designed frame; FormCreate later takes 30 pixels off the window's
    // height.
    SetClientSize(319, 181 + kDesignedFrameHeight);
    Position = poOwnerFormCenter;
    KvFrmSkin1->SetBorderStyle(bsDialog);
    KvFrmSkin1->SetBorderIcons(biSystemMenu);
    BuildControls();
    BindClient();
    // The form's own events are bound after the controls and the client exist.
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnShow = [this](TObject* sender) { FormShow(sender); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
}

TFrmImportFetion::~TFrmImportFetion()
{
    // The controls go before the client that their handlers reach; the client signs out as it goes.
    BeginDestruction();
    KvFetion1.reset();
}

void TFrmImportFetion::BuildControls()
{
    KvNoteBookList1 = Add<TKvNoteBookList>(this, this, "KvNoteBookList1", Bounds(8, 38, 303, 136));
    // The notebooks are made without Add: InsertNoteBook gives them their place in the list.
    KvNoteBook1 = new TKvNoteBook(this);
    KvNoteBook1->SetName(QStringLiteral("KvNoteBook1"));
    KvNoteBookList1->InsertNoteBook(KvNoteBook1);
    KvNoteBook2 = new TKvNoteBook(this);
    KvNoteBook2->SetName(QStringLiteral("KvNoteBook2"));
    KvNoteBookList1->InsertNoteBook(KvNoteBook2);

    KvLabel1 = Add<TKvLabel>(this, KvNoteBook1, "KvLabel1", Bounds(24, 22, 70, 14), QStringLiteral("手机号码："));
    KvSkinEdit1 = Add<TKvSkinEdit>(this, KvNoteBook1, "KvSkinEdit1", Bounds(100, 18, 170, 21));
    KvLabel2 = Add<TKvLabel>(this, KvNoteBook1, "KvLabel2", Bounds(24, 54, 70, 14), QStringLiteral("密码："));
    KvPasswordEdit1 = Add<TKvPasswordEdit>(this, KvNoteBook1, "KvPasswordEdit1", Bounds(100, 50, 170, 21));
    KvSpeedButton1 = Add<TKvSpeedButton>(this, KvNoteBook1, "KvSpeedButton1", Bounds(118, 90, 72, 21),
                                         QStringLiteral("登录"));
    KvSpeedButton2 = Add<TKvSpeedButton>(this, KvNoteBook1, "KvSpeedButton2", Bounds(198, 90, 72, 21),
                                         QStringLiteral("取消"));

    KvLabel3 = Add<TKvLabel>(this, KvNoteBook2, "KvLabel3", Bounds(24, 20, 256, 14));
    KvProgressBar1 = Add<TKvProgressBar>(this, KvNoteBook2, "KvProgressBar1", Bounds(24, 46, 256, 18));
    KvProgressBar1->SetProgressStyle(prs_Glass);
    KvProgressBar1->SetShowPositionCaption(false);
    // The bar and the finish button stay hidden until the sign-in succeeds or the client signs
    // out.
    KvProgressBar1->Hide();
    KvSpeedButton3 = Add<TKvSpeedButton>(this, KvNoteBook2, "KvSpeedButton3", Bounds(208, 90, 72, 21),
                                         QStringLiteral("完成"));
    KvSpeedButton3->Hide();
    KvNoteBookList1->SetActiveNoteBook(KvNoteBook1);

    Timer1 = new TTimer(this);
    Timer1->SetName(QStringLiteral("Timer1"));
    Timer1->SetEnabled(false);
    // Timer1 starts disabled and is enabled only by a successful sign-in. Its handler disables it
    // at once, so each sign-in runs one import.
    Timer1->SetInterval(200);
    Timer1->SetOnTimer([this](TObject* sender) { Timer1Timer(sender); });

    // Default and Cancel tie the Enter key to sign-in and the Escape key to cancel.
    KvSpeedButton1->Default = true;
    KvSpeedButton2->Cancel = true;
    KvSpeedButton1->OnClick = [this](TObject* sender) { KvSpeedButton1Click(sender); };
    KvSpeedButton2->OnClick = [this](TObject* sender) { KvSpeedButton2Click(sender); };
    KvSpeedButton3->OnClick = [this](TObject* sender) { KvSpeedButton3Click(sender); };
}

void TFrmImportFetion::BindClient()
{
    TKvFetion& client = *KvFetion1;
    client.OnLoging = [this](TKvFetion& sender, const std::string& text) { KvFetion1Loging(sender, text); };
    client.OnError = [this](TKvFetion& sender, int& code, std::string& text) { KvFetion1Error(sender, code, text); };
    client.OnLoged = [this](TKvFetion& sender) { KvFetion1Loged(sender); };
    client.OnLogOut = [this](TKvFetion& sender) { KvFetion1LogOut(sender); };
    client.OnLogedSeirNum = [this](TKvFetion& sender, const TKvPicture& picture) {
        KvFetion1LogedSeirNum(sender, picture);
    };
    client.OnSetSeriNumRet = [this](TKvFetion& sender, const TKvPicture* picture, bool accepted) {
        KvFetion1SetSeriNumRet(sender, picture, accepted);
    };
}

void TFrmImportFetion::FormCreate(TObject*) { SetHeight(Height() - 30); }

// The window shows after this: the edit takes the focus once it does.
void TFrmImportFetion::FormShow(TObject*) { KvPasswordEdit1->setFocus(Qt::OtherFocusReason); }

// Every close aborts the client, whether it comes from the buttons, the title bar or the end of an
// import.
void TFrmImportFetion::FormClose(TObject*, TCloseAction&) { KvFetion1->Abort(); }

void TFrmImportFetion::KvSpeedButton1Click(TObject*)
{
    // Only an empty or blank number is refused. The text passed to the client is not trimmed.
    if (KvSkinEdit1->Text().trimmed().isEmpty()) {
        MsgBox(QStringLiteral("请指定一个有效的手机号码"), QStringLiteral("错误"), mtError, {mbYes, mbNo});
        return;
    }
    KvFetion1->SetPhoneNum(KvSkinEdit1->Text().toStdString());
    KvNoteBookList1->SetActiveNoteBook(KvNoteBook2);
    SignIn();
}

// The window's own loop ends only once the sign-in has returned: a close meanwhile stops the client.
void TFrmImportFetion::SignIn()
{
    // The watch is a local timer that lives only while Login runs, and it ticks only while the
    // message loop turns during Login. Once a close has set a modal result, each tick calls Abort.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [this] {
        if (ModalResult() != mrNone)
            KvFetion1->Abort();
    });
    watch.start();
    KvFetion1->Login(KvPasswordEdit1->Text().toStdString());
}

void TFrmImportFetion::KvSpeedButton2Click(TObject*)
{
    // Abort comes first, so a sign-in in progress is stopped before the dialog closes.
    KvFetion1->Abort();
    Close();
}

void TFrmImportFetion::KvSpeedButton3Click(TObject*) { Close(); }

void TFrmImportFetion::KvFetion1Loging(TKvFetion&, const std::string& text)
{
    KvLabel3->SetCaption(QString::fromStdString(text));
}

void TFrmImportFetion::KvFetion1Error(TKvFetion&, int& code, std::string& text)
{
    // The client's own text is preferred; when it is empty, the text for the code is used. The
    // code is passed back as 0.
    const std::string message = text.empty() ? KvFetion::ErrorText(code) : text;
    code = 0;
    MsgBox(QString::fromStdString(message), QStringLiteral("错误"), mtError, {mbOK});
}

void TFrmImportFetion::KvFetion1Loged(TKvFetion&)
{
    KvLabel3->SetCaption(QStringLiteral("登录成功！准备导入！"));
    KvProgressBar1->Show();
    Timer1->SetEnabled(true);
}

// Signing out shows the finish button, so the dialog can always be left after a failed or ended
// session.
void TFrmImportFetion::KvFetion1LogOut(TKvFetion&) { KvSpeedButton3->Show(); }

void TFrmImportFetion::KvFetion1LogedSeirNum(TKvFetion& sender, const TKvPicture& picture)
{
    // Both verification events pass to KvFrmSetSeriNum together with the client that raised them.
    KvFrmSetSeriNum::ShowFor(this, sender, picture);
}

void TFrmImportFetion::KvFetion1SetSeriNumRet(TKvFetion& sender, const TKvPicture* picture, bool accepted)
{
    KvFrmSetSeriNum::CodeAnswered(sender, picture, accepted);
}

void TFrmImportFetion::Timer1Timer(TObject*)
{
    // The timer is disabled first, so the import, which pumps messages at each step, cannot fire
    // it again.
    Timer1->SetEnabled(false);
    // The buddies are copied before the import, so an abort or a sign-out during the pumping
    // leaves the list intact.
    const std::vector<KvFetionImport::TBuddy> buddies = KvFetionImport::BuddiesOf(KvFetion1->ContactList());
    const int total = int(buddies.size());
    KvProgressBar1->SetMax(total);
    KvProgressBar1->SetPosition(0);
    KvLabel3->SetCaption(QStringLiteral("共%1条记录").arg(total));
    // Without the contacts page nothing is written, yet the dialog still reports completion,
    // aborts the client and shows the finish button.
    if (Page) {
        KvFetionImport::ImportBuddies(*Page->QueryContact, buddies, [this](int) {
            // Each step advances the bar by one, pumps messages so the bar repaints, then pauses
            // 10 ms. For example, 120 buddies add about 1.2 seconds.
            KvProgressBar1->SetPosition(KvProgressBar1->Position() + 1);
            kv::ProcessMessages();
            std::this_thread::sleep_for(kStepPause);
        });
    }
    KvLabel3->SetCaption(QStringLiteral("导入完成"));
    // The session is no longer needed once the rows are written.
    KvFetion1->Abort();
    KvSpeedButton3->Show();
}
