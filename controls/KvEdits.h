// The text boxes of the windows: the borderless edit with its own read-only rule and right-click menu
// (TKvCustomEdit), the edit framed from "Edit" (TKvSkinEdit), the number edit (TKvSkinNumEdit), the password edit
// (TKvPasswordEdit), and the memo with skinned bars (TKvSkinMemo, TKvMemo). The arithmetic of the frame, the
// memo's pieces and the numbers is given as plain functions.
#pragma once

#include <array>

#include "KvComponent.h"
#include "KvLessScrollBar.h"
#include "KvSkinCtrlBase.h"
#include "KvSpeedButton.h"
#include "Mask.h"
#include "StdCtrls.h"

// ---- plain functions

// The top of the text line of an edit Height pixels high whose font is FontHeight high: (H - F - 4) div 2.
int EditRectTop(int height, int fontHeight);

enum TKvValueType { vtInteger, vtFloat };

// A number edit's limits: equal ones mean no limit.
double ClampNumber(double x, double minValue, double maxValue);
// Whether a text can be read as a number of the type: digits, one leading "-", for floats one '.' not first; an
// integer must fit in 32 bits and a float must be finite.
bool IsValidNumberText(const QString& text, TKvValueType type);
// The text of a number: an integer rounded half to even, or fixed with Decimal digits after '.' (15 significant
// digits first, halves to even).
QString FormatNumber(double value, TKvValueType type, int decimal);
// Whether the number edit rewrites a typed number T clamped to C at once: when no further typing can bring T into
// the range.
bool NumberNeedsRewrite(double typed, double clamped, double minValue, double maxValue);

// The nine pieces of the memo's frame (rows top, middle, bottom; columns left, middle, right) out of an "Edit"
// image IW x IH, for a memo Width x Height, in the hot or normal look.
TKvNinePiece MemoFramePieces(bool hot, int imageWidth, int imageHeight, int width, int height);

// ---- the single-line edits

// A borderless edit window whose text line is centred vertically, with its own read-only rule, Enter and Esc
// passed to the form as dialog keys, and a right-click menu of its own.
class TKvCustomEdit : public TCustomMaskEdit {
public:
    explicit TKvCustomEdit(TComponent* owner);
    ~TKvCustomEdit() override;

    // Blocks typing, Backspace, Delete, cut, paste, clear and undo; the caret, the selection and copying stay.
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }
    // A menu of the program's that opens in place of the edit's own.
    TKvMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TKvMenu* menu);
    // The menu of the last right click (rebuilt at each), nullptr before the first.
    TKvMenu* ContextMenu() const { return contextMenu_; }

    void UpdateEditRect(); // the formatting rectangle for the height and the font
    void BuildContextMenu();

protected:
    void WndProc(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void OpenContextMenu(std::intptr_t lParam);
    void AddMenuItem(const QString& caption, void (TCustomEdit::*operation)(), bool enabled);

    bool readOnly_ = false;
    TKvMenu* contextMenu_ = nullptr;
    TKvMenu* popupMenu_ = nullptr;
};

// The text box of all windows: two rings painted outside the client area from "Edit", lit while the mouse is
// over it.
class TKvSkinEdit : public TKvCustomEdit, public TKvSkinControlClient {
public:
    explicit TKvSkinEdit(TComponent* owner);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    bool Hot() const { return hot_; }
    void SetParent(TWinControl* parent) override;
    void RedrawFrame();

protected:
    void WndProc(TMessage& message) override;
    void NCCalcSize(TRect& rect) override;
    void NCPaint(TCanvas& canvas) override;
    void MouseEnter() override;
    void MouseLeave() override;

private:
    // The parent's painting left and right of the corners: P1 (Left - 1, Top), P2 (Left + Width + 1, Top),
    // P3 (Left + Width + 1, Top + Height - 1), P4 (Left - 1, Top + Height - 1).
    std::array<TColor, 4> ParentCornerColors() const;

    TAlignment alignment_ = taLeftJustify;
    bool hot_ = false;
};

// A number box: digits (and '.' for floats) within a range, Up and Down stepping when asked.
class TKvSkinNumEdit : public TKvSkinEdit {
public:
    explicit TKvSkinNumEdit(TComponent* owner);

    double Increment = 1.0;
    bool SupportUpDownKeys = false;
    int Decimal() const { return decimal_; }
    void SetDecimal(int value) { decimal_ = value; }
    TKvValueType ValueType() const { return valueType_; }
    void SetValueType(TKvValueType value) { valueType_ = value; }
    double MinValue() const { return minValue_; }
    void SetMinValue(double value) { minValue_ = value; }
    double MaxValue() const { return maxValue_; }
    void SetMaxValue(double value) { maxValue_ = value; }
    double Value() const { return value_; }
    void SetValue(double x); // clamped; the text shows it

