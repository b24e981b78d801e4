/*
 * Implements a skinned radio button whose group is every TKvRadioButton of the same parent.
 * SetChecked clears the siblings' flags directly, recomputes the Tab stops so that only the
 * checked button (or the first one) is a stop, and fires Click. Space is noted on KeyDown and
 * checks on KeyUp. The arrow keys go through MoveInGroup. A left release inside the button after a
 * press checks it. QPointer guards follow each Click, because a handler may destroy the button.
 */
#include "KvRadioButton.h"

#include <QPointer>
#include <algorithm>

TKvRadioButton::TKvRadioButton(TComponent* owner) : TKvGraphicControl(owner)
{
    SetBounds(0, 0, 100, 15);
    SetControlStyle((ControlStyle() & ~csOpaque) | csSetCaption);
    RequestSkin(QStringLiteral("CheckRadiobtn"));
    // Without a parent, Group holds only this button, so it is a Tab stop by itself.
    SetTabFocus(true); // alone it is its own group
}

void TKvRadioButton::SetChecked(bool checked)
{
    if (checked == checked_)
        return;
    checked_ = checked;
    if (checked) {
        for (TKvRadioButton* sibling : Group())
            if (sibling != this) {
                // The flag is set directly, so siblings are unchecked without going through
                // SetChecked or firing events.
                sibling->checked_ = false;
                sibling->Invalidate();
            }
    }
    UpdateTabStops();
    if (checked) {
        // The Click handler may destroy this button; the guard stops any further member access if
        // it does.
        QPointer<TKvRadioButton> guard(this);
        Click();
        if (!guard)
            return;
    }
    Invalidate();
}

void TKvRadioButton::SetParent(TWinControl* parent)
{
    // The old group is taken before reparenting. Updating one remaining member recomputes the Tab
    // stops of the whole old group, and the second call handles the new one.
    const std::vector<TKvRadioButton*> before = Group();
    TKvGraphicControl::SetParent(parent);
    for (TKvRadioButton* sibling : before)
        if (sibling != this) {
            sibling->UpdateTabStops();
            break;
        }
    UpdateTabStops();
}

std::vector<TKvRadioButton*> TKvRadioButton::Group() const
{
    std::vector<TKvRadioButton*> group;
    if (TWinControl* parent = Parent()) {
        for (TControl* control : parent->ControlList())
            if (auto* radio = dynamic_cast<TKvRadioButton*>(control))
                group.push_back(radio);
    } else {
        // Group is const but hands out pointers the callers change, hence the cast.
        group.push_back(const_cast<TKvRadioButton*>(this));
    }
    return group;
}

void TKvRadioButton::UpdateTabStops()
{
    const std::vector<TKvRadioButton*> group = Group();
    const bool anyChecked =
        std::any_of(group.begin(), group.end(), [](const TKvRadioButton* r) { return r->checked_; });
    for (TKvRadioButton* radio : group)
        radio->SetTabFocus(radio->checked_ || (!anyChecked && radio == group.front()));
}

void TKvRadioButton::MoveInGroup(bool forward)
{
    const std::vector<TKvRadioButton*> group = Group();
    const auto self = std::find(group.begin(), group.end(), this);
    if (self == group.end())
        return;
    const int n = int(group.size());
    const int at = int(self - group.begin());
    for (int step = 1; step < n; ++step) {
        // Going back from index 0 with n = 3, step 1 picks (0 + 2) % 3 = 2, so the search wraps to
        // the last button.
        TKvRadioButton* next = group[std::size_t((at + (forward ? step : n - step)) % n)];
        if (!next->Showing() || !next->Enabled())
            continue;
        QPointer<TKvRadioButton> guard(next);
        next->SetChecked(true);
        // Focus moves only if the Click fired by SetChecked left the button alive.
        if (guard)
            next->TakeFocus();
        return;
    }
}

void TKvRadioButton::KeyDown(unsigned short& key, TShiftState shift)
{
    if (shift != 0 || !Enabled())
        return;
    switch (key) {
    case VK_SPACE:
        key = 0;
        // The check waits for the release; FocusChanged clears the flag, so a Space released here
        // after losing focus does nothing.
        spacePressed_ = true;
        return;
    case VK_UP:
    case VK_LEFT:
    case VK_DOWN:
    case VK_RIGHT: {
        const bool forward = key == VK_DOWN || key == VK_RIGHT;
        key = 0;
        MoveInGroup(forward);
        return;
    }
    default: return;
    }
}

void TKvRadioButton::KeyUp(unsigned short& key, TShiftState)
{
    if (key != VK_SPACE || !spacePressed_)
        return;
    key = 0;
    spacePressed_ = false;
    SetChecked(true);
}

void TKvRadioButton::FocusChanged()
{
    if (!Focused())
        spacePressed_ = false;
    Invalidate();
}

void TKvRadioButton::SetLayout(TKvLayout layout)
{
    if (layout == layout_)
        return;
    layout_ = layout;
    Invalidate();
}

void TKvRadioButton::Paint()
{
    PaintCheckControl(Canvas(), SkinManager(), ClientRect(), Caption(), Font(),
                      {layout_, true, checked_, hot_, Enabled(), Focused()});
}

void TKvRadioButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft && Enabled()) {
        pressed_ = true;
        Invalidate();
    }
    TKvGraphicControl::MouseDown(button, shift, x, y);
}

void TKvRadioButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // The platform's click came first, on the same release: an unchecked button hears OnClick twice.
    if (button == mbLeft && Enabled()) {
        const bool wasPressed = pressed_;
        pressed_ = false;
        // A check needs both the press and the release to land on this button.
        if (wasPressed && ClientRect().Contains(TPoint(x, y))) {
            QPointer<TKvRadioButton> guard(this);
            SetChecked(true);
            if (!guard)
                return;
        }
    }
    TKvGraphicControl::MouseUp(button, shift, x, y);
}

void TKvRadioButton::Resize()
{
    Invalidate();
    TKvGraphicControl::Resize();
}

void TKvRadioButton::MouseEnter()
{
    if (!(ComponentState() & csDesigning) && ApplicationActive() && !hot_ && Enabled()) {
        hot_ = true;
        Invalidate();
    }
    TKvGraphicControl::MouseEnter();
}

void TKvRadioButton::MouseLeave()
{
    hot_ = false;
    if (Enabled())
        Invalidate();
    TKvGraphicControl::MouseLeave();
}

void TKvRadioButton::TextChanged() { Invalidate(); }
