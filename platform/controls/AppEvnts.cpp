/*
 * Connects the application-events component to the application. A message hook passes each message
 * the filter offers to OnMessage, and the Handled flag swallows it. A state-change connection
 * raises OnDeactivate when the application stops being active. The destructor removes both, so
 * neither callback can reach a freed component.
 */
#include "AppEvnts.h"

#include <QGuiApplication>

#include "Forms.h"

TApplicationEvents::TApplicationEvents(TComponent* owner) : TComponent(owner)
{
    hook_ = AddMessageHook([this](TMsg& message) {
        // A copy of the handler: the handler may free this component (a pop-up closing itself).
        const TMessageEvent handler = OnMessage;
        bool handled = false;
        if (handler)
            handler(message, handled);
        return handled;
    });
    stateConnection_ = QObject::connect(qApp, &QGuiApplication::applicationStateChanged,
                                        [this](Qt::ApplicationState state) {
                                            try {
                                                // Any state other than active counts, so inactive,
                                                // hidden and suspended all raise the event.
                                                if (state != Qt::ApplicationActive && OnDeactivate)
                                                    OnDeactivate(this);
                                            } catch (...) {
                                                HandleEventException(this);
                                            }
                                        });
}

TApplicationEvents::~TApplicationEvents()
{
    RemoveMessageHook(hook_);
    QObject::disconnect(stateConnection_);
}
