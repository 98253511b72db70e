#pragma once
// The real FFT pair every FFT user of the program calls (the restoration
// engines, the equalisers, the time-stretch engine), and its order rule.
//
// Packed spectrum: the forward transform leaves n/2 + 1 complex bins as
// (re, im) float pairs in place, bin k at floats 2k and 2k + 1, k = 0 .. n/2,
// so a buffer handed to it holds at least n + 2 floats. The inverse takes the
// same layout and returns n real samples in place. Forward then inverse
// returns the input: callers never rescale. The forward transform is
// unscaled (bin 0 is the sum of the samples).

#include <cstdint>

namespace vistrel {

/// The order of a transform of `n` points: round(log2 n), computed as
/// log10 n / log10 2 + 0.5 truncated to 16 bits. 2048 gives 11, 16384 gives 14.
int16_t FftOrder(int n);

/// Forward real FFT of `n` samples in place into the packed spectrum.
/// Needs: n a power of two, 2 .. 2^24 (the program uses 256 .. 32768);
/// `buffer` holds n + 2 floats. Any thread. The first call for a size makes
/// and keeps that size's plan (allocates, takes a lock); later calls
/// allocate nothing.
void ForwardRealFft(float* buffer, int n);

/// Inverse FFT of the packed conjugate-symmetric spectrum in `buffer` in
/// place into `n` real samples, scaled so that it undoes `ForwardRealFft`.
/// Same needs and threads as `ForwardRealFft`.
void InverseCcsFft(float* buffer, int n);

/// `ForwardRealFft` of the `n` samples in `buffer`, then the first n/2 + 1
/// floats become the bin magnitudes sqrt(re^2 + im^2) / n, bin 0 first (the
/// rest of the buffer holds leftovers). Same needs and threads as
/// `ForwardRealFft`.
void RealFftMagnitudes(float* buffer, int n);

} // namespace vistrel
