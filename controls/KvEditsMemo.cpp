// The memo of KvEdits: TKvSkinMemo and the framed TKvMemo.
#include "KvEdits.h"

#include <QPainter>

#include "KvCommonFuncs.h"

namespace {

// Colours of the frame drawn without an "Edit" image.
constexpr TColor kInnerLight = 15658734;  // RGB 238, 238, 238
constexpr TColor kInnerCorner = 14671839; // RGB 223, 223, 223
constexpr TColor kInnerWhite = 16382457;  // RGB 249, 249, 249
constexpr TColor kBottomLine = 14606046;  // RGB 222, 222, 222
constexpr TColor kCornerOuter = 15527148; // RGB 236, 236, 236
constexpr TColor kCornerInner = 14869218; // RGB 226, 226, 226

} // namespace

// Splits the "Edit" skin image into nine source rectangles (corners, edges, centre) and maps each
// onto the matching part of a Width by Height frame, indexed row * 3 + col; the hot look comes
// from the image's right half, the normal look from its left half less a one-pixel margin.
TKvNinePiece MemoFramePieces(bool hot, int imageWidth, int imageHeight, int width, int height)
{
    const int x0 = hot ? imageWidth / 2 : 1;
    const int b = hot ? 4 : 3;
    const int iw = imageWidth, ih = imageHeight;
    // For a 40 by 20 image, hot gives source rows 0-4, 4-7, 16-20 and columns 20-24, 24-26, 36-40;
    // normal gives rows 1-4, 4-7, 15-20 and columns 1-5, 5-7, 15-20.
    const int srcRows[3][2] = {{hot ? 0 : 1, 4}, {4, 7}, {hot ? ih - 4 : ih - 5, ih}};
    const int srcCols[3][2] = {{hot ? x0 : 1, hot ? x0 + 4 : 5},
                               {hot ? x0 + 4 : 5, hot ? x0 + 6 : 7},
                               {hot ? iw - 4 : iw / 2 - 5, hot ? iw : iw / 2}};
    // The top and left borders are b pixels deep (4 hot, 3 normal) and the bottom and right 4, so
    // for a 100 by 50 memo the hot rows are 0-4, 4-46, 46-50.
    const int dstRows[3][2] = {{0, b}, {b, height - 4}, {height - 4, height}};
    const int dstCols[3][2] = {{0, b}, {b, width - 4}, {width - 4, width}};
    TKvNinePiece pieces;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const int i = row * 3 + col;
            pieces.source[i] = Rect(srcCols[col][0], srcRows[row][0], srcCols[col][1], srcRows[row][1]);
            pieces.dest[i] = Rect(dstCols[col][0], dstRows[row][0], dstCols[col][1], dstRows[row][1]);
        }
    return pieces;
}

// ---- TKvSkinMemo

TKvSkinMemo::TKvSkinMemo(TComponent* owner) : TMemo(owner)
{
    DoubleBuffered = true;
    TFont font;
    font.Name = QStringLiteral("宋体");
    font.Color = clBlack;
    font.SetSize(9);
    SetFont(font);
    ScrollBars = ssBoth;
}

void TKvSkinMemo::AttachBar(TKvLessScrollBar*& slot, TKvLessScrollBar* bar, unsigned message)
{
    // A replaced bar stops notifying this memo; re-attaching the same bar keeps its notification.
    if (slot && slot != bar)
        slot->RemoveFreeNotification(this);
    slot = bar;
    if (bar) {
        // Registered so Notification clears the slot when the bar is freed.
        bar->FreeNotification(this);
        // The bar starts empty; UpdateScrollBars below gives it the memo's real range.
        bar->SetMin(0);
        bar->SetMax(0);
        bar->SetPosition(0);
        // The handler may outlive the memo, so it holds a guarded pointer and does nothing once
        // the memo is gone.
        QPointer<TKvSkinMemo> memo(this);
        bar->OnChange = [memo, bar, message](TObject*) {
            if (!memo)
                return;
            // The whole position goes above the request's 16 bits.
            memo->Perform(message, (std::intptr_t(bar->Position()) << 16) | SB_THUMBPOSITION, 0);
            // Perform can run code that frees the memo, so the pointer is checked again before
            // repainting.
            if (memo)
                memo->Invalidate();
        };
    }
    UpdateScrollBars();
}

