#include "ExtCtrls.h"

#include "Forms.h"

TTimer::TTimer(TComponent* owner) : TComponent(owner), timer_(std::make_unique<QTimer>())
{
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        // The handler may free the timer; keep a copy of it for the call.
        const TNotifyEvent handler = onTimer_;
        try {
            if (handler)
                handler(this);
        } catch (...) {
            HandleEventException(this);
        }
    });
}

TTimer::~TTimer() { timer_->stop(); }

void TTimer::SetInterval(int milliseconds)
{
    if (milliseconds == interval_)
        return;
    interval_ = milliseconds;
    UpdateTimer();
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler)
{
    onTimer_ = std::move(handler);
    UpdateTimer();
}

void TTimer::UpdateTimer()
{
    timer_->stop();
    if (interval_ > 0 && enabled_ && onTimer_)
        timer_->start(interval_);
}

// ---- TShape

TShape::TShape(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 65, 65); }

void TShape::SetBrush(const TBrush& brush)
{
    brush_ = brush;
    Invalidate();
}

void TShape::SetPen(const TPen& pen)
{
    pen_ = pen;
    Invalidate();
}

void TShape::Paint()
{
    TCanvas& canvas = Canvas();
    canvas.Pen = pen_;
    canvas.Brush = brush_;
    // The outline lies inside the bounds: a wide pen is centred half its width in.
    const int x = pen_.Width / 2;
    const int w = Width() - pen_.Width + 1, h = Height() - pen_.Width + 1;
    canvas.Rectangle(Bounds(x, x, w, h));
}
