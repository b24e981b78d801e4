/*
 * Implements a skinned drop-down combobox and a colour-picking variant of it. The box paints its
 * own frame, arrow button and text through free drawing functions; these use the "Edit" and
 * "Combobox" skin images when present and plain lines otherwise. Items live in a popup list box
 * owned by the box: DropDown sizes it and places it below the box, and CloseUp hides it and either
 * applies the choice or restores prevIndex_. An event filter takes presses on the list so the box
 * keeps mouse capture, tracks the pointer and scrolls by timer once the pointer leaves the list.
 * The colour box fills the list with sixteen standard colours plus a custom entry that opens a
 * colour dialog.
 */
#include "KvSkinCombobox.h"

#include <QMouseEvent>
#include <algorithm>
#include <array>

#include "Forms.h"
#include "KvDialogs.h"
#include "Resources.h"

// ---- plain drawing functions

namespace {

// One band of the "Edit" frame: its source rows and destination rows.
struct FrameBand {
    int srcTop, srcBottom, dstTop, dstBottom;
};

// The "Arrow" bitmap, loaded once; its lower half is the down arrow.
const TBitmap& ArrowBitmap()
{
    // A function-local static: the bitmap is loaded on the first call and shared by every box
    // after that.
    static const TBitmap arrow = [] {
        TBitmap b;
        b.LoadFromResourceName(HInstance, QStringLiteral("Arrow"));
        return b;
    }();
    return arrow;
}

// In the hot look the source part starts at column 32 and the caps are 4 pixels; in the normal
// look it starts one column in from the left and the caps are 3 pixels. Source middle rows 4–7 and
// columns left+4 to left+6 are stretched over the inside. The image's top-left pixel is the
// transparent key for every slice.
void DrawSkinnedFrame(TCanvas& canvas, const TKvControlSkinManager& edit, int width, int height, bool hot)
{
    const int o = hot ? 32 : 0;
    const int h = edit.GetHeight();
    const int cap = hot ? 4 : 3;
    const TColor key = edit.GetPixel(0, 0);
    // Source and destination rows of the top, middle and bottom bands.
    const std::array<std::array<int, 4>, 3> rows{{{hot ? 0 : 1, 4, 0, cap},
                                                  {4, 7, cap, height - 4},
                                                  {hot ? h - 4 : h - 5, h, height - 4, height}}};
    // Source and destination columns of the left cap, the stretched middle (the next two) and the right cap.
    const int left = hot ? o : o + 1;
    const std::array<std::array<int, 4>, 3> cols{{{left, left + 4, 0, cap},
                                                  {left + 4, left + 6, cap, width - 4},
                                                  {hot ? 60 : 27, hot ? 64 : 32, width - 4, width}}};
    for (const auto& r : rows)
        for (const auto& c : cols)
            edit.DrawTransparent(canvas, Rect(c[0], r[0], c[1], r[1]), Rect(c[2], r[2], c[3], r[3]), key, false);
}

// The fallback frame fills the inside and draws a rounded one-pixel frame. The eight pixels beside
// the corners are then softened to a blend (weight 50) of the frame colour with the pixel at (0,
// 0), and the four inner corner pixels are set to the frame colour.
void DrawPlainFrame(TCanvas& canvas, int width, int height, TColor color, TColor frameColor)
{
    canvas.Brush = {color, bsSolid};
    canvas.FillRect(Rect(1, 1, width - 1, height - 1));
    canvas.Pen = {frameColor, 1, psSolid};
    canvas.RoundRect(Rect(0, 0, width, height), 3, 3);
    const TColor soft = BlendColor(ColorToRGB(frameColor), canvas.Pixel(0, 0), 50);
    for (const TPoint& p : {TPoint(0, 1), TPoint(1, 0), TPoint(width - 2, 0), TPoint(width - 1, 1),
                            TPoint(width - 2, height - 1), TPoint(width - 1, height - 2), TPoint(1, height - 1),
                            TPoint(0, height - 2)})
        canvas.SetPixel(p.x(), p.y(), soft);
    for (const TPoint& p : {TPoint(1, 1), TPoint(width - 2, 1), TPoint(width - 2, height - 2), TPoint(1, height - 2)})
        canvas.SetPixel(p.x(), p.y(), frameColor);
}

} // namespace

