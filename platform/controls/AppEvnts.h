// Stands in for the class library's application-events component: a component that sees every message of the
// application's queue and hears when the application loses activation.
#pragma once

#include <QMetaObject>
#include <functional>

#include "Controls.h"

using TMessageEvent = std::function<void(TMsg& message, bool& handled)>;

class TApplicationEvents : public TComponent {
public:
    explicit TApplicationEvents(TComponent* owner);
    ~TApplicationEvents() override;

    TMessageEvent OnMessage; // before delivery; Handled swallows the message
    TNotifyEvent OnDeactivate;

private:
    int hook_ = 0;
    QMetaObject::Connection stateConnection_;
};
