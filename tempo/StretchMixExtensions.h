#pragma once
// The stretch engine handed to the arrangement mixer: objects (and the
// master) whose play state selects the engine are played through it, and
// the engine's release and reset follow the play states' own.
//
// Thread: registration on the user-interface thread while nothing mixes.

#include "audio/MixExtensions.h"

namespace vistrel {

/// The mixer's extensions with the stretch engine; the arranger's
/// extensions derive from these so that one registration carries both.
class StretchMixExtensions : public MixExtensions {
public:
    /// One block of `state` through the object's engine (StretchObjectBlock).
    bool StretchBlock(EntryPlayState* state, PlayListEntry* object) override;
};

/// Registers (true) or takes back (false) the engine's release and reset
/// of the objects' play states (TempoService), so that freeing or seeking a
/// play state frees or restarts its engine.
void InstallObjectStretching(bool install);

} // namespace vistrel
