#include "KvRadioButton.h"

#include <QPointer>

TKvRadioButton::TKvRadioButton(TComponent* owner) : TKvGraphicControl(owner)
{
    SetBounds(0, 0, 100, 15);
    SetControlStyle((ControlStyle() & ~csOpaque) | csSetCaption);
    RequestSkin(QStringLiteral("CheckRadiobtn"));
}

void TKvRadioButton::SetChecked(bool checked)
{
    if (checked == checked_)
        return;
    checked_ = checked;
    if (checked) {
        if (TWinControl* parent = Parent())
            for (TControl* control : parent->ControlList())
                if (auto* sibling = dynamic_cast<TKvRadioButton*>(control); sibling && sibling != this) {
                    sibling->checked_ = false;
                    sibling->Invalidate();
                }
        QPointer<TKvRadioButton> guard(this);
        Click();
        if (!guard)
            return;
    }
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
                      {layout_, true, checked_, hot_, Enabled()});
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
