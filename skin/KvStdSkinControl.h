// The skinned containers forms and pages are laid out with: a plain panel with a one-pixel frame and cut corners
// (TKvPanel), a panel in the window client colours with a skinned frame (TKvSkinPanel), the same with a page title
// on top (TKvSkinFramePanel), and a group box with a skinned title strip or an etched frame (TKvSkinGroupBox); the
// data grid with skinned bars (TKvDbGrid) and a panel holding one (TKvDbGridEh).
#pragma once

#include <vector>

#include "DBGridEh.h"
#include "KvFrameTitle.h"
#include "KvLessScrollBar.h"
#include "KvSkinCtrlBase.h"

// The shape of a panel with cut corners, Width x Height: two pixels cut at the top corners, three at the bottom.
std::vector<TPoint> PanelRegionPolygon(int width, int height);
// The children's rectangle of a group box whose client area is Rect and whose font is TextHeight high (with or
// without a title strip; BorderWidth is the control's border). TitleHeight is set as the group box keeps it.
TRect GroupBoxClientRect(TRect rect, int textHeight, bool showTitle, int borderWidth, int& titleHeight);
// A caption without its accelerator marks: "&&" gives "&", a lone "&" goes, the last character always stays.
QString StripAccelChars(const QString& text);

// A plain panel: a one-pixel frame outside its client area, corners cut by its window's shape, coloured from the
// skin unless told otherwise.
class TKvPanel : public TKvCustomcontrol {
public:
    explicit TKvPanel(TComponent* owner);

    bool ClipRgn() const { return clipRgn_; }
    void SetClipRgn(bool value);
    bool ShowFrame() const { return showFrame_; }
    void SetShowFrame(bool value);
    TColor FrameColor() const { return frameColor_; }
    void SetFrameColor(TColor value);
    bool UseSkinFrame() const { return useSkinFrame_; } // colours from the skin instead of Color and FrameColor
    void SetUseSkinFrame(bool value);

    // The colours drawn now.
    TColor BackgroundColor() const;
    TColor EdgeColor() const;
    void UpdateRegion();   // the window's shape for the current size
    void InvalidateEdges(); // the whole control, frame included

protected:
    void AdjustClientRect(TRect& rect) override;
    void NCCalcSize(TRect& rect) override;
    void NCPaint(TCanvas& canvas) override;
    void Paint() override;
    void Resize() override;
    void SkinChanged() override;

private:
    bool clipRgn_ = true;
    bool showFrame_ = true;
    TColor frameColor_ = RGB(0, 81, 149);
    bool useSkinFrame_ = true;
};

// A panel in the window client colours (the 18-row gradient, then the client fill) with an optional frame: the
// skin's two-pixel strips, or a plain line in the skin's frame colour.
class TKvSkinPanel : public TKvCustomcontrol {
public:
    explicit TKvSkinPanel(TComponent* owner);

    bool ShowFrame() const { return showFrame_; }
    void SetShowFrame(bool value);
    bool ShowTopFrame() const { return showTopFrame_; }
    void SetShowTopFrame(bool value);
    bool SkinFrame() const { return skinFrame_; } // a plain one-pixel frame instead of the skinned strips
    void SetSkinFrame(bool value);
    void InvalidateEdges();

protected:
    void AdjustClientRect(TRect& rect) override;
    void Paint() override;
    void Resize() override;

private:
    void PaintSkinnedFrame(TKvControlSkinManager& image);

    bool showFrame_ = false;
    bool showTopFrame_ = false;
    bool skinFrame_ = false;
};

// A skinned panel with a page title strip on top; its title properties pass through to the strip.
class TKvSkinFramePanel : public TKvSkinPanel {
public:
    explicit TKvSkinFramePanel(TComponent* owner);

    void SetParent(TWinControl* parent) override; // the title goes along onto the panel

    TKvFrameTitle* Title() const { return title_; }
    const QString& Caption() const { return title_->Caption(); }
    void SetCaption(const QString& caption) { title_->SetCaption(caption); }
    const TFont& TitleFont() const { return title_->Font(); }
    void SetTitleFont(const TFont& font) { title_->SetFont(font); }
    TAlignment TitleAlignMent() const { return title_->AlignMent(); }
    void SetTitleAlignMent(TAlignment value) { title_->SetAlignMent(value); }
    TPicture& Glyph() { return title_->Glyph(); }
    void SetGlyph(const TPicture& picture) { title_->SetGlyph(picture); }
    TFrameBtnStyle BtnStyle() const { return title_->BtnStyle(); }
    void SetBtnStyle(TFrameBtnStyle style) { title_->SetBtnStyle(style); }
    bool CanMoveForm() const { return title_->CanMoveForm; }
    void SetCanMoveForm(bool value) { title_->CanMoveForm = value; }
    const TFrameBtnClickEvent& OnBtnClick() const { return title_->OnBtnClick; }
    void SetOnBtnClick(TFrameBtnClickEvent handler) { title_->OnBtnClick = std::move(handler); }

private:
    TKvFrameTitle* title_;
};

