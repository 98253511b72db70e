#pragma once
// Post-processing of the gain curves of the spectral restoration (the
// denoiser's gain per frequency bin) and the block counters of its display
// and level meter. Curves are float arrays indexed by bin; each helper
// works on the bins 0 .. n/2 - 1 of the engine's FFT size n (the smoothing
// reads up to bin n/2). Pure functions: they allocate nothing and take no
// lock. Any thread.

#include <cstdint>

namespace vistrel {

/// The level offset of `RemoveGainIslands` for FFT size `n`: -1000 (no
/// island is removed) at 2048 and every size without a rule; at 8192 the
/// denoiser's island level plus its width setting; at 4096 that sum - 15.
float GainIslandLevelOffset(int n, float islandLevel, float widthSetting);

/// Removes isolated islands of kept gain (musical noise): `out` starts as a
/// copy of `in` (n/2 bins); for each bin i from 2 (n/128) to n/2 - 3, a
/// two-bin island (in[i-1] <= 0.00001, in[i] and in[i+1] > 0.00002,
/// in[i+2] <= 0.00001) whose mean magnitude lies below offset + 85 dB
/// becomes 0.00001 in both bins; otherwise a one-bin island (in[i-1] and
/// in[i+1] <= 0.00001, in[i] > 0.00002) below offset + 90 dB becomes
/// 0.00001. Levels are 20 log10 of `magnitudes` (n/2 bins).
void RemoveGainIslands(const float* in, float* out, const float* magnitudes, int n, float offset);

/// Block-average smoothing over frequency with blocks of 2w bins: the first
/// block is bins 0 .. 2w (closing at bin 2w), each later one the 2w bins
/// from the previous closing bin on (which is summed in both); a block's
/// sum / 2w is placed at its closing bin - (w/2 + 1) and the bins since the
/// previous placed point (at first bin 10, value 0) are interpolated
/// linearly. Then out[0 .. n/128] = curve[0 .. n/128]. Bins after the last
/// placed point keep what `out` held. Reads curve[0 .. n/2]. With w < 1 the
/// curve is copied.
void SmoothGainsWide(const float* curve, float* out, int n, int w);

/// The same with blocks of w bins: the first is bins 0 .. w, each later one
/// the next w bins; the mean sum / w goes to the closing bin - w/2 - 1, the
/// first previous point is bin w - 1 with value 0, and at the end
/// out[0 .. n/64] = curve[0 .. n/64].
void SmoothGainsNarrow(const float* curve, float* out, int n, int w);

/// Asymmetric first-order smoothing from frame to frame over n/2 bins: with
/// d = attack / 102 and c = release / 100, a rising gain gives
/// d state + (1 - d) new, a falling one c state + (1 - c) new; the result
/// goes to `out` and becomes the bin's `state`.
void SmoothGainsOverTime(const float* newGains, float* out, float* state, int n, float attack, float release);

/// A block counter of the spectrum display.
struct SpectrumDisplayTick {
    int32_t counter = 0;
    int32_t interval = 0; ///< refresh when the counter passes 8 x interval
};

/// A block counter of the level meter.
struct LevelMeterTick {
    int32_t counter = 0;
    int32_t threshold = 0; ///< refresh when the counter passes it
};

/// Once per block (while `armed` is 0, which it then becomes) the counter
/// grows by 1024; when it passes 8 x interval it restarts at 0, `fired` is
/// set and the result is true. Otherwise true only when `fired` was set.
bool DisplayTickDue(SpectrumDisplayTick& tick, int32_t& fired, int32_t& armed);

/// The same for the level meter with its threshold.
bool MeterTickDue(LevelMeterTick& meter, int32_t& fired, int32_t& armed);

} // namespace vistrel
