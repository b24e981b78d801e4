// Builds the controls of a window row by row: one call makes a control owned by the form, names it, places it on
// its parent and gives it its caption.
#pragma once

#include "Controls.h"

template <class T>
T* AddControl(TComponent* owner, TWinControl* parent, const char* name, const TRect& bounds,
              const QString& caption = {})
{
    T* control = new T(owner);
    control->SetName(QString::fromLatin1(name));
    control->SetBoundsRect(bounds);
    if (!caption.isEmpty())
        control->SetCaption(caption);
    control->SetParent(parent);
    return control;
}
