#pragma once
// Rendering an object's effect pair away from playback: chain 0 pulls the
// object's sound through the playback subsystem's object fill function,
// chain 1 processes the result in place. The playback subsystem installs
// its fill function here, since it sits above this one.
//
// Thread: the user-interface thread, while the object does not play.

#include "AudioEffects/EffectFillSource.h"

#include <cstdint>

namespace vistrel {

struct PlayListEntry;

/// Fills the description of an object's fill source (the playback
/// subsystem's own words for the object).
using ObjectFillDescriber = void (*)(PlayListEntry& object, FillSourceDescription& description);

/// Installs the playback subsystem's object fill function and describer;
/// nulls remove them (offline rendering then fails).
void SetObjectFillSource(EffectFillCallback fill, ObjectFillDescriber describe);

/// Renders `bytes` of the object's effects from timeline position
/// `position` into `buffer` (formats as the effects take them: 6 is 16-bit
/// stereo). `bytes` on success; 0 for a null object or buffer, no bytes or a
/// position past the object's end (unless a reverb or echo of its pair is
/// on: its tail is rendered from silence after the end); -1 when the object's source is not the
/// one track of a wave project, when it has no pair or no chain 0, when no
/// fill function is installed or when chain 0 fails.
int32_t RenderObjectEffectsOffline(PlayListEntry* object, int32_t position, int32_t inputFormat,
    int32_t outputFormat, void* buffer, int32_t bytes);

} // namespace vistrel
