/*
 * Draws and drives three colour pickers: a swatch grid, a hue and saturation square, and a
 * luminance bar. All three rest on the free colour arithmetic here, which maps hue 0..239 and
 * saturation and luminance 0..240 to RGB and back. The grid builds per-row cell rectangles in
 * Rebuild and paints each cell from ColorSetColor; a hit moves the selection and fires
 * OnSelectedColor. The square fills a 240 x 241 bitmap at luminance 120 and reads the pixel under
 * the marker back into hue and saturation. The bar fills a column of luminances for its hue and
 * saturation and turns the pointer's y into a luminance; both panels hold the mouse through
 * TKvCursorClip from left press to release.
 */
#include "KvHSVControls.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "KvLessScrollBar.h"
#include "KvSkinManager.h"

// ---- colour arithmetic

namespace {

// HSL channel helper: t is the hue shifted by a third and wrapped into 0..1. The channel ramps
// from p up to q over the first sixth, holds q until one half, ramps back to p until two thirds,
// then stays p. For example, p 0, q 1, t 0.1 gives 0.6.
double HueChannel(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

// Scales a 0..1 channel to a byte, rounding half away from zero; the clamp keeps any overshoot
// inside 0..255.
int Channel(double v) { return std::clamp(int(std::lround(255 * v)), 0, 255); }

// Indexed by cell number in the two-row, eight-column 16-colour set, so the first row holds the
// dark colours and the second the bright ones.
constexpr std::array<TColor, 16> k16Colors = {clBlack, clMaroon, clGreen,   clOlive, clNavy,    clPurple,
                                              clTeal,  clSilver, clGray,    clRed,   clLime,    clYellow,
                                              clBlue,  clFuchsia, clAqua,   clWhite};

// Reads the two hex digits at from. ok is only ever cleared, never set, so a chain of calls
// reports failure if any one pair fails.
int HexByte(const QString& text, int from, bool& ok)
{
    bool good = false;
    const int value = text.mid(from, 2).toInt(&good, 16);
    ok = ok && good;
    return value;
}

} // namespace

TColor HSLRangeToRGB(int h, int s, int l)
{
    // Hue is divided by 239 but saturation and luminance by 240, so h 239 maps to 1.0, the same
    // point as 0 on the hue circle.
    const double hue = std::clamp(h, 0, 239) / 239.0;
    const double sat = std::clamp(s, 0, 240) / 240.0;
    const double lum = std::clamp(l, 0, 240) / 240.0;
    // With no saturation, all three channels equal the luminance; for example, l 120 gives 128
    // each.
    if (sat == 0)
        return RGB(Channel(lum), Channel(lum), Channel(lum));
    // q is the upper and p the lower channel bound. For example, h 0, s 240, l 120 gives q 1 and p
    // 0; red is then HueChannel at t 1/3, held at q = 1, while green and blue both come out 0,
    // giving pure red.
    const double q = lum < 0.5 ? lum * (1 + sat) : lum + sat - lum * sat;
    const double p = 2 * lum - q;
    return RGB(Channel(HueChannel(p, q, hue + 1.0 / 3)), Channel(HueChannel(p, q, hue)),
               Channel(HueChannel(p, q, hue - 1.0 / 3)));
}

TKvHsl RGBToHSLRange(TColor color)
{
    const TColor c = ColorToRGB(color);
    const double r = GetRValue(c) / 255.0, g = GetGValue(c) / 255.0, b = GetBValue(c) / 255.0;
    const double max = std::max({r, g, b}), min = std::min({r, g, b});
    const double l = (max + min) / 2;
    double h = 0, s = 0;
    if (max != min) {
        const double d = max - min;
        // The channel spread is normalised by how far lightness can go: the divisor is max + min
        // below half lightness and 2 - max - min above it.
        s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
        // Hue is counted in sixths, starting from the largest channel. The +6 keeps a red-led hue
        // with blue above green positive; for example, r 1, g 0, b 0.5 gives -0.5 + 6 = 5.5, so
        // hue is 5.5/6.
        if (max == r)
            h = (g - b) / d + (g < b ? 6 : 0);
        else if (max == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h /= 6;
    }
    // Rounded back to the ranges HSLRangeToRGB takes, so pure red returns {0, 240, 120}.
    return {int(std::lround(h * 239)), int(std::lround(s * 240)), int(std::lround(l * 240))};
}

// ---- colour sets

QSize ColorSetSize(TColorSet set)
{
    // Width is the column count and height the row count. The safe set gives 12 x 18 = 216 cells,
    // grey 16 x 16 = 256 and red-green 14 x 10 = 140.
    switch (set) {
    case csSafeColors: return {12, 18};
    case cs16Colors: return {8, 2};
    case csGrayColors: return {16, 16};
    case csRedGreenColors: return {14, 10};
    case csHSBColors: return {13, 18};
    // Any other set, csCustomColors included, gives 0 x 0, leaving the layout to the user.
    default: return {0, 0};
    }
}

// Four sectors of 60 entries run red to yellow, yellow to green, green to cyan and cyan to blue.
// Within a sector the moving channel steps by round((k mod 60) 255/60); for example, k 90 is
// sector 1 with step 128, giving RGB(127, 255, 0).
TColor RedGreenSweepColor(int k)
{
    const int sector = k / 60;
    const int step = int(std::lround((k % 60) * 255.0 / 60));
    switch (sector) {
    case 0: return RGB(255, step, 0);
    case 1: return RGB(255 - step, 255, 0);
    case 2: return RGB(0, 255, step);
    case 3: return RGB(0, 255 - step, 255);
    // A k of 240 or more gives clNone.
    default: return clNone;
    }
}

// Returns whether the line parsed. color is written only on success, so on failure the caller's
// value is left as it was.
bool ReadCustomColor(const QString& line, TCustomColorType type, TColor& color)
{
    if (type == ccDec) {
        bool ok = false;
        // The decimal form is taken as the raw TColor value; surrounding whitespace is ignored.
        const int value = line.trimmed().toInt(&ok);
        if (ok)
            color = value;
        return ok;
    }
    // Every non-decimal type needs exactly seven characters. The pairs at 1, 3 and 5 are red,
    // green and blue, so "#FF8000" gives RGB(255, 128, 0).
    if (line.size() != 7)
        return false;
    bool ok = true;
    const int r = HexByte(line, 1, ok), g = HexByte(line, 3, ok), b = HexByte(line, 5, ok);
    if (ok)
        color = RGB(r, g, b);
    return ok;
}

TColor ColorSetColor(TColorSet set, int index, const TStringList& custom, TCustomColorType type)
{
    // A negative index, like any index past a set's table below, gives the window colour.
    if (index < 0)
        return clWindow;
    // The index is read as three base-6 digits for red, green and blue. For example, 43 = 1*36 +
    // 1*6 + 1 gives RGB(0x33, 0x33, 0x33).
    static const int kSafe[6] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};
    switch (set) {
    case csSafeColors:
        return index < 216 ? RGB(kSafe[index / 36], kSafe[(index / 6) % 6], kSafe[index % 6]) : clWindow;
    case cs16Colors: return index < 16 ? k16Colors[index] : clWindow;
    // Grey cell n is RGB(n, n, n), so the 16 x 16 grid runs from black to white row by row.
    case csGrayColors: return index < 256 ? RGB(index, index, index) : clWindow;
    case csRedGreenColors: return index < 240 ? RedGreenSweepColor(index) : clWindow;
    case csHSBColors: return clBlack; // the set's table is never filled
    case csCustomColors: {
        TColor color = clWindow;
        // Short-circuit evaluation keeps custom[index] from being read past the end of the list.
        if (index >= custom.Count() || !ReadCustomColor(custom[index], type, color))
            return clWindow;
        return color;
    }
    default: return clNone;
    }
}

// ---- the luminance bar's arithmetic

int LuminanceToPosition(int luminance, int height)
{
    // The bar's travel is height - 12 pixels, with luminance 240 at position 0 and luminance 0 at
    // the far end. For example, height 252 gives a scale of 1, so luminance 120 is position 120.
    const int position = RoundHalfEven((height - 12) / 240.0 * (240 - luminance));
    // Clamped to 0..height-7; the max keeps the upper bound from going negative on a bar shorter
    // than 7.
    return std::clamp(position, 0, std::max(0, height - 7));
}

int PositionToLuminance(int position, int height)
{
    // A bar 12 pixels or less high has no travel, so every position reads as full luminance.
    const double scale = (height - 12) / 240.0;
    if (scale <= 0)
        return 240;
    // For example, height 252 and position 60 give 240 - 60 = 180; positions past the travel clamp
    // at 0.
    return std::clamp(RoundHalfEven(240 - position / scale), 0, 240);
}

// ---- markers and the cursor clip

void DrawColorMarker(TCanvas& canvas, TKvMarkerStyle style, const TPoint& at, TColor color)
{
    const int x = at.x(), y = at.y();
    canvas.Pen = {color, 1, psSolid};
    canvas.Brush.Style = bsClear;
    if (style == msCircle || style == msCrossCirc)
        canvas.Ellipse(Rect(x - 5, y - 5, x + 6, y + 6));
    if (style == msSquare)
        canvas.Rectangle(Rect(x - 5, y - 5, x + 6, y + 6));
    if (style == msCross || style == msCrossCirc) {
        // Four arms with a gap round the point, so the picked pixel stays visible.
        canvas.MoveTo(x - 7, y);
        canvas.LineTo(x - 1, y);
        canvas.MoveTo(x + 2, y);
        canvas.LineTo(x + 8, y);
        canvas.MoveTo(x, y - 7);
        canvas.LineTo(x, y - 1);
        canvas.MoveTo(x, y + 2);
        canvas.LineTo(x, y + 8);
    }
}

void TKvCursorClip::Clip(TControl* control, const TRect& rect)
{
    control_ = control;
    rect_ = rect;
    // Capturing the mouse keeps move and up events coming to the control while the pointer is
    // outside it; Apply then clamps those points back.
    control->SetMouseCapture(true);
}

void TKvCursorClip::Free()
{
    // Capture is released only if the control still holds it. Clearing control_ is what makes
    // Active false and turns Apply into a pass-through.
    if (control_ && control_->MouseCapture())
        control_->SetMouseCapture(false);
    control_ = nullptr;
}

TPoint TKvCursorClip::Apply(const TPoint& point) const
{
    if (!control_)
        return point;
    // Right and Bottom are exclusive, so a rect of 0..240 clamps points to 0..239.
    return {std::clamp(point.x(), rect_.Left, rect_.Right - 1), std::clamp(point.y(), rect_.Top, rect_.Bottom - 1)};
}

// ---- TKvColorGrid

TKvColorGrid::TKvColorGrid(TComponent* owner) : TGraphicControl(owner)
{
    // Cell sizes come from the default 18 x 12 layout before the first Rebuild; for example,
    // height 270 gives rows 15 pixels high.
    SetControlStyle(csCaptureMouse);
    SetBounds(0, 0, 170, 270);
    rowHeight_ = Height() / rowCount_;
    colWidth_ = (ClientWidth() - 2) / colCount_;
    // Any edit to the custom list repaints the grid, because custom cells read the list at paint
    // time.
    customColors_.OnChange = [this](TObject*) { Invalidate(); };
    Rebuild();
}

void TKvColorGrid::SetUseSkin(bool value)
{
    useSkin_ = value;
    Invalidate();
}

void TKvColorGrid::SetFrameColor(TColor value)
{
    frameColor_ = value;
    Invalidate();
}

void TKvColorGrid::SetLineColor(TColor value)
{
    lineColor_ = value;
    Invalidate();
}

void TKvColorGrid::SetCustomColorType(TCustomColorType value)
{
    customColorType_ = value;
    Invalidate();
}

void TKvColorGrid::SetRowCount(int value)
{
    if (value == rowCount_)
        return;
    // A negative count becomes 0, which leaves Rebuild with no rows and rowHeight_ at 0.
    rowCount_ = std::max(0, value);
    rowHeight_ = rowCount_ > 0 ? Height() / rowCount_ : 0;
    Rebuild();
}

void TKvColorGrid::SetColCount(int value)
{
    if (value == colCount_)
        return;
    colCount_ = std::max(0, value);
    // Two pixels go to the frame; for example, client width 170 with 12 columns gives cells 14
    // wide.
    colWidth_ = colCount_ > 0 ? (ClientWidth() - 2) / colCount_ : 0;
    Rebuild();
}

void TKvColorGrid::SetColorSet(TColorSet value)
{
    // The selection returns to the first cell of the new set.
    colorSet_ = value;
    selRow_ = 0;
    selCol_ = 0;
    const QSize size = ColorSetSize(value);
    // The lock makes the two count changes rebuild once, at EndUpdate, instead of once each.
    // EndUpdate rebuilds even if neither count changed.
    BeginUpdate();
    SetRowCount(size.height());
    SetColCount(size.width());
    EndUpdate();
}

void TKvColorGrid::EndUpdate()
{
    // A call with no lock held does nothing. Nested locks rebuild only when the outermost one is
    // released.
    if (updateLock_ > 0 && --updateLock_ == 0)
        Rebuild();
}

void TKvColorGrid::Rebuild()
{
    if (updateLock_ > 0)
        return;
    rows_.clear();
    // With no columns no rows are built, so rows_ stays empty.
    for (int r = 0; r < rowCount_ && colCount_ > 0; ++r) {
        auto row = std::make_unique<TKvColorRow>(this);
        const int top = 1 + r * rowHeight_;
        // The last row and column absorb the remainder of the integer division. For example, at
        // height 270 with 18 rows of 15, the last row starts at 256 and ends at 269 rather than
        // 271.
        const int bottom = r == rowCount_ - 1 ? Height() - 1 : top + rowHeight_;
        row->Bounds = Rect(1, top, Width() - 1, bottom);
        for (int c = 0; c < colCount_; ++c) {
            const int left = 1 + c * colWidth_;
            const int right = c == colCount_ - 1 ? row->Bounds.Right : left + colWidth_;
            row->Cells.push_back(Rect(left, top, right, bottom));
        }
        rows_.push_back(std::move(row));
    }
    // Without a parent there is nothing on screen to repaint yet.
    if (Parent())
        Invalidate();
}

void TKvColorGrid::Resize()
{
    TGraphicControl::Resize();
    Rebuild();
}

TColor TKvColorGrid::CellColor(int row, int col) const
{
    // Cells are numbered row by row, so row 2, column 3 with 12 columns is index 27.
    if (row < 0 || col < 0 || col >= colCount_)
        return clWindow;
    return ColorSetColor(colorSet_, row * colCount_ + col, customColors_, customColorType_);
}

TRect TKvColorGrid::CellRect(int row, int col) const
{
    if (row < 0 || row >= int(rows_.size()) || col < 0 || col >= int(rows_[row]->Cells.size()))
        return {};
    return rows_[row]->Cells[col];
}

TColor TKvColorGrid::EdgeColor(TColor plain) const
{
    // When skinning is on and a skin manager exists, the skin's frame colour replaces both the
    // frame colour and the grid-line colour.
    return useSkin_ && SkinManagers ? SkinManagers->GetFrameColor() : plain;
}

void TKvColorGrid::Paint()
{
    TCanvas& canvas = Canvas();
    canvas.Brush = {EdgeColor(frameColor_), bsSolid};
    canvas.FrameRect(ClientRect());
    const int lastRow = int(rows_.size()) - 1;
    for (int r = 0; r <= lastRow; ++r) {
        const int lastCol = int(rows_[r]->Cells.size()) - 1;
        for (int c = 0; c <= lastCol; ++c) {
            TRect cell = rows_[r]->Cells[c];
            // Every cell outside the last row and column gives up its right or bottom pixel. That
            // freed pixel is where the grid lines drawn afterwards fall.
            if (c != lastCol)
                --cell.Right;
            if (r != lastRow)
                --cell.Bottom;
            canvas.Brush = {CellColor(r, c), bsSolid};
            canvas.FillRect(cell);
            // The selected cell gets three nested one-pixel frames, line, range, line, drawn
            // inside its own rectangle.
            if (r == selRow_ && c == selCol_) {
                canvas.Brush.Color = SelectLineColor;
                canvas.FrameRect(cell);
                canvas.Brush.Color = SelectRangeColor;
                canvas.FrameRect(cell.Inflate(-1, -1));
                canvas.Brush.Color = SelectLineColor;
                canvas.FrameRect(cell.Inflate(-2, -2));
            }
        }
    }
    canvas.Pen = {EdgeColor(lineColor_), 1, psSolid};
    // Lines sit at multiples of the nominal size, which is the pixel each inner cell left free;
    // the size guards skip drawing when a size is 0.
    for (int k = 1; k < rowCount_ && rowHeight_ > 0; ++k) {
        canvas.MoveTo(1, k * rowHeight_);
        canvas.LineTo(Width() - 1, k * rowHeight_);
    }
    for (int k = 1; k < colCount_ && colWidth_ > 0; ++k) {
        canvas.MoveTo(k * colWidth_, 1);
        canvas.LineTo(k * colWidth_, Height() - 1);
    }
}

void TKvColorGrid::HitAt(const TPoint& point)
{
    for (int r = 0; r < int(rows_.size()); ++r) {
        // The row's bounds are checked first, so only one row's cells are scanned.
        if (!rows_[r]->Bounds.Contains(point))
            continue;
        for (int c = 0; c < int(rows_[r]->Cells.size()); ++c) {
            if (!rows_[r]->Cells[c].Contains(point))
                continue;
            hitRow_ = r;
            const TRect old = CellRect(selRow_, selCol_);
            const bool changed = r != selRow_ || c != selCol_;
            selRow_ = r;
            selCol_ = c;
            // OnSelectedColor fires on every hit, even on the cell already selected; repainting
            // happens only when the selection moved.
            FireEvent(OnSelectedColor, this, CellColor(r, c));
            if (changed) {
                // Both the old and the new cell are repainted to move the selection frame.
                // CellRect returns an empty rect if the old cell no longer exists.
                InvalidateRect(old);
                InvalidateRect(rows_[r]->Cells[c]);
            }
            return;
        }
    }
}

void TKvColorGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseDown(button, shift, x, y);
    // With HotTrace on, a press selects nothing by itself; the selection follows the pointer in
    // MouseMove instead.
    leftHeld_ = button == mbLeft;
    if (!HotTrace)
        HitAt({x, y});
}

