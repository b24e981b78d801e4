// The skinned combo boxes: TKvCustomCombobox with its drop-down list (a TKvPopupListBox shown below the box, or above
// it when the work area has no room), the text combo box TKvSkinCombobox and the colour box TKvSkinColorBox with its
// sixteen named colours and a custom entry that opens the colour dialog. The frame and the drop-down button are plain
// functions the date edit draws with too.
#pragma once

#include <QObject>
#include <QPointer>
#include <array>

#include "KvSkinListBox.h"

class TEdit;

// ---- drawing shared with the date edit

// The frame over (0, 0, Width, Height): with the "Edit" image (64 x 22, the normal look in the left half, the hot
// look in the right half) three bands of a left cap, a stretched middle and a right cap; without it Color inside a
// rounded FrameColor outline with softened corners.
void DrawComboFrame(TCanvas& canvas, const TKvControlSkinManager* edit, int width, int height, bool hot, TColor color,
                    TColor frameColor);
// The drop-down button. With the "Combobox" image: while the pointer is over the box its left half (hot) or right half
// (pressed) stretched over the button, else the lower half of "Arrow" in its middle. Without it: a FrameColor line
// down its left edge and a small "v", one pixel lower right while pressed, black while hot and not pressed.
void DrawComboButton(TCanvas& canvas, const TKvControlSkinManager* combobox, const TRect& button, bool overBox,
                     bool pressed, bool overButton, TColor frameColor);
// The button's rectangle in a box Width x Height with a button ButtonWidth wide.
TRect ComboButtonRect(int width, int height, int buttonWidth);
// The list opens where every pop-up under a control does (PopupPlaceBelow of the pop-up base).

// ---- colours as list objects

// A colour carried as a list item's object (never dereferenced) and back.
inline TObject* ColorObject(TColor color) { return reinterpret_cast<TObject*>(static_cast<std::intptr_t>(color)); }
inline TColor ObjectColor(const TObject* object)
{
    return static_cast<TColor>(reinterpret_cast<std::intptr_t>(object));
}

struct TKvColorRec {
    const char* name;
    TColor color;
};

// The sixteen named colours in list order; the custom entry follows them.
extern const std::array<TKvColorRec, 16> KvStandardColors;
extern const QString KvCustomColorName; // "自定义"

// ---- the combo boxes

class TKvCustomCombobox : public TKvCustomcontrol {
public:
    static constexpr unsigned kScrollTimer = 1;
    static constexpr int kScrollInterval = 25; // ms between steps of the highlight while held outside the list

    explicit TKvCustomCombobox(TComponent* owner);
    ~TKvCustomCombobox() override;

    TKvSkinComboboxStyle Style() const { return style_; }
    void SetStyle(TKvSkinComboboxStyle value); // rebuilds the inner edit
    TColor SelectedColor() const { return selectedColor_; }
    void SetSelectedColor(TColor value);
    int DropDownCount() const { return dropDownCount_; }
    void SetDropDownCount(int value); // values of 0 or below are ignored
    const QString& Text() const { return Caption(); }
    void SetText(const QString& text) { SetCaption(text); }
    bool OnwerDrawList() const { return list_->OwnDrawItem(); }
    void SetOnwerDrawList(bool value) { list_->SetOwnDrawItem(value); }
    TColor FrameColor() const { return frameColor_; }
    void SetFrameColor(TColor value) { frameColor_ = value; }
    bool ShowFocused() const { return showFocused_; }
    void SetShowFocused(bool value);
    int ListBoxWidth = 0; // 0: the box's width

    TStringList& Values() { return values_; }
    void AddItem(const QString& text, const QString& value);
    int GetItemIndex() const { return list_->ItemIndex(); }
    virtual void SetItemIndex(int index);
    virtual void DropDown();
    virtual void CloseUp(bool accept);

    TKvPopupListBox* List() const { return list_; }
    TEdit* Edit() const { return edit_; }
    TRect ButtonRect() const { return buttonRect_; }
    TRect TextRect() const { return textRect_; }
    TRect TextFillRect() const;
    TRect TextDrawRect() const;
    int PreviousIndex() const { return prevIndex_; }
    bool OverBox() const { return overBox_; }
    bool OverButton() const { return overButton_; }
    bool Pressed() const { return pressed_; }

    TNotifyEvent OnItemChange;
    TNotifyEvent OnCloseUp;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnChange;
    TKvDrawItemEvent OnDrawDrapDownItem;
    TDrawButtonEvent OnDrawButton;