// The skinned frame is used when an Edit image is given and not empty; otherwise the plain frame
// is drawn.
void DrawComboFrame(TCanvas& canvas, const TKvControlSkinManager* edit, int width, int height, bool hot, TColor color,
                    TColor frameColor)
{
    if (edit && !edit->IsEmpty())
        DrawSkinnedFrame(canvas, *edit, width, height, hot);
    else
        DrawPlainFrame(canvas, width, height, color, frameColor);
}

// x0 and y0 place a 7×4 arrow at the middle of the button, one pixel right of centre; a 20-wide
// button gives x0 = Left + 7. Skinned, with the pointer over the box, the button shows the left
// (normal) or right (pressed) half of the Combobox image stretched over it; otherwise it shows
// only the lower half of the Arrow bitmap. Unskinned, it shows a separator line and a chevron,
// moved one pixel down-right while pressed and drawn black while hovered.
void DrawComboButton(TCanvas& canvas, const TKvControlSkinManager* combobox, const TRect& button, bool overBox,
                     bool pressed, bool overButton, TColor frameColor)
{
    const int x0 = button.Left + (button.Width() - 7) / 2 + 1;
    const int y0 = button.Top + (button.Height() - 4) / 2;
    if (combobox && !combobox->IsEmpty()) {
        const int half = combobox->GetWidth() / 2;
        if (overBox) {
            const TRect source = pressed ? Rect(half, 0, 2 * half, combobox->GetHeight())
                                         : Rect(0, 0, half, combobox->GetHeight());
            combobox->DrawPart(canvas, source, button);
            return;
        }
        const TBitmap& arrow = ArrowBitmap();
        if (!arrow.Empty())
            TransparentDraw(canvas, const_cast<TBitmap&>(arrow).Canvas(), Bounds(x0, y0, 7, 4), Rect(0, 4, 7, 8),
                            arrow.TransparentColor());
        return;
    }
    const int d = pressed ? 1 : 0;
    canvas.Pen = {frameColor, 1, psSolid};
    canvas.MoveTo(button.Left, button.Top + 2);
    canvas.LineTo(button.Left, button.Bottom - 2);
    canvas.Pen.Color = overButton && !pressed ? clBlack : frameColor;
    canvas.Polyline({TPoint(x0 + d, y0 + 1 + d), TPoint(x0 + 3 + d, y0 + 4 + d), TPoint(x0 + 7 + d, y0 + d)});
}

// The button sits 2 pixels in from the top, right and bottom edges. WM_SIZE sets buttonWidth_ to
// Height() − 2, so a 120×22 box gets Rect(98, 2, 118, 20).
TRect ComboButtonRect(int width, int height, int buttonWidth)
{
    return Rect(width - buttonWidth - 2, 2, width - 2, height - 2);
}

// ---- the colour table

const std::array<TKvColorRec, 16> KvStandardColors = {{
    {"黑色", RGB(0, 0, 0)},
    {"深红色", RGB(128, 0, 0)},
    {"绿色", RGB(0, 128, 0)},
    {"橄榄色", RGB(128, 128, 0)},
    {"藏青色", RGB(0, 0, 128)},
    {"紫色", RGB(128, 0, 128)},
    {"青色", RGB(0, 128, 128)},
    {"灰色", RGB(128, 128, 128)},
    {"银色", RGB(192, 192, 192)},
    {"红色", RGB(255, 0, 0)},
    {"浅绿色", RGB(0, 255, 0)},
    {"黄色", RGB(255, 255, 0)},
    {"蓝色", RGB(0, 0, 255)},
    {"紫红色", RGB(255, 0, 255)},
    {"浅绿色", RGB(0, 255, 255)},
    {"白色", RGB(255, 255, 255)},
}};

// Name of the last list entry, the one that opens the colour dialog. SetColorValue and CloseUp
// find that entry by exact text match.
const QString KvCustomColorName = QStringLiteral("自定义");

// ---- the list's event filter

class TKvComboListFilter : public QObject {
public:
    explicit TKvComboListFilter(TKvCustomCombobox* box) : box_(box) {}
    // Sends every event of the list to ListEvent; a true result swallows the event.
    bool eventFilter(QObject*, QEvent* event) override { return box_->ListEvent(event); }

private:
    // The box this filter reports to.
    TKvCustomCombobox* box_;
};

// ---- TKvCustomCombobox

