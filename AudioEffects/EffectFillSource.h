#pragma once
// The fill source of a pulled effect: the record a fill function writes its
// audio through, and the description the caller installs it with.

#include "engine/projects/PlayListEntry.h"

#include <cstdint>

namespace vistrel {

class CAudioEffect;
class CAudioEffChain;
struct EffectFillRecord;

/// A fill function: writes `record->bytes` bytes of the record's format into
/// `record->buffer`. The mixer's functions answer 1.
using EffectFillCallback = int32_t (*)(EffectFillRecord* record);

/// Source kinds of a fill source.
enum : int32_t {
    kFillSourceMaster = 0, ///< the master mix
    kFillSourceObject = 4, ///< an arrangement object
    kFillSourceMember = 5, ///< a chain member pulling from its predecessor
};

/// What a caller hands with a fill source: for the master and for objects
/// six words of the mixer's own (copied, not interpreted); for a chain member
/// the member and its chain in the first two.
struct FillSourceDescription {
    void* fields[6];
};

/// The record of an installed fill source (zeroed when created). It begins
/// with an object playback state, so that the mixer's fill functions keep
/// their resampling and queue state in it; bit 0x01 of its flags marks it
/// started.
struct EffectFillRecord {
    EntryPlayState playState;
    const FillSourceDescription* source; ///< kinds 0 and 4; null for 5
    int32_t kind;
    CAudioEffect* member; ///< kind 5: the effect that pulls
    CAudioEffChain* owner; ///< kind 5: its chain
    void* description[6]; ///< kinds 0 and 4: the caller's fields
    int32_t format; ///< the input format of the request
    EffectFillCallback callback;
    void* buffer;
    int32_t bytes;
    int32_t isInt16;
    int32_t isFloat;
    int32_t position;
};

} // namespace vistrel
