/*
 * Connects the tempo service and the mixer to the stretch code: each method passes its arguments
 * on to a free function that does the work, and one static service object is what gets registered.
 */
#include "tempo/StretchMixExtensions.h"

#include "tempo/ObjectStretcher.h"
#include "tempo/ProjektStretching.h"

namespace vistrel {

namespace {

    StretchEngineService s_engine;

} // namespace

void StretchEngineService::ResetStretchEngine(void* engine) { ResetStretcherHandle(engine); }

void StretchEngineService::ReleaseStretchEngine(void* engine) { DestroyStretcherHandle(engine); }

int StretchEngineService::StretchProjektWithCore(ProjektInfo* source, ProjektInfo* destination, double factor)
{
    // The qualifier is needed: unqualified, the name would find this member and recurse without
    // end.
    return vistrel::StretchProjektWithCore(source, destination, factor);
}

int StretchEngineService::StretchProjektByBeatMarkers(
    ProjektInfo* source, ProjektInfo* destination, double factor, bool detect)
{
    return vistrel::StretchProjektByBeatMarkers(source, destination, factor, detect);
}

bool StretchMixExtensions::StretchBlock(EntryPlayState* state, PlayListEntry* object)
{
    return StretchObjectBlock(state, object) > 0;
}

void InstallObjectStretching(bool install) { RegisterTempoService(install ? &s_engine : nullptr); }

} // namespace vistrel
