// The skinned radio button: a circle from "CheckRadiobtn" beside a word-wrapped caption. Checking one unchecks every
// other radio button of the same parent. The radio buttons of a parent are one stop of Tab, at the checked one (the
// first while none is): the arrow keys move the focus and the check among them, Space checks the focused one.
#pragma once

#include <vector>

#include "KvCheckBox.h"

class TKvRadioButton : public TKvGraphicControl {
public:
    explicit TKvRadioButton(TComponent* owner);

    bool Checked() const { return checked_; }
    // Checking unchecks the sibling radio buttons (without their events) and fires this button's OnClick.
    void SetChecked(bool checked);
    TKvLayout Layout() const { return layout_; }
    void SetLayout(TKvLayout layout);
    int GroupIndex = 0; // stored only: every radio button of a parent is one group
    bool Hot() const { return hot_; }
    bool Pressed() const { return pressed_; }
    void SetParent(TWinControl* parent) override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Resize() override;
    void MouseEnter() override;
    void MouseLeave() override;
    void TextChanged() override;
    void KeyDown(unsigned short& key, TShiftState shift) override;
    void KeyUp(unsigned short& key, TShiftState shift) override;
    void FocusChanged() override;

private:
    // The radio buttons of the parent, in its order.
    std::vector<TKvRadioButton*> Group() const;
    // Only the checked button of the group is a stop of Tab; the first one while none is checked.
    void UpdateTabStops();
    // The arrow keys: the next (or previous) button of the group that is shown and enabled takes the focus and the
    // check.
    void MoveInGroup(bool forward);

    bool spacePressed_ = false;
    bool checked_ = false;
    TKvLayout layout_ = Kv_LayLeft;
    bool hot_ = false;
    bool pressed_ = false;
};
