/*
 * Reads flag words, list links and settings for the arrangement drawing, changing none of them.
 * Where a pointer is tested, null gives a neutral answer: no flags, no neighbour, or speed 1.
 */
#include "shell/arranger/ArrangerFlags.h"

#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"

#include <cmath>
#include <iterator>

namespace vistrel {

namespace {
    constexpr uint32_t kEntryPictureEffects = 0x40000000;
}

int32_t DisplayFlags(const ProjektInfo* project)
{
    if (!project)
        return 0;
    const int32_t type = project->displayType;
    // The type comes from the project unchecked and indexes a fixed table, so values outside it
    // are turned away before the read.
    if (type < 0 || type >= int32_t(std::size(Settings().DisplayFlagTable)))
        return 0;
    return Settings().DisplayFlagTable[type];
}

PlayListEntry* NextObject(const PlayListEntry* object)
{
    return object ? AsEntry(NextNode(&object->node)) : nullptr;
}

PlayListEntry* PrevObject(const PlayListEntry* object)
{
    return object ? AsEntry(PrevNode(&object->node)) : nullptr;
}

PlayListEntry* FirstObject(const SampleInfo* track)
{
    return track ? AsEntry(FirstNode(&track->playList)) : nullptr;
}

bool IsSimpleMode() { return (Settings().Flags2 & kFlags2SimpleMode) != 0; }

int32_t SourceFlags(const PlayListEntry* object)
{
    return object && object->sourceTrack ? object->sourceTrack->sampleFlags : 0;
}

double ObjectSpeed(const PlayListEntry* object)
{
    if (!object)
        return 1.0; // a wave project's own content plays at its rate
    const float speed = object->playState.speed;
    // Zero, negative, infinite and NaN speeds fall back to 1, so the result is finite and above
    // zero.
    return speed > 0.0f && std::isfinite(speed) ? double(speed) : 1.0;
}

// Needs a non-null object; the pointer is not tested.
bool HasPictureEffects(const PlayListEntry* object) { return (object->flags4 & kEntryPictureEffects) != 0; }

} // namespace vistrel
