/*
 * TKvHintInfo holds a hint's look (colours, size, background picture, paint events) and draws it,
 * while TKvHintInfoWindow follows the current item and shows or hides the hint. A control calls
 * ShowHintFor with the item under the mouse. The window records that item and the control it came
 * from, then sets the timer handlers; ShowNow sizes the hint and activates it near the cursor.
 * Paint then has the info draw its gradient, picture and text into hintBitmap_ and copies that
 * bitmap onto the window. An item is dropped once the control it was recorded with is destroyed.
 */
#include "KvSkinHint.h"

#include <QCursor>
#include <cmath>

#include "Forms.h"
#include "KvCommonFuncs.h"

// ---- TKvHintInfo

TKvHintInfo::TKvHintInfo() : window_(std::make_unique<TKvHintInfoWindow>(this))
{
    // The hint's own font from the start, so that the first hint is measured in the font it is drawn in.
    hintBitmap_.Canvas().Font.Name = QStringLiteral("宋体");
    hintBitmap_.Canvas().Font.SetSize(9);
}

TKvHintInfo::~TKvHintInfo() = default;

void TKvHintInfo::SetActive(bool active)
{
    // Only a real change hides the hint; setting the same value again leaves a hint that is
    // showing alone.
    if (active == active_)
        return;
    active_ = active;
    // Turning the hint off hides any hint now on screen, and turning it on starts over with no
    // hint showing.
    HideHint();
}

void TKvHintInfo::ShowHintFor(const void* item, TControl* data)
{
    // While inactive the call does nothing, so the current item and data_ stay as they were.
    if (!active_)
        return;
    // data_ must be set before TrackItem, which reads it through Data() as the new item's owner.
    data_ = data;
    window_->TrackItem(item);
}

void TKvHintInfo::HideHint() { window_->HideNow(); }

const void* TKvHintInfo::GetHintItem() const { return window_->CurrentItem(); }

TRect TKvHintInfo::FitRect(int picW, int picH, int boxW, int boxH, bool center)
{
    // Example: a 400 x 200 picture in a 250 x 200 box has ratio 2, takes the full width (250 x
    // 125) and, when centred, is moved by (0, 37). A square picture takes the height branch.
    if (picH <= 0 || picW <= 0)
        return {};
    const double ratio = double(picW) / picH;
    int w, h;
    if (picH < picW) {
        w = boxW;
        h = int(std::lround(boxW / ratio));
        if (h > boxH) {
            h = boxH;
            w = int(std::lround(ratio * boxH));
        }
    } else {
        // Example: 100 x 300 in a 250 x 200 box keeps h = 200 and gives w = lround(66.7) = 67,
        // which is centred at x = 91.
        h = boxH;
        w = int(std::lround(ratio * boxH));
        if (w > boxW) {
            w = boxW;
            h = int(std::lround(boxW / ratio));
        }
    }
    TRect r = Rect(0, 0, w, h);
    if (center)
        r = r.Offset((boxW - w) / 2, (boxH - h) / 2);
    return r;
}

void TKvHintInfo::DrawBackGround()
{
    // With no picture the picture bitmap stays 0 x 0.
    pictureBitmap_.SetSize(0, 0);
    const TRect client = window_->ClientRect();
    // The gradient always fills the whole client rect, so a hint without a picture still has a
    // background.
    GradientFillRect(hintBitmap_.Canvas(), client, gdVerticalEnd, BackBeginColor, BackEndColor, 1);
    // The handler can replace background_ for the current item before it is drawn.
    if (OnGetHintImage)
        OnGetHintImage(this, window_->CurrentItem(), background_);
    const TGraphic* picture = background_.Graphic();
    if (!picture || picture->Empty())
        return;
    // The picture is laid out in Width x Height on white, whatever the client size is.
    pictureBitmap_.SetSize(Width, Height);
    TCanvas& canvas = pictureBitmap_.Canvas();
    canvas.Brush = {clWhite, bsSolid};
    canvas.FillRect(Rect(0, 0, Width, Height));
    if (Stretch) {
        const TRect r = FitRect(picture->Width(), picture->Height(), Width, Height, Center);
        if (!r.IsEmpty())
            canvas.StretchDraw(r, *picture);
    } else if (Center) {
        canvas.Draw((Width - picture->Width()) / 2, (Height - picture->Height()) / 2, *picture);
    } else {
        canvas.Draw(0, 0, *picture);
    }
    // The top-left pixel of the picture bitmap goes in as the last argument; wherever the picture
    // does not cover that corner, it is the white fill.
    BlendBitmap(hintBitmap_, pictureBitmap_, TPoint(0, 0), AlphaBlend, pictureBitmap_.Pixel(0, 0));
}

