/*
 * Works out how many samples one video frame lasts and moves the range start by that amount.
 * StepStartByVideoFrame looks up the video object under the range start, takes the step from
 * VideoFrameStep, moves the start and the "S" marker, and then syncs, redraws and renders.
 * VideoFrameStep also sets the program's frame rate in the video service, and that rate stays set
 * after the call.
 */
#include "editing/VideoFrameStep.h"

#include "editing/EffectParameters.h"
#include "editing/Markers.h"
#include "editing/RangesTrackViews.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/PicturesService.h"
#include "engine/services/ShellService.h"
#include "engine/services/VideoService.h"

#include <algorithm>

namespace vistrel {

namespace {

    constexpr double kDefaultFrameRate = 25.0;
    constexpr int32_t kHalfSpeedKey = 56;
    constexpr int32_t kDoubleSpeedKey = 57;

    bool IsVideoObject(const PlayListEntry* object)
    {
        return object->sourceTrack && (object->sourceTrack->sampleFlags & kSampleVideo);
    }

    /// The first video object, tracks in order, with start <= position <= end.
    PlayListEntry* VideoObjectAt(ProjektInfo* project, int32_t position)
    {
        for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
            for (ListNode* o = FirstNode(&AsTrack(t)->playList); o; o = NextNode(o)) {
                PlayListEntry* object = AsEntry(o);
                // Both ends count, so where two objects meet, the one found first is taken.
                if (IsVideoObject(object) && object->start <= position && position <= object->end)
                    return object;
            }
        return nullptr;
    }

} // namespace

int32_t VideoFrameStep(ProjektInfo* project, PlayListEntry* object)
{
    if (!project)
        return 0;
    // Set first, so that a source without a usable rate leaves the default in force.
    Video().SetProgramFrameRate(kDefaultFrameRate);
    if (!object || !IsVideoObject(object))
        return int32_t(project->rate / kDefaultFrameRate);
    ProjektStreamInfo info;
    if (object->sourceProjekt && Pictures().GetVideoStreamInfo(*object->sourceProjekt, info) && info.rate > 0)
        Video().SetProgramFrameRate(info.rate);
    // At 44100 samples and 25 frames per second the step is 1764. The half-speed switch makes it
    // 3528, and an object speed of 2 brings it back to 1764.
    int32_t step = int32_t(project->rate / Video().ProgramFrameRate() + 0.5);
    if (IsObjectEffectOn(object, kDoubleSpeedKey))
        step /= 2;
    if (IsObjectEffectOn(object, kHalfSpeedKey))
        step *= 2;
    return int32_t(step / GetEntrySpeed(object) + 0.5);
}

void StepStartByVideoFrame(ProjektInfo* project, int32_t direction)
{
    if (!project)
        return;
    int32_t const step = VideoFrameStep(project, VideoObjectAt(project, project->markedRange.start));
    // A reference into the project, so the assignment below already moves the marked range.
    int32_t& start = project->markedRange.start;
    start = direction < 0 ? std::max(0, start - step) : start + step;
    if (PlayListEntry* marker = FindCursorEntry(project, "S")) {
        marker->flags &= ~kEntryAutoMarker;
        // Kept before the marker moves, since the cursor line has to be drawn for both the new and
        // the old position.
        int32_t const old = marker->start;
        SetCursorEntryPos(project, marker, start);
        if (old != start)
            DrawCursorLine(project, start, old);
    }
    SyncRangeFromMarkers(project);
    Shell().RedrawMarkers(project);
    Video().RenderVideoFrame(project, project->markedRange.start);
}

} // namespace vistrel
