#pragma once
// The engine's side of the real-time FFT filter and dehisser dialog: the
// display set up for a dialog window, the display settings read back from
// the edited face, the filter volume kept inside the filter curve, RESET,
// and the dehisser's threshold display.
//
// Thread: the user-interface thread, while the dialog runs.

#include <QRect>

#include <cstdint>

namespace vistrel {

class CFFTRestorationEngine;

/// The display of a filter or dehisser dialog: the graph rectangle `area`
/// (left 35 .. right 310 and the given rows when `area` is empty), the
/// colours and pens of the display, label counts by the display style, level
/// factor 1.1, the sample rate of the display (`sampleRate`, 1 when 0).
/// Without a real-time stream the drawing state is cleared (bars).
void SetUpEditorDisplay(CFFTRestorationEngine& engine, const QRect& area, int32_t sampleRate);

/// The display settings from the edited face: filter mode the level (7),
/// scrolls (16, 17), zoom (19), draw mode (20), note labels (21) and the
/// scales (22, 23); dehisser mode its strength (0), the window mode of its
/// filter mode (15), draw mode and scales.
void LoadEditorDisplaySettings(CFFTRestorationEngine& engine);

/// Window mode of the spectrum settings by a precision code: 1 -> 8, 2 -> 3,
/// 3 -> 7, 4 -> 4, 6 -> 6, 8 -> 9; other codes change nothing.
void SetWindowModeByPrecision(CFFTRestorationEngine& engine, int32_t code);

/// The dehisser's threshold over the analysis: spectrum1 = analysis - k
/// (0.0001 where not positive), curve2 = k + SpektrMin, k = 10^(strength x
/// 0.02) - 1. N/2, or 0 without the analysis or the arrays.
int32_t PrepareThresholdDisplay(CFFTRestorationEngine& engine);

/// The filter volume (id 7, dB, clamped to -40 .. 20 and written back) as a
/// gain inside the curve: the curve is multiplied by the new gain over the
/// one it holds (id 9), which then becomes the new gain; spectrum1 =
/// analysis x curve. Nothing further without the curve, the analysis or
/// spectrum1, or when the gain is unchanged.
void ApplyFilterVolume(CFFTRestorationEngine& engine);

/// RESET of the filter dialog: the filter volume back to 0 dB (the curve
/// back to unity volume), the drawn points and the stroke cleared.
void ResetFilterVolume(CFFTRestorationEngine& engine);

/// The real-time dialog's start values of the display: FFT size 2048, the
/// face switched on and not bypassed, gain axis 32 .. -91 dB, grid, all
/// curves, the scrolls from the face, curve set 1, levels 10 .. 9900.
void InitRealtimeEditorSettings(CFFTRestorationEngine& engine);

} // namespace vistrel
