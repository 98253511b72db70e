#include "engine/services/EffectsService.h"

namespace vistrel {

namespace {

    EffectsService s_defaultEffects;
    EffectsService* s_effectsService = nullptr;

} // namespace

void EffectsService::FreeObjectFxPair(PlayListEntry&) { }

void EffectsService::ReleaseObjectMediaStream(void**) { }

void* EffectsService::CopyEffectPair(const void*, int32_t, int32_t) { return nullptr; }

void EffectsService::CopyPlugInGraph(ProjektInfo*, const void*, void**) { }

EffectsService& Effects() { return s_effectsService ? *s_effectsService : s_defaultEffects; }

void RegisterEffectsService(EffectsService* service) { s_effectsService = service; }

} // namespace vistrel
