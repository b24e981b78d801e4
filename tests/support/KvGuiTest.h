// Include in a GUI test's source: makes the QApplication (offscreen) before the tests run; it lives to the end.
#pragma once

#include "KvGuiApp.h"

namespace kvtest {

inline QApplication* const GuiApplication = MakeGuiApplication<QApplication>();

} // namespace kvtest
