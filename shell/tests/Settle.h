#pragma once
// Letting the running program handle its events for a while, as the
// whole-program tests do after a click or a command.

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace vistrel::testing {

// Lets the program handle its events for `ms` milliseconds, and what was
// posted before the call in any case: on a busy machine the time may be
// gone before the first pass.
inline void Settle(int ms = 100)
{
    const QDeadlineTimer until(ms);
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    while (!until.hasExpired());
}

} // namespace vistrel::testing
