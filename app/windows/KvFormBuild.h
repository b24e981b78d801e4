// Builds the controls of a window row by row: one call makes a control owned by the form, names it, places it on
// its parent and gives it its caption.
#pragma once

#include "Controls.h"

// The height of the caption and frame a window had on the platform it was designed on. The windows keep that
// outer size; their skinned frame is drawn inside it.
constexpr int kDesignedFrameHeight = 34;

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

template <class T>
T* AddAligned(TComponent* owner, TWinControl* parent, const char* name, const TRect& bounds, TAlign align)
{
    T* control = AddControl<T>(owner, parent, name, bounds);
    control->SetAlign(align);
    return control;
}
