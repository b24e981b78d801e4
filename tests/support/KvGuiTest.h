// Include in a GUI test's source: the program makes a QApplication (offscreen) before the tests run; it lives to the
// end.
#pragma once

#include <QApplication>

#include "KvTestApplication.h"

namespace kvtest {

inline const bool kGuiApplicationAsked = AskForApplication(ApplicationKind::Gui, MakeApplication<QApplication>);

} // namespace kvtest
