#pragma once
// The beat markers of a wave project after its time base changed.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// Re-creates every marker of `project` (whatever its name) as a "Beat"
/// marker at trunc(factor x position + offset): the markers within
/// 0..length are removed, then one "Beat" marker per old position of 0 or
/// more is made, in order, stopping after the first one beyond the length.
/// Nothing without a project, without markers, or for an offset above 0.
/// Thread: the user-interface thread.
void RescaleBeatCursors(ProjektInfo* project, float factor, int32_t offset);

} // namespace vistrel