void TKvHintInfo::DrawHintText()
{
    TCanvas& canvas = hintBitmap_.Canvas();
    // The font is set again here, so the text is drawn in the font ShowNow measured it with.
    canvas.Font.Name = QStringLiteral("宋体");
    canvas.Font.SetSize(9);
    // A clear brush keeps the gradient and picture under the text.
    canvas.Brush.Style = bsClear;
    TRect r = window_->ClientRect();
    canvas.DrawText(GetHintText(window_->CurrentItem()), r, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

// ---- TKvHintInfoWindow

TKvHintInfoWindow::TKvHintInfoWindow(TKvHintInfo* info)
    : THintWindow(nullptr), info_(info), showTimer_(new TTimer(this)), hideTimer_(new TTimer(this))
{
    SetColor(clWhite);
    // Both pauses are read once, when the window is made.
    showTimer_->SetInterval(Application->HintPause);
    hideTimer_->SetInterval(Application->HintHidePause);
}

const void* TKvHintInfoWindow::CurrentItem()
{
    // Items belong to their control; once it is gone they are gone too.
    if (hasOwner_ && !itemOwner_) {
        item_ = nullptr;
        hasOwner_ = false;
    }
    return item_;
}

void TKvHintInfoWindow::TrackItem(const void* item)
{
    // The same non-null item again leaves the hint and the timers as they are.
    if (item && item == CurrentItem())
        return;
    HideNow();
    // With the default HasHint, a null item has no hint and clears the current item.
    if (info_->HasHint(item)) {
        item_ = item;
        itemOwner_ = info_->Data();
        hasOwner_ = itemOwner_ != nullptr;
        // Handlers are set only for an item with a hint, so a timer event for any other item finds
        // no handler.
        showTimer_->SetOnTimer([this](TObject*) { ShowNow(); });
        hideTimer_->SetOnTimer([this](TObject*) { HideNow(); });
    } else {
        item_ = nullptr;
        hasOwner_ = false;
    }
}

void TKvHintInfoWindow::ShowNow()
{
    // The handler removes itself first, so the hint shows at most once per tracked item.
    showTimer_->SetOnTimer(nullptr);
    const void* item = CurrentItem();
    if (!item)
        return;
    const QString text = info_->GetHintText(item);
    if (text.isEmpty())
        return;
    QSize size(info_->Width, info_->Height);
    // AutoSize measures with the hint bitmap's canvas, whose font DrawHintText uses for drawing.
    if (info_->AutoSize)
        size = info_->GetHintBitmap().Canvas().TextExtent(text);
    const TPoint cursor = GetCursorPos();
    const int left = cursor.x() + 16;
    const int top = cursor.y() + 16;
    // The hint goes 16 px right of and below the cursor, 6 px wider and 4 px taller than the text.
    // Example: cursor (100, 50) and 60 x 12 text give (116, 66, 182, 82).
    ActivateHint(Rect(left, top, left + size.width() + 6, cursor.y() + size.height() + 20), text);
}

void TKvHintInfoWindow::HideNow()
{
    ReleaseHandle();
    hideTimer_->SetOnTimer(nullptr);
    // A hint still to come does not come either (a click hides the hint for good until the item changes).
    showTimer_->SetOnTimer(nullptr);
}

void TKvHintInfoWindow::Paint()
{
    // OnPaint takes over all drawing; the bitmap, background and text steps are skipped.
    if (info_->OnPaint) {
        info_->OnPaint(info_, ClientRect(), Canvas(), CurrentItem());
        return;
    }
    TBitmap& bitmap = info_->GetHintBitmap();
    // The bitmap is sized to the client area before drawing, and the background must come before
    // the text that lies on it.
    bitmap.SetSize(ClientWidth(), ClientHeight());
    info_->DrawBackGround();
    info_->DrawHintText();
    Canvas().Draw(0, 0, bitmap);
}

void TKvHintInfoWindow::NCPaint(TCanvas& canvas)
{
    canvas.Brush = {info_->FrameColor, bsSolid};
    // The frame is drawn in FrameColor around the whole window, not just the client area.
    canvas.FrameRect(Rect(0, 0, Width(), Height()));
}
