// Waits for a state and waits that prove a negative, and the count of failed checks that the guards for checks
// inside callbacks (KvControlsTest.h) go by.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <limits>
#include <gtest/gtest.h>

#include "KvTestSupport.h"

namespace kvtest {

// Runs the event loop until the condition holds (true) or the wait limit passes (false).
inline bool RunLoopUntil(const std::function<bool()>& condition, int timeoutMs = WaitLimitMs())
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return true;
}

// Delivers what was posted before now, whatever its priority: a marker posted behind it, at the lowest priority,
// is waited for. False when it did not come within the wait limit. A modal loop that something posted before it
// opens delivers the marker, and the wait returns once that loop has ended.
inline bool PassPostedEvents()
{
    struct Marker : QObject {
        bool delivered = false;
        bool event(QEvent* e) override
        {
            if (e->type() != QEvent::User)
                return QObject::event(e);
            delivered = true;
            return true;
        }
    } marker;
    QCoreApplication::postEvent(&marker, new QEvent(QEvent::User), std::numeric_limits<int>::min());
    return RunLoopUntil([&marker] { return marker.delivered; });
}

// Proves that a timer started before now with an interval of at most `milliseconds` has had its turn: runs the event
// loop until a precise marker timer, started now and due later than such a timer can be (a coarse timer may come a
// twentieth of its interval late), has fired, then delivers what was posted before it. Due timers fire in the order
// of their times however late the loop gets to them, so what such a timer would do has been done by then; what has
// not happened will not. False when the marker did not come within the wait limit.
inline bool OutlastTimers(int milliseconds)
{
    bool fired = false;
    QTimer marker;
    marker.setSingleShot(true);
    marker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&marker, &QTimer::timeout, [&fired] { fired = true; });
    marker.start(milliseconds + milliseconds / 10 + 1);
    if (!RunLoopUntil([&fired] { return fired; }))
        return false;
    return PassPostedEvents();
}

// Paints now what the window has still to paint, once it is on the screen, and delivers what was posted: what a
// test counts afterwards comes from what it does next. False when the window did not come on the screen within the
// wait limit. (A widget's update is a posted request, so PassPostedEvents also shows whether a change repainted.)
inline bool PaintPending(QWidget* window)
{
    if (!RunLoopUntil([window] { return window->windowHandle() && window->windowHandle()->isExposed(); }))
        return false;
    window->repaint();
    return PassPostedEvents();
}

// The fatal failures (failed ASSERT_*) the running test has so far.
inline int FatalFailureCount()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test)
        return 0;
    int count = 0;
    for (int i = 0; i < test->result()->total_part_count(); ++i)
        count += test->result()->GetTestPartResult(i).fatally_failed() ? 1 : 0;
    return count;
}

} // namespace kvtest
