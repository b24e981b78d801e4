/*
 * Loads the engine module at run time, from the file beside the program when it exists and
 * otherwise through the system's library search, then checks its entry point and version. Any
 * failure raises Exception. WebEngineModule keeps the first module that loads, and loaded records
 * that load for WebEngineLoaded.
 */
#include "WebEngineSide.h"

#include "Exception.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <atomic>
#include <dlfcn.h>

namespace {

std::atomic<bool> loaded{false};

const TWebEngineModule* LoadModule()
{
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kWebEngineModuleFile);
    const std::string path = QFileInfo::exists(beside) ? beside.toStdString() : std::string(kWebEngineModuleFile);
    // RTLD_NOW resolves every symbol now, so an unresolved one fails this dlopen instead of a
    // later call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        throw Exception("无法加载浏览器组件，网页无法显示（" + std::string(error ? error : path) + "）");
    }
    using TEntry = const TWebEngineModule* (*)();
    auto entry = reinterpret_cast<TEntry>(dlsym(handle, kWebEngineModuleEntry));
    const TWebEngineModule* module = entry ? entry() : nullptr;
    // A missing entry point, a null answer and another version are all refused; loaded stays
    // false.
    if (!module || module->Version != kWebEngineModuleVersion)
        throw Exception("浏览器组件与本程序不符，网页无法显示（" + path + "）");
    loaded = true;
    return module;
}

}  // namespace

const TWebEngineModule& WebEngineModule()
{
    // Loaded once; a failed load is tried again at the next use. The module stays for the process's life.
    static const TWebEngineModule* module = nullptr;
    if (!module)
        module = LoadModule();
    return *module;
}

bool WebEngineLoaded() { return loaded; }
