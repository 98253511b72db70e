#include "engine/services/EffectsService.h"

namespace vistrel {

namespace {

    EffectsService s_defaultEffects;
    EffectsService* s_effectsService = nullptr;

} // namespace

void EffectsService::FreeObjectFxPair(PlayListEntry&) { }

void EffectsService::ReleaseObjectMediaStream(void**) { }

EffectsService& Effects() { return s_effectsService ? *s_effectsService : s_defaultEffects; }

void RegisterEffectsService(EffectsService* service) { s_effectsService = service; }

} // namespace vistrel
