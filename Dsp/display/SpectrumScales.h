#pragma once
// The spectrum display's mappings: FFT bins to columns (linear or
// logarithmic frequency), levels to rows (linear or dB), filter gains to
// rows of the gain axis, zoom and scroll of the frequency axis, and the
// texts of its labels. Pure functions of the engine's display blocks
// (SpectrumSettings, GraphRect, SpectrumBuffers, the shown level range);
// the results go into SpectrumGeometry.
//
// W = right - left and H = bottom - top of the graph rectangle. Bins are
// those of the display FFT size N (bins 0 .. N/2); positions are relative to
// the rectangle's left edge unless a name says otherwise.
//
// Thread: the user-interface thread; allocates nothing.

#include <string>

namespace vistrel {

class CFFTRestorationEngine;
struct SpectrumGeometry;

/// The display FFT size N the display maps (the spectrum buffers' display
/// size, else the settings' FFT size; never below 2).
int DisplayFftSize(const CFFTRestorationEngine& engine);

/// Derives the geometry of the frequency axis and the level axis from the
/// settings, the rectangle and the shown level range. Run before painting
/// and before a stroke is applied.
void ComputeSpectrumView(CFFTRestorationEngine& engine);

/// Column offset (from left) of bin `bin` in the current geometry; bins
/// left of the view give negative offsets on the linear scale and 0 on the
/// logarithmic scale.
float BinToOffset(const CFFTRestorationEngine& engine, float bin);
/// The bin at column offset `offset` (from left): the inverse of BinToOffset.
float OffsetToBin(const CFFTRestorationEngine& engine, float offset);

/// Row of a level (level 0 counts as 1); with `clamp` kept within top..bottom.
float LevelToY(const CFFTRestorationEngine& engine, float level, bool clamp);
/// The level drawn at row `y`: the inverse of LevelToY.
float YToLevel(const CFFTRestorationEngine& engine, float y);

/// Zero line (a whole row) and pixels per dB of the gain axis.
void ComputeGainAxis(CFFTRestorationEngine& engine);
/// Row of a gain (1.0 = 0 dB) on the gain axis, kept within top..bottom.
float GainToY(const CFFTRestorationEngine& engine, float gain);

/// After a zoom change: the horizontal scroll that keeps the recorded
/// first bin the first shown bin (0 at zoom 0; clamped to 0..1000).
void UpdateScrollForZoom(CFFTRestorationEngine& engine);
/// Horizontal zoom from the geometry's zoom level (linear: level x 100;
/// logarithmic: 2^level, 1 becoming 0; clamped to 0..1000).
void ApplyZoomLevel(CFFTRestorationEngine& engine);

/// The denoiser's own horizontal zoom and scroll (DenoiserSettings): its
/// zoom level made the zoom as ApplyZoomLevel does, then the scroll that
/// keeps the first bin shown before the change the first one shown, as
/// UpdateScrollForZoom does, on the denoiser's frequency scale and FFT size.
/// The denoiser's view always shows the whole spectrum, so its picture does
/// not change with them.
void ApplyDenoiserZoomLevel(CFFTRestorationEngine& engine);

/// A number in the labels' general format: three significant digits, C
/// locale, whole numbers ending in a point ("-12.", "0.", "7.").
std::string FormatLabelNumber(double value);

/// The note name of a semitone number given as text (semitone 0 = A5 =
/// 880 Hz): "C0" for -69 .. "A11" for 72, the sharp after the octave
/// ("C0#"); -87 .. -70 give two blanks; numbers outside -87 .. 72 (or no
/// number) give an empty text.
std::string NoteNameOfSemitone(const std::string& text);

} // namespace vistrel
