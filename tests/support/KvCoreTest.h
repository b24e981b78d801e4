// Include in an engine test's source: the program makes a QCoreApplication before the tests run, so that worker
// threads can Synchronize with the main thread; it lives to the end.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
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
    QEventLoop loop;
    const auto ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [ran, waiting = QPointer<QEventLoop>(&loop)] {
            *ran = true;
            if (waiting)
                waiting->quit();
        },
        Qt::QueuedConnection);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(WaitLimitMs());
    loop.exec();
    return *ran;
}

}  // namespace kvtest