void TKvSkinMemo::SetVScrollBar(TKvLessScrollBar* bar) { AttachBar(vScrollBar_, bar, WM_VSCROLL); }

void TKvSkinMemo::SetHScrollBar(TKvLessScrollBar* bar) { AttachBar(hScrollBar_, bar, WM_HSCROLL); }

void TKvSkinMemo::SetPopupMenu(TKvMenu* menu)
{
    SetComponentReference(this, popupMenu_, menu);
}

void TKvSkinMemo::Notification(TComponent* component, TOperation operation)
{
    // Only removals matter: each freed bar or menu this memo holds is forgotten, so later scroll
    // updates and context menus never reach it.
    TMemo::Notification(component, operation);
    if (operation != opRemove)
        return;
    if (component == vScrollBar_)
        vScrollBar_ = nullptr;
    if (component == hScrollBar_)
        hScrollBar_ = nullptr;
    if (component == popupMenu_)
        popupMenu_ = nullptr;
}

void TKvSkinMemo::UpdateScrollBars()
{
    QPointer<TKvSkinMemo> guard(this);
    // Each bar mirrors the edit window's own scroll info while the memo is enabled; a disabled
    // memo only disables the bars and leaves their range.
    if (vScrollBar_) {
        if (Enabled()) {
            const TScrollInfo info = GetScrollInfo(SB_VERT);
            // The vertical range counts nMax inclusively: with nMax 9, a page of 10 lines disables
            // the bar and a page of 9 enables it.
            if (info.nPage < info.nMax + 1) {
                vScrollBar_->SetParams(0, info.nMax, info.nPos, info.nPage);
                vScrollBar_->SetEnabled(true);
            } else {
                // Zero params leave a page size of 0, which TKvMemo::UpdateLayout reads as a
                // hidden bar.
                vScrollBar_->SetParams(0, 0, 0, 0);
                vScrollBar_->SetEnabled(false);
            }
        } else {
            vScrollBar_->SetEnabled(false);
        }
    }
    if (hScrollBar_) {
        if (Enabled()) {
            const TScrollInfo info = GetScrollInfo(SB_HORZ);
            // The horizontal test has no + 1: with nMax 300, a page of 300 already disables the
            // bar.
            if (info.nPage < info.nMax) {
                hScrollBar_->SetParams(0, info.nMax, info.nPos, info.nPage);
                hScrollBar_->SetEnabled(true);
            } else {
                hScrollBar_->SetParams(0, 0, 0, 0);
                hScrollBar_->SetEnabled(false);
            }
        } else {
            hScrollBar_->SetEnabled(false);
        }
    }
    // The bar setters can run handlers that free the memo, so the event fires only if it still
    // exists; TKvMemo shows or hides its bars from it.
    if (guard)
        FireEvent(OnUpdateScrollRange, this);
}

bool TKvSkinMemo::event(QEvent* e)
{
    QPointer<TKvSkinMemo> guard(this);
    const bool done = TMemo::event(e);
    // A hidden editor keeps its size change pending until it is shown, so what was reckoned while hidden (a page
    // not yet shown, a dialog filled before it opens) was reckoned for a size it never had.
    if (guard && e->type() == QEvent::Show)
        UpdateScrollBars();
    return done;
}

void TKvSkinMemo::Change()
{
    // Change runs the change handlers, which may free the memo, before the bars are synced.
    QPointer<TKvSkinMemo> guard(this);
    TMemo::Change();
    if (guard)
        UpdateScrollBars();
}

int TKvSkinMemo::DisabledLineHeight() const { return QFontMetrics(Font().ToQFont()).height(); }

QStringList TKvSkinMemo::DisabledLines() const
{
    const int h = DisabledLineHeight();
    // Lines that fit the client height; a zero line height counts as one, so nothing divides by
    // zero. Example: ClientHeight 100 and a line height of 16 give 6.
    const int n = h == 0 ? 1 : ClientHeight() / h;
    const int first = FirstVisibleLine();
    const int count = LaidOutLineCount();
    QStringList lines;
    // Takes n - 1 lines from the first visible one and stops at the last laid-out line; with 6
    // fitting that is first to first + 4, and with n of 1 the loop is empty.
    for (int i = first; i <= first + n - 2; ++i)
        if (i < count)
            lines << LaidOutLine(i);
    return lines;
}

