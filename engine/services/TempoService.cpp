#include "engine/services/TempoService.h"

namespace vistrel {

namespace {

    TempoService s_defaultTempo;
    TempoService* s_tempoService = nullptr;

} // namespace

void TempoService::ResetStretchEngine(void*) { }

void TempoService::ReleaseStretchEngine(void*) { }

TempoService& Tempo() { return s_tempoService ? *s_tempoService : s_defaultTempo; }

void RegisterTempoService(TempoService* service) { s_tempoService = service; }

} // namespace vistrel
