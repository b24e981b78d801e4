// Include in an engine test's source: the program makes a QCoreApplication before the tests run, so that worker
// threads can Synchronize with the main thread; it lives to the end.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <memory>

#include "KvTestApplication.h"
#include "KvTestSupport.h"

namespace kvtest {

inline const bool kCoreApplicationAsked = AskForApplication(ApplicationKind::Core, MakeApplication<QCoreApplication>);

// Runs the event loop until a call posted now has run: what any thread posted to the main thread before now (a
// queued call, an event of no higher than normal priority) has been delivered by then. A negative is shown by it
// once whatever could post has ended: what has not happened will not. False when it did not run within the wait
// limit.
inline bool PassPostedCalls()
{
    const auto ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [ran] { *ran = true; }, Qt::QueuedConnection);
    QElapsedTimer timer;
    timer.start();
    while (!*ran) {
        if (timer.elapsed() > WaitLimitMs())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return true;
}

}  // namespace kvtest
