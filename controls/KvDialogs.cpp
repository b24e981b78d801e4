/*
 * Places dialogs on screen and builds a colour-picking dialog. A dialog's Execute creates its form
 * and passes it to HookWindow, which routes the form's messages through WndProc. On the form's
 * first change to visible, WndProc raises OnShow and centres the form on the monitor of the active
 * or main form, then hands every message on to the previous handler. When the hooked form is
 * removed, Notification clears that state and raises OnClose. TKvColorDialog runs TFormColor
 * modally and copies its picked colour into Color only when the form closed with OK.
 */
#include "KvDialogs.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QWindow>

#include "KvSkinManager.h"

// ---- placing dialogs

TPoint CenteredWindowPlace(const TRect& monitor, const QSize& size)
{
    // The horizontal spare room is split evenly, but only a third of the vertical spare room goes
    // above the window, so it sits above the middle. Example: a monitor 1080 high and a dialog 420
    // high give a top of 0 + (1080 - 420) / 3 = 220.
    return {monitor.Left + (monitor.Width() - size.width()) / 2, monitor.Top + (monitor.Height() - size.height()) / 3};
}

void CenterWindow(QWidget* window)
{
    // A null window is ignored.
    if (!window)
        return;
    // The monitor comes from the active form, else the main form, else the first screen; with no
    // screens at all it is an empty rectangle.
    TCustomForm* form = Screen->ActiveForm();
    if (!form && Application)
        form = Application->MainForm();
    TRect monitor;
    if (form) {
        monitor = Screen->MonitorRectAt(form->geometry().center());
    } else {
        const QList<QScreen*> screens = QGuiApplication::screens();
        monitor = screens.isEmpty() ? TRect{} : TRect::FromQRect(screens.first()->geometry());
    }
    const TPoint place = CenteredWindowPlace(monitor, window->size());
    // A TControl is moved through SetBounds with its own width and height, so its bounds stay in
    // its own bookkeeping; any other widget is simply moved.
    if (auto* control = dynamic_cast<TControl*>(window))
        control->SetBounds(place.x(), place.y(), control->Width(), control->Height());
    else
        window->move(place);
}

// The main form serves as owner only while it is visible and shown on the task bar; otherwise the
// dialog gets no owner.
QWidget* GetOwnerWindow()
{
    TCustomForm* main = Application ? Application->MainForm() : nullptr;
    if (main && Application->MainFormOnTaskBar && main->isVisible())
        return main;
    return nullptr;
}

// ---- TKvCommonDialog

TKvCommonDialog::TKvCommonDialog(TComponent* owner) : TComponent(owner) {}

TKvCommonDialog::~TKvCommonDialog()
{
    // Puts back the handler HookWindow replaced, so the form no longer calls into this dialog.
    if (window_)
        window_->WindowProc = formerWndProc_;
    window_ = nullptr;
}

bool TKvCommonDialog::Execute()
{
    QWidget* owner = Screen->ActiveForm();
    // May pass null when there is no active form and GetOwnerWindow finds none.
    return Execute(owner ? owner : GetOwnerWindow());
}

void TKvCommonDialog::HookWindow(TCustomForm* form)
{
    // Must run before the form is shown, or WndProc misses the first change to visible; resetting
    // shown_ lets each newly hooked form raise OnShow once.
    window_ = form;
    shown_ = false;
    formerWndProc_ = form->WindowProc;
    form->WindowProc = [this](TMessage& message) { WndProc(message); };
}

void TKvCommonDialog::WndProc(TMessage& message)
{
    try {
        // A nonzero WParam means the form is becoming visible; shown_ keeps later show and hide
        // cycles from repeating OnShow.
        if (message.Msg == CM_VISIBLECHANGED && message.WParam && !shown_) {
            DoShow();
            // Centred again after the OnShow handlers have run, so the place matches the form's
            // size at that point.
            CenterWindow(window_);
            shown_ = true;
        }
    } catch (const std::exception& error) {
        if (Application)
            Application->HandleException(this, error);
    }
    formerWndProc_(message);
}

void TKvCommonDialog::DoShow()
{
    CenterWindow(window_);
    FireEvent(OnShow, this);
}

void TKvCommonDialog::DoClose() { FireEvent(OnClose, this); }

