#pragma once
// The gater's live preview ("Test" in the gater dialog): play mode 13 of
// playback unit 0 plays the gated sound of the dialog's object, reading the
// program-wide gater settings for every buffer, so that a fader moved while
// it plays takes effect with the next samples.
//
// Thread: the user-interface thread; the fill also runs under the engine
// lock where the ring output refills.

#include <cstdint>

namespace vistrel {

struct PlaybackUnit;
struct PlayListEntry;
struct ProjektInfo;

/// The gater's play mode.
constexpr int32_t kPlayGater = 13;

/// Starts the preview of `object`'s sound from the wave project `project`:
/// its source range, limited by the project's length, played once as 16-bit
/// stereo. False when there is nothing to play or playback cannot start.
bool StartGaterPreview(ProjektInfo* project, PlayListEntry* object);
/// Stops the preview (when it plays) and lets go of its source.
void StopGaterPreview();
/// True while play mode 13 plays.
bool GaterPreviewPlaying();

/// The next `frames` stereo frames of the gated sound into `out`, with the
/// output reduction `shift` (0 .. 3 bits); zeros beyond the range. The play
/// position moves on by `frames`. 0 when no preview source is set.
int32_t RenderGaterPreview(int16_t* out, int32_t frames, int32_t shift);
/// The play mode's filler: RenderGaterPreview over the unit's buffer with
/// the first slideshow's output reduction.
int32_t FillGaterPreviewBuffer(PlaybackUnit* unit, uint8_t* buffer, int32_t bytes);

/// Prepares the preview source without starting playback (what
/// StartGaterPreview does before it plays). False when there is nothing to
/// play.
bool SetGaterPreviewSource(ProjektInfo* project, PlayListEntry* object);

} // namespace vistrel