void TKvColorGrid::MouseMove(TShiftState shift, int x, int y)
{
    TGraphicControl::MouseMove(shift, x, y);
    // Tracks the pointer at all times under HotTrace, otherwise only while the left button is held
    // from a press on the grid.
    if (HotTrace || leftHeld_)
        HitAt({x, y});
}

void TKvColorGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    leftHeld_ = false;
    TGraphicControl::MouseUp(button, shift, x, y);
}

// ---- TKvHsvPanel

TKvHsvPanel::TKvHsvPanel(TComponent* owner) : TGraphicControl(owner), bitmap_(240, 241, pf32bit)
{
    // The bitmap holds hue 0..239 across and saturation 240..0 down in 241 rows. The control is
    // 239 x 240, so Paint stretches the bitmap slightly.
    SetBounds(0, 0, 239, 240);
}

void TKvHsvPanel::SetParent(TWinControl* parent)
{
    TGraphicControl::SetParent(parent);
    // The bitmap is filled once, on the first parenting.
    if (parent && !filled_)
        FillBitmap();
}

void TKvHsvPanel::FillBitmap()
{
    QImage& image = bitmap_.Image();
    // Every pixel uses luminance 120, so only hue and saturation vary; row 0 is saturation 240.
    for (int s = 0; s <= 240; ++s)
        for (int h = 0; h < 240; ++h) {
            const TColor c = HSLRangeToRGB(h, s, 120);
            image.setPixel(h, 240 - s, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
    bitmap_.Modified();
    filled_ = true;
}

void TKvHsvPanel::Paint()
{
    TCanvas& canvas = Canvas();
    canvas.StretchBlt(ClientRect(), bitmap_.Image(), Rect(0, 0, bitmap_.Width(), bitmap_.Height()));
    // The marker is pulled back inside the control on each paint, in case the control has shrunk.
    marker_ = TPoint(std::clamp(marker_.x(), 0, std::max(0, Width() - 1)),
                     std::clamp(marker_.y(), 0, std::max(0, Height() - 1)));
    // At design time the marker is drawn in black.
    DrawColorMarker(canvas, MarkerStyle, marker_, (ComponentState() & csDesigning) ? clBlack : MarkerColor);
}

void TKvHsvPanel::PickAt(const TPoint& point)
{
    // While the button is held, the clip keeps the point inside the client rectangle. The second
    // clamp covers points that arrive when no clip is active.
    const TPoint p = clip_.Apply(point);
    marker_ = TPoint(std::clamp(p.x(), 0, std::max(0, Width() - 1)), std::clamp(p.y(), 0, std::max(0, Height() - 1)));
    // The panel's own pixels, with its edges on the bitmap's edges.
    const int bx = Width() > 1 ? marker_.x() * (bitmap_.Width() - 1) / (Width() - 1) : 0;
    // For example, a 239-wide control maps x 238 to 238 * 239 / 238 = 239, the bitmap's last
    // column. Likewise y 239 at height 240 maps to row 240, which is saturation 0.
    const int by = Height() > 1 ? marker_.y() * (bitmap_.Height() - 1) / (Height() - 1) : 0;
    // The colour is read from the bitmap rather than recomputed, so hue and saturation are the
    // rounded round trip of that pixel.
    color_ = bitmap_.Pixel(bx, by);
    const TKvHsl hsl = RGBToHSLRange(color_);
    hue_ = hsl.h;
    saturation_ = hsl.s;
    Invalidate();
    FireEvent(OnChange, this);
}

void TKvHsvPanel::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    // Only the left button starts a pick and holds the mouse.
    clip_.Clip(this, ClientRect());
    PickAt({x, y});
}

void TKvHsvPanel::MouseMove(TShiftState shift, int x, int y)
{
    TGraphicControl::MouseMove(shift, x, y);
    // Picks on any move with the left button down, whether or not a clip is active.
    if (shift & ssLeft)
        PickAt({x, y});
}

void TKvHsvPanel::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // The final pick and the release happen only if this panel started the clip.
    if (button == mbLeft && clip_.Active()) {
        PickAt({x, y});
        clip_.Free();
    }
    TGraphicControl::MouseUp(button, shift, x, y);
}

