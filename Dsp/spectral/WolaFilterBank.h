#pragma once
// The precision filter bank of the spectral editor (overlap kinds 3 and
// above): a weighted overlap-add bank whose analysis window is longer than
// the FFT and is folded into it, with a matching synthesis window and an
// exact gain normalisation, so that the bank without frame processing gives
// its input back. The drawable filter applies the curve frame functions to
// each frame; the vocoder runs a second bank on the carrier (a project,
// noise and a pulse train) and imposes the smoothed spectral envelope of the
// material on the carrier's spectrum.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <vector>

#include "Dsp/spectral/SpectralTrackIO.h"

namespace vistrel {

/// Window length, hop and overlap of an overlap kind.
struct WolaLayout {
    int32_t M = 0; ///< window length
    int32_t H = 0; ///< hop
    int32_t V = 0; ///< overlap factor
    int32_t stepsAhead = 0; ///< preview steps beyond block/H
};

/// The layout of kind 3, 4, 5, 7, 8 or 10 at FFT size `n`; M 0 for others.
WolaLayout WolaLayoutOf(int32_t kind, int32_t n);

/// One bank: windows, rings per channel, fold buffers, normalisation.
struct WolaFilterBank {
    int32_t N = 0, M = 0, H = 0, V = 0, K = 0;
    int32_t channels = 0;
    int32_t kind = 0;
    std::vector<float> a, s; ///< windows, index j + K
    std::vector<float> in[2], out[2]; ///< rings of 4M, indexed by absolute position
    std::vector<float> fold[2]; ///< N + 2
    std::vector<float> norm; ///< response to a constant input, per output phase
};

/// Builds the analysis and synthesis windows of the bank's N, M, H.
void BuildWolaWindows(WolaFilterBank& bank);
/// Measures the normalisation with a constant input, then clears the rings.
void PrimeWolaFilterBank(WolaFilterBank& bank);
/// Folds channel `c` around position p into its fold buffer.
void WolaFold(WolaFilterBank& bank, int32_t c, int64_t p);
/// Adds the fold buffer of channel `c`, shaped by the synthesis window,
/// into the output ring around p.
void WolaUnfold(WolaFilterBank& bank, int32_t c, int64_t p);

/// Smooths a magnitude spectrum over bands 8 bins wide growing by 9 %.
void SmoothSpectralEnvelope(float* m, int32_t n, int32_t);
/// Imposes the modulator's smoothed envelope on the carrier's spectrum
/// (both frames N + 2 floats); the result replaces the modulator frame.
void ApplyVocoderFrame(float* modulator, float* carrier, int32_t n);

/// The precision pass over [start, start + length) (offline: written
/// back; preview: into the preview output ring, then one block into the
/// preview block buffer). 1 done; 0 when a sample pointer fails.
int RunPrecisionFilter(const SpectralSource& source, const SpectralSource& carrier, int64_t start, int64_t length,
    int32_t kind);

/// Frees both banks.
void FreeWolaFilterBanks();

/// Steps run by the last precision pass (for the caller's checks).
int64_t WolaStepsRun();

} // namespace vistrel
