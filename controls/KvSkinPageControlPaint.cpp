// Painting of the tab strip: skinned tabs on top, gradient tabs on top and on the left.
#include "KvSkinPageControl.h"

#include "KvCommonFuncs.h"

namespace {

void Fill(TCanvas& canvas, const TRect& r, TColor color)
{
    canvas.Brush = {color, bsSolid};
    canvas.FillRect(r);
}

void Frame(TCanvas& canvas, const TRect& r, TColor color)
{
    canvas.Brush = {color, bsSolid};
    canvas.FrameRect(r);
}

// A fill from Start to End, plain when the two are the same colour.
void GradientOrFill(TCanvas& canvas, const TRect& r, TKvGradientDirection direction, TColor start, TColor end)
{
    // Colours are compared after ColorToRGB, so a system colour and the RGB value it resolves to
    // count as the same colour and get a plain fill.
    if (ColorToRGB(start) == ColorToRGB(end))
        Fill(canvas, r, start);
    else
        GradientFillRect(canvas, r, direction, start, end, 1);
}

// Both ends are painted: fromX 4 and toX 7 set four pixels.
void Pixels(TCanvas& canvas, int y, int fromX, int toX, TColor color)
{
    for (int x = fromX; x <= toX; ++x)
        canvas.SetPixel(x, y, color);
}

} // namespace

// The skinned branch runs only when a skin manager exists, so dereferencing image there and in the
// frame colour is covered by Skinned(). A skinned control with a layout other than top paints no
// tabs. Without a skin, only the top and left layouts draw tabs.
void TKvSkinPageControl::Paint()
{
    // Painted off screen and copied once; the corners of the gradient tabs read back what lies beside them.
    TBitmap buffer(Width(), Height());
    TCanvas& canvas = buffer.Canvas();
    Fill(canvas, Rect(0, 0, Width(), Height()), Color());
    const TKvControlSkinManager* image = SkinManager();
    if (Skinned()) {
        if (tabLayout_ == Tab_Top)
            PaintSkinnedTop(canvas, *image);
    } else if (tabLayout_ == Tab_Top) {
        PaintGradientTop(canvas);
    } else if (tabLayout_ == Tab_Left) {
        PaintGradientLeft(canvas);
    }
    // With a skin, the frame colour is the skin image's pixel at column 2 of its bottom row;
    // otherwise it is frameColor_.
    if (showFrame_)
        Frame(canvas, Rect(0, 0, Width(), Height()),
              Skinned() ? image->GetPixel(2, image->GetHeight() - 1) : frameColor_);
    Canvas().Draw(0, 0, buffer);
}

// For example, a caption 40 wide gives TabWidth 52. A 16-wide picture raises TabWidth to 68 and
// TabRect.Right to x+72. The image then runs from x+4 to x+20 and the text from x+20 to x+72.
void TKvSkinPageControl::LayoutImage(TKvTabsTitleData& entry, const TKvSkinPage& page, TBitmap& bitmap,
                                     TRect& imageRect, TRect& textRect, int top)
{
    textRect = entry.TabRect;
    imageRect = {};
    // If there is no list or index, or GetBitmap fails, the text keeps the whole tab and imageRect
    // stays empty. DrawImageAndCaption then skips the picture.
    if (!imageList_ || page.ImageIndex() == -1 || !imageList_->GetBitmap(page.ImageIndex(), bitmap))
        return;
    // The tab grows by the picture and 4 pixels more than its room along the strip: the next tab overlaps it.
    entry.TabWidth += bitmap.Width();
    entry.TabRect.Right += bitmap.Width() + 4;
    imageRect = Rect(entry.TabRect.Left + 4, top, entry.TabRect.Left + 4 + bitmap.Width(), entry.TabRect.Bottom);
    textRect = Rect(imageRect.Right, entry.TabRect.Top, entry.TabRect.Right, entry.TabRect.Bottom);
}

