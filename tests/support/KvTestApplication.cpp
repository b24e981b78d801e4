#include "KvTestApplication.h"

#include <cstdlib>

// The skin registry's unit end, in programs that link the skin; without it the reference stays null.
void KvSkinManagerFinalization() __attribute__((weak));

namespace kvtest {

namespace {

struct TAsked {
    ApplicationKind kind = ApplicationKind::Core;
    ApplicationMaker make = nullptr;
};

TAsked& Asked()
{
    static TAsked asked;
    return asked;
}

} // namespace

bool AskForApplication(ApplicationKind kind, ApplicationMaker make)
{
    TAsked& asked = Asked();
    if (!asked.make || kind > asked.kind)
        asked = {kind, make};
    return true;
}

QCoreApplication* StartApplication()
{
    if (QCoreApplication::instance() || !Asked().make)
        return QCoreApplication::instance();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "kvtest";
    static char* argv[] = {name, nullptr};
    return Asked().make(argc, argv);
}

void EndUnits()
{
    if (KvSkinManagerFinalization)
        KvSkinManagerFinalization();
}

void EndApplication() { delete QCoreApplication::instance(); }

} // namespace kvtest
