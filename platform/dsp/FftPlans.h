#pragma once
// The real FFT of the program, over FFTW (single precision). Plans are made
// once per size (and per buffer alignment) on first use and kept for the
// life of the process, so a transform after the first costs one table look-up
// and FFTW's own execution.
//
// Layout: a buffer holds n real samples before the forward transform and
// n/2 + 1 complex bins (re, im) afterwards, bin k at floats 2k and 2k + 1;
// it therefore holds n + 2 floats. Both directions work in place. The
// forward transform is unscaled; the inverse divides by n, so forward then
// inverse returns the input.

namespace vistrel::dsp {

/// The largest transform size (2^kMaxFftOrder points) the layer plans.
inline constexpr int kMaxFftOrder = 24;

/// Forward real FFT of 2^order points in place over `buffer` (2^order + 2
/// floats). Needs: 1 <= order <= kMaxFftOrder. Any thread; the first call
/// for a size and alignment makes the plan under a lock and allocates;
/// later calls allocate nothing and take no lock.
void RealFftForward(float* buffer, int order) noexcept;

/// Inverse of `RealFftForward`: the packed spectrum in `buffer` becomes
/// 2^order real samples, scaled by 1 / 2^order. Same needs and threads.
void RealFftInverse(float* buffer, int order) noexcept;

/// Replaces each of the `count` floats of `values` by its square root.
void SquareRootInPlace(float* values, int count) noexcept;

} // namespace vistrel::dsp