TKvCustomCombobox::TKvCustomCombobox(TComponent* owner)
    : TKvCustomcontrol(owner), list_(new TKvPopupListBox(this)), listFilter_(new TKvComboListFilter(this))
{
    DoubleBuffered = true;
    SetControlStyle(csAcceptsControls | csCaptureMouse | csOpaque | csDoubleClicks | csReplicatable);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWhite);
    // The font of the skinned edits beside it.
    TFont font;
    font.Name = QStringLiteral("宋体");
    font.SetSize(9);
    font.Color = clWindowText;
    SetParentFont(false);
    SetFont(font);
    RequestSkin(QStringLiteral("Combobox"));
    editImage_ = SkinManagers ? SkinManagers->GetSkinManager(QStringLiteral("Edit")) : nullptr;

    // The list is a child that stays hidden until DropDown. Its mouse-move callback feeds
    // ListMouseMove, and its draw callback is forwarded to OnDrawDrapDownItem.
    list_->SetParent(this);
    list_->SetVisible(false);
    list_->SetTabStop(false);
    list_->OnMouseMove = [this](TObject*, TShiftState, int x, int y) { ListMouseMove(x, y); };
    list_->OnDrawItem = [this](TObject* sender, int index, const TRect& rect, bool selected, TCanvas& canvas) {
        FireEvent(OnDrawDrapDownItem, sender, index, rect, selected, canvas);
    };
    list_->SetFrameColor(frameColor_);
    list_->SetItemColorBegin(11899235);
    list_->SetItemColorEnd(11899235);
    list_->installEventFilter(listFilter_.get());
    // listRows_ starts as the number of rows the list's default height holds; SetDropDownCount
    // replaces it.
    listRows_ = list_->Height() / list_->ItemHeight();
    SetBounds(0, 0, 120, 22);
    // Called here directly so the button and text rectangles exist before the first paint.
    LayoutParts();
}

TKvCustomCombobox::~TKvCustomCombobox()
{
    // listFilter_ is destroyed only after this body runs, so the filter is detached here first.
    list_->removeEventFilter(listFilter_.get());
    if (MouseCapture())
        ReleaseCapture();
}

// ---- properties and routines

void TKvCustomCombobox::SetStyle(TKvSkinComboboxStyle value)
{
    // Setting the same style again does nothing.
    if (value == style_)
        return;
    style_ = value;
    BuildEdit();
    LayoutParts();
    Invalidate();
}

void TKvCustomCombobox::SetSelectedColor(TColor value)
{
    // The selected colour appears only in the focus look, so only a focused box repaints.
    selectedColor_ = value;
    if (Focused())
        Invalidate();
}

void TKvCustomCombobox::SetShowFocused(bool value)
{
    if (value == showFocused_)
        return;
    showFocused_ = value;
    Invalidate();
}

void TKvCustomCombobox::SetDropDownCount(int value)
{
    // Zero or negative counts are ignored. The count becomes both the row limit DropDown uses and
    // the paging step for Page Up and Page Down.
    if (value <= 0)
        return;
    dropDownCount_ = value;
    listRows_ = value;
    list_->SetRowCount(value);
}

void TKvCustomCombobox::AddItem(const QString& text, const QString& value)
{
    list_->Items().Add(text);
    values_.Add(value);
}

// The current item is checked first, ignoring case, so that among items sharing a text the
// selected one is kept. Otherwise the result is the first IndexOf match.
int TKvCustomCombobox::IndexOfText(const QString& text) const
{
    const int current = list_->ItemIndex();
    if (current >= 0 && current < list_->Count() &&
        list_->Items()[current].compare(text, Qt::CaseInsensitive) == 0)
        return current;
    return list_->Items().IndexOf(text);
}

// While the list is open the box shows prevIndex_, the item from before the drop-down, rather than
// the one under the pointer.
int TKvCustomCombobox::ShownIndex() const { return list_->Visible() ? prevIndex_ : list_->ItemIndex(); }

void TKvCustomCombobox::SetItemIndex(int index)
{
    list_->SetItemIndex(index);
    const int current = list_->ItemIndex();
    if (list_->Count() > 0 && current >= 0 && current < list_->Count())
        SetText(list_->Items()[current]);
    if (edit_)
        PutTextIntoEdit();
    else
        Invalidate();
    // OnItemChange fires only outside design and loading, and only when the index differs from
    // prevIndex_. prevIndex_ is updated in every case, so the next call compares against this one.
    if (!(ComponentState() & (csDesigning | csLoading)) && list_->ItemIndex() != prevIndex_) {
        prevIndex_ = list_->ItemIndex();
        FireEvent(OnItemChange, this);
    }
    prevIndex_ = list_->ItemIndex();
}

