/*
 * Sounds the one system beep for every kind, after any installed hook has heard the kind.
 */
#include "MessageBeep.h"

#include <QApplication>

namespace {

TMessageBeepHook& Hook()
{
    static TMessageBeepHook hook;
    return hook;
}

} // namespace

void MessageBeep(unsigned type)
{
    if (Hook())
        Hook()(type);
    QApplication::beep();
}

void SetMessageBeepHook(TMessageBeepHook hook) { Hook() = std::move(hook); }
