#pragma once
// Waiting in a test for what the explorer's threads and queued messages
// bring about, with the event loop running meanwhile.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace vistrel {

/// Runs the event loop until `done` says so; false when `limitMs`
/// milliseconds went by first.
inline bool WaitUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace vistrel
