#pragma once
// What the denoiser dialog does with the noise curves: the drawn curve
// applied to the noise print's display spectrum, the curve set's energy
// limited to that of the analysis, the noise level applied to the analysis,
// and the curve set made flat over the analysis. Each works on the engine's
// arrays as they exist; a missing array makes it do nothing.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

class CFFTRestorationEngine;
struct ProjektInfo;

/// By the denoiser's filterApply, for k < N/2 with C the drawn curve
/// (filter buffer 10), A "Analysebuffer" and D spectrum1: 2: D = A x C;
/// 3: D = A where C is exactly 1.0, else C = D / A.
void ApplyUserCurveToNoisePrint(CFFTRestorationEngine& engine);

/// The curve set's spectrum scaled down by f = min(sum "Analysebuffer",
/// sum analysis3) / sum spectrum when f < 1 (analysis3 counts only when it
/// exists), and its gain curve recomputed as spectrum / the set's divisor.
void LimitNoiseCurveEnergy(CFFTRestorationEngine& engine);

/// spectrum1 = "ampfaktor" x "Analysebuffer" over N/2 bins, smoothed over
/// the smoothing width when that is above 0; then the denoiser's view is
/// repainted when analysis is enabled and its settings changed.
void ApplyNoiseLevelToCurve(CFFTRestorationEngine& engine);

/// Makes the current curve set flat: over half the display FFT size its
/// spectrum takes the analysis and its curve becomes 1.0 (set 1: filter
/// buffer 10 and "Analysebuffer").
void ResetCurveFromAnalysis(CFFTRestorationEngine& engine);

/// Analyses the channels of `source`'s marked range into the current curve
/// set's analysis (length by the curve set: set 1 min(range, rate x
/// seconds), sets 2 and 3 min(half the range, rate x seconds), set 3
/// ending at the range end; seconds 0 the whole range). A mono project
/// once; otherwise by analysisChannels 1 the first, 2 the second, 3 both
/// channels summed. `destination` is not written. 1; 0 when a channel could
/// not be analysed.
int AnalyseRangeChannels(CFFTRestorationEngine& engine, ProjektInfo* source, ProjektInfo* destination, float seconds);

/// The repaint of the denoiser dialog's view when analysis is enabled and
/// the settings it shows changed since it was drawn (the dialog installs
/// it; nothing without a dialog).
using DenoiserRepaintFunction = void (*)(CFFTRestorationEngine& engine);
void SetDenoiserRepaint(DenoiserRepaintFunction repaint);
void RepaintDenoiserViewIfChanged(CFFTRestorationEngine& engine);

} // namespace vistrel
