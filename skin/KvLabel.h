// The label of every window: plain text, an underlined link that takes the skin's frame colour under the mouse, or a
// two-pixel horizontal or vertical dividing line. It draws from no skin image.
#pragma once

#include "Controls.h"

enum TKvLabelStyle { Kv_None, Kv_Link, Kv_HSplit, Kv_VSplit };

// The DrawText flags of a label's caption.
unsigned LabelTextFlags(TAlignment alignment, bool wordWrap);

class TKvLabel : public TGraphicControl {
public:
    explicit TKvLabel(TComponent* owner);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    TKvLabelStyle LbStyle() const { return style_; }
    // Lines are 2 pixels thick: a horizontal line sets the height, a vertical one the width.
    void SetLbStyle(TKvLabelStyle style);
    bool WordWap() const { return wordWrap_; }
    void SetWordWap(bool wordWrap);
    bool Hot() const { return hot_; }

protected:
    void Paint() override;
    void MouseEnter() override;
    void MouseLeave() override;
    void TextChanged() override;
    void FontChanged() override;
    void EnabledChanged() override;

private:
    void PaintText(TCanvas& canvas);
    void PaintLine(TCanvas& canvas);

    TAlignment alignment_ = taLeftJustify;
    TKvLabelStyle style_ = Kv_None;
    bool wordWrap_ = false;
    bool hot_ = false;
};
