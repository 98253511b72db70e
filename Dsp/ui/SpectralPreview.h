#pragma once
// The spectral editor's "Test": the selected object's source played through
// the filter (or the vocoder) in real time, block by block as the playback
// unit asks for its buffers (play mode 16), looping over the source until
// "Test", Space, OK or Cancel stops it.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

class CDSP6_TU;
struct PlaybackUnit;
struct ProjektInfo;

/// The play mode of the spectral preview.
constexpr int32_t kPlaySpectralPreview = 16;

/// Starts the preview of the first selected audio object of `project`, or
/// stops the one that plays. Nothing without a selected sound object.
void StartSpectralTest(CDSP6_TU& dialog, ProjektInfo* project, int32_t kind);
/// "Play Orig." (the vocoder's "Modulator"): the source of the first
/// selected sound object of `project` played unfiltered, over its whole
/// length from its start. False when there is none or it does not start.
bool PlaySpectralSource(ProjektInfo* project);
/// Stops a playing preview.
void StopSpectralPreview();
/// True while the preview plays.
bool SpectralPreviewPlaying();

/// The playback unit's fill of mode 16: one block of the filtered source
/// into `buffer` (16-bit samples); the position wraps at the source's end.
/// 1; 0 without a source (the unit then stops).
int32_t FillSpectralPreviewBuffer(PlaybackUnit* unit, uint8_t* buffer, int32_t bytes);

/// Where the next preview block starts (source frames).
int64_t SpectralPreviewPosition();

} // namespace vistrel