    double ClampValue(double x) const { return ClampNumber(x, minValue_, maxValue_); }
    bool IsValidText() const { return IsValidNumberText(Text(), valueType_); }

protected:
    void KeyPress(QChar& key) override;
    void KeyDown(unsigned short& key, TShiftState shift) override;
    void Change() override;
    void WndProc(TMessage& message) override;

private:
    bool IsAllowedKey(QChar key) const;
    void SetTextGuarded(const QString& text);

    int decimal_ = 2;
    TKvValueType valueType_ = vtInteger;
    double minValue_ = 0;
    double maxValue_ = 0;
    double value_ = 0;
    bool setTextGuard_ = false;
    bool reformatGuard_ = false;
};

// The password box: its text goes only to its own Text; copy, cut and other windows' requests get nothing; while
// it has the focus it types key noise every 200 ms that it drops itself.
class TKvPasswordEdit : public TKvSkinEdit {
public:
    static constexpr unsigned kNoiseTimer = 1;
    static constexpr int kNoiseInterval = 200; // ms

    explicit TKvPasswordEdit(TComponent* owner);
    ~TKvPasswordEdit() override;

    QString Text() const { return GetText(); }
    virtual QString GetText() const;
    void SetText(const QString& text);
    QChar PasswordChar() const;
    void SetPasswordChar(QChar ch);
    bool TextGuard() const { return textGuard_; }
    bool NoiseRunning() const { return timerRunning_; }

    // The key of a noise tick for a random number 0 .. 32766: 48 to 90 (digits, 58 to 64, letters).
    static unsigned short NoiseKey(int random) { return static_cast<unsigned short>(random % 43 + 48); }

protected:
    void WndProc(TMessage& message) override;
    void KeyUp(unsigned short& key, TShiftState shift) override;

private:
    void NoiseTick();

    bool textGuard_ = true;
    bool timerRunning_ = false;
};

// ---- the memo

// The memo window without a border or bars of its own; bars placed elsewhere mirror and drive its scrolling.
class TKvSkinMemo : public TMemo {
public:
    explicit TKvSkinMemo(TComponent* owner);

    TKvLessScrollBar* VScrollBar() const { return vScrollBar_; }
    void SetVScrollBar(TKvLessScrollBar* bar);
    TKvLessScrollBar* HScrollBar() const { return hScrollBar_; }
    void SetHScrollBar(TKvLessScrollBar* bar);
    TKvMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TKvMenu* menu);
    bool Pressed() const { return pressed_; }
    TNotifyEvent OnUpdateScrollRange;

    // Pushes the memo's scroll state into the attached bars, then OnUpdateScrollRange.
    void UpdateScrollBars();
    // The lines a disabled memo paints: the laid-out lines from the first visible one, one fewer than fit.
    QStringList DisabledLines() const;

protected:
    void WndProc(TMessage& message) override;
    void Change() override;
    void Notification(TComponent* component, TOperation operation) override;
    // Shown, the editor has its real size at last: the bars are decided again.
    bool event(QEvent* e) override;

private:
    void AttachBar(TKvLessScrollBar*& slot, TKvLessScrollBar* bar, unsigned message);
    void PaintDisabled();
    int DisabledLineHeight() const;

    TKvLessScrollBar* vScrollBar_ = nullptr;
    TKvLessScrollBar* hScrollBar_ = nullptr;
    TKvMenu* popupMenu_ = nullptr;
    bool pressed_ = false;
};

// The framed memo: a frame from "Edit" (or fixed colours without it), lit while the mouse is over it, around a
// TKvSkinMemo and two bars shown only while there is something to scroll.
class TKvMemo : public TCustomControl, public TKvSkinControlClient {
public:
    static constexpr TColor kFallbackFrameColor = 12566463; // RGB 191, 191, 191

    explicit TKvMemo(TComponent* owner);

    bool FrameVisible() const { return frameVisible_; }
    void SetFrameVisible(bool value);
    bool Hot() const { return hot_; }
    TColor FrameColor() const { return frameColor_; }
    TKvSkinMemo* Memo() const { return memo_; }
    TKvLessScrollBar* VScrollBar() const { return vScrollBar_; }
    TKvLessScrollBar* HScrollBar() const { return hScrollBar_; }

    void SetParent(TWinControl* parent) override;
    void UpdateLayout(TObject* sender);
    void InvalidateFrame();

protected:
    void AdjustClientRect(TRect& rect) override;
    void Paint() override;
    void MouseEnter() override;
    void MouseLeave() override;

private:
    void PaintSkinFrame(TCanvas& canvas, TKvControlSkinManager& image);
    void PaintFallbackFrame(TCanvas& canvas);
    // The children's enter and leave reach the container too, so it stays lit over them.
    void ForwardMouseTracking(TControl* child);

    bool frameVisible_ = true;
    bool hot_ = false;
    TColor frameColor_ = kFallbackFrameColor;
    TKvSkinMemo* memo_;
    TKvLessScrollBar* vScrollBar_;
    TKvLessScrollBar* hScrollBar_;
};
