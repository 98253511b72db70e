/*
 * Finds the audio object a tempo tool works on and lets the tool handle it unstretched.
 * ResetObjectStretch copies speed, stretch kind and positions into a StretchBackup before changing
 * them, and RestoreObjectStretch writes that copy back. The backup belongs to the object it was
 * taken from, and the caller keeps the two together.
 */
#include "tempo/SelectedAudioObject.h"

#include "editing/ObjectDrag.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"

namespace vistrel {

PlayListEntry* FindSelectedAudioObject(const ProjektInfo* project)
{
    if (!project)
        return nullptr;
    constexpr int32_t kAudioKinds = 0x23;
    constexpr int32_t kPlaceholders = kSamplePicture | kSampleVideo | kSampleMidi;
    for (const ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        for (const ListNode* o = FirstNode(&AsTrack(t)->playList); o; o = NextNode(o)) {
            auto* object = const_cast<PlayListEntry*>(AsEntry(o));
            const SampleInfo* source = object->sourceTrack;
            if ((object->flags & kEntrySelected) && source && (source->sampleFlags & kAudioKinds)
                && !(source->sampleFlags & kPlaceholders) && object->sourceProjekt)
                return object;
        }
    return nullptr;
}

StretchBackup ResetObjectStretch(ProjektInfo* project, PlayListEntry* object)
{
    StretchBackup backup;
    // A speed of 0 counts as unstretched, like 1. The backup then stays untaken, and
    // RestoreObjectStretch does nothing with it.
    if (!object || object->playState.speed == 0.0 || object->playState.speed == 1.0)
        return backup;
    backup.taken = true;
    backup.speed = object->playState.speed;
    backup.stretchKind = object->playState.stretchKind;
    backup.start = object->start;
    backup.end = object->end;
    backup.sourceStart = object->sourceStart;
    backup.sourceEnd = object->sourceEnd;
    backup.loopStart = object->loopStart;
    backup.loopEnd = object->loopEnd;
    // The positions are already in the backup here, because this call may move them; copying later
    // would save the unstretched values.
    ApplyStretchFactor(project, object, 1.0f, 0.0f);
    object->playState.speed = 1.0;
    object->playState.stretchKind = 0;
    return backup;
}

void RestoreObjectStretch(PlayListEntry* object, const StretchBackup& backup)
{
    if (!object || !backup.taken)
        return;
    // The saved values go back as they were, without recomputing from the factor, so no rounding
    // creeps in.
    object->playState.speed = backup.speed;
    object->playState.stretchKind = backup.stretchKind;
    object->start = backup.start;
    object->end = backup.end;
    object->sourceStart = backup.sourceStart;
    object->sourceEnd = backup.sourceEnd;
    object->loopStart = backup.loopStart;
    object->loopEnd = backup.loopEnd;
}

} // namespace vistrel
