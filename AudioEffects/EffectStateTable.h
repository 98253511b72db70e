#pragma once
// The older way effects were stored: a table of effect states in an "FXST"
// chunk, one table per chain of a pair and one for the object's standard
// slots. Still read, never written.
//
// Thread: the user-interface thread.

#include "AudioEffects/EffectRiff.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vistrel {

class CAudioEffChain;
class CAudioObject;
class CAudioEffect;
struct PlayListEntry;
struct ProjektInfo;

/// The type id of an effect of the older numbering; 0 for none.
int32_t OldEffectIndexToTypeId(int32_t index);

struct StateTableEntry {
    uint32_t index = 0;
    uint32_t oldId = 0;
    uint32_t switchWord = 0;
    /// Parameter id and value scaled to 0 .. 2^32 - 1 of the parameter's range.
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
};

struct StateTable {
    std::vector<StateTableEntry> entries;
};

/// Finds the next "FXST" chunk of `walk` and reads it. False when none is
/// left, and when the table's entry or pair counts do not fit the chunk.
bool ReadStateTable(std::span<const uint8_t> file, EffectChunkWalk& walk, StateTable& table);
void FreeStateTable(StateTable& table);
/// Replaces every member of `chain` by the effects of `table`, placed by
/// their index (a CNULLEffect for an index without one).
bool ApplyStateTable(const StateTable& table, CAudioEffChain* chain);
/// Reads the next table of `walk` into `chain`.
bool ApplyStateTableToChain(std::span<const uint8_t> file, EffectChunkWalk& walk, CAudioEffChain* chain);
/// Takes the tables of `walk` in order: the first for chain 0, the next for
/// chain 1 and so on; all must be there. With an audio object, a table after
/// them that has at least two entries gives the object its standard slot 4
/// values (entry 0) and its channel gains (entry 1, value / 2^32 x 4.5).
bool ApplyStateTableToAudioObject(std::span<const uint8_t> file, EffectChunkWalk& walk, CAudioEffect* const* chains,
    int32_t count, CAudioObject* object = nullptr);

/// The object's (or the master's) pair from the tables in `parent`'s
/// contents; made as two empty chains when missing (and freed again on
/// failure). On success the pair is kept at its defaults.
bool ReadObjectAudioFxState(std::span<const uint8_t> file, const EffectChunk& parent, PlayListEntry* object);
bool ReadProjectAudioFxState(std::span<const uint8_t> file, const EffectChunk& parent, ProjektInfo* project);

} // namespace vistrel
