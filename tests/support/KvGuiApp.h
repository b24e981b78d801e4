// Makes the offscreen application object of a GUI test program (one per program, living to its end). The platform
// stays the environment's when QT_QPA_PLATFORM is set (tests that run themselves under Xvfb).
#pragma once

#include <QApplication>
#include <cstdlib>

namespace kvtest {

template <class Application>
QApplication* MakeGuiApplication()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "kvtest";
    static char* argv[] = {name, nullptr};
    return new Application(argc, argv);
}

} // namespace kvtest
