// Include in an engine test's source: makes the QCoreApplication before the tests run, so that worker threads can
// Synchronize with the main thread; it lives to the end.
#pragma once

#include <QCoreApplication>

namespace kvtest {

inline QCoreApplication* const CoreApplication = [] {
    static int argc = 1;
    static char name[] = "kvtest";
    static char* argv[] = {name, nullptr};
    return QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
}();

}  // namespace kvtest