// A group box: a title strip from "TabControl" across the top, or an etched frame with the caption in a gap of its
// top line; without the "TabControl" image it paints in Color and FrameColor.
class TKvSkinGroupBox : public TKvCustomcontrol {
public:
    explicit TKvSkinGroupBox(TComponent* owner);

    bool ShowTitle() const { return showTitle_; }
    void SetShowTitle(bool value);
    TColor FrameColor() const { return frameColor_; }
    void SetFrameColor(TColor value);
    int TitleHeight = 21; // the strip's height, or the font's height without a strip

    TColor BackgroundColor() const;
    TColor EdgeColor() const;
    void InvalidateFrame() override;

protected:
    void AdjustClientRect(TRect& rect) override;
    void Paint() override;
    void FontChanged() override;
    void TextChanged() override;
    void SkinChanged() override;

private:
    TRect CaptionRect(TCanvas& canvas) const;
    void PaintTitle(TCanvas& canvas, const TRect& caption, TColor edge);
    void PaintEtchedFrame(TCanvas& canvas, const TRect& caption, TColor edge, int textHeight);

    TKvControlSkinManager* menu_ = nullptr; // colours only; not a client of it
    bool showTitle_ = true;
    TColor frameColor_ = clBtnShadow;
};

// The data grid with skinned bars: the grid's own bars stay hidden, and two windowless bars on the grid's parent
// (along its right edge and its bottom) show the current record and the horizontal offset and move them.
class TKvDbGrid : public TDBGridEh {
public:
    explicit TKvDbGrid(TComponent* owner);
    ~TKvDbGrid() override;

    void SetParent(TWinControl* parent) override; // the bars go onto the same parent

    TKvLessScrollBar* VertBar() const { return vertBar_; }
    TKvLessScrollBar* HorzBar() const { return horzBar_; }
    // A bar moved: the record of its position becomes current, or the columns scroll to it.
    void ScrollBarChange(TObject* sender);
    // The horizontal bar from the pixel geometry of the scrollable columns.
    void UpdateHorzRange();
    // The one-shot flags: a change that came from a bar, not to be written back to it.
    bool VertChangeFromBar() const { return vertFromBar_; }
    bool HorzChangeFromBar() const { return horzFromBar_; }

protected:
    void UpdateVertScrollBar() override;
    void UpdateHorzScrollBar() override;

private:
    bool HasDataSet() const;

    TKvLessScrollBar* vertBar_;
    TKvLessScrollBar* horzBar_;
    bool vertFromBar_ = false;
    bool horzFromBar_ = false;
};

// A plain panel holding one skinned grid over its client area with the grid's bars, and the grid's main properties.
class TKvDbGridEh : public TKvPanel {
public:
    explicit TKvDbGridEh(TComponent* owner);

    void SetParent(TWinControl* parent) override; // the grid goes onto the panel, filling it
    TKvDbGrid* GetGrid() const { return grid_; }

    TDBGridEhAllowedOperations AllowedOperations() const { return grid_->AllowedOperations(); }
    void SetAllowedOperations(TDBGridEhAllowedOperations value) { grid_->SetAllowedOperations(value); }
    TDBGridEhAllowedSelections AllowedSelections() const { return grid_->AllowedSelections(); }
    void SetAllowedSelections(TDBGridEhAllowedSelections value) { grid_->SetAllowedSelections(value); }
    bool AutoFitColWidths() const { return grid_->AutoFitColWidths(); }
    void SetAutoFitColWidths(bool value) { grid_->SetAutoFitColWidths(value); }
    TColumnDefValuesEh& ColumnDefValues() { return grid_->ColumnDefValues(); }
    TDBGridColumnsEh& Columns() { return grid_->Columns(); }
    int ContraColCount() const { return grid_->ContraColCount(); }
    void SetContraColCount(int value) { grid_->SetContraColCount(value); }
    TDataSource* DataSource() const { return grid_->DataSource(); }
    void SetDataSource(TDataSource* source) { grid_->SetDataSource(source); }
    bool Flat() const { return grid_->Flat(); }
    void SetFlat(bool value) { grid_->SetFlat(value); }
    const TFont& TitleFont() const { return grid_->TitleFont(); }
    void SetTitleFont(const TFont& font) { grid_->SetTitleFont(font); }
    int TitleHeight() const { return grid_->TitleHeight(); }
    void SetTitleHeight(int value) { grid_->SetTitleHeight(value); }
    TImageList* TitleImages() const { return grid_->TitleImages(); }
    void SetTitleImages(TImageList* images) { grid_->SetTitleImages(images); }
    bool SortLocal() const { return grid_->SortLocal(); }
    void SetSortLocal(bool value) { grid_->SetSortLocal(value); }

private:
    TKvDbGrid* grid_;
};
