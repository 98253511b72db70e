#pragma once
// The two front-panel controls of an effect (positions 0..240) moving one
// parameter each linearly over its range.

#include <cstdint>

namespace vistrel {

class CAudioEffect;

/// Sets parameter `id` to min + (max - min) position / 240 with
/// notification, clamped to the range when `clamp`, and remembers the
/// position for `axis`. The changed ids (id, -1) or, for an unknown
/// parameter, the base answer.
const int32_t* MoveParameterByControl(CAudioEffect& effect, int32_t axis, int32_t id, float position, bool clamp);
/// trunc((value - min) 240 / (max - min)); 0 for an unknown or empty range.
float ControlPositionOf(CAudioEffect& effect, int32_t id);

} // namespace vistrel
