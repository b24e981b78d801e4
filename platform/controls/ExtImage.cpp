#include "ExtImage.h"

TImage::TImage(TComponent* owner) : TGraphicControl(owner)
{
    SetBounds(0, 0, 105, 105);
    picture_.OnChange = [this] { Invalidate(); };
}

void TImage::SetCenter(bool value)
{
    if (value == center_)
        return;
    center_ = value;
    Invalidate();
}

void TImage::SetStretch(bool value)
{
    if (value == stretch_)
        return;
    stretch_ = value;
    Invalidate();
}

TRect TImage::DestRect() const
{
    if (stretch_)
        return Rect(0, 0, Width(), Height());
    const int w = picture_.Width(), h = picture_.Height();
    if (center_)
        return Bounds((Width() - w) / 2, (Height() - h) / 2, w, h);
    return Bounds(0, 0, w, h);
}

void TImage::Paint()
{
    if (const TGraphic* graphic = picture_.Graphic(); graphic && !graphic->Empty())
        Canvas().StretchDraw(DestRect(), *graphic);
}
