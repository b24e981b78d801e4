// A program folder of a test's own for database tests: the engine library and a copy of the ready-made database.
#pragma once

#include "KvTestSupport.h"

#include <string>

namespace kvtest {

// The build's key of the ready-made database (the default of the setting).
std::string DatabaseKey();

class DatabaseFolder {
public:
    // Copies "libKvDbEngine.so" and "KvUseData.DB" from the build's program folder.
    DatabaseFolder();
    const std::string& Path() const { return dir_.Path(); }
    std::string File(const std::string& name) const { return dir_.File(name); }
    std::string Engine() const { return dir_.File("libKvDbEngine.so"); }
    std::string Database() const { return dir_.File("KvUseData.DB"); }

private:
    TempDir dir_;
};

}  // namespace kvtest
