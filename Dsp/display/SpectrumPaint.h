#pragma once
// Painting of the spectrum display of the real-time FFT filter dialog
// (display style 1): axes, grids and labels by the mappings of
// SpectrumScales.h, then the analysis, spectrum and gain curves of the
// chosen curve set. A paint draws into an off-screen bitmap and copies the
// graph with its margins into the window's picture in one step.
//
// Paints of each display style are serialised across all engines by a
// process-wide mutex; a paint that cannot take it at once draws nothing.
//
// Thread: the user-interface thread.

#include <QRect>

#include <cstdint>
#include <mutex>

namespace gdi {
class DeviceContext;
}

namespace vistrel {

class CFFTRestorationEngine;

/// The display lock of style 1 (2: the dehisser display's).
std::mutex& DisplayPaintLock(int style);

/// Paints the engine's display into `window` (the window's picture): style 1
/// when `editorKind` is 1, style 2 when it is 2; other kinds paint nothing.
/// fromX .. toX is the strip to repaint (the whole graph when they are its left and right
/// edges). `repeat` is how many times axes and curves are drawn (0: the
/// background and frame only). Null arrays take the defaults: analysis
/// "Analysebuffer", spectrum `spectrum1`. `analysisEntries` and
/// `spectrumEntries` bound given arrays.
void PaintEngineDisplay(CFFTRestorationEngine& engine, int fromX, int toX, gdi::DeviceContext& window,
    int32_t repeat = 1, const float* analysis = nullptr, int analysisEntries = 0, const float* spectrum = nullptr,
    int spectrumEntries = 0);

/// Display style 1 (see PaintEngineDisplay).
void PaintSpectrum(CFFTRestorationEngine& engine, int fromX, int toX, gdi::DeviceContext& window, int32_t repeat,
    const float* analysis, int analysisEntries, const float* spectrum, int spectrumEntries);

/// Display style 2, the dehisser's: frequencies in kilohertz, levels on the
/// left, the analysis, the spectrum and the threshold (curve2).
void PaintDehisserDisplay(CFFTRestorationEngine& engine, int fromX, int toX, gdi::DeviceContext& window,
    int32_t repeat, const float* analysis, int analysisEntries, const float* spectrum, int spectrumEntries);

/// Grid lines and labels of the frequency axis and the level and gain axes,
/// within the strip fromX .. toX of the graph (window coordinates of `dc`).
void DrawFrequencyAxis(CFFTRestorationEngine& engine, gdi::DeviceContext& dc, int fromX, int toX);
void DrawLevelAxis(CFFTRestorationEngine& engine, gdi::DeviceContext& dc, int fromX, int toX);
/// The level part (left labels) and the gain part (right labels) alone.
void DrawLevelScale(CFFTRestorationEngine& engine, gdi::DeviceContext& dc, int fromX, int toX);
void DrawGainScale(CFFTRestorationEngine& engine, gdi::DeviceContext& dc, int fromX, int toX);

/// A level per bin as a polyline (draw mode 1) or bars (2); `entries`
/// bounds the array.
void DrawLevelCurve(CFFTRestorationEngine& engine, gdi::DeviceContext& dc, const float* levels, int entries,
    int fromX, int toX);
/// A gain per bin on the gain axis.
void DrawGainCurve(CFFTRestorationEngine& engine, gdi::DeviceContext& dc, const float* gains, int entries, int fromX,
    int toX);

/// The denoiser dialog's view (no lock, no off-screen picture): the whole
/// spectrum of the denoiser's FFT size on its own scales, the level axis,
/// the noise print's analysis and the noise curve ("ampfaktor" x analysis)
/// with their legend strokes. `area` is the graph in `dc`'s coordinates.
void PaintDenoiserView(CFFTRestorationEngine& engine, gdi::DeviceContext& dc, const QRect& area);

/// Forgets the display's pens and brushes (the dialogs call it as they close).
void DeleteDisplayPens(CFFTRestorationEngine& engine);

} // namespace vistrel
