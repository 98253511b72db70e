/*
 * Keeps an object's source range in step with its place on the timeline and shortens the object
 * where its source runs out. Fitting first aligns the source start to the time grid, then derives
 * the source end from the object's length, and last applies the limits, which looped and stretched
 * objects skip. Source positions count at the object's speed, so source lengths are converted
 * before use.
 */
#include "editing/ObjectFitting.h"

#include "editing/ObjectDrag.h"
#include "editing/Snapping.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"

#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {

    bool FitSpeedIsOne(double speed) { return std::fabs(speed - 1.0) < 1e-6; }

    // The source track's length in sample frames: both channels of a stereo
    // track count in its length.
    int32_t FitSourceFrames(const PlayListEntry* object)
    {
        const SampleInfo* track = object->sourceTrack;
        if (!track)
            return 0;
        // A stereo track of length 192000 has 96000 frames; the lower bound of 1 prevents a
        // division by zero.
        return int32_t(track->length / std::max(1, track->channels));
    }

    // Trims change the speed of such an object instead of its source range.
    bool FitStretches(const PlayListEntry* object)
    {
        return (MouseMode() & kMouseModeStretch) != 0 || (object->flags & kEntryOwnStretch) != 0;
    }

} // namespace

int32_t SourceLengthAtSpeed(const PlayListEntry* object)
{
    if (!object)
        return 0;
    double const speed = GetEntrySpeed(object);
    int32_t const frames = FitSourceFrames(object);
    return FitSpeedIsOne(speed) ? frames : FramesAtSpeed(frames, speed);
}

void FitObjectToSource(ProjektInfo* project, PlayListEntry* object)
{
    if (!project || !object)
        return;
    double const speed = GetEntrySpeed(object);
    bool const video = object->sourceTrack && (object->sourceTrack->sampleFlags & kSampleVideo);
    if ((!video || FitSpeedIsOne(speed)) && object->sourceStart != 0) {
        // Snaps the timeline position where the source would begin, not the object itself. With a
        // grid of 1920, start 10000 and source start 3000 put it at 7000, which snaps to 7680, so
        // the source start becomes 2320.
        int32_t const lead = SnapToTimeGrid(*project, object->start - object->sourceStart, kRoundNearest);
        object->sourceStart = object->start - lead;
    }
    // Saved before the next line overwrites it, since the limit below compares against the old
    // end.
    int32_t const kept = object->sourceEnd;
    object->sourceEnd = object->sourceStart + object->end - object->start;
    if ((object->flags & kEntryLoop) || FitStretches(object))
        return;
    if ((object->flags3 & kEntryEndAtSourceEnd) && object->sourceEnd > kept) {
        object->sourceEnd = kept;
        // With start 1000, source start 0 and a kept end of 5000, an object reaching to 7000 is
        // cut back to 6000.
        object->end = object->start + kept - object->sourceStart;
    }
    if (FitSpeedIsOne(speed))
        return;
    int32_t const frames = FitSourceFrames(object);
    // For 96000 frames at speed 2, a source end of 60000 would need 120000 frames, so source end
    // and object end are both pulled in.
    if (double(frames) < speed * object->sourceEnd) {
        object->sourceEnd = FramesAtSpeed(frames, speed);
        object->end = object->start + object->sourceEnd - object->sourceStart;
    }
}

} // namespace vistrel
