#pragma once
// Whether a user's export runs, and a request that it stop. An export runs
// on the user-interface thread and lets waiting events through while it
// renders; a window that would take the slideshow away under it (closing
// the main window) asks it to stop instead and waits until it has returned.
//
// Thread: the user-interface thread.

namespace vistrel {

/// Marks a user's export as running for as long as it lives; the last one
/// to end forgets a stop request.
class ExportRun {
public:
    ExportRun();
    ~ExportRun();
    ExportRun(const ExportRun&) = delete;
    ExportRun& operator=(const ExportRun&) = delete;
};

/// True while an export runs.
bool ExportRunning();
/// Asks the running export to stop after its frame, as its Cancel button
/// does; nothing when none runs.
void RequestExportStop();
/// True once the running export was asked to stop.
bool ExportStopRequested();

} // namespace vistrel
