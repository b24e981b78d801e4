// The skinned containers forms and pages are laid out with: a plain panel with a one-pixel frame and cut corners
// (TKvPanel), a panel in the window client colours with a skinned frame (TKvSkinPanel), the same with a page title
// on top (TKvSkinFramePanel), and a group box with a skinned title strip or an etched frame (TKvSkinGroupBox).
#pragma once

#include <vector>

#include "KvFrameTitle.h"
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
