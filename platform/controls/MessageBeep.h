// Stands in for the platform's message beep: every kind sounds the one system beep here; tests hear which kind.
#pragma once

#include <functional>

// The kinds of beep (the message box's sound types).
constexpr unsigned MB_OK = 0x00, MB_ICONHAND = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONASTERISK = 0x40;

// Sounds the system beep (QApplication::beep) for a beep of that kind.
void MessageBeep(unsigned type);

// Hears every beep before it sounds (tests); an empty hook hears nothing.
using TMessageBeepHook = std::function<void(unsigned type)>;
void SetMessageBeepHook(TMessageBeepHook hook);
