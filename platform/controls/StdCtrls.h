// Stands in for the class library's standard controls: the label (TLabel), and the edit and memo windows
// (TCustomEdit, TCustomMemo, TMemo) on QLineEdit and QPlainTextEdit. The Qt editor's keys, characters, focus,
// mouse, wheel and painting reach the control as window messages through its WindowProc, as the platform's
// edit window sends them; a message's default handling hands it back to Qt. Qt's own context menu, drops and
// middle-button paste are off.
#pragma once

#include <QStringList>
#include <memory>

#include "Controls.h"

// Messages of the edit and memo windows (the platform's numbers).
constexpr unsigned EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_GETRECT = 0x00B2, EM_SETRECT = 0x00B3;
constexpr unsigned EM_LINESCROLL = 0x00B6, EM_CANUNDO = 0x00C6, EM_SETPASSWORDCHAR = 0x00CC;
constexpr unsigned EM_GETFIRSTVISIBLELINE = 0x00CE, EM_GETPASSWORDCHAR = 0x00D2, EM_SETMARGINS = 0x00D3;
constexpr unsigned EM_GETMARGINS = 0x00D4;
constexpr unsigned EC_LEFTMARGIN = 0x1, EC_RIGHTMARGIN = 0x2;

// Key data (LParam of WM_KEYDOWN, WM_CHAR, WM_KEYUP): a key the control sent itself (PostSelfKey). The mark
// travels with the key's own messages, so a key typed meanwhile is never taken for it.
static_assert(sizeof(std::intptr_t) >= 8, "key data carries its mark above the platform's 32 bits");
constexpr std::intptr_t KF_SELFSENT = std::intptr_t(1) << 32;

// The virtual key of a Qt key event, the punctuation keys included (their US-layout keys); 0 when it has none.
unsigned short VirtualKeyOfEvent(int qtKey, Qt::KeyboardModifiers modifiers);
// The character a key event types, as the platform translates it: Ctrl with a letter gives its control code
// (Ctrl+C is 3), Backspace 8, Tab 9, Enter 13, Esc 27; keys that type nothing give 0.
QChar CharOfKey(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text);

// A text that shows a caption: plain, word-wrapped or not, transparent or on its colour.
class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* owner);

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value); // keeps the width of a wrapped label, fits both of a single line
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    bool ShowAccelChar() const { return showAccelChar_; } // "&" marks an accelerator (hidden, underlined)
    void SetShowAccelChar(bool value);
    unsigned DrawTextFlags() const; // the DrawText flags of the caption

protected:
    // Draws the caption in r with the flags, or measures it into r with DT_CALCRECT; a label that draws its text
    // otherwise changes the flags here, for its painting and its size alike.
    virtual void DoDrawText(TRect& r, unsigned flags);
    void Paint() override;
    void TextChanged() override;
    void FontChanged() override;

private:
    void AdjustBounds();

    bool autoSize_ = true;
    bool wordWrap_ = false;
    bool transparent_ = false;
    TAlignment alignment_ = taLeftJustify;
    bool showAccelChar_ = true;
};

class TEditorAdapter;

// The edit window: a text with a caret and a selection, the clipboard and undo. Descendants (the single-line
// edit, the memo) give it its Qt editor.
class TCustomEdit : public TWinControl {
public:
    ~TCustomEdit() override;

    // ---- text: read and written through WM_GETTEXT and WM_SETTEXT
    QString Text() const;
    void SetText(const QString& text); // nothing when unchanged
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int value); // 0: no limit
    bool Modified() const;
    void SetModified(bool value);

    // ---- selection and clipboard (the last ones through WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR and WM_UNDO)
    int SelStart() const;
    void SetSelStart(int value); // an empty selection there
    int SelLength() const;
    void SetSelLength(int value);
    QString SelText() const;
    void SelectAll();
    void ClearSelection();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void Undo();
    bool CanUndo() const;
    bool AutoSelect = true;

    // Sends the control a press and a release of the virtual key through the event queue, marked KF_SELFSENT:
    // only this control gets them.
    void PostSelfKey(unsigned short key);

    // The Qt widget that edits (a QLineEdit or a QPlainTextEdit).
    QWidget* EditorWidget() const;
    // The rectangle the text is laid out in (EM_GETRECT), client coordinates.
    TRect EditRect() const;

    TNotifyEvent OnChange;