void TKvCustomCombobox::LayoutParts()
{
    buttonRect_ = ComboButtonRect(Width(), Height(), buttonWidth_);
    if (edit_) {
        LayoutEdit();
        return;
    }
    // Without an edit, the text area runs from 7 pixels in to one pixel left of the button,
    // starting 4 pixels from the top. With an Edit skin it is one pixel taller.
    textRect_ = Rect(7, 4, buttonRect_.Left - 1, Height() - 1);
    if (editImage_)
        textRect_.Bottom += 1;
}

// The part of the text area the box fills: above the frame's bottom band, whose line a fill down to the text area's
// bottom painted over (stray pieces of the line were left beside the text).
TRect TKvCustomCombobox::TextFillRect() const
{
    TRect fill = textRect_;
    fill.Bottom = std::min(fill.Bottom, Height() - 4);
    return fill;
}

// Where the text is centred: the text area down to the frame's line, so a descender stays clear of the line.
TRect TKvCustomCombobox::TextDrawRect() const
{
    TRect text = textRect_;
    text.Bottom = std::min(text.Bottom, Height() - 3);
    return text;
}

// Invalidates only the border strips: the left 4 columns, the bottom 4 rows, the top 4 rows and
// the right 2 columns. These are what the hover look changes, so the text area is not repainted.
void TKvCustomCombobox::InvalidateFrame()
{
    InvalidateRect(Rect(0, 0, 4, Height()));
    InvalidateRect(Rect(4, Height() - 4, Width() - 1, Height()));
    InvalidateRect(Rect(4, 0, Width(), 4));
    InvalidateRect(Rect(Width() - 2, 4, Width(), Height()));
}

// ---- opening and closing

void TKvCustomCombobox::DropDown()
{
    // An empty list never opens.
    if (list_->Count() == 0)
        return;
    enteredList_ = false;
    StopScrollTimer();
    FireEvent(OnDropDown, this);
    // ListBoxWidth, when positive, overrides the box's width.
    list_->SetWidth(ListBoxWidth > 0 ? ListBoxWidth : Width());
    // No taller than its items: a list of three items shows three rows.
    list_->SetRowCount(std::min(list_->Count(), listRows_));
    const TPoint topLeft = ClientToScreen(TPoint(0, 0));
    // PopupPlaceBelow picks a screen position from the box's screen rectangle, the list's size and
    // the work area.
    const TPoint place = PopupPlaceBelow(Bounds(topLeft.x(), topLeft.y(), Width(), Height()), list_->Width(),
                                         list_->Height(), WorkAreaOf(this));
    if (edit_)
        FocusEdit();
    // prevIndex_ keeps the selection to restore on cancel. The open list then highlights the item
    // matching the current text.
    prevIndex_ = list_->ItemIndex();
    list_->SetItemIndex(IndexOfText(Text()));
    list_->PopupAt(place);
}

// With no item selected, prevIndex_ is restored. An accepted valid item is applied through the
// edit or SetItemIndex and fires OnClick. A cancelled close restores prevIndex_. OnCloseUp fires
// only after an accepted close.
void TKvCustomCombobox::CloseUp(bool accept)
{
    StopScrollTimer();
    if (!list_->Visible())
        return;
    list_->CloseUp();
    const int i = list_->ItemIndex();
    if (i < 0) {
        list_->SetItemIndex(prevIndex_);
    } else if (i < list_->Count() && accept) {
        if (edit_)
            PutItemIntoEdit(i);
        else
            SetItemIndex(i); // the item by its index: items that share a text stay apart
        FireEvent(OnClick, this);
    } else {
        list_->SetItemIndex(prevIndex_);
    }
    Invalidate();
    if (accept)
        FireEvent(OnCloseUp, this);
}

void TKvCustomCombobox::StopScrollTimer()
{
    KillTimer(kScrollTimer);
    // Clearing the direction lets TrackPointer start the timer again on the pointer's next exit
    // from the list.
    scrollDir_ = 0;
}

// With inBox true the box's own selection changes, with its events; with false only the open
// list's highlight moves. Neither wraps past the last item.
void TKvCustomCombobox::SelectNext(bool inBox)
{
    const int index = list_->ItemIndex();
    if (index >= list_->Count() - 1)
        return;
    if (inBox) {
        SetItemIndex(index + 1);
        SelectAllOfEdit();
    } else {
        list_->SetItemIndex(index + 1);
    }
}

