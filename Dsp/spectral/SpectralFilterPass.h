#pragma once
// The spectral editor's single entry for filtering a stretch of sample
// data: offline over the edited range (the result replaces the samples) or
// block by block for the preview (the result goes to the preview block
// buffer). Overlap kinds 0 to 2 run the simple overlap-add pass here, kinds
// 3 and above the precision filter bank (WolaFilterBank.h). Also the frame
// functions that multiply one frame's spectrum by the curves: the static
// curve and the ways the dynamic filter moves from the start to the end
// curve over the range (`Morph_Mode`).
//
// Thread: the user-interface thread (the preview's fill runs there too).

#include <cstdint>

#include "Dsp/spectral/SpectralTrackIO.h"

namespace vistrel {

/// Pass states shared by both filter paths.
constexpr int32_t kPassRunning = 0;
constexpr int32_t kPassStart = 1;
constexpr int32_t kPassSingleRun = 2;
constexpr int32_t kPassFreed = -1;

/// The run control both paths share.
struct SpectralPassControl {
    int32_t state = kPassSingleRun;
    bool preview = false; ///< the playback fill drives the pass
    float t = 1.0f; ///< dynamic frame counter
    float T = 1.0f; ///< frame total of the range
    int64_t previewPosition = 0; ///< the source position of the current preview block
    int32_t previewFrames = 0; ///< frames of the current preview block
    int64_t lastPreviewPosition = -1; ///< for the restart of the dynamic filter
    int32_t previousPreviewKind = -1;
    /// What the last simple pass did, for the caller's checks.
    int64_t firstReadPosition = 0;
    int64_t framesProcessed = 0;
};

/// The pass control.
SpectralPassControl& SpectralPass();

/// Frame functions on one frame (N signal floats in, N out, N + 2 floats).
void ApplyStaticCurve(float* frame, int32_t n);
void ApplyMorphLinear(float* frame, int32_t n);
void ApplyMorphShift(float* frame, int32_t n);
void ApplyMorphShiftOnly(float* frame, int32_t n);
void ApplyMorphPeaks(float* frame, int32_t n);
/// The frame function of the current `Mode` and `Morph_Mode`.
void ApplySpectralFrame(float* frame, int32_t n);
/// The shift of the shifting morphs at the current t (start and end peak).
int32_t MorphShift(int32_t n);

/// Filters [start, start + length) of `source`: offline into the source
/// itself, in the preview into the preview block buffer (from the block's
/// position, interleaved). `carrier` serves the vocoder. 1 done; 0 when a
/// sample pointer fails.
int RunSpectralPass(const SpectralSource& source, const SpectralSource& carrier, int64_t start, int64_t length);

/// Frees the simple pass's buffers.
void FreeSpectralFrameState();

} // namespace vistrel
