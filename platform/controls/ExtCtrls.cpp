#include "ExtCtrls.h"

TTimer::TTimer(TComponent* owner) : TComponent(owner), timer_(std::make_unique<QTimer>())
{
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        // The handler may free the timer; keep a copy of it for the call.
        const TNotifyEvent handler = onTimer_;
        if (handler)
            handler(this);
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
