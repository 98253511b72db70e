#pragma once
// The FFT restoration engine's working arrays and the initial values of its
// sub-blocks: which arrays an engine of each kind allocates, how large they
// are, when they are made and given back, and the four per-frame steps that
// hand a gain curve to the spectral helpers with the engine's settings.
//
// Every array is engine memory of type 37 (kMemDsp, zero-filled), given
// back with the size and type it was allocated with. Per-bin arrays always
// cover the FFT size they are used with: the spectrum buffers hold
// `bufferLength` floats and the smoothing arrays at least fftSize + 2.
// Allocation is idempotent: an existing array is never replaced. A failed
// allocation is reported by the memory service; the step ends and leaves
// `ready` (or the smoothing state's `allocated`) at 0, keeping what it has.
//
// Thread: the thread that owns the engine at the time (see
// FFTRestorationEngine.h); nothing here takes a lock.

#include <cstdint>

namespace vistrel {

class CFFTRestorationEngine;

/// Smallest entry counts of the smoothing arrays by kind.
constexpr int32_t kRealtimeSmoothingEntries = 2050;
constexpr int32_t kOfflineSmoothingEntries = 9192;
/// Added to twice the playback buffer's samples for the realtime ring size.
constexpr int32_t kStreamRingExtra = 24384;

/// Allocates the arrays of the engine's kind: kind 2 sets the ring size
/// (2 x GetPlayBufferSamples() + 24384) and allocates the filter arrays
/// (curve1, spectrum1, scratchA, scratchB, curve2; ready when all five
/// exist) and the smoothing arrays; kind 3 allocates curve1, spectrum1 and
/// curve2 and the smoothing arrays. New curves start flat (1.0).
void AllocateEngineBuffers(CFFTRestorationEngine& engine);

/// Frees the arrays of the spectrum buffers and the stream's integer
/// arrays (and, unless the stream keeps them, its streaming buffers);
/// ready and started become 0. Does nothing while the first-allocation
/// switch is set.
void ReleaseEngineBuffers(CFFTRestorationEngine& engine);

/// The eleven smoothing arrays: kind 2 allocates each missing one with
/// max(2050, fftSize + 2) entries; kind 3 allocates all of them with
/// max(9192, fftSize + 2) entries unless they exist, stopping at the first
/// failure. `allocated` and the run state's two switches become 1 when all
/// exist; `allocationPending` ends at 0.
void AllocateSmoothingBuffers(CFFTRestorationEngine& engine);

/// Frees the eleven smoothing arrays when they are allocated and no
/// allocation is pending.
void ReleaseSmoothingBuffers(CFFTRestorationEngine& engine);

/// `spectrum1` alone (fftSize entries) when missing / freed; around a
/// noise-print capture of the denoiser dialog.
void AllocateSpectrumCopyBuffer(CFFTRestorationEngine& engine);
void ReleaseSpectrumCopyBuffer(CFFTRestorationEngine& engine);

/// The engine's start: unless started, buffer length := fftSize,
/// first-allocation pending := 1, the arrays are allocated, started := 1.
void StartEngineBuffers(CFFTRestorationEngine& engine);
/// The engine's stop: nothing while an editor is open; otherwise the
/// smoothing arrays are released and, when started, the first-allocation
/// switch is cleared, the engine arrays released and started cleared.
void StopEngineBuffers(CFFTRestorationEngine& engine);

/// Gives back and makes again every per-bin array of a started engine
/// whose arrays were made for another FFT size than `fftSize`; curves and
/// spectra keep their shape (RescaleCurvePair). Nothing for an engine that
/// is not started. True when the arrays fit the size afterwards.
bool FitEngineBuffersToFftSize(CFFTRestorationEngine& engine);

// Initial values, run once by the constructor in this order; each skips a
// sub-block that the engine's kind did not create.
void ResetControlState(CFFTRestorationEngine& engine);
void ResetSpectrumSettings(CFFTRestorationEngine& engine);
void ResetSmoothingState(CFFTRestorationEngine& engine);
void ResetStreamState(CFFTRestorationEngine& engine);

// Per-frame steps on a gain curve of n/2 bins (n the FFT size): each copies
// the curve into the smoothing scratch array and writes the spectral
// helper's result over the curve. Need the smoothing arrays.

/// RemoveGainIslands with the level offset of the FFT size and the
/// smoothing settings' island level and width; `magnitudes` per bin.
void GateSpectrumFrame(CFFTRestorationEngine& engine, float* gains, const float* magnitudes, int n);
/// SmoothGainsWide with w = width - 1 (0 for a width of 1 or less).
void SmoothSpectrumFrameWide(CFFTRestorationEngine& engine, float* gains, int n);
/// SmoothGainsNarrow with w = width.
void SmoothSpectrumFrame(CFFTRestorationEngine& engine, float* gains, int n);
/// SmoothGainsOverTime against `state` (which receives the result too):
/// rising values smoothed by attack / 102, falling ones by release / 100.
void SmoothSpectrumOverTime(CFFTRestorationEngine& engine, float* gains, float* state, int n);

} // namespace vistrel

namespace vistrel {

/// Frees the overlap-add processor's rings, windows, frames and output
/// queue (sizes as the stream made them: ring units x N per ring, two
/// floats per normalisation entry, 4N per window table, N + 2 per frame and
/// work array, ring size for the queue and the stream's float array) and
/// clears their pointers.
void ReleaseStreamRings(CFFTRestorationEngine& engine);

/// True when the smoothing arrays exist and hold at least n + 2 entries.
bool SmoothingArraysFit(const CFFTRestorationEngine& engine, int n);
/// True when the spectrum buffers were made for at least `n` points.
bool SpectrumArraysFit(const CFFTRestorationEngine& engine, int n);

} // namespace vistrel
