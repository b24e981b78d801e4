// Stands in for window messages: an event that carries a message number and two parameters, sent synchronously.
#pragma once

#include <QEvent>
#include <QObject>
#include <cstdint>

constexpr unsigned WM_USER = 0x0400;

class TMessage : public QEvent {
public:
    TMessage(unsigned msg, std::intptr_t wParam = 0, std::intptr_t lParam = 0);
    static QEvent::Type EventType(); // the one event type of every message

    unsigned Msg;
    std::intptr_t WParam;
    std::intptr_t LParam;
    std::intptr_t Result = 0;
};

// Delivers the message to the target before returning (like SendMessage) and gives back its Result.
std::intptr_t SendMessage(QObject* target, unsigned msg, std::intptr_t wParam = 0, std::intptr_t lParam = 0);
