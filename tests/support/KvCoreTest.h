// Include in an engine test's source: the program makes a QCoreApplication before the tests run, so that worker
// threads can Synchronize with the main thread; it lives to the end.
#pragma once

#include "KvTestApplication.h"

namespace kvtest {

inline const bool kCoreApplicationAsked = AskForApplication(ApplicationKind::Core, MakeApplication<QCoreApplication>);

}  // namespace kvtest
