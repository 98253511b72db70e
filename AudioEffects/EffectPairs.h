#pragma once
// The effect pairs of arrangement objects and projects: two effect chains,
// chain 0 rendered in pull mode from the object's (or the master mix's)
// fill function and chain 1 processing the result in place. Their default
// contents, creation and release, and keeping them at their defaults.
//
// Thread: the user-interface thread. Whoever frees or replaces a pair entry
// that playback may be using holds the engine lock; the functions here that
// release entries take it themselves.

#include <cstdint>

namespace vistrel {

class CAudioEffect;
struct PlayListEntry;
struct ProjektInfo;

constexpr int32_t kEffectPairCount = 2;

/// The default type ids of each chain of a pair (0: none).
extern const int32_t kProjectDefaultEffects[kEffectPairCount][4];
extern const int32_t kObjectDefaultEffects[kEffectPairCount][4];

/// The object's pair (kEffectPairCount entries), null when it has none.
CAudioEffect** ObjectFxPair(const PlayListEntry& object);
/// The project's master pair, null when it has none.
CAudioEffect** ProjectFxPair(ProjektInfo& project);

/// Count -1 builds both chains from the object defaults, 0 two empty
/// chains, any other count both chains from `ids`. The array is made when
/// the object has none (on allocation failure the count becomes 0 and
/// nothing else happens); an entry holding a chain has it released first.
void CreateObjectFxPair(PlayListEntry* object, const int32_t* ids, int32_t count);
/// Both master chains from the project defaults, with the same rules.
void CreateProjectFxPair(ProjektInfo* project);
/// Count 0: two empty master chains.
void CreateEmptyProjectFxPair(ProjektInfo* project);
/// Release both entries (under the engine lock) and the array.
void FreeObjectFxPair(PlayListEntry* object);
void FreeProjectFxPair(ProjektInfo* project);

/// Create the pair when missing (the object with its defaults) and insert
/// into each plain chain the defaults of its entry it lacks; true when all
/// succeeded.
bool AddMissingObjectEffects(PlayListEntry* object);
bool AddMissingProjectEffects(ProjektInfo* project);
/// Removes from each plain chain the members whose kind is not in its
/// entry's default list (filters, distortions and echoes count by group);
/// the number removed, -1 without a pair.
int32_t RemoveNonDefaultObjectEffects(PlayListEntry* object);
int32_t RemoveNonDefaultProjectEffects(ProjektInfo* project);

/// Takes the effects away from an object: under the engine lock its volume
/// becomes 0 dB (pan 0), its pair is freed (the object marked changed) and
/// its effect parameter curves 69, 70 and 71 are deleted; then, unless
/// `noRedraw`, the dirty tracks of `project` (null: the object's slideshow)
/// are redrawn.
void RemoveObjectEffects(PlayListEntry* object, ProjektInfo* project, bool noRedraw);
/// Bakes the effects of `object` of the slideshow `project` into its sound:
/// the object alone is selected (the others are selected again afterwards)
/// and the document's apply-effects processing renders its effects into a
/// processed copy of its source, which it then plays. Only when every track
/// was rendered are the object's effects removed (RemoveObjectEffects);
/// otherwise they stay, the object keeps its source and the user is told.
/// True when the effects are in the sound. False without effects or for
/// another project kind.
bool ApplyObjectEffectsToSource(ProjektInfo* project, PlayListEntry* object);

/// `effect->Clone(flags)`, null for no effect.
CAudioEffect* CloneEffect(CAudioEffect* effect, uint32_t flags);
/// A new array (free with delete[]) of the clones of `count` entries;
/// null for a null array, an empty entry, a failed clone or no memory.
CAudioEffect** CloneEffectArray(CAudioEffect* const* array, int32_t count, uint32_t flags);

} // namespace vistrel