void TKvSkinPageControl::DrawImageAndCaption(TCanvas& canvas, const TKvSkinPage& page, const TBitmap& bitmap,
                                             const TRect& imageRect, const TRect& textRect)
{
    if (!imageRect.IsEmpty()) {
        // bitmap is const, so transparency is set on a local copy.
        TBitmap picture(bitmap);
        picture.SetTransparent(true);
        // The picture is centred vertically only when it is shorter than its rectangle. For
        // example, height 16 in a 22-row rectangle gives Top+3; a taller picture starts at Top.
        const int y = picture.Height() < imageRect.Height()
                          ? imageRect.Top + (imageRect.Height() - picture.Height()) / 2
                          : imageRect.Top;
        canvas.Draw(imageRect.Left, y, picture);
    }
    canvas.Font = Font();
    // A clear brush keeps the caption from painting a background over the tab face or gradient
    // beneath it.
    canvas.Brush.Style = bsClear;
    TRect r = textRect;
    canvas.DrawText(page.Caption(), r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
}

// ---- skinned tabs on top

void TKvSkinPageControl::PaintSkinnedTop(TCanvas& canvas, const TKvControlSkinManager& image)
{
    const TRect strip = TabStripRect();
    if (PageCount() > 0)
        image.DrawPart(canvas, Rect(0, 0, 2, image.GetHeight()), strip);
    // The tabs reach the top edge when the frame is shown and start 2 rows lower without it.
    const int top = showFrame_ ? 0 : 2;
    int x = 0;
    for (int i = 0; i < PageCount(); ++i) {
        TKvTabsTitleData& entry = *tabs_.Items(i);
        const TKvSkinPage& page = *Pages(i);
        // The room of every earlier tab counts, a hidden one's being 0, so the tabs after a hidden one close up.
        if (i > 0)
            x += tabs_.Items(i - 1)->TabWidth;
        if (!entry.Visible) {
            entry.TabWidth = 0;
            continue;
        }
        canvas.Font = Font();
        // A tab's room is its caption's width in the control's font plus 12 pixels. LayoutImage
        // may widen it by a picture.
        entry.TabWidth = canvas.TextWidth(page.Caption()) + 12;
        entry.TabRect = Rect(x, top, x + entry.TabWidth, strip.Bottom);
        TBitmap bitmap;
        TRect imageRect, textRect;
        LayoutImage(entry, page, bitmap, imageRect, textRect, top);
        // HitRect is taken after LayoutImage, so a click on the picture's extra width also hits
        // this tab.
        entry.HitRect = entry.TabRect;
        // The face goes down before the picture and caption so that they lie on top of it.
        PaintSkinnedFace(canvas, image, i);
        DrawImageAndCaption(canvas, page, bitmap, imageRect, textRect);
    }
}

void TKvSkinPageControl::PaintSkinnedFace(TCanvas& canvas, const TKvControlSkinManager& image, int index)
{
    const TKvTabsTitleData& entry = *tabs_.Items(index);
    const int l = entry.TabRect.Left, r = entry.TabRect.Right, t = entry.TabRect.Top, b = entry.TabRect.Bottom;
    const int h = image.GetHeight();
    // Image columns [from, to) over destination columns [left, right) of the tab's rows.
    auto part = [&](int from, int to, int left, int right) {
        image.DrawPart(canvas, Rect(from, 0, to, h), Rect(left, t, right, b));
    };
    const bool last = index == PageCount() - 1;
    // Items returns nullptr past either end of the list, so the first tab has no previous entry
    // and the last has no next one.
    const TKvTabsTitleData* next = tabs_.Items(index + 1);
    const TKvTabsTitleData* previous = tabs_.Items(index - 1);
    const bool hot = &entry == tabs_.Hot;
    const bool nextSelected = next && next->Selected;
    if (entry.Selected) {
        part(8, 10, l, l + 2);
        part(10, 11, l + 2, r - 2);
        part(10, 12, r - 2, r);
    } else if (hot && previous && previous->Selected) {
        part(5, 7, l, r);
        if (last || !nextSelected)
            part(6, 8, r, r + 2);
    } else if (hot) {
        // For example, with r = 100, a hot tab before a plain tab stops its middle at 98 and draws
        // its right edge over 98..100. When it is the last tab or its neighbour is selected, the
        // middle runs to 100 and any edge lands beyond it.
        const int m = last || nextSelected ? r : r - 2;
        part(4, 6, l, l + 2);
        part(5, 6, l + 2, m);
        if (last || !nextSelected)
            part(6, 8, m, m + 2);
    } else if (!last && !(nextSelected && next == tabs_.Hot)) {
        part(12, 14, r - 2, r);
    }
}

// ---- gradient tabs

void TKvSkinPageControl::PaintGradientTop(TCanvas& canvas)
{
    const TRect strip = TabStripRect();
    // The strip is filled only when there are pages, so an empty control shows its plain
    // background.
    if (PageCount() > 0)
        GradientOrFill(canvas, strip, gdHorizontalCenter, tabColorStart_, tabColorEnd_);
    const TColor frame = selectPageFrameColor_;
    const TColor inner = BlendColor(frame, clWhite, 60);
    // Gradient tabs start 8 pixels in and are spaced 2 apart. The next tab's x is the previous x
    // plus its TabWidth plus 2.
    int x = 8;
    for (int i = 0; i < PageCount(); ++i) {
        TKvTabsTitleData& entry = *tabs_.Items(i);
        const TKvSkinPage& page = *Pages(i);
        if (i > 0)
            x += tabs_.Items(i - 1)->TabWidth + 2;
        if (!entry.Visible) {
            entry.TabWidth = 0;
            continue;
        }
        canvas.Font = Font();
        entry.TabWidth = canvas.TextWidth(page.Caption()) + 12;
        entry.TabRect = Rect(x, 2, x + entry.TabWidth, strip.Bottom);
        TBitmap bitmap;
        TRect imageRect, textRect;
        LayoutImage(entry, page, bitmap, imageRect, textRect, 2);
        entry.HitRect = entry.TabRect;
        if (entry.Selected) {
            const int l = entry.TabRect.Left, r = entry.TabRect.Right, t = entry.TabRect.Top, b = entry.TabRect.Bottom;
            Frame(canvas, entry.TabRect, frame);
            Frame(canvas, entry.TabRect.Inflate(-1, -1), inner);
            // The selected face starts 2 pixels inside both frames on top and at the sides, but
            // reaches the bottom row. The corner fixes below therefore write over it.
            GradientOrFill(canvas, Rect(l + 2, t + 2, r - 2, b), gdHorizontalBox, selectPageColorStart_,
                           selectPageColorEnd_);
            // The lower corners open onto the strip.
            const TColor strip = canvas.Pixel(l - 2, b - 1);
            Pixels(canvas, b - 1, l - 2, l + 1, strip);
            Pixels(canvas, b - 1, r - 2, r - 1, strip);
            // The upper corners rounded off toward what lies outside them.
            for (const int side : {0, 1}) {
                const int cx = side == 0 ? l : r - 1, step = side == 0 ? 1 : -1;
                const TColor outside = canvas.Pixel(cx - step, t);
                canvas.SetPixel(cx, t, outside);
                canvas.SetPixel(cx + step, t, BlendColor(outside, frame, 40));
                canvas.SetPixel(cx + 2 * step, t, BlendColor(outside, frame, 10));
                canvas.SetPixel(cx, t + 1, BlendColor(outside, frame, 40));
                canvas.SetPixel(cx + step, t + 1, BlendColor(outside, frame, 60));
                canvas.SetPixel(cx + 2 * step, t + 1, BlendColor(inner, outside, 20));
                canvas.SetPixel(cx + step, t + 2, BlendColor(inner, outside, 20));
            }
        }
        DrawImageAndCaption(canvas, page, bitmap, imageRect, textRect);
    }
    // The base line runs beside the active tab; without one it runs across.
    const int y = strip.Bottom - 2;
    canvas.Pen = {frame, 1, psSolid};
    // ActivePageIndex is -1 when no page is active, and Items(-1) is nullptr, so the line runs
    // across the whole width.
    const TKvTabsTitleData* active = tabs_.Items(ActivePageIndex());
    if (active && active->Visible) {
        canvas.MoveTo(0, y);
        canvas.LineTo(active->TabRect.Left, y);
        canvas.MoveTo(active->TabRect.Right, y);
        canvas.LineTo(Width() - 2, y);
    } else if (PageCount() > 0) {
        canvas.MoveTo(0, y);
        canvas.LineTo(Width() - 2, y);
    }
}

void TKvSkinPageControl::PaintGradientLeft(TCanvas& canvas)
{
    const TRect strip = TabStripRect();
    // The pixels beside each tab are read back only for a real gradient; a plain strip is known to
    // be tabColorStart_.
    const bool gradient = ColorToRGB(tabColorStart_) != ColorToRGB(tabColorEnd_);
    GradientOrFill(canvas, strip, gdHorizontalEnd, tabColorStart_, tabColorEnd_);
    const TColor frame = selectPageFrameColor_;
    int y = 0;
    for (int i = 0; i < PageCount(); ++i) {
        TKvTabsTitleData& entry = *tabs_.Items(i);
        const TKvSkinPage& page = *Pages(i);
        if (i > 0)
            y += tabs_.Items(i - 1)->TabWidth + 2;
        if (!entry.Visible) {
            entry.TabWidth = 0;
            continue;
        }
        canvas.Font = Font();
        // In this layout, TabWidth sets the vertical step, not the tab's height. A tab without a
        // caption takes 34, so the next tab starts 36 rows lower. A shown caption adds its text
        // width to the step.
        entry.TabWidth = (page.ShowCaption() ? canvas.TextWidth(entry.Caption) : 0) + 34;
        // Every tab is 34 rows high and runs from column 4 to the strip's width.
        entry.TabRect = Rect(4, y, tabWidthHeight_, y + 34);
        entry.HitRect = entry.TabRect;
        const int l = entry.TabRect.Left, r = entry.TabRect.Right, t = entry.TabRect.Top, b = entry.TabRect.Bottom;
        // The strip beside the tab's last 8 rows, for the cut corner.
        TColor beside[8];
        // These are read from column 0, which the tabs at column 4 never cover, before the tab is
        // painted.
        for (int j = 0; j < 8; ++j)
            beside[j] = gradient ? canvas.Pixel(0, b - 8 + j) : tabColorStart_;
        const bool hot = &entry == tabs_.Hot;
        if (entry.Selected || hot) {
            const TColor start = entry.Selected ? selectPageColorStart_ : inTabTitleColorStart_;
            const TColor end = entry.Selected ? selectPageColorEnd_ : inTabTitleColorEnd_;
            Frame(canvas, entry.TabRect, frame);
            Frame(canvas, Rect(l + 1, t + 1, r, b - 1), selectPageInnerColor_);
            GradientOrFill(canvas, Rect(l + 2, t + 2, r, b - 2), gdHorizontalEnd, start, end);
            // The lower-left corner cut off, its edge shaded.
            for (int j = 0; j < 8; ++j) {
                // Row j gets columns 4..4+j back from the strip, which cuts a triangle that widens
                // downward. The next two pixels shade its edge: row 0 restores column 4 and shades
                // 5-6, while row 7 restores 4-11 and shades 12-13.
                Pixels(canvas, b - 8 + j, 4, 4 + j, beside[j]);
                canvas.SetPixel(5 + j, b - 8 + j, ChangeBrightness(frame, 40));
                canvas.SetPixel(6 + j, b - 8 + j, BlendColor(frame, clWhite, 40));
            }
        }
        TBitmap bitmap;
        if (imageList_ && page.ImageIndex() != -1 && imageList_->GetBitmap(page.ImageIndex(), bitmap)) {
            bitmap.SetTransparent(true);
            const int width = entry.TabRect.Width();
            const int bx = bitmap.Width() < width ? l + (width - bitmap.Width()) / 2 : l;
            // The picture is centred in the tab's 34 rows and its width when it is smaller;
            // otherwise it starts at the tab's corner.
            const int by = bitmap.Height() < 34 ? t + (34 - bitmap.Height()) / 2 : t;
            canvas.Draw(bx, by, bitmap);
        }
    }
}
