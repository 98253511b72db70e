/*
 * Callers get the one shared drawing counter by reference; pumping does nothing without an
 * application object.
 */
#include "shell/app/MessagePump.h"

#include "platform/ui/EventPump.h"

#include <QCoreApplication>

namespace vistrel {

int& DrawingInProgress()
{
    static int count = 0;
    return count;
}

void PumpMessages()
{
    if (QCoreApplication::instance())
        ui::PumpEvents(QEventLoop::AllEvents);
}

}  // namespace vistrel
