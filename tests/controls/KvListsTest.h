// Helpers of the list controls' tests: keys and wheel turns as the window system delivers them, and a counter of
// the paints a control receives.
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPaintEvent>
#include <QTest>
#include <QWheelEvent>

#include "KvControlsTest.h"

namespace kvtest {

// A key pressed and released on the form's window (it goes to the focused control).
inline void ListsKey(QWidget* form, Qt::Key key) { QTest::keyClick(form->windowHandle(), key); }

// One wheel turn over a point of the control, sent to its window as a mouse's would arrive. Delta > 0 turns away
// from the user.
inline void Wheel(TControl* control, const TPoint& client, int delta)
{
    QWindow* window = WindowOf(control);
    const QPoint local = InWindow(control, client);
    QWheelEvent wheel(QPointF(local), QPointF(window->mapToGlobal(local)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &wheel);
}

// Moves the mouse onto a point of the control. Qt drops a move to where the mouse already is (a test before may
// have left it there), so the mouse comes from one pixel beside it.
inline void Hover(TControl* control, const TPoint& client)
{
    MouseMove(control, client + TPoint(1, 1));
    MouseMove(control, client);
}

// Counts the paint events that reach a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    ~PaintCounter() override
    {
        if (widget_)
            widget_->removeEventFilter(this);
    }
    int painted = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget_ && event->type() == QEvent::Paint)
            ++painted;
        return false;
    }

private:
    QPointer<QWidget> widget_;
};

} // namespace kvtest