void TKvCustomCombobox::SelectPrevious(bool inBox)
{
    const int index = list_->ItemIndex();
    if (index <= 0)
        return;
    if (inBox) {
        SetItemIndex(index - 1);
        SelectAllOfEdit();
    } else {
        list_->SetItemIndex(index - 1);
    }
}

bool TKvCustomCombobox::IsListOrItsBar(const TObject* control) const
{
    // True for the box itself, its list, or either of the list's scroll bars.
    return control == this || control == list_ || control == list_->VertScrollBar() ||
           control == list_->HorzScrollBar();
}

void TKvCustomCombobox::CancelMode(const TObject* sender)
{
    // A cancel-mode from one of these keeps the list open. Any other sender, or none, closes it as
    // cancelled, and closedFromOutside_ is set only for the length of that CloseUp.
    if (sender && IsListOrItsBar(sender))
        return;
    closedFromOutside_ = true;
    CloseUp(false);
    closedFromOutside_ = false;
}

// ---- messages

void TKvCustomCombobox::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case CM_CANCELMODE:
        CancelMode(reinterpret_cast<const TControl*>(message.LParam));
        return;
    case CM_WANTSPECIALKEY:
        // Arrow keys (VK_LEFT to VK_DOWN) are claimed so KeyDown receives them.
        message.Result = message.WParam >= VK_LEFT && message.WParam <= VK_DOWN ? 1 : 0;
        return;
    case WM_KILLFOCUS:
        TKvCustomcontrol::WndProc(message);
        // Only a box without an edit closes its list on losing focus.
        if (!edit_ && list_->Visible()) {
            closedFromOutside_ = true;
            CloseUp(false);
            closedFromOutside_ = false;
        }
        Invalidate();
        return;
    case WM_SETFOCUS:
        if (edit_)
            FocusEdit();
        else
            TKvCustomcontrol::WndProc(message);
        Invalidate();
        return;
    case WM_SIZE:
        TKvCustomcontrol::WndProc(message);
        // The button width follows the height, so the button stays about square.
        buttonWidth_ = Height() - 2;
        LayoutParts();
        Invalidate();
        return;
    case WM_KVSKINCHANGED:
        // A skin change repaints only the frame and the button.
        InvalidateFrame();
        InvalidateRect(buttonRect_);
        return;
    default: TKvCustomcontrol::WndProc(message);
    }
}

void TKvCustomCombobox::TextChanged()
{
    TKvCustomcontrol::TextChanged();
    // A set ignoreTextChange_ swallows exactly one change: it is cleared, and neither the sync nor
    // OnChange happens.
    if (ignoreTextChange_) {
        ignoreTextChange_ = false;
        return;
    }
    if (edit_)
        PutTextIntoEdit();
    else
        SetItemIndex(IndexOfText(Text()));
    FireEvent(OnChange, this);
}

void TKvCustomCombobox::FontChanged()
{
    TKvCustomcontrol::FontChanged();
    if (edit_)
        EditFollowsBox();
    LayoutParts();
}

void TKvCustomCombobox::ColorChanged()
{
    // The list takes the box's colour only when it has no background picture.
    const TGraphic* picture = list_->BackBitmap().Graphic();
    if (!picture || picture->Empty())
        list_->SetColor(Color());
    if (edit_)
        EditFollowsBox();
    Invalidate();
}

void TKvCustomCombobox::EnabledChanged()
{
    if (edit_)
        EditFollowsBox();
    Invalidate();
}

void TKvCustomCombobox::MouseEnter()
{
    TKvCustomcontrol::MouseEnter();
    overBox_ = true;
    InvalidateFrame();
    InvalidateRect(buttonRect_);
}

void TKvCustomCombobox::MouseLeave()
{
    TKvCustomcontrol::MouseLeave();
    overBox_ = false;
    overButton_ = false;
    InvalidateFrame();
    InvalidateRect(buttonRect_);
}

// Runs every kScrollInterval while the pointer is above (1) or below (2) the open list, moving the
// highlight one item until it reaches the end.
void TKvCustomCombobox::Timer(unsigned id)
{
    if (id != kScrollTimer)
        return;
    const int index = list_->ItemIndex();
    if (scrollDir_ == 1 && index > 0)
        list_->SetItemIndex(index - 1);
    else if (scrollDir_ == 2 && index < list_->Count() - 1)
        list_->SetItemIndex(index + 1);
}

// ---- keys and wheel

