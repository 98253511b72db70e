#include "shell/app/MessagePump.h"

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
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace vistrel
