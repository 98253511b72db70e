#pragma once
// The Hamming half window both overlap-add filter banks build their
// windows from: the streaming restoration processor and the spectral
// editor's precision filter bank.

#include <cstdint>

namespace vistrel {

/// Writes w[0] = 1 and w[+-i] = 0.54 + 0.46 cos(pi i / n) for i = 1 .. n
/// around `centre` (which must have n floats on either side).
void HammingHalfWindow(float* centre, int32_t n);

/// The value of that window at offset i (|i| <= n).
double HammingHalfWindowValue(int32_t i, int32_t n);

} // namespace vistrel