void TKvCustomCombobox::KeyDown(unsigned short& key, TShiftState shift)
{
    TKvCustomcontrol::KeyDown(key, shift);
    const int index = list_->ItemIndex();
    const int last = list_->Count() - 1;
    const bool alt = shift & ssAlt;
    switch (key) {
    case VK_RETURN:
        if (list_->Visible())
            CloseUp(true);
        break;
    case VK_ESCAPE:
        if (list_->Visible())
            CloseUp(false);
        break;
    // Page Up moves back dropDownCount_ + 1 items and Page Down forward dropDownCount_ − 1, both
    // clamped to the list. At index 20 with a count of 8, Page Up goes to 11 and Page Down to 27.
    case VK_PRIOR: SetItemIndex(std::max(0, index - (dropDownCount_ + 1))); break;
    case VK_NEXT: SetItemIndex(std::min(last, index + dropDownCount_ - 1)); break;
    case VK_LEFT:
    case VK_UP:
        // Alt with Up or Left closes an open list as cancelled, and Alt with Down or Right opens a
        // closed one. Without Alt the keys step one item through SetItemIndex.
        if (alt && list_->Visible())
            CloseUp(false);
        else if (index > 0)
            SetItemIndex(index - 1);
        break;
    case VK_RIGHT:
    case VK_DOWN:
        if (alt && !list_->Visible())
            DropDown();
        else if (index < last)
            SetItemIndex(index + 1);
        break;
    default: break;
    }
}

// A box with an edit leaves the wheel unhandled. Wheel down (delta ≤ 0) selects the next item: on
// a closed list the box's own selection changes, on an open one only the highlight.
bool TKvCustomCombobox::DoMouseWheel(TShiftState, int wheelDelta, const TPoint&)
{
    if (edit_)
        return false;
    if (wheelDelta <= 0)
        SelectNext(!list_->Visible());
    else
        SelectPrevious(!list_->Visible());
    return true;
}

// ---- mouse

void TKvCustomCombobox::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TKvCustomcontrol::MouseDown(button, shift, x, y);
    // SetFocus can run handlers that destroy the box; the guard stops any use of it afterwards.
    QPointer<TKvCustomCombobox> guard(this);
    if (CanFocus() && !Focused())
        SetFocus();
    if (!guard)
        return;
    pressed_ = overBox_ && button == mbLeft;
    const TPoint p(x, y);
    overButton_ = buttonRect_.Contains(p);
    InvalidateRect(buttonRect_);
    // A press off the button closes an open list and does nothing more; with an edit, even a press
    // on the text area counts as off the button. A press on the button or the text area toggles
    // the list. Opening it starts tracking, so dragging into the list and releasing picks an item.
    if (!overButton_ && (edit_ || !textRect_.Contains(p))) {
        if (list_->Visible())
            CloseUp(false);
        return;
    }
    if (list_->Visible()) {
        closedFromOutside_ = true;
        CloseUp(false);
        closedFromOutside_ = false;
    } else {
        DropDown();
        tracking_ = true;
    }
}

void TKvCustomCombobox::MouseMove(TShiftState shift, int x, int y)
{
    const bool onButton = buttonRect_.Contains(TPoint(x, y));
    if (onButton != overButton_) {
        overButton_ = onButton;
        InvalidateRect(buttonRect_);
    } else {
        TKvCustomcontrol::MouseMove(shift, x, y);
    }
    if (tracking_)
        TrackPointer();
}

void TKvCustomCombobox::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    QPointer<TKvCustomCombobox> guard(this);
    // A release after the pointer has entered the list closes it, accepting only when the cursor
    // is over the list window. A release without entering just stops tracking and leaves the list
    // open for clicks.
    if (tracking_ && enteredList_) {
        ReleaseCapture();
        tracking_ = false;
        CloseUp(WindowFromPoint(GetCursorPos()) == list_);
    } else {
        tracking_ = false;
    }
    if (!guard)
        return;
    pressed_ = false;
    InvalidateRect(buttonRect_);
    TKvCustomcontrol::MouseUp(button, shift, x, y);
}

void TKvCustomCombobox::TrackPointer()
{
    // Within the list's height the item under the pointer is highlighted and enteredList_ is set.
    // Above or below the list the scroll timer starts, but only after the list was entered and
    // only when the direction changes.
    const TPoint p = list_->ScreenToClient(GetCursorPos());
    int direction = 0;
    if (p.y() < 0) {
        if (enteredList_)
            direction = 1;
    } else if (p.y() > list_->Height()) {
        if (enteredList_)
            direction = 2;
    } else {
        StopScrollTimer();
        // x is fixed at 1 inside the list, so the pointer's horizontal position never misses an
        // item.
        ListMouseMove(1, p.y());
        enteredList_ = true;
        return;
    }
    if (direction != 0 && direction != scrollDir_) {
        scrollDir_ = direction;
        SetTimer(kScrollTimer, kScrollInterval);
    }
}

