// Stands in for the class library's timer component (OnTimer every Interval milliseconds on the main thread) and its
// shape control.
#pragma once

#include <QTimer>
#include <memory>

#include "Classes.h"
#include "Controls.h"

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    int Interval() const { return interval_; }
    bool Enabled() const { return enabled_; }
    const TNotifyEvent& OnTimer() const { return onTimer_; }
    // Each of these restarts the count: the timer runs when it is enabled, has an interval and a handler.
    void SetInterval(int milliseconds);
    void SetEnabled(bool enabled);
    void SetOnTimer(TNotifyEvent handler);
    bool Running() const { return timer_->isActive(); }

private:
    void UpdateTimer();

    std::unique_ptr<QTimer> timer_;
    int interval_ = 1000;
    bool enabled_ = true;
    TNotifyEvent onTimer_;
};

// A windowless rectangle outlined with its pen and filled with its brush.
class TShape : public TGraphicControl {
public:
    explicit TShape(TComponent* owner);

    const TBrush& Brush() const { return brush_; }
    void SetBrush(const TBrush& brush);
    const TPen& Pen() const { return pen_; }
    void SetPen(const TPen& pen);

protected:
    void Paint() override;

private:
    TBrush brush_;
    TPen pen_;
};
