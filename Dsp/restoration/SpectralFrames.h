#pragma once
// The per-frame work of the FFT restoration engine: what happens to one
// FFT frame between the fold and the unfold of the overlap-add stream. Each
// operation takes a time frame of n samples in a buffer of n + 2 floats
// (n the engine's FFT size, a power of two 256 .. 32768), transforms it
// forward (ForwardRealFft), changes the bins 0 .. n/2 of the packed
// spectrum (the Nyquist bin n/2 included, so that a gain of 0 leaves
// nothing of a bin) and transforms it back (InverseCcsFft), so the buffer holds the
// processed n samples afterwards. Samples are on the program's 16-bit
// scale. Settings come from the engine's parameter store: the denoiser and
// dehisser faces by key, the face an open editor routes to by id, and the
// FFT filter's curve as the store's buffer 10.
//
// Per-bin arrays shorter than n/2 + 1 bins (the faces' noise prints and
// curves are made for FFT size 2048) are mapped onto the bins; an engine whose
// arrays do not cover the size (not started, or a failed reallocation)
// leaves the frame as it is. No value read from a divisor that is 0 turns
// into NaN.
//
// Thread: the engine's stream (see FFTRestorationEngine.h). Allocates
// nothing; one power per setting and frame.

#include <cstdint>

namespace vistrel {

class CFFTRestorationEngine;

/// Processing type 3: subtracts `noisePrint` (the average noise magnitude
/// per bin, `printEntries` floats; a print shorter than n/2 + 1 bins holds
/// kNoisePrintBins bins made at FFT size 2048) scaled by the strength
/// ("ampfaktor"), with the island gate, time and frequency smoothing of the
/// smoothing settings, the residual level ("mix"; 40 none), the sub-bass
/// filter and the inversion ("inversflag": the output is what is removed);
/// then the dehisser and FFT filter with the faces' values by key.
/// `timeState` is the channel's smoothed gains of the previous frame (the
/// engine's timeStateLeft or timeStateRight). A bypassed denoiser ("bypflag"
/// 1) or a null print skips the subtraction.
void DenoiseFrame(CFFTRestorationEngine& engine, float* frame, int n, const float* noisePrint,
    int32_t printEntries, float* timeState);

/// Processing type 2: the dehisser and FFT filter alone, with the values by
/// id of the face the open editor routes to: 0 strength, 1 residual level,
/// 6 dehisser bypass, 11 inversion, 14 filter bypass.
void DehissFrame(CFFTRestorationEngine& engine, float* frame, int n);

/// Processing type 1, the spectral filter: counts the frame and runs the
/// operation the settings choose: curve set 1 CurveFilterFrame; sets 2 and
/// 3 by dynamic mode 1 morph, 2 shift, 3 slide, 4 peak track. The curves
/// act as gains (filterApply 2) or as match ratios spectrum / analysis
/// (filterApply 3); filterApply 1 leaves the frame alone.
void SpectralFilterFrame(CFFTRestorationEngine& engine, float* frame, int n);

/// The operations of the spectral filter, each on the frame the counter
/// has counted (f of F frames):
/// - CurveFilterFrame: the store's buffer 10, or spectrum1 / "Analysebuffer".
/// - CurveMorphFrame: from curve set 2 to set 3 as f goes from 0 to F.
/// - CurveShiftFrame: set 2 moving towards set 3 shifted by the distance
///   of their peaks.
/// - CurveSlideFrame: set 2 shifted by that distance.
/// - PeakTrackFrame: magnitudes times the morphed match ratio (filterApply
///   3), phases kept; writes the peak markers of curves 2 and 3 into
///   analysis2 and analysis3 when they exist.
void CurveFilterFrame(CFFTRestorationEngine& engine, float* frame, int n);
void CurveMorphFrame(CFFTRestorationEngine& engine, float* frame, int n);
void CurveShiftFrame(CFFTRestorationEngine& engine, float* frame, int n);
void CurveSlideFrame(CFFTRestorationEngine& engine, float* frame, int n);
void PeakTrackFrame(CFFTRestorationEngine& engine, float* frame, int n);

/// Processing type 4: the frame passes unchanged.
void PassFrame(CFFTRestorationEngine& engine, float* frame, int n);

/// The frame processing of `procType` (1 to 4) on one channel's frame; the
/// denoiser takes the channel's print and time state. Unknown types pass.
void ProcessFrame(CFFTRestorationEngine& engine, int32_t procType, float* frame, int n, const float* noisePrint,
    int32_t printEntries, float* timeState);

/// An array of `entries` floats as `bins` per-bin values: the array itself
/// when it holds them, else its first min(entries, kNoisePrintBins) values
/// mapped onto `bins` in `work` (RescaleCurve); null for a null array.
const float* PerBinValues(const float* array, int32_t entries, int bins, float* work);

} // namespace vistrel