void TKvCustomCombobox::ListMouseMove(int x, int y)
{
    const int index = list_->ItemAtPos(TPoint(x, y));
    if (index >= 0 && index < list_->Count())
        list_->SetItemIndex(index);
}

bool TKvCustomCombobox::ListEvent(QEvent* event)
{
    const QEvent::Type type = event->type();
    // Only presses, double-clicks and releases are taken. Other events, and any click on a scroll
    // bar, pass on to the list.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const TPoint p = mouse->position().toPoint();
    if (list_->PointInScrollBar(p))
        return false;
    if (type != QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
        // The press belongs to the box from here on: its release closes the list.
        tracking_ = true;
        enteredList_ = true;
        SetMouseCapture(true);
    }
    return true;
}

// ---- painting

void TKvCustomCombobox::Paint()
{
    TCanvas& canvas = Canvas();
    // The parent background goes first so it shows through the frame's transparent corners. The
    // box draws its text area only when it has no edit.
    PaintParentBackground(this, canvas, false);
    DrawComboFrame(canvas, editImage_, Width(), Height(), overBox_, Color(), frameColor_);
    DrawButton(canvas);
    if (!edit_)
        DrawTextArea(canvas);
}

void TKvCustomCombobox::DrawButton(TCanvas& canvas)
{
    // A set OnDrawButton replaces the button drawing entirely.
    if (OnDrawButton) {
        OnDrawButton(this, buttonRect_);
        return;
    }
    DrawComboButton(canvas, SkinManager(), buttonRect_, overBox_, pressed_, overButton_, frameColor_);
}

void TKvCustomCombobox::DrawTextArea(TCanvas& canvas)
{
    // The focus look is a selectedColor_ fill, highlight-coloured text and a dotted rectangle
    // around the text area.
    const bool focusLook = showFocused_ && Focused();
    canvas.Brush = {focusLook ? selectedColor_ : Color(), bsSolid};
    canvas.FillRect(TextFillRect());
    const int index = ShownIndex();
    if (index >= 0 && index < list_->Count()) {
        canvas.Font = Font();
        if (focusLook)
            canvas.Font.Color = clHighlightText;
        canvas.Brush.Style = bsClear;
        TRect r = TextDrawRect();
        // The shown text comes from the item rather than Text(), so nothing shows without a valid
        // index.
        canvas.DrawText(list_->Items()[index], r, DT_SINGLELINE | DT_VCENTER);
    }
    if (focusLook) {
        canvas.Pen = {clBlack, 1, psDot};
        canvas.Brush.Style = bsClear;
        canvas.Rectangle(textRect_);
    }
}

// ---- TKvSkinColorBox

TKvSkinColorBox::TKvSkinColorBox(TComponent* owner) : TKvCustomCombobox(owner)
{
    // The Menu image supplies the highlight behind the selected colour item.
    menuImage_ = SkinManagers ? SkinManagers->GetSkinManager(QStringLiteral("Menu")) : nullptr;
    list_->SetOwnDrawItem(true);
    list_->OnDrawItem = [this](TObject*, int index, const TRect& rect, bool selected, TCanvas& canvas) {
        DrawColorItem(index, rect, selected, canvas);
    };
    FillColors();
    SetItemIndex(0);
}

void TKvSkinColorBox::FillColors()
{
    TStringList& items = list_->Items();
    items.BeginUpdate();
    for (const TKvColorRec& rec : KvStandardColors)
        items.AddObject(QString::fromUtf8(rec.name), ColorObject(rec.color));
    // The custom entry's stored colour is 0. Its shown colour comes from colorValue_ instead.
    items.AddObject(KvCustomColorName, ColorObject(0));
    items.EndUpdate();
}

void TKvSkinColorBox::SetItemIndex(int index)
{
    TKvCustomCombobox::SetItemIndex(index);
    const int current = list_->ItemIndex();
    if (current >= 0 && current < list_->Count())
        colorValue_ = ObjectColor(list_->Items().Objects(current));
    Invalidate();
}

