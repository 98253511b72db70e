/*
 * Counts the living ExportRun objects, so that overlapping exports share one stop request, which
 * is dropped only when the count returns to zero.
 */
#include "media/export/ExportRun.h"

namespace vistrel {

namespace {

    int s_runningExports = 0;
    bool s_stopRequested = false;

} // namespace

ExportRun::ExportRun() { ++s_runningExports; }

ExportRun::~ExportRun()
{
    if (--s_runningExports == 0)
        s_stopRequested = false;
}

bool ExportRunning() { return s_runningExports > 0; }

void RequestExportStop()
{
    if (s_runningExports > 0)
        s_stopRequested = true;
}

bool ExportStopRequested() { return s_stopRequested; }

} // namespace vistrel
