// The title strip at the top of a page: the skin's title look, a small picture, the caption, a close button and
// optionally a second button (the minimise glyph); it reports button clicks and can move its window when dragged.
#pragma once

#include <functional>

#include "KvSkinCtrlBase.h"

// The buttons of a title: none, a close button, or the close button and a second one left of it.
enum TFrameBtnStyle { FB_None, FB_Close, FB_All };

// CloseClick: the close button (true) or the second button (false).
using TFrameBtnClickEvent = std::function<void(TObject* sender, bool closeClick)>;

// What the title reads from the skin configuration for its buttons.
struct TKvTitleMetrics {
    int closeWidth = 42; // the close cell of "SystemButton"
    int minWidth = 25;   // the minimise cell, drawn as the second button
    int maxWidth = 26;
    int sysBtnH = 18;    // the height of one row of "SystemButton"
};

// Where the buttons of a title Width wide go; an empty rectangle for a button the style has not.
struct TKvTitleButtons {
    TRect close;
    TRect second;
};
TKvTitleButtons LayoutTitleButtons(int width, TFrameBtnStyle style, const TKvTitleMetrics& metrics);
// The caption's rectangle: from x 23 to the first button less one (the client width without buttons), shrunk by 2.
TRect TitleCaptionRect(int width, int height, TFrameBtnStyle style, const TKvTitleButtons& buttons);
// The source of a button in "SystemButton": the close cell from x 2 x MaxWidth + MinWidth as wide as the close
// rectangle, the second from x 0 MinWidth wide; row 0 normal, SysBtnH hot, 2 x SysBtnH hot and pressed.
TRect TitleButtonSource(bool close, int closeRectWidth, bool hot, bool pressed, const TKvTitleMetrics& metrics);

class TKvFrameTitle : public TKvGraphicControl {
public:
    explicit TKvFrameTitle(TComponent* owner);

    TAlignment AlignMent() const { return alignMent_; }
    void SetAlignMent(TAlignment value);
    TPicture& Glyph() { return glyph_; } // 16 x 16 at the left; a change repaints it
    void SetGlyph(const TPicture& picture) { glyph_.Assign(picture); }
    TFrameBtnStyle BtnStyle() const { return btnStyle_; }
    void SetBtnStyle(TFrameBtnStyle style);
    bool ShowFrame() const { return showFrame_; }
    void SetShowFrame(bool value) { showFrame_ = value; }       // seen at the next paint
    bool ShowTopFrame() const { return showTopFrame_; }
    void SetShowTopFrame(bool value) { showTopFrame_ = value; } // seen at the next paint
    bool CanMoveForm = false; // dragging the strip moves its window
    TFrameBtnClickEvent OnBtnClick;

    void SetParent(TWinControl* parent) override; // aligns to the top of its parent

    const TRect& CloseRect() const { return buttons_.close; }
    const TRect& SecondRect() const { return buttons_.second; }
    bool CloseHot() const { return closeHot_; }
    bool ClosePressed() const { return closePressed_; }
    bool SecondHot() const { return secondHot_; }
    bool SecondPressed() const { return secondPressed_; }

protected:
    void Paint() override;
    void Resize() override;
    void TextChanged() override;
    void FontChanged() override;
    void MouseLeave() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    void ReadMetrics();
    void LayoutButtons();
    void TrackButtons(int x, int y); // the button under the point is hot
    void InvalidateInParent(const TRect& rect);
    void RepaintWhenShown();
    void PaintBackground(TKvControlSkinManager& image);
    void PaintGlyph(TCanvas& canvas);
    void PaintButtons(TCanvas& canvas);
    void MoveForm(int x, int y);

    TKvControlSkinManager* systemButton_ = nullptr;
    TAlignment alignMent_ = taLeftJustify;
    TPicture glyph_;
    TFrameBtnStyle btnStyle_ = FB_None;
    bool showFrame_ = false;
    bool showTopFrame_ = true;
    TKvTitleMetrics metrics_;
    bool metricsRead_ = false;
    int titleLeftR_ = 0; // read at the first paint
    TKvTitleButtons buttons_;
    TRect previousButtonArea_;
    bool closeHot_ = false;
    bool closePressed_ = false;
    bool secondHot_ = false;
    bool secondPressed_ = false;
};
