// Stands in for the class library's image control (TImage): a windowless control that shows a picture.
#pragma once

#include "Controls.h"

class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* owner);

    TPicture& Picture() { return picture_; }
    bool Center() const { return center_; }
    void SetCenter(bool value);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool value);
    // Where the picture goes in the control: stretched over it, centred, or at its top-left.
    TRect DestRect() const;

protected:
    void Paint() override;

private:
    TPicture picture_;
    bool center_ = false;
    bool stretch_ = false;
};
