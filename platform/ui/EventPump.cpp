#include "platform/ui/EventPump.h"

#include <QCoreApplication>
#include <QThread>

#include <vector>

namespace ui {

namespace {

    // The loop level of each running pump, the innermost last.
    std::vector<int>& RunningPumps()
    {
        // Never destroyed: a pump may still run when the program is ended
        // from inside it (exit from the window system's plug-in).
        static auto* levels = new std::vector<int>;
        return *levels;
    }

    int s_loopJobs = 0;

} // namespace

void PumpEvents(QEventLoop::ProcessEventsFlags flags, int maxMs)
{
    if (!QCoreApplication::instance())
        return;
    std::vector<int>& pumps = RunningPumps();
    pumps.push_back(QThread::currentThread()->loopLevel());
    if (maxMs > 0)
        QCoreApplication::processEvents(flags, maxMs);
    else
        QCoreApplication::processEvents(flags);
    pumps.pop_back();
}

bool PumpRunning() { return !RunningPumps().empty() || s_loopJobs > 0; }

void BeginLoopJob() { ++s_loopJobs; }

void EndLoopJob()
{
    if (s_loopJobs > 0)
        --s_loopJobs;
}

int InnermostPumpLoopLevel()
{
    const std::vector<int>& pumps = RunningPumps();
    return pumps.empty() ? 0 : pumps.back();
}

} // namespace ui
