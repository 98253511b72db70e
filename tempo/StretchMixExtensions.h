#pragma once
// The stretch engine handed to the arrangement mixer: objects (and the
// master) whose play state selects the engine are played through it, and
// the engine's release and reset follow the play states' own.
//
// Thread: registration on the user-interface thread while nothing mixes.

#include "audio/MixExtensions.h"
#include "engine/services/TempoService.h"

namespace vistrel {

/// The mixer's extensions with the stretch engine; the arranger's
/// extensions derive from these so that one registration carries both.
class StretchMixExtensions : public MixExtensions {
public:
    /// One block of `state` through the object's engine (StretchObjectBlock).
    bool StretchBlock(EntryPlayState* state, PlayListEntry* object) override;
};

/// The tempo service's stretch engine: the release and reset of the
/// objects' engines and the offline stretches of a project. The tempo
/// library's commands (tempo/TempoCommands.h) derive from it, so that a job
/// that only mixes or stretches does not bring in their dialogs.
class StretchEngineService : public TempoService {
public:
    void ResetStretchEngine(void* engine) override;
    void ReleaseStretchEngine(void* engine) override;
    int StretchProjektWithCore(ProjektInfo* source, ProjektInfo* destination, double factor) override;
    int StretchProjektByBeatMarkers(ProjektInfo* source, ProjektInfo* destination, double factor, bool detect) override;
};

/// Registers (true) or takes back (false) the engine's release and reset
/// of the objects' play states (StretchEngineService), so that freeing or
/// seeking a play state frees or restarts its engine.
void InstallObjectStretching(bool install);

} // namespace vistrel