// ---- TKvLColorPanel

TKvLColorPanel::TKvLColorPanel(TComponent* owner) : TGraphicControl(owner), bitmap_(12, 240, pf32bit)
{
    // Not opaque, so the parent shows through the margins around the bar and the arrow.
    SetControlStyle(ControlStyle() & ~csOpaque);
    SetBounds(0, 0, 22, 252);
}

void TKvLColorPanel::SetParent(TWinControl* parent)
{
    TGraphicControl::SetParent(parent);
    // The bitmap is rebuilt on every parenting.
    if (parent)
        BuildBitmap();
}

void TKvLColorPanel::BuildBitmap()
{
    QImage& image = bitmap_.Image();
    for (int r = 0; r < 240; ++r) {
        // Row 0 is luminance 240 and row 239 is luminance 1, at the current hue and saturation;
        // all 12 pixels of a row share one colour.
        const TColor c = HSLRangeToRGB(hue_, saturation_, 240 - r);
        const QRgb rgb = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
        for (int x = 0; x < 12; ++x)
            image.setPixel(x, r, rgb);
    }
    bitmap_.Modified();
}

void TKvLColorPanel::Changed()
{
    Invalidate();
    // Suppressed while SetColor sets all three values, so its single OnChange comes at the end.
    if (fireOnSet_)
        FireEvent(OnChange, this);
}

