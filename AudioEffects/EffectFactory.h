#pragma once
// Effects are created, stored and found by a numeric type id; type ids fall
// into ranges (groups) so that a search finds "the reverb" or "the filter"
// whatever variant is there.

#include <cstdint>

namespace vistrel {

class CAudioEffect;
class CAudioEffChain;

/// A new effect of `typeId` with one reference and its start preset applied,
/// not modified; null for an id without a class here or when memory runs out.
CAudioEffect* CreateAudioEffect(int32_t typeId);
/// True for the type ids CreateAudioEffect can make.
bool IsCreatableEffectId(int32_t typeId);
/// A new chain holding one new effect per non-zero id of `ids`, in order
/// (ids that create nothing are skipped); null for a null list or a count of
/// 0 or less.
CAudioEffChain* CreateEffectChainFromIds(const int32_t* ids, int32_t count);
/// The name of a type id; "unknown Effect ID" for ids without one.
const char* GetEffectTypeName(int32_t typeId);
/// `effect` when its type id is `id` or lies in the group `id` names; null
/// otherwise. With flag 8 a hidden effect never matches.
CAudioEffect* MatchesTypeOrGroup(CAudioEffect* effect, int32_t id, uint32_t flags);
/// True when a type id `typeId` belongs to the group or type `id`.
bool TypeInGroup(int32_t typeId, int32_t id);
/// The processing weight of a type id (0 for chains and unknown ids).
int32_t ProcessingWeightOf(int32_t typeId);
/// 12 x log2(ratio): semitones of a speed ratio.
double RatioToSemitones(double ratio);

} // namespace vistrel
