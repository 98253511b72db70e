#pragma once
// Letting the waiting events through from inside a long job (a pass, a
// take, a transfer) that runs in an event handler. Each such pump is counted,
// with the level of the message loop it runs in, so that the end of the
// program can tell whether it is back in the outermost loop: whatever a job
// works on must not be closed under it, and a menu or dialog opened above
// the job is ended before the job.
//
// Thread: the user-interface thread.

#include <QEventLoop>

namespace ui {

/// Processes the events waiting now (for at most `maxMs` when above 0) and
/// returns; counted while it runs.
void PumpEvents(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents, int maxMs = 0);

/// True while a PumpEvents runs on the user-interface thread, or a job
/// that runs from the message loop itself is under way.
bool PumpRunning();

/// A long job that runs from the outermost message loop itself, without a
/// pump (a take, recorded buffer by buffer as the input delivers them),
/// counts as running between these calls, which come in pairs.
void BeginLoopJob();
void EndLoopJob();

/// The message loop level (QThread::loopLevel) the innermost running pump
/// was entered in; 0 when none runs. A loop above it (a menu, a dialog, a
/// drag) was opened by the job.
int InnermostPumpLoopLevel();

} // namespace ui
