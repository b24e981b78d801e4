// Include in a GUI test's source: makes the QApplication (offscreen) before the tests run; it lives to the end.
#pragma once

#include <QApplication>
#include <cstdlib>

namespace kvtest {

inline QApplication* const GuiApplication = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "kvtest";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}();

} // namespace kvtest