    void InvalidateFrame() override;

protected:
    void WndProc(TMessage& message) override;
    void Paint() override;
    void EraseBackground(TCanvas&) override {}
    virtual void DrawTextArea(TCanvas& canvas);
    virtual void DrawButton(TCanvas& canvas);
    void KeyDown(unsigned short& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    bool DoMouseWheel(TShiftState shift, int wheelDelta, const TPoint& mousePos) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void TextChanged() override;
    void FontChanged() override;
    void ColorChanged() override;
    void EnabledChanged() override;
    void Timer(unsigned id) override;

    void LayoutParts();
    void TrackPointer();
    void StopScrollTimer();
    void SelectNext(bool inBox);
    void SelectPrevious(bool inBox);
    // The item a text selects: the list's own index when its item has that text, else the first such item.
    int IndexOfText(const QString& text) const;
    // The item the text area shows: the previous index while the list is open, else the list's index.
    int ShownIndex() const;
    bool IsListOrItsBar(const TObject* control) const;
    void CancelMode(const TObject* sender);

    TKvPopupListBox* list_;
    TStringList values_;
    TEdit* edit_ = nullptr;
    TKvControlSkinManager* editImage_ = nullptr; // "Edit", looked up only
    TRect buttonRect_;
    TRect textRect_;
    int buttonWidth_ = 20;
    int prevIndex_ = -2;
    int scrollDir_ = 0; // 0 none, 1 up, 2 down
    bool overBox_ = false;
    bool overButton_ = false;
    bool pressed_ = false;
    bool tracking_ = false;
    bool enteredList_ = false;
    bool ignoreTextChange_ = false;
    bool closedFromOutside_ = false;

private:
    friend class TKvComboListFilter;
    void ListMouseMove(int x, int y);
    // Hook of the list: presses on its rows go to the box; returns true when the event is taken.
    bool ListEvent(QEvent* event);
    // Hook of the inner edit's messages: the wheel changes the item, another control's cancel mode closes the list;
    // returns true when the message is taken.
    bool EditMessage(TMessage& message);
    void EditChange();
    // The inner edit of the edit style.
    void BuildEdit();        // made for the edit style, freed for the fixed one
    void LayoutEdit();       // its bounds; the text area is the edit's
    void FocusEdit();
    void PutItemIntoEdit(int index); // the item's text, all selected
    void PutTextIntoEdit();
    void SelectAllOfEdit();
    void EditFollowsBox();   // colour, font and the font colour of the enabled state

    TKvSkinComboboxStyle style_ = KvcbFixedStyle;
    TColor selectedColor_ = clHighlight;
    int dropDownCount_ = 8;
    int listRows_ = 0; // rows of the open list at most: its own height's until DropDownCount is written
    TColor frameColor_ = RGB(200, 200, 200);
    bool showFocused_ = false;
    std::unique_ptr<QObject> listFilter_;
};

class TKvSkinCombobox : public TKvCustomCombobox {
public:
    using TKvCustomCombobox::TKvCustomCombobox;

    bool AutoComplete = true; // stored only
    bool HideSelection = true; // stored only
    TStringList& Items() { return list_->Items(); }
    void SetItems(const TStringList& items) { list_->SetItems(items); }
    int GetCount() const { return list_->Count(); }
    TFont DrapDownFont() const { return list_->Font(); }
    TColor DrapDownSelStartColor() const { return list_->ItemColorBegin(); }
    void SetDrapDownSelStartColor(TColor value) { list_->SetItemColorBegin(value); }
    TColor DrapDownSelEndColor() const { return list_->ItemColorEnd(); }
    void SetDrapDownSelEndColor(TColor value) { list_->SetItemColorEnd(value); }
};

class TKvSkinColorBox : public TKvCustomCombobox {
public:
    explicit TKvSkinColorBox(TComponent* owner);

    TColor ColorValue() const { return colorValue_; }
    void SetColorValue(TColor value);
    void SetItemIndex(int index) override;
    void CloseUp(bool accept) override;
    void FillColors();

protected:
    void DrawTextArea(TCanvas& canvas) override;

private:
    void DrawColorItem(int index, const TRect& rect, bool selected, TCanvas& canvas);
    void PickCustomColor(int index);

    TColor colorValue_ = 0;
    TKvControlSkinManager* menuImage_ = nullptr; // "Menu", looked up only
};
