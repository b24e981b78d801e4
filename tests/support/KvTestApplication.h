// The application object of a test or benchmark program. The headers a test includes ask for the kind they need
// (KvCoreTest.h, KvGuiTest.h, KvControlsTest.h) while the program loads; its main makes the most capable kind asked
// for before the first case, and at the end ends the units that hold windows while the application still stands,
// as the program's own main does. Nothing makes a Qt object at static initialisation.
#pragma once

#include <QCoreApplication>

namespace kvtest {

enum class ApplicationKind { Core = 1, Gui = 2, Controls = 3 };
using ApplicationMaker = QCoreApplication* (*)(int& argc, char** argv);

template <class Application>
QCoreApplication* MakeApplication(int& argc, char** argv)
{
    return new Application(argc, argv);
}

// Records what a test needs; answers true, for use in an initialiser.
bool AskForApplication(ApplicationKind kind, ApplicationMaker make);
// Makes the application asked for (offscreen unless QT_QPA_PLATFORM says otherwise), once; null when none was.
QCoreApplication* StartApplication();
// The ends of the units whose objects must go before the application does (the skin registry and its hint
// window, when the program links the skin).
void EndUnits();
// Deletes the application, as the program's own main does when it returns: the browser engine stops its threads
// there, before the exit handlers free what they use.
void EndApplication();

} // namespace kvtest