void TKvCommonDialog::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // Only the removal of the hooked form ends the hook.
    if (operation != opRemove || component != window_ || !window_)
        return;
    window_ = nullptr;
    shown_ = false;
    DoClose();
}

// ---- TFormColor

namespace {

template <class T>
T* Place(TFormColor* form, const char* name, const TRect& bounds)
{
    // The form owns the control and is also its parent.
    T* control = new T(form);
    control->SetName(QString::fromLatin1(name));
    control->SetBoundsRect(bounds);
    control->SetParent(form);
    return control;
}

struct LabelRow {
    const char* caption;
    int x, y;
};

// The texts beside the sample and the numbers.
constexpr LabelRow kLabels[] = {
    {"颜色|纯色", 223, 274}, {"色调(H)", 282, 284}, {"饱和度(S)", 282, 306}, {"亮度(L)", 282, 328},
    {"红(R)", 382, 284},     {"绿(G)", 382, 306},   {"蓝(B)", 382, 328},
};

struct EditRow {
    TKvSkinNumEdit* TFormColor::*edit;
    const char* name;
    int x, y;
};

// Pointers to members let one loop create and store all six edits, and let ShowCustomColourEdits
// reach them again.
constexpr EditRow kEdits[] = {
    {&TFormColor::EdtH, "EdtH", 336, 281}, {&TFormColor::EdtS, "EdtS", 336, 303},
    {&TFormColor::EdtL, "EdtL", 336, 325}, {&TFormColor::EdtR, "EdtR", 420, 281},
    {&TFormColor::EdtG, "EdtG", 420, 303}, {&TFormColor::EdtB, "EdtB", 420, 325},
};

} // namespace

TFormColor::TFormColor(TComponent* owner) : TFormBase1(owner)
{
    SetName(QStringLiteral("FormColor"));
    SetCaption(QStringLiteral("颜色编辑对话框"));
    TFont font;
    font.Name = QStringLiteral("Tahoma");
    font.SetSize(8);
    SetFont(font);
    KvFrmSkin1->SetBorderStyle(bsDialog);
    // The stored client size lay inside a dialog frame (3-pixel borders, a 26-pixel caption) that the skinned frame
    // replaces: the window keeps the frame's room.
    SetClientSize(471 + 2 * 3, 395 + 26 + 2 * 3);
    BuildControls();
    // Only the swatches and the three buttons show until the custom colours are asked for.
    SetBounds(Left(), Top(), 225, Height() - 50);
    ShowCustomColourEdits(false);
    Shape1->SetPen({SkinManagers ? SkinManagers->GetFrameColor() : clGray, 1, psSolid});
    FillSample(KvLColorPanel1->GetColor());
    // Both panels report to one handler, which tells them apart by sender.
    KvLColorPanel1->OnChange = [this](TObject* sender) { KvHsvPanel1Change(sender); };
}

