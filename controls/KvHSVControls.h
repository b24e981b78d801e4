// The colour pickers of the colour dialog: a grid of colour swatches (TKvColorGrid), a hue and saturation square
// (TKvHsvPanel) and a luminance bar (TKvLColorPanel). Hue runs 0..239, saturation and luminance 0..240; the colour
// arithmetic and the layouts are plain functions.
#pragma once

#include <QSize>
#include <functional>
#include <memory>
#include <vector>

#include "Controls.h"
#include "StringList.h"

// ---- colour arithmetic

struct TKvHsl {
    int h = 0; // 0..239
    int s = 0; // 0..240
    int l = 0; // 0..240
    bool operator==(const TKvHsl&) const = default;
};

// The common HSL formula on H/239, S/240, L/240, each channel round(255 v).
TColor HSLRangeToRGB(int h, int s, int l);
// Its inverse, rounded to 239, 240 and 240.
TKvHsl RGBToHSLRange(TColor color);

// ---- colour sets of the grid

enum TColorSet { csSafeColors, cs16Colors, csGrayColors, csRedGreenColors, csHSBColors, csCustomColors };
enum TCustomColorType { ccDec, ccHex, ccHtml };

// The rows and columns a set applies (0 x 0 for the custom set, whose user sets them).
QSize ColorSetSize(TColorSet set);
// The colour of cell Index (row by row) of a set; the custom set reads Custom. A cell past the custom list, and
// a line that does not read, is clWindow; an unknown set gives clNone.
TColor ColorSetColor(TColorSet set, int index, const TStringList& custom, TCustomColorType type);
// A custom colour line: ccDec a decimal TColor, ccHex and ccHtml "#RRGGBB" (the first character is skipped).
bool ReadCustomColor(const QString& line, TCustomColorType type, TColor& color);
// Entry K of the 240-colour sweep from red through yellow, green and cyan towards blue: steps of round(k 255/60).
TColor RedGreenSweepColor(int k);

// ---- the luminance bar's arithmetic (vertical, margins 6 and 10)

// The marker's distance from the bar's start for a bar Height high: round((H - 12) / 240 (240 - L)), 0 .. H - 7.
int LuminanceToPosition(int luminance, int height);
// Back: round(240 - Position / ((H - 12) / 240)), 0 .. 240.
int PositionToLuminance(int position, int height);

using TOnSelectedColor = std::function<void(TObject* sender, TColor color)>;

class TKvColorGrid;

// One row of the grid: its rectangle and its cells.
class TKvColorRow : public TObject {
public:
    explicit TKvColorRow(TKvColorGrid* grid) : grid_(grid) {}
    TKvColorGrid* Grid() const { return grid_; }
    TRect Bounds;
    std::vector<TRect> Cells;

private:
    TKvColorGrid* grid_;
};

class TKvColorGrid : public TGraphicControl {
public:
    explicit TKvColorGrid(TComponent* owner);

    bool HotTrace = true;
    bool UseSkin() const { return useSkin_; }
    void SetUseSkin(bool value);
    int RowCount() const { return rowCount_; }
    void SetRowCount(int value);
    int ColCount() const { return colCount_; }
    void SetColCount(int value);
    TColor FrameColor() const { return frameColor_; }
    void SetFrameColor(TColor value);
    TColor LineColor() const { return lineColor_; }
    void SetLineColor(TColor value);
    TColorSet ColorSet() const { return colorSet_; }
    void SetColorSet(TColorSet value);
    TStringList& CustomColors() { return customColors_; }
    TCustomColorType CustomColorType() const { return customColorType_; }
    void SetCustomColorType(TCustomColorType value);
    TColor SelectLineColor = clBlack;
    TColor SelectRangeColor = clWindow;
    TOnSelectedColor OnSelectedColor;