void TKvLColorPanel::SetHue(int value)
{
    // Clamped before the equality test, so a value that equals the current one after clamping
    // changes nothing.
    value = std::clamp(value, 0, 239);
    if (value == hue_)
        return;
    hue_ = value;
    // Hue and saturation change the bar's colours, so the bitmap is rebuilt; luminance only moves
    // the arrow.
    BuildBitmap();
    Changed();
}

void TKvLColorPanel::SetSaturation(int value)
{
    value = std::clamp(value, 0, 240);
    if (value == saturation_)
        return;
    saturation_ = value;
    BuildBitmap();
    Changed();
}

void TKvLColorPanel::SetLuminance(int value)
{
    value = std::clamp(value, 0, 240);
    if (value == luminance_)
        return;
    luminance_ = value;
    Changed();
}

void TKvLColorPanel::SetColor(TColor color)
{
    const TKvHsl hsl = RGBToHSLRange(color);
    // OnChange fires once at the end, even when none of the three values changed.
    fireOnSet_ = false;
    SetHue(hsl.h);
    SetSaturation(hsl.s);
    SetLuminance(hsl.l);
    fireOnSet_ = true;
    FireEvent(OnChange, this);
}

int TKvLColorPanel::ArrowTipY() const
{
    // The tip sits MarkerPosition below the top margin, kept between 6 and height - 7. For
    // example, height 252 and luminance 120 give 120 + 6 = 126.
    return std::clamp(MarkerPosition() + kMarginTop, kMarginTop, std::max(kMarginTop, Height() - kArrowSize));
}

