#pragma once
// The design of one peaking equaliser band, shared by the graphic and
// parametric equaliser effects and by the track equaliser of the mixer.
//
// A band is a second-order all-pass section whose output a is mixed with
// its input x as (x - a)(1 - k) + (x + a) k: far from the centre frequency
// the all-pass gives a = x, at the centre a = -x, so with k = 1 / (1 + G) the
// section's gain goes from 2k there to 2(1 - k) = 2Gk at the centre. The
// input gain m then scales the band to unity far from the centre, measured
// from the band's own impulse response, so that the centre gets G.

#include <cstdint>

namespace vistrel {

/// The history of one all-pass section.
struct AllPassState {
    float x1 = 0.0f; ///< x[n-1]
    float x2 = 0.0f; ///< x[n-2]
    float y1 = 0.0f; ///< y[n-1]
    float y2 = 0.0f; ///< y[n-2]
};

/// One step of the all-pass section with coefficients c (cosine term) and d
/// (pole radius): with u = x gain,
/// y = d u + (1 + d) c x[n-1] + x[n-2] - (1 + d) c y[n-1] - d y[n-2].
/// The history then shifts; y enters it as 0 when its magnitude is below
/// 0.001 (the design run's flush), and y is returned unflushed. Index 0
/// clears the state first. Pure but for `state`; allocates nothing.
float AllPassStep(AllPassState& state, int32_t index, float x, float gain, float c, float d);

/// The band's mix of a direct signal x and its all-pass output a:
/// (x - a)(1 - k) + k (x + a).
float MixAllPass(float x, float a, float k);

/// The four numbers a band runs on.
struct EqualiserBandDesign {
    float inputGain = 0.0f; ///< m, the normaliser
    float cosine = 0.0f; ///< c = -cos(2 pi f0 / rate)
    float radius = 0.0f; ///< d = exp(-2 pi bandwidth / rate)
    float mix = 0.0f; ///< k = 1 / (1 + 10^(gain / 20)), the weight of x + a
};

/// Designs a band of `gainDb` at `frequencyHz` with `bandwidthHz` for
/// `sampleRate`: k, c and d from the formulas above (2 pi taken as 6.28318),
/// then an impulse of 512 samples (10000, then zeros) run through the
/// section with input gain 1 and the magnitude spectrum of the result; m is
/// 10000 / (512 x magnitude / 512) at the reference bin, 255 when the band
/// lies below rate / 8 (measured near the top of the spectrum), else 0.
/// A band that cannot be designed (a sample rate, frequency or bandwidth of
/// 0 or less, a value that is not finite) gets the neutral design m = 1,
/// c = 0, d = 0, k = 0.5, which passes the sound unchanged. Any thread;
/// allocates nothing after the first call (the FFT plan).
EqualiserBandDesign DesignEqualiserBand(float gainDb, float frequencyHz, float bandwidthHz, int32_t sampleRate);

} // namespace vistrel