    int RowHeight() const { return rowHeight_; }
    int ColWidth() const { return colWidth_; }
    int SelectedRow() const { return selRow_; }
    int SelectedCol() const { return selCol_; }
    TColor SelectedColor() const { return CellColor(selRow_, selCol_); }
    TColor CellColor(int row, int col) const;
    TRect CellRect(int row, int col) const; // empty outside the cells
    const std::vector<std::unique_ptr<TKvColorRow>>& Rows() const { return rows_; }
    void BeginUpdate() { ++updateLock_; }
    void EndUpdate();
    void Rebuild();

protected:
    void Paint() override;
    void Resize() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    void HitAt(const TPoint& point);
    TColor EdgeColor(TColor plain) const;

    bool useSkin_ = false;
    int rowCount_ = 18;
    int colCount_ = 12;
    TColor frameColor_ = 12554064;
    TColor lineColor_ = clGreen;
    TColorSet colorSet_ = csSafeColors;
    TStringList customColors_;
    TCustomColorType customColorType_ = ccHex;
    std::vector<std::unique_ptr<TKvColorRow>> rows_;
    int rowHeight_ = 0;
    int colWidth_ = 0;
    int selRow_ = 0;
    int selCol_ = 0;
    int hitRow_ = -1;
    bool leftHeld_ = false;
    int updateLock_ = 0;
};

enum TKvMarkerStyle { msCircle, msSquare, msCross, msCrossCirc };

// Draws a marker of the style centred at the point.
void DrawColorMarker(TCanvas& canvas, TKvMarkerStyle style, const TPoint& at, TColor color);

// While the left button is held the pointer stays inside the control: the control holds the mouse and takes the
// pointer's position clamped to its rectangle.
class TKvCursorClip {
public:
    void Clip(TControl* control, const TRect& rect);
    void Free();
    bool Active() const { return control_ != nullptr; }
    TPoint Apply(const TPoint& point) const; // clamped to the rectangle while active
private:
    TControl* control_ = nullptr;
    TRect rect_;
};

class TKvHsvPanel : public TGraphicControl {
public:
    explicit TKvHsvPanel(TComponent* owner);

    TColor MarkerColor = clWhite;
    TKvMarkerStyle MarkerStyle = msCross;
    TNotifyEvent OnChange;

    TColor GetColor() const { return color_; }
    int Hue() const { return hue_; }
    int Saturation() const { return saturation_; }
    TPoint MarkerPoint() const { return marker_; }
    const TBitmap& Bitmap() const { return bitmap_; }
    void SetParent(TWinControl* parent) override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    void FillBitmap();
    void PickAt(const TPoint& point);

    TPoint marker_;
    TColor color_ = RGB(255, 0, 0);
    int hue_ = 0;
    int saturation_ = 240;
    bool filled_ = false;
    TBitmap bitmap_;
    TKvCursorClip clip_;
};

class TKvLColorPanel : public TGraphicControl {
public:
    static constexpr int kArrowSize = 7;
    static constexpr int kMarginTop = 6;
    static constexpr int kMarginRight = 10;

    explicit TKvLColorPanel(TComponent* owner);

    int Hue() const { return hue_; }
    void SetHue(int value);
    int Saturation() const { return saturation_; }
    void SetSaturation(int value);
    int Luminance() const { return luminance_; }
    void SetLuminance(int value);
    void SetColor(TColor color); // all three from the colour; OnChange once
    TColor GetColor() const { return HSLRangeToRGB(hue_, saturation_, luminance_); }
    int MarkerPosition() const { return LuminanceToPosition(luminance_, Height()); }
    int ArrowTipY() const; // y of the arrow's tip
    TRect BarRect() const { return Rect(0, kMarginTop, Width() - kMarginRight, Height() - kMarginTop); }
    const TBitmap& Bitmap() const { return bitmap_; }
    void SetParent(TWinControl* parent) override;

    TNotifyEvent OnChange;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    void BuildBitmap();
    void MoveTo(int y); // from the mouse's y; fires OnChange
    void Changed();

    int hue_ = 0;
    int saturation_ = 240;
    int luminance_ = 120;
    bool fireOnSet_ = true;
    bool leftHeld_ = false;
    TBitmap bitmap_;
    TKvCursorClip clip_;
};
