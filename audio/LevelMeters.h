#pragma once
// The level meters of the mixer: two per strip and two for the master, each
// a 20-segment meter record shared with the record displays.
//
// Thread: the user-interface thread.

#include "audio/RecordDisplays.h"

namespace vistrel {

/// One 20-segment meter (segment 0 at the bottom), its level, hold and decay.
using MeterRecord = RecordLevelMeter;

}  // namespace vistrel
