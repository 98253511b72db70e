#include "editing/ObjectFitting.h"

#include "editing/Snapping.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"

#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {

    constexpr double kSpeedTolerance = 1e-6;

    bool IsUnitSpeed(double speed) { return std::fabs(speed - 1.0) <= kSpeedTolerance; }

    // The source's length in sample frames: both channels of a stereo track
    // count in its length.
    double FittingSourceFrames(const PlayListEntry& object)
    {
        const SampleInfo* track = object.sourceTrack;
        if (!track)
            return 0.0;
        return double(track->length) / double(std::max(track->channels, 1));
    }

} // namespace

double SourceLengthAtSpeed(const PlayListEntry& object)
{
    double const frames = FittingSourceFrames(object);
    double const speed = GetEntrySpeed(&object);
    return IsUnitSpeed(speed) ? frames : frames / speed;
}

void FitObjectToSource(ProjektInfo* project, PlayListEntry* object)
{
    if (!project || !object)
        return;
    double const speed = GetEntrySpeed(object);
    bool const video = object->sourceTrack && (object->sourceTrack->sampleFlags & kSampleVideo);
    if ((!video || IsUnitSpeed(speed)) && object->sourceStart != 0) {
        int32_t const lead = SnapToTimeGrid(*project, object->start - object->sourceStart, kRoundNearest);
        object->sourceStart = object->start - lead;
    }
    int32_t const keptSourceEnd = object->sourceEnd;
    object->sourceEnd = object->sourceStart + object->end - object->start;
    if (object->flags & (kEntryLoop | kEntryOwnStretch))
        return;
    if ((object->flags3 & kEntrySourceEndIsEnd) && object->sourceEnd > keptSourceEnd) {
        object->sourceEnd = keptSourceEnd;
        object->end = object->start + keptSourceEnd - object->sourceStart;
    }
    if (IsUnitSpeed(speed))
        return;
    double const frames = FittingSourceFrames(*object);
    if (object->sourceTrack && frames < speed * object->sourceEnd) {
        object->sourceEnd = FramesAtSpeed(int64_t(frames), speed);
        object->end = object->start + object->sourceEnd - object->sourceStart;
    }
}

} // namespace vistrel
