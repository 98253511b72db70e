#pragma once
// The saturation curve of an object's saturation envelope, in place on 16-bit
// samples, and its envelope-driven ramp. Thread: the mixing thread; no
// allocation, no lock.

#include <cstdint>

namespace vistrel {

/// Shapes `count` samples taken every `step` samples; nothing unless
/// `amount` > 0 and count > 0. With D = 10^amount, T = 10^(thresholdDb / 20) x
/// 32768 and the knee K = T / D, a sample of magnitude h and sign s (zero
/// counts as negative) becomes truncate(s y) with
///   h < K:  y = D h,
///   h >= K: y = (sqrt((h - K) / (32768 - K) + 0.01) - 0.1) x (amount / 100)
///           x 32700 + T + (h - K) x (100 - amount) / 100,
/// and y above 32767 taken as 32767. Both branches give T at the knee.
void SaturationCurve(int16_t* samples, int32_t count, double amount, double thresholdDb, int32_t step) noexcept;

/// Runs the amount from vStart / 16384 towards vEnd / 16384 over `count`
/// samples in chunks of 100 (the last one the remaining 1..100): before each
/// chunk the amount grows by ((vEnd - vStart) / 16384) / max(1, count / 100),
/// and the chunk goes through SaturationCurve at threshold -10 dB. Nothing for
/// count <= 0 or without a current playback project.
void SaturationRamp(int16_t* samples, int32_t count, int32_t vStart, int32_t vEnd, int32_t step) noexcept;

} // namespace vistrel
