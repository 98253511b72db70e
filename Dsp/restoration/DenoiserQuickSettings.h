#pragma once
// The denoiser's quick settings: one cell of a fixed table, chosen by the
// kind of material (0..6) and the strength (0..4), sets the FFT size, the
// mode, the window mode, the smoothing of the noise estimate and the
// residual level "mix" at once. The denoiser dialog's two lists apply them;
// the offline tools and benchmarks use the same cells.

#include <cstdint>

namespace vistrel {

class CFFTRestorationEngine;

/// The settings of one cell.
struct QuickSettingCell {
    int32_t fftSizeChoice; ///< 1, 2, 3
    int32_t fftSize; ///< 2048, 4096, 8192 by the choice
    int32_t modeChoice; ///< 1 or 2
    int32_t modeCode; ///< 2 or 4
    int32_t windowMode; ///< always 8
    int16_t width;
    int16_t attack;
    int16_t release;
    int16_t islandLevel; ///< always -65
    float mix; ///< the denoiser parameter "mix"
};

/// The cell of (material, strength); false, and nothing written, for an
/// index outside 0..6 or 0..4.
bool GetQuickSettingCell(int32_t material, int32_t strength, QuickSettingCell* cell);

/// Writes the cell of (material, strength) into the engine: the choices
/// into its noise profile, the FFT size and window mode into both the
/// denoiser's and the stream's settings, the smoothing values, and "mix"
/// through the parameter store. False, and nothing written, for an index
/// outside the table.
bool ApplyQuickSettingValues(CFFTRestorationEngine& engine, int32_t material, int32_t strength);

} // namespace vistrel
