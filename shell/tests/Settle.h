#pragma once
// Letting the running program handle its events for a while, as the
// whole-program tests do after a click or a command.

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace vistrel::testing {

// Lets the program handle its events for `ms` milliseconds.
inline void Settle(int ms = 100)
{
    const QDeadlineTimer until(ms);
    while (!until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace vistrel::testing
