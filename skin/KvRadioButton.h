// The skinned radio button: a circle from "CheckRadiobtn" beside a word-wrapped caption. Checking one unchecks every
// other radio button of the same parent.
#pragma once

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

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Resize() override;
    void MouseEnter() override;
    void MouseLeave() override;
    void TextChanged() override;

private:
    bool checked_ = false;
    TKvLayout layout_ = Kv_LayLeft;
    bool hot_ = false;
    bool pressed_ = false;
};
