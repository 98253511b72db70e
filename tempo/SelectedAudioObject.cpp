#include "tempo/SelectedAudioObject.h"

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

} // namespace vistrel
