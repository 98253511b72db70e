/*
 * Plays a short range from a position while a key is held. The running flag ties the two halves
 * together: a second start during a preview does nothing, and a stop without one returns false and
 * touches nothing.
 */
#include "audio/KeyPreview.h"

#include "editing/Markers.h"
#include "editing/Ranges.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/AudioService.h"
#include "engine/services/ShellService.h"
#include "engine/services/VideoService.h"

#include <algorithm>
#include <climits>

namespace vistrel {

namespace {

    bool s_running = false;
    int32_t s_length = 0;

} // namespace

void StartScrubAtStartCursor(ProjektInfo* project, int32_t length, int32_t position)
{
    if (!project || s_running)
        return;
    s_running = true;
    s_length = length;
    Video().RenderVideoFrame(project, position);
    BlockRange range = project->markedRange;
    range.start = position;
    // The sum is formed in 64 bits and clamped, so a position near the top of the 32-bit range
    // ends at INT32_MAX instead of overflowing.
    range.end = int32_t(std::clamp<int64_t>(int64_t(position) + length, INT32_MIN, INT32_MAX));
    SetRange(project, range);
    Shell().RedrawMarkers(project);
    Audio().StartPlayback(project, false);
}

bool StopScrubAtStartCursor(ProjektInfo* project)
{
    if (!s_running)
        return false;
    s_running = false;
    // The short range may have played out before the key is released.
    if (Audio().IsPlaying()) {
        Audio().StopPlayback();
        Audio().ClearSpaceStopLatch();
    }
    if (project) {
        // Takes the range's start as it is now, so steps made during the preview are kept.
        if (PlayListEntry* start = FindCursorEntry(project, "S"))
            SetCursorEntryPos(project, start, project->markedRange.start);
        Shell().RedrawMarkers(project);
    }
    return true;
}

bool KeyPreviewRunning() { return s_running; }

// Keeps the last length after the preview has ended; KeyPreviewRunning tells whether it still
// applies.
int32_t KeyPreviewLength() { return s_length; }

} // namespace vistrel