void TFormColor::BuildControls()
{
    KvColorGrid1 = Place<TKvColorGrid>(this, "KvColorGrid1", Bounds(24, 48, 170, 270));
    KvColorGrid1->HotTrace = false;
    KvColorGrid1->SetUseSkin(true);
    KvColorGrid1->SetFrameColor(12554064);
    KvColorGrid1->OnSelectedColor = [this](TObject* sender, TColor color) { KvColorGrid1SelectedColor(sender, color); };
    KvLabel1 = Place<TKvLabel>(this, "KvLabel1", Bounds(27, 30, 60, 13));
    KvLabel1->SetCaption(QStringLiteral("基本颜色"));
    KvHsvPanel1 = Place<TKvHsvPanel>(this, "KvHsvPanel1", Bounds(223, 48, 206, 224));
    KvHsvPanel1->OnChange = [this](TObject* sender) { KvHsvPanel1Change(sender); };
    KvSpeedButton1 = Place<TKvSpeedButton>(this, "KvSpeedButton1", Bounds(24, 322, 170, 21));
    KvSpeedButton1->SetCaption(QStringLiteral("规定自定义颜色"));
    KvSpeedButton1->OnClick = [this](TObject* sender) { KvSpeedButton1Click(sender); };
    KvSpeedButton2 = Place<TKvSpeedButton>(this, "KvSpeedButton2", Bounds(24, 346, 65, 21));
    KvSpeedButton2->SetCaption(QStringLiteral("确定"));
    KvSpeedButton2->OnClick = [this](TObject* sender) { KvSpeedButton2Click(sender); };
    KvSpeedButton3 = Place<TKvSpeedButton>(this, "KvSpeedButton3", Bounds(129, 346, 65, 21));
    KvSpeedButton3->SetCaption(QStringLiteral("取消"));
    KvSpeedButton3->OnClick = [this](TObject* sender) { KvSpeedButton3Click(sender); };
    KvSpeedButton2->Default = true;
    KvSpeedButton3->Cancel = true;
    KvLColorPanel1 = Place<TKvLColorPanel>(this, "KvLColorPanel1", Bounds(435, 41, 22, 237));
    Shape1 = Place<TShape>(this, "Shape1", Bounds(223, 288, 52, 47));
    for (const LabelRow& row : kLabels) {
        auto* label = Place<TKvLabel>(this, "", Bounds(row.x, row.y, 52, 13));
        label->SetCaption(QString::fromUtf8(row.caption));
    }
    TFont editFont;
    editFont.Name = QStringLiteral("宋体");
    editFont.Height = -12;
    editFont.Color = clBlack;
    for (const EditRow& row : kEdits) {
        auto* edit = Place<TKvSkinNumEdit>(this, row.name, Bounds(row.x, row.y, 40, 20));
        edit->SetValueType(vtInteger);
        edit->Increment = 1;
        edit->SupportUpDownKeys = false;
        edit->SetParentFont(false);
        edit->SetFont(editFont);
        edit->SetText(QStringLiteral("0"));
        // Stores the new edit in the form field the row names.
        this->*row.edit = edit;
    }
}

void TFormColor::FillSample(TColor color) { Shape1->SetBrush({color, bsSolid}); }

void TFormColor::KvColorGrid1SelectedColor(TObject*, TColor color)
{
    pickedColor_ = color;
    FillSample(color);
}

void TFormColor::KvHsvPanel1Change(TObject* sender)
{
    // A change of the HSV panel only passes its colour on; the sample and the edits are updated
    // only when the handler runs with KvLColorPanel1 as sender.
    if (sender == KvHsvPanel1) {
        KvLColorPanel1->SetColor(KvHsvPanel1->GetColor());
        return;
    }
    if (sender != KvLColorPanel1)
        return;
    const TColor color = KvLColorPanel1->GetColor();
    FillSample(color);
    EdtH->SetValue(KvLColorPanel1->Hue());
    EdtS->SetValue(KvLColorPanel1->Saturation());
    EdtL->SetValue(KvLColorPanel1->Luminance());
    // The sample's own channels.
    EdtR->SetValue(GetRValue(color));
    EdtG->SetValue(GetGValue(color));
    EdtB->SetValue(GetBValue(color));
}

void TFormColor::KvSpeedButton1Click(TObject*)
{
    // A width of 480 brings the panels and the edits, which end at x 460, into view; the button is
    // disabled because the window stays wide.
    SetWidth(480);
    ShowCustomColourEdits(true);
    KvSpeedButton1->SetEnabled(false);
}

// The edits of the custom colours lie beyond the right edge of the narrow window: hidden there, so that Tab does not
// take the keys out of sight.
void TFormColor::ShowCustomColourEdits(bool show)
{
    for (const EditRow& row : kEdits)
        (this->*row.edit)->SetVisible(show);
}

void TFormColor::KvSpeedButton2Click(TObject*)
{
    // The sample's brush holds the colour last chosen in either the grid or the panels.
    pickedColor_ = Shape1->Brush().Color;
    SetModalResult(mrOk);
}

void TFormColor::KvSpeedButton3Click(TObject*) { SetModalResult(mrCancel); }

// ---- TKvColorDialog

bool TKvColorDialog::Execute(QWidget* parentWnd)
{
    // A new form is made on each call; the guard frees it on every exit, including an exception
    // from ShowModal.
    form_ = Create<TFormColor>(this);
    const auto free = qScopeGuard([this] {
        delete form_;
        form_ = nullptr;
    });
    if (parentWnd)
        form_->SetPopupParent(parentWnd->window());
    // Hooked before ShowModal so that its first change to visible goes through WndProc.
    HookWindow(form_);
    const bool ok = form_->ShowModal() == mrOk;
    if (ok)
        Color = form_->PickedColor();
    return ok;
}
