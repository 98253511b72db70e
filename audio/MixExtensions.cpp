/*
 * Supplies the mixer's extension points with defaults that work before anything is registered.
 * TheMixExtensions chooses between the registered object and the defaults on each call, so a
 * registration takes effect at the next call.
 */
#include "audio/MixExtensions.h"

#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"

namespace vistrel {

namespace {
    MixExtensions s_defaults;
    MixExtensions* s_registered = nullptr;
}

void MixExtensions::CalcTrackCrossfades(ProjektInfo*, SampleInfo* track)
{
    if (!track)
        return;
    for (ListNode* n = FirstNode(&track->playList); n; n = NextNode(n)) {
        // The cast needs the list node to be the first member of PlayListEntry.
        auto* object = reinterpret_cast<PlayListEntry*>(n);
        // Overwrites the effective values on every call, so crossfades computed earlier by a
        // registered extension do not linger.
        object->displayEnd = object->end;
        object->drawnFadeIn = object->fadeIn;
        object->drawnFadeOut = object->fadeOut;
    }
}

bool MixExtensions::StretchBlock(EntryPlayState*, PlayListEntry*) { return false; }

int32_t MixExtensions::MixMidiObject(MixUnit*, ProjektInfo*, PlayListEntry*, int32_t, int32_t, int32_t, int16_t*)
{
    return 1;
}

void MixExtensions::MidiLoopJump(ProjektInfo*, int32_t, int32_t) { }

MixExtensions& TheMixExtensions() { return s_registered ? *s_registered : s_defaults; }

void RegisterMixExtensions(MixExtensions* extensions) { s_registered = extensions; }

} // namespace vistrel
