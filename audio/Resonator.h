#pragma once
// The swept two-pole resonator of an object's filter envelopes, in place on
// 16-bit samples. Thread: the mixing thread; no allocation, no lock.

#include "Dsp/Resonator.h"

#include <cstdint>

namespace vistrel {

/// Sets the two-pole resonator up for centre `frequency` and `bandwidth`
/// (Hz) at `rate`, the one set-up of the mixer's filter envelopes and the
/// offline filter (pi as 3.141592654): c2 = exp(-2 pi b / r),
/// c1 = -4 c2 / (c2 + 1) cos(2 pi f / r),
/// gain = sqrt(((1 + c2)^2 - c1^2) (1 - c2) / (1 + c2)). The delayed
/// outputs stay.
void InitResonator(ResonatorState& resonator, double rate, double frequency, double bandwidth) noexcept;

/// For each of `count` samples taken every `step`: y = gain x - c1 y1 - c2 y2,
/// y2 = y1, y1 = y, and the sample := truncate(y clamped to -32767..32767).
void ResonatorBlock(ResonatorState& state, int16_t* samples, int32_t count, int32_t step) noexcept;

/// Sweeps the centre over `count` samples in chunks of 100 (the last one the
/// remaining 1..100): with e running from vStart / 16384 by ((vEnd - vStart) /
/// 16384) / (count / 100) after each chunk, the chunk is filtered at centre
/// 10^(2e + 2) Hz with bandwidth centre / `widthDivisor` at the playback
/// project's rate. Nothing for count <= 0 or without a current playback
/// project.
void ResonatorSweep(ResonatorState& state, int16_t* samples, int32_t count, int32_t vStart, int32_t vEnd,
    double widthDivisor, int32_t step) noexcept;

} // namespace vistrel