void TKvLColorPanel::Paint()
{
    TCanvas& canvas = Canvas();
    const TRect bar = BarRect();
    // The bar leaves 10 pixels on the right for the arrow and 6 above and below. It is skipped
    // when the control is too small to hold it.
    if (!bar.IsEmpty())
        canvas.StretchBlt(bar, bitmap_.Image(), Rect(0, 0, bitmap_.Width(), bitmap_.Height()));
    const int y = ArrowTipY();
    const TColor arrow = (ComponentState() & csDesigning) ? clBlack : clGray;
    canvas.Pen = {arrow, 1, psSolid};
    canvas.Brush = {arrow, bsSolid};
    // A filled triangle pointing left, with its tip at y and its base on the right edge from y - 4
    // to y + 4.
    canvas.Polygon({TPoint(Width() - kArrowSize, y), TPoint(Width() - 1, y - 4), TPoint(Width() - 1, y + 4)});
}

void TKvLColorPanel::MoveTo(int y)
{
    // The pointer's y, clipped while dragging, minus the top margin gives the bar position. It is
    // clamped to the same 0..height-7 range that LuminanceToPosition produces.
    const int position = std::clamp(clip_.Apply(TPoint(0, y)).y() - kMarginTop, 0, std::max(0, Height() - 7));
    // Sets luminance_ directly, so the arrow repaints and OnChange fires on every call, even when
    // the value is unchanged.
    luminance_ = PositionToLuminance(position, Height());
    Invalidate();
    FireEvent(OnChange, this);
}

void TKvLColorPanel::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    // The press sets the luminance at once; the clip starts only on the first move.
    leftHeld_ = true;
    MoveTo(y);
}

void TKvLColorPanel::MouseMove(TShiftState shift, int x, int y)
{
    TGraphicControl::MouseMove(shift, x, y);
    if (!leftHeld_)
        return;
    // The bar's rows, its last one included: the bottom is luminance 0.
    if (!clip_.Active())
        clip_.Clip(this, Rect(0, kMarginTop, std::max(1, Width() - kMarginRight), Height() - kMarginTop + 1));
    MoveTo(y);
}

void TKvLColorPanel::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // The final move and the release happen only for a drag that began on this panel.
    if (button == mbLeft && leftHeld_) {
        MoveTo(y);
        leftHeld_ = false;
        clip_.Free();
    }
    TGraphicControl::MouseUp(button, shift, x, y);
}
