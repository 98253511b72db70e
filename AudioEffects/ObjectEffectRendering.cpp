#include "AudioEffects/ObjectEffectRendering.h"

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/AudioFXMainTavu.h"
#include "AudioEffects/EffectPairs.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"

namespace vistrel {

namespace {

    EffectFillCallback s_fill = nullptr;
    ObjectFillDescriber s_describe = nullptr;

    // The wave project whose only track is the object's source, or null.
    ProjektInfo* SingleTrackSource(const PlayListEntry& object)
    {
        if (!object.sourceTrack || !Engine())
            return nullptr;
        for (ListNode* n = FirstNode(&Engine()->waveProjekts); n; n = NextNode(n)) {
            auto* project = reinterpret_cast<ProjektInfo*>(n);
            if (reinterpret_cast<SampleInfo*>(FirstNode(&project->tracks)) == object.sourceTrack)
                return project->trackCount == 1 ? project : nullptr;
        }
        return nullptr;
    }

} // namespace

void SetObjectFillSource(EffectFillCallback fill, ObjectFillDescriber describe)
{
    s_fill = fill;
    s_describe = describe;
}

int32_t RenderObjectEffectsOffline(
    PlayListEntry* object, int32_t position, int32_t inputFormat, int32_t outputFormat, void* buffer, int32_t bytes)
{
    if (!object || !buffer || bytes <= 0)
        return 0;
    CAudioEffect** pair = ObjectFxPair(*object);
    // A reverb or echo that is on goes on sounding after the end: its tail
    // is rendered from silence, as far as the caller asks.
    if (position > object->end
        && !(pair && (ChainHasActiveTailEffectWhileMixing(pair[0]) || ChainHasActiveTailEffectWhileMixing(pair[1]))))
        return 0;
    if (!SingleTrackSource(*object) || !pair || !pair[0] || !s_fill || !s_describe)
        return -1;
    FillSourceDescription description {};
    s_describe(*object, description);
    if (pair[0]->RenderThroughEffect(
            buffer, bytes, &description, kFillSourceObject, position, inputFormat, outputFormat, s_fill)
        != 0)
        return -1;
    // Offline the later chains run without their lock: nothing else plays them.
    for (int32_t i = 1; i < kEffectPairCount; ++i) {
        CAudioEffect* chain = pair[i];
        if (!chain)
            continue;
        if (!chain->HasFlags(EFFECT_LOCAL_PLAYING)) {
            chain->SetFormat(4, outputFormat);
            chain->SetFormat(5, outputFormat);
            chain->LocalPlayStart();
        }
        chain->ProcessInPlace(buffer, bytes);
    }
    return bytes;
}

} // namespace vistrel
