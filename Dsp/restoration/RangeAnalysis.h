#pragma once
// The engine's measurements of a range of a track: the average magnitude
// spectrum the curve editors relate to, and the noise print of one channel
// of a noise sample that the denoiser subtracts.
//
// Samples are on the 16-bit scale (float tracks x 32768). An interleaved
// stereo track is read with step 2 and offset 0 (left) or 1 (right); a
// mono track with step 1. Thread: the user-interface thread; the analyses
// allocate working memory for their run and stop early when KeepProcessing
// is cleared.

#include <cstdint>

namespace vistrel {

class CFFTRestorationEngine;
struct SampleInfo;

/// Forward FFT of `frame` (n + 2 floats, changed) and its powers re^2 + im^2
/// for bins 0 .. n/2 into `power`.
void FramePower(float* frame, int n, float* power);

/// The noise print of one channel of `length` samples from `start`: the
/// frames of the denoiser's window mode at its FFT size N, windowed with the
/// stream's analysis window and folded, their powers averaged; each of the
/// N/2 bins of `noisePrint` becomes sqrt(mean power x 3) (added to what it
/// holds). Digital silence gives zeros. 1; 0 when the track cannot be read.
int EstimateNoisePrint(CFFTRestorationEngine& engine, SampleInfo* track, int64_t start, int64_t length,
    int32_t step, int32_t offset, float* noisePrint);

/// The average magnitude spectrum of the range into `target` (N/2 + 1
/// bins at the settings' FFT size N, hop by `hopMode`: 0 N, 1 N/2, 2 N/8;
/// Hann window when the settings' window shape is 2). Unless `firstPass`,
/// each bin is divided by the frame count and scaled by 100 / N; bins not
/// above 1 become 1. With `clear` the target starts from zeros. 1; 0 when the
/// track cannot be read.
int AnalyseRangeSpectrum(CFFTRestorationEngine& engine, SampleInfo* track, int64_t start, int64_t length,
    int32_t step, int32_t offset, int32_t hopMode, float* target, bool clear, bool firstPass);

/// The guard of a range analysis: with hop modes 0 and 1 a `checkLength`
/// shorter than 3N/4 shows "Sample or Range not long enough! Please increase
/// the lenght! " (N = 2048) or the text asking for a lower resolution (N
/// above 2048) and gives false; below N = 2048 it gives true as well.
bool RangeLongEnoughForAnalysis(CFFTRestorationEngine& engine, int32_t hopMode, int64_t checkLength);

/// The denoiser's FFT size and window mode (its settings, or the engine's
/// when the denoiser's are not set).
int32_t DenoiserFftSize(const CFFTRestorationEngine& engine);
int32_t DenoiserWindowMode(const CFFTRestorationEngine& engine);

} // namespace vistrel
