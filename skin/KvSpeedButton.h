// The push button of every dialog and window in three looks: the framed "Button" look, the flat look that shows only
// when hovered or pressed, and the tool-bar look (both from "ToolBtn"); an optional picture beside or above the
// caption, and embossed text when disabled. Where picture and caption go is a plain function. The framed button is
// reached by Tab: it shows the focus with a dotted frame, and Enter or Space clicks it.
#pragma once

#include "KvCommonTypes.h"
#include "KvSkinCtrlBase.h"

// Where the picture (G) and the caption (T) go in a button Width x Height for a picture GlyphW x GlyphH and a
// caption TextW x TextH (TextW, TextH 0 without a caption).
struct TKvButtonPlaces {
    TRect glyph;
    TRect text;
};
TKvButtonPlaces SpeedButtonPlaces(TKvLayout layout, int width, int height, int glyphW, int glyphH, int textW, int textH);
// The caption's rectangle of a button without a picture: (2, 3, Width - 3, Height - 3).
TRect SpeedButtonTextRect(int width, int height);
// The dotted frame of a focused framed button: (3, 3, Width - 3, Height - 3).
TRect SpeedButtonFocusRect(int width, int height);
// The nine pieces of a "ToolBtn" look (column C, row band R, each 0 or 39) stretched over Width x Height:
// source and destination rectangles, in rows top, middle, bottom and columns left, middle, right.
struct TKvNinePiece {
    TRect source[9];
    TRect dest[9];
};
TKvNinePiece ToolBtnPieces(int c, int r, int width, int height);

class TKvMenu;

class TKvSpeedButton : public TKvGraphicControl {
public:
    explicit TKvSpeedButton(TComponent* owner);

    bool ToolBarBtnStyle() const { return toolBarBtnStyle_; }
    void SetToolBarBtnStyle(bool value); // switches the skin image; no repaint
    TPicture& Glphy() { return glyph_; }
    void SetGlphy(const TPicture& picture) { glyph_.Assign(picture); }
    TKvLayout GlyLayout() const { return glyLayout_; }
    void SetGlyLayout(TKvLayout layout);
    bool Flat() const { return flat_; }
    void SetFlat(bool flat);
    bool Down() const { return down_; }
    void SetDown(bool down);
    bool Hot() const { return hot_; }
    bool Pressed() const { return pressed_; }
    // Enter on the form clicks the default button, Esc the cancel button (CM_DIALOGKEY); the letter after "&" in
    // the caption, typed with Alt (or alone when no control of the form has the focus), clicks it (CM_DIALOGCHAR).
    bool Default = false;
    bool Cancel = false;
    // Pops up at the button's lower-left corner after OnClick; cleared when the menu goes.
    TKvMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TKvMenu* menu);

protected:
    void WndProc(TMessage& message) override;
    void Paint() override;
    void MouseEnter() override;
    void MouseLeave() override;
    void TextChanged() override;
    void EnabledChanged() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Click() override;
    void Notification(TComponent* component, TOperation operation) override;
    void KeyDown(unsigned short& key, TShiftState shift) override;
    void KeyUp(unsigned short& key, TShiftState shift) override;
    void FocusChanged() override;

private:
    void UseSkin(const QString& element);
    bool Framed() const { return !flat_ && !toolBarBtnStyle_; }
    void PaintBackground(TCanvas& canvas);
    void PaintToolBtn(TCanvas& canvas, int c, int r);
    void PaintButtonLook(TCanvas& canvas);
    void PaintGlyph(TCanvas& canvas, const TRect& place);
    void PaintCaption(TCanvas& canvas, const TRect& place);
    int LeftRSplit();

    bool toolBarBtnStyle_ = false;
    TPicture glyph_;
    TKvLayout glyLayout_ = Kv_LayTop;
    bool flat_ = false;
    bool down_ = false;
    bool hot_ = false;
    bool pressed_ = false;
    bool spacePressed_ = false; // pressed by Space, which clicks when it is let go
    int leftRSplit_ = 0; // the edge width of "Button", read once
    QString skinElement_;
    TKvMenu* popupMenu_ = nullptr;
};
