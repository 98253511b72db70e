#pragma once
// Letting the running program handle its events for a while, as the
// whole-program tests do after a click or a command.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>

namespace vistrel::testing {

// Lets the program handle its events for `ms` milliseconds, and what was
// posted before the call in any case: on a busy machine the time may be
// gone before the first pass. Between events the test sleeps (a timer
// wakes it at the end) rather than asking for events in a loop, which would
// take a core from the program's own threads it waits for. The wake is
// precise and set again for what is left: a coarse timer may fire a little
// before the end, and the wait would then sleep on until the program's next
// event, in an idle window many seconds away.
inline void Settle(int ms = 100)
{
    const QDeadlineTimer until(ms, Qt::PreciseTimer);
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    do {
        if (!wake.isActive())
            wake.start(std::max<int>(1, int(until.remainingTime())));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    } while (!until.hasExpired());
}

// Lets the program handle its events until `done()` holds or `ms`
// milliseconds have passed, and says whether it holds. It is looked at after
// each event and every 10 ms (the program's threads change some of what a
// test waits for without an event); in between the test sleeps.
template <typename Done>
bool SettleUntil(Done&& done, int ms)
{
    const QDeadlineTimer until(ms);
    QTimer look;
    look.start(10);
    while (!done() && !until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

} // namespace vistrel::testing