void TKvSkinColorBox::SetColorValue(TColor value)
{
    const TStringList& items = list_->Items();
    // With no items, the value is only stored.
    if (items.Count() == 0) {
        colorValue_ = value;
        return;
    }
    for (int i = 0; i < items.Count(); ++i)
        if (ObjectColor(items.Objects(i)) == value && items[i] != KvCustomColorName) {
            SetItemIndex(i);
            return;
        }
    SetText(KvCustomColorName);
    SetItemIndex(items.Count() - 1);
    colorValue_ = value;
    Invalidate();
}

void TKvSkinColorBox::CloseUp(bool accept)
{
    StopScrollTimer();
    if (!list_->Visible())
        return;
    list_->CloseUp();
    const int last = list_->Count() - 1;
    int i = list_->ItemIndex();
    // Only an accepted choice of the custom entry asks for a colour; a cancelled close never does.
    if (accept && (i != prevIndex_ || (i == last && !closedFromOutside_)))
        PickCustomColor(i);
    // Read again because the dialog's SetColorValue can change the selection.
    i = list_->ItemIndex();
    if (i < 0) {
        list_->SetItemIndex(prevIndex_);
    } else if (i < list_->Count() && accept) {
        if (list_->Items()[i] == KvCustomColorName) {
            // The dialog's colour stays the value: the custom entry is selected without taking its own colour.
            const TColor chosen = colorValue_;
            SetItemIndex(i);
            colorValue_ = chosen;
        } else {
            SetItemIndex(i);
        }
        FireEvent(OnClick, this);
    } else {
        list_->SetItemIndex(prevIndex_);
    }
    Invalidate();
    if (accept)
        FireEvent(OnCloseUp, this);
}

// A selected row first gets the Menu image's highlight part (source 3,18 to 5,38) stretched across
// it, ending one pixel before the canvas image's right edge when there is one. Every row then gets
// a 22-wide swatch framed in the window-text colour and filled with its stored colour inset by
// one, with the name 28 pixels in.
void TKvSkinColorBox::DrawColorItem(int index, const TRect& rect, bool selected, TCanvas& canvas)
{
    if (index < 0 || index >= list_->Count())
        return;
    if (selected && menuImage_) {
        const QImage* image = canvas.Image();
        const int right = (image ? image->width() : rect.Right) - 1;
        menuImage_->DrawPart(canvas, Rect(3, 18, 5, 38), Rect(rect.Left, rect.Top, right, rect.Bottom));
    }
    const TRect swatch = Rect(rect.Left + 2, rect.Top + 2, rect.Left + 24, rect.Bottom - 2);
    canvas.Pen = {clWindowText, 1, psSolid};
    canvas.Brush.Style = bsSolid;
    canvas.Rectangle(swatch);
    canvas.Brush.Color = ObjectColor(list_->Items().Objects(index));
    canvas.FillRect(swatch.Inflate(-1, -1));
    canvas.Brush.Style = bsClear;
    canvas.Font = list_->Font();
    TRect text = Rect(rect.Left + 28, rect.Top, rect.Right, rect.Bottom);
    canvas.DrawText(list_->Items()[index], text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void TKvSkinColorBox::DrawTextArea(TCanvas& canvas)
{
    canvas.Brush = {Color(), bsSolid};
    canvas.FillRect(TextFillRect());
    const int index = ShownIndex();
    if (index < 0 || index >= list_->Count())
        return;
    // The swatch shows colorValue_ rather than the item's stored colour, so the custom entry shows
    // the colour picked in the dialog.
    const TRect swatch = Rect(textRect_.Left, textRect_.Top, textRect_.Left + 22, textRect_.Bottom - 2);
    canvas.Brush.Color = colorValue_;
    canvas.FillRect(swatch);
    canvas.Brush.Color = clWindowText;
    canvas.FrameRect(swatch);
    canvas.Brush.Style = bsClear;
    canvas.Font = Font();
    TRect text = Rect(swatch.Right + 4, textRect_.Top, textRect_.Right, TextDrawRect().Bottom);
    canvas.DrawText(list_->Items()[index], text, DT_SINGLELINE | DT_VCENTER);
}

void TKvSkinColorBox::PickCustomColor(int index)
{
    // Only the custom entry opens the dialog. A confirmed Execute sets the value through
    // SetColorValue; a cancel changes nothing, and the dialog is freed on return.
    if (index < 0 || index >= list_->Count() || list_->Items()[index] != KvCustomColorName)
        return;
    std::unique_ptr<TKvColorDialog> dialog(Create<TKvColorDialog>(this));
    if (dialog->Execute(this))
        SetColorValue(dialog->Color);
}