void TKvSkinMemo::PaintDisabled()
{
    QPainter painter(Viewport());
    TCanvas canvas(&painter);
    canvas.Font = Font();
    canvas.Font.Color = clGrayText;
    canvas.Brush.Style = bsClear;
    // Right and centre alignment map to their draw flags, every other alignment to left.
    const unsigned flags = Alignment() == taRightJustify ? DT_RIGHT : Alignment() == taCenter ? DT_CENTER : DT_LEFT;
    const int h = DisabledLineHeight();
    TRect r = EditRect();
    for (const QString& line : DisabledLines()) {
        // Each line keeps EditRect's left and width and moves down one line height; the clear
        // brush leaves the viewport's own background under the grey text.
        TRect place = r;
        canvas.DrawText(line, place, flags);
        r.Top += h;
    }
}

void TKvSkinMemo::WndProc(TMessage& message)
{
    QPointer<TKvSkinMemo> guard(this);
    switch (message.Msg) {
    case WM_PAINT:
        // Disabled, the memo paints its text in grey itself, the lines as laid out.
        if (Enabled())
            TMemo::WndProc(message);
        else
            PaintDisabled();
        return;
    case WM_CONTEXTMENU:
        if (popupMenu_) {
            // A negative point, as sent when the menu is opened from the keyboard, is replaced by
            // the control's centre in screen coordinates.
            TPoint at(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
            if (at.x() < 0 || at.y() < 0)
                at = ClientToScreen(TPoint(Width() / 2, Height() / 2));
            popupMenu_->Popup(at);
            return;
        }
        // Without a menu of the program's, the edit window's own.
        TMemo::WndProc(message);
        return;
    case CM_ENABLEDCHANGED:
        // A thumb position of 0 in the high word returns the text to its left edge before the
        // enabled state changes; the bars are synced to the new state afterwards.
        Perform(WM_HSCROLL, SB_THUMBPOSITION, 0);
        TMemo::WndProc(message);
        if (guard)
            UpdateScrollBars();
        return;
    case WM_MOUSEWHEEL:
        // One line per wheel message, whatever its delta.
        Perform(WM_VSCROLL, (message.WParam >> 16) > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
        return;
    // pressed_ marks a left-button drag, during which selecting text can scroll the memo, so mouse
    // moves resync the bars until the button comes up.
    case WM_LBUTTONDOWN:
        TMemo::WndProc(message);
        if (guard)
            pressed_ = true;
        return;
    case WM_LBUTTONUP:
        TMemo::WndProc(message);
        if (guard && pressed_) {
            pressed_ = false;
            UpdateScrollBars();
        }
        return;
    case WM_MOUSEMOVE:
        TMemo::WndProc(message);
        if (guard && pressed_)
            UpdateScrollBars();
        return;
    // Each of these can change the text or its scroll position, so the bars are synced after the
    // default handling.
    case WM_SIZE:
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
    case WM_SETTEXT:
    case WM_CHAR:
    case WM_KEYDOWN:
        TMemo::WndProc(message);
        if (guard)
            UpdateScrollBars();
        return;
    default: TMemo::WndProc(message);
    }
}

// ---- TKvMemo

TKvMemo::TKvMemo(TComponent* owner) : TCustomControl(owner), TKvSkinControlClient(this)
{
    DoubleBuffered = true;
    RequestSkin(QStringLiteral("Edit"));
    SetParentColor(true);
    // The inner memo belongs to the container; its scroll-range event drives UpdateLayout, which
    // shows or hides the two bars.
    memo_ = new TKvSkinMemo(this);
    memo_->OnUpdateScrollRange = [this](TObject* sender) { UpdateLayout(sender); };
    // The memo takes the skin's client colour when a skin manager exists, otherwise clWindow, and
    // the container copies it so its fill matches.
    memo_->SetColor(SkinManagers ? SkinManagers->GetClientColor() : clWindow);
    SetColor(memo_->Color());
    vScrollBar_ = new TKvLessScrollBar(this);
    hScrollBar_ = new TKvLessScrollBar(this);
    // Focus given to the container passes to the memo.
    setFocusProxy(memo_);
    // Every child forwards mouse enter and leave, so the frame turns hot while the cursor is over
    // the memo or a bar, not only over the bare frame.
    for (TControl* child : {static_cast<TControl*>(memo_), static_cast<TControl*>(vScrollBar_),
                            static_cast<TControl*>(hScrollBar_)})
        ForwardMouseTracking(child);
    SetBounds(0, 0, 185, 89);
}

void TKvMemo::ForwardMouseTracking(TControl* child)
{
    TWndMethod own = child->WindowProc;
    QPointer<TKvMemo> container(this);
    // The child's previous window procedure runs first, keeping the chain; the container then gets
    // the message with the child in LParam, and the guarded pointer skips it once the container is
    // freed.
    child->WindowProc = [own, container, child](TMessage& message) {
        own(message);
        if ((message.Msg == CM_MOUSEENTER || message.Msg == CM_MOUSELEAVE) && container)
            container->Perform(message.Msg, 0, reinterpret_cast<std::intptr_t>(child));
    };
}

void TKvMemo::SetFrameVisible(bool value)
{
    if (value == frameVisible_)
        return;
    frameVisible_ = value;
    // Realign reapplies AdjustClientRect, so the children grow into or give back the frame's
    // margins.
    Realign();
    Invalidate();
}

void TKvMemo::SetParent(TWinControl* parent)
{
    TCustomControl::SetParent(parent);
    // The children need a parented container; on removal they keep their current parent.
    if (!parent)
        return;
    memo_->SetParent(this);
    memo_->SetAlign(alClient);
    vScrollBar_->SetParent(this);
    // Bars start hidden; UpdateLayout shows one only when its page size is not zero.
    vScrollBar_->SetVisible(false);
    vScrollBar_->SetKind(sbVertical);
    vScrollBar_->SetWidth(16);
    vScrollBar_->SetAlign(alRight);
    hScrollBar_->SetParent(this);
    hScrollBar_->SetVisible(false);
    hScrollBar_->SetKind(sbHorizontal);
    hScrollBar_->SetHeight(16);
    hScrollBar_->SetAlign(alBottom);
    memo_->ScrollBars = ssBoth;
    // Attaching resets each bar and syncs it, which fires OnUpdateScrollRange and so lays out the
    // container.
    memo_->SetHScrollBar(hScrollBar_);
    memo_->SetVScrollBar(vScrollBar_);
}

void TKvMemo::UpdateLayout(TObject*)
{
    // A page size of 0 is what UpdateScrollBars sets when the text fits.
    vScrollBar_->SetVisible(vScrollBar_->PageSize() != 0);
    hScrollBar_->SetVisible(hScrollBar_->PageSize() != 0);
    // The bars keep the outer edges: the vertical one right of everything, the horizontal one below.
    if (vScrollBar_->Visible()) {
        vScrollBar_->SetLeft(Width());
        vScrollBar_->SetAlign(alRight);
    }
    if (hScrollBar_->Visible()) {
        hScrollBar_->SetTop(Height());
        hScrollBar_->SetAlign(alBottom);
    }
    // The memo is re-aligned last so it fills whatever the bars leave.
    memo_->SetAlign(alClient);
    Realign();
}

void TKvMemo::AdjustClientRect(TRect& rect)
{
    TCustomControl::AdjustClientRect(rect);
    if (!frameVisible_)
        return;
    // With the frame, 2 pixels come off every side and one more on the left: a 185 by 89 client
    // rectangle becomes 3, 2, 183, 87.
    rect = rect.Inflate(-2, -2);
    rect.Left += 1;
}

void TKvMemo::InvalidateFrame()
{
    // Only the frame strips are repainted when the hot state changes: 4 pixels on the left and
    // top, 3 at the bottom, 2 on the right.
    InvalidateRect(Rect(0, 0, 4, Height()));
    InvalidateRect(Rect(4, Height() - 3, Width() - 1, Height()));
    InvalidateRect(Rect(4, 0, Width(), 4));
    InvalidateRect(Rect(Width() - 2, 4, Width(), Height()));
}

void TKvMemo::MouseEnter()
{
    TCustomControl::MouseEnter();
    hot_ = true;
    InvalidateFrame();
}

void TKvMemo::MouseLeave()
{
    TCustomControl::MouseLeave();
    hot_ = false;
    InvalidateFrame();
}

void TKvMemo::Paint()
{
    // Without a frame or with an empty size nothing is drawn; the children cover the client area.
    if (!frameVisible_ || Width() <= 0 || Height() <= 0)
        return;
    // Drawn off screen and copied once.
    TBitmap buffer(Width(), Height());
    TCanvas& canvas = buffer.Canvas();
    canvas.Brush.Color = Color();
    canvas.FillRect(Rect(0, 0, Width(), Height()));
    // The parent's background goes under the frame so its rounded corners show what lies behind
    // the control.
    PaintParentBackground(this, canvas, false);
    if (TKvControlSkinManager* image = SkinManager())
        PaintSkinFrame(canvas, *image);
    else
        PaintFallbackFrame(canvas);
    Canvas().Draw(0, 0, buffer);
}

void TKvMemo::PaintSkinFrame(TCanvas& canvas, TKvControlSkinManager& image)
{
    // The image's top-left pixel is the transparent colour for all nine pieces.
    const TColor key = image.GetPixel(0, 0);
    const TKvNinePiece pieces = MemoFramePieces(hot_, image.GetWidth(), image.GetHeight(), Width(), Height());
    for (int i = 0; i < 9; ++i)
        image.DrawTransparent(canvas, pieces.source[i], pieces.dest[i], key, true);
}

void TKvMemo::PaintFallbackFrame(TCanvas& canvas)
{
    const int w = Width(), h = Height();
    const TColor c = frameColor_;
    canvas.Pen = {c, 1, psSolid};
    canvas.Brush.Color = Color();
    canvas.Brush.Style = bsSolid;
    canvas.RoundRect(Rect(0, 0, w, h), 3, 3);
    // The top corners are softened by a half blend of the frame colour with the pixel RoundRect
    // left there.
    const TColor leftBlend = BlendColor(c, canvas.Pixel(0, 0), 50);
    const TColor rightBlend = BlendColor(c, canvas.Pixel(w - 1, 0), 50);
    canvas.SetPixel(0, 1, leftBlend);
    canvas.SetPixel(1, 0, leftBlend);
    canvas.SetPixel(w - 2, 0, rightBlend);
    canvas.SetPixel(w - 1, 1, rightBlend);
    auto line = [&canvas](int x1, int y1, int x2, int y2, TColor color) {
        canvas.Pen = {color, 1, psSolid};
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
    };
    // Inner highlight: lighter lines inside the left and top edges, with darker single pixels at
    // their ends.
    line(1, 2, 1, h - 3, kInnerLight);
    canvas.SetPixel(1, 2, kInnerCorner);
    canvas.SetPixel(1, h - 3, kInnerCorner);
    line(2, 2, 2, h - 3, kInnerWhite);
    canvas.SetPixel(2, 2, kInnerLight);
    canvas.SetPixel(2, h - 2, kInnerLight);
    line(2, 1, w - 3, 1, kInnerLight);
    canvas.SetPixel(2, 1, kInnerCorner);
    canvas.SetPixel(w - 2, 1, kInnerCorner);
    line(2, h - 1, w - 3, h - 1, kBottomLine);
    // Both sides fade from the frame colour at row 2 toward kBottomLine over h - 4 pixels.
    GradientLine(canvas, TPoint(0, 2), c, kBottomLine, gdVerticalEnd, h - 4);
    GradientLine(canvas, TPoint(w - 1, 2), c, kBottomLine, gdVerticalEnd, h - 4);
    // The bottom corners are rounded by hand with two shades.
    canvas.SetPixel(0, h - 2, kCornerOuter);
    canvas.SetPixel(1, h - 1, kCornerOuter);
    canvas.SetPixel(1, h - 2, kCornerInner);
    canvas.SetPixel(w - 1, h - 2, kCornerOuter);
    canvas.SetPixel(w - 2, h - 1, kCornerOuter);
    canvas.SetPixel(w - 2, h - 2, kCornerInner);
    canvas.SetPixel(w - 2, 1, c);
    canvas.SetPixel(1, 1, c);
}
