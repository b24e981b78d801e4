/*
 * Wraps a message number and two parameters in one registered Qt event type and delivers it
 * synchronously, returning the Result the receiver set; a null target returns 0.
 */
#include "Messages.h"

#include <QCoreApplication>

TMessage::TMessage(unsigned msg, std::intptr_t wParam, std::intptr_t lParam)
    : QEvent(EventType()), Msg(msg), WParam(wParam), LParam(lParam)
{
}

QEvent::Type TMessage::EventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

std::intptr_t SendMessage(QObject* target, unsigned msg, std::intptr_t wParam, std::intptr_t lParam)
{
    if (!target)
        return 0;
    TMessage message(msg, wParam, lParam);
    QCoreApplication::sendEvent(target, &message);
    return message.Result;
}
