// Include first in the menu tests: the offscreen platform gets two screens, 1920 x 1080 at (0, 0) and 1280 x 1024
// right of it, before the application object is made. A platform the environment chose otherwise stays.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include "KvTestSupport.h"

namespace kvtest {

inline const bool MenuTestScreens = [] {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && std::strcmp(platform, "offscreen") != 0)
        return false;
    const std::string config = SourceDir() + "/tests/skin/data/menu-screens.json";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    return true;
}();

} // namespace kvtest
