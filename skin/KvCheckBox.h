// The skinned check box: a box from "CheckRadiobtn" beside a word-wrapped caption, toggled by a press of the left
// button, or by Space once Tab has brought the focus to it (a dotted frame round its caption shows the focus). The
// glyph and caption geometry it shares with the radio button are plain functions here.
#pragma once

#include "KvCommonTypes.h"
#include "KvSkinCtrlBase.h"

// The glyph of a control Width x Height: (1, t, 16, t + 15) on the left, (Width - 16, t, Width - 1, t + 15) on the
// right, t = (Height - 15) div 2; empty for the top and bottom layouts, which draw nothing.
TRect CheckGlyphRect(TKvLayout layout, int width, int height);
// The cell of "CheckRadiobtn": radio circles in rows 0..15, check boxes in rows 15..30; columns checked, checked
// and hot, unchecked, unchecked and hot, 15 pixels each.
TRect CheckGlyphSource(bool radio, bool checked, bool hot);
// The caption's rectangle for a text whose "Hy" is TextHeight high: (19, y, Width - 1, Height - y) on the left,
// (1, y, Width - 19, Height - y) on the right, y = (Height - TextHeight) div 2.
TRect CheckCaptionRect(TKvLayout layout, int width, int height, int textHeight);

// The dotted frame of a focused check box or radio button: round the caption's text (TextW x TextH, laid out in
// Caption), one pixel wider on either side; round the glyph when there is no caption.
TRect CheckFocusRect(TKvLayout layout, const TRect& caption, const TRect& glyph, int textW, int textH);

// What a check box or radio button shows.
struct TKvCheckLook {
    TKvLayout layout = Kv_LayLeft;
    bool radio = false;
    bool checked = false;
    bool hot = false; // shown only while enabled
    bool enabled = true;
    bool focused = false;
};
// Paints the glyph and the caption (word-wrapped; embossed when disabled) of a check box or radio button.
void PaintCheckControl(TCanvas& canvas, TKvControlSkinManager* image, const TRect& client, const QString& caption,
                       const TFont& font, const TKvCheckLook& look);
// A control turns hot on entering only while some window of the application is active.
bool ApplicationActive();

class TKvCheckBox : public TKvGraphicControl {
public:
    explicit TKvCheckBox(TComponent* owner);

    bool Checked() const { return checked_; }
    void SetChecked(bool checked); // repaints; no event
    TKvLayout Layout() const { return layout_; }
    void SetLayout(TKvLayout layout);
    bool Hot() const { return hot_; }

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Resize() override;
    void MouseEnter() override;
    void MouseLeave() override;
    void TextChanged() override;
    void FontChanged() override;
    void KeyDown(unsigned short& key, TShiftState shift) override;
    void KeyUp(unsigned short& key, TShiftState shift) override;
    void FocusChanged() override;

private:
    bool checked_ = false;
    TKvLayout layout_ = Kv_LayLeft;
    bool hot_ = false;
    bool pressed_ = false;           // a left press toggled the box and its release is still to come
    bool checkedBeforePress_ = false; // what a release outside goes back to
    bool spacePressed_ = false;      // Space went down on the box; letting it go toggles it
};
