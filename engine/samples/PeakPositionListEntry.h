#pragma once
// A queued play-position or peak event, handed from the mixer to the
// user-interface thread through the engine state's two event queues.

#include "engine/core/Lists.h"

#include <cstdint>

namespace vistrel {

/// An event record, taken from the peak-position pool. Peak events use the
/// left and right peak, the time and the track; position events use the
/// time and the position.
struct PeakPositionListEntry {
    ListNode node; ///< links in the free list or in an event queue
    int32_t leftPeak; ///< the value word: left peak (30000 when taken)
    int32_t rightPeak; ///< right peak
    int32_t time; ///< device sample time
    int32_t track; ///< track index, -1 for the master
    int32_t position; ///< project sample position of a position event
};

} // namespace vistrel