protected:
    TCustomEdit(TComponent* owner, bool multiLine);

    // WM_KEYDOWN, WM_CHAR, WM_KEYUP, the clipboard and text messages, EM_* and the mouse messages of the editor;
    // what is not handled by a descendant ends in the platform's edit window behaviour.
    void WndProc(TMessage& message) override;
    // Text changed (through typing or SetText): fires OnChange.
    virtual void Change();
    // The platform's edit window keys and characters, after KeyDown and KeyPress let them through.
    void DefaultKeyDown(unsigned short key, TShiftState shift);
    void DefaultChar(QChar ch);
    // The platform's own right-click menu of an edit window: undo, cut, copy, paste, delete, select all; at a screen
    // point, or (negative coordinates) at the centre of the edit.
    void DefaultContextMenu(std::intptr_t lParam);
    // Enter or Esc that the edit does not take, offered to its form (CM_DIALOGKEY).
    void OfferDialogKey(unsigned short key);
    // The Qt event being delivered as the current message (nullptr outside one).
    QEvent* CurrentEvent() const { return currentEvent_; }
    // The Qt widget's own handling of the current event.
    void DefaultEvent();

    void FontChanged() override;
    void ColorChanged() override;
    void EnabledChanged() override;
    void Resize() override;
    void AlignControls(TControl* control, TRect& rect) override;

    // The alignment of the text in its rectangle (the window's ES_LEFT, ES_RIGHT or ES_CENTER).
    void SetTextAlignment(TAlignment alignment);
    TEditorAdapter& Editor() const { return *editor_; }

private:
    friend class TEditorAdapter;
    // The editor's event, as the window's messages; true when it was taken.
    bool EditorEvent(QEvent* e);
    void EditorKey(QKeyEvent* e);
    void EditorMouse(QMouseEvent* e);
    void EditorInput(const QString& commit);
    void ApplyPalette();
    void PlaceEditor(); // the Qt editor covers the client area
    void PassKeyToEditor(unsigned short key, TShiftState shift);

    std::unique_ptr<TEditorAdapter> editor_;
    QEvent* currentEvent_ = nullptr;
    int maxLength_ = 0;
    bool leftPressed_ = false;
    bool multiLine_;
};

// The plain single-line edit window, without a frame of its own.
class TEdit : public TCustomEdit {
public:
    explicit TEdit(TComponent* owner) : TCustomEdit(owner, false) {}
};

// Scroll state of a window's scroll bar (GetScrollInfo): a range Min .. Max with a page and a position.
struct TScrollInfo {
    int nMin = 0;
    int nMax = 0;
    int nPage = 0;
    int nPos = 0;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// The lines of a memo: its hard lines (those ended by a line break), not the wrapped ones.
class TMemoLines {
public:
    explicit TMemoLines(class TCustomMemo* memo) : memo_(memo) {}
    int Count() const;
    QString Strings(int index) const; // empty outside the lines
    QString operator[](int index) const { return Strings(index); }
    void Add(const QString& line);
    void Clear();
    QString Text() const;
    void SetText(const QString& text);

private:
    TCustomMemo* memo_;
};

// The multi-line edit window. It keeps both scroll ranges (GetScrollInfo) without showing bars of its own:
// vertical in lines as laid out, horizontal in pixels.
class TCustomMemo : public TCustomEdit {
public:
    explicit TCustomMemo(TComponent* owner);

    TMemoLines& Lines() { return lines_; }
    bool ReadOnly() const;
    void SetReadOnly(bool value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    bool WantReturns = true; // Enter breaks the line
    bool WantTabs() const { return wantTabs_; }
    void SetWantTabs(bool value); // else Tab moves the focus
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    TScrollStyle ScrollBars = ssNone; // kept; the window never shows bars of its own

    // The scroll bar's state (SB_VERT, SB_HORZ): Max = the last position + Page - 1.
    TScrollInfo GetScrollInfo(int bar) const;
    // The first line shown (EM_GETFIRSTVISIBLELINE), as laid out.
    int FirstVisibleLine() const;
    // The lines as laid out (wrapped), and their count.
    int LaidOutLineCount() const;
    QString LaidOutLine(int index) const; // empty outside the lines
    // The widget the text is painted on; a canvas on it is the message's DC during WM_PAINT.
    QWidget* Viewport() const;

protected:
    // WM_VSCROLL and WM_HSCROLL (SB_THUMBPOSITION and SB_THUMBTRACK take the position from WParam's bits above
    // the low 16, uncut), EM_LINESCROLL, EM_GETFIRSTVISIBLELINE.
    void WndProc(TMessage& message) override;

private:
    void Scroll(int bar, unsigned request, std::intptr_t position);

    TMemoLines lines_;
    bool wordWrap_ = true;
    bool wantTabs_ = false;
    TAlignment alignment_ = taLeftJustify;
};

class TMemo : public TCustomMemo {
public:
    explicit TMemo(TComponent* owner) : TCustomMemo(owner) {}
};
