#pragma once
// Holding a meter's peak level between reads.
//
// Thread: any.

#include <cstdint>

namespace vistrel {

/// Keeps in `*peak` the larger of it and `level`, at most 32768; the value
/// kept (0 for a null cell).
uint32_t HoldPeakLevel(uint32_t* peak, uint32_t level);

} // namespace vistrel
