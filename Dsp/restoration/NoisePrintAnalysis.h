#pragma once
// Turns a noise print source (a wave project holding pure noise) into the
// denoiser's noise spectra: one per channel in the store's "NBQKanal1" and
// "NBQKanal2", the displayed noise print, and the analysis spectrum
// "Analysebuffer". An estimation runs only while analysis is enabled and
// when something that decides it (FFT size, window mode, the chosen noise
// print) changed since the last one, or when it is forced.
//
// Thread: the user-interface thread, on the engine that owns the denoiser
// dialog (or the offline denoise holder's engine).

#include <cstdint>

namespace vistrel {

class CFFTRestorationEngine;
struct ProjektInfo;
struct SampleInfo;

/// Analyses `noisePrint` (often the same project as `source`) over [start,
/// end) when 0 <= start < end <= its length, else over the whole of it:
/// with skip 0 the channel noise prints are estimated, and while analysis is
/// enabled the analysis spectrum is measured over the window of `seconds`
/// the curve set chooses. A non-zero skip only prepares the buffers. Null
/// projects do nothing.
void CaptureNoisePrint(CFFTRestorationEngine& engine, ProjektInfo* source, ProjektInfo* noisePrint, float seconds,
    int32_t skip, int64_t start, int64_t end);

/// The channel noise prints of the noise print project over the source's
/// marked range (range mode) or [first, last), by the project's layout: a
/// mono print fills both channel prints alike, a stereo one makes the
/// displayed print their mean. A print longer than 100000 samples is
/// analysed over its first 20000.
void AnalyseNoisePrintChannels(CFFTRestorationEngine& engine, ProjektInfo* source, ProjektInfo* noisePrint,
    int64_t first, int64_t last);

/// One channel: kind 1 records the settings of the analysis and, when they
/// changed or a force flag is set, clears `output` and estimates the noise
/// print into it (over min(length, noisePrintLength) samples); kind 0 only
/// sets the engine's window parameters. 0 when the estimation fails (busy
/// stays set), else 1.
int AnalyseNoisePrintChannel(CFFTRestorationEngine& engine, int32_t kind, SampleInfo* track, int64_t start,
    int64_t length, int64_t noisePrintLength, int32_t channelIndex, float* output, int32_t step, int32_t offset);

/// displayed = (NBQKanal1 + NBQKanal2) / 2, and NBQKanal1 = NBQKanal2 =
/// displayed, over N/2 bins.
void AverageNoisePrintChannels(CFFTRestorationEngine& engine);
void CopyNoisePrintToChannels(CFFTRestorationEngine& engine);
/// The analysis-changed flag: 0 only when nothing forces it and FFT size,
/// both recorded window modes and the noise print index are as recorded.
void UpdateNoisePrintChangedFlag(CFFTRestorationEngine& engine);
/// Records what decides the denoiser's view (its settings, the smoothing
/// width and "ampfaktor"); the view calls it after each drawing.
void SnapshotDenoiserSettings(CFFTRestorationEngine& engine);
/// 1 when any of those differs from the record (always before the first
/// record), else 0. The denoiser dialog repaints only then.
int DenoiserSettingsChanged(const CFFTRestorationEngine& engine);

/// N/2 zeros.
void ClearNoisePrintBuffer(CFFTRestorationEngine& engine, float* buffer);

} // namespace vistrel
