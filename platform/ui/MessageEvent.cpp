/*
 * Registers one Qt event type on first use and gives it to the message events, so that receivers
 * can recognise them.
 */
#include "platform/ui/MessageEvent.h"

namespace ui {

QEvent::Type MessageEvent::EventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

MessageEvent::MessageEvent(win::UINT message_, WPARAM wParam_, LPARAM lParam_)
    : QEvent(EventType())
    , message(message_)
    , wParam(wParam_)
    , lParam(lParam_)
{
}

} // namespace ui
