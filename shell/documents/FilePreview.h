#pragma once
// The preview of a file picked in the file manager or by a preview button:
// a WAVE file and compressed sound play through the playback units, a
// picture, a title, a transition or a video shows in the video monitor;
// asking again for the file that previews stops it. Kinds whose players
// have not come yet (MIDI, object files) say so.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <string>

namespace vistrel {

struct ProjektInfo;

/// What the running preview is (at most one).
struct PreviewState {
    std::string lastPreviewFile;  ///< the file last asked for
    std::string previewFileName;  ///< the media file whose preview runs
    int64_t startTime = 0;        ///< ms
    int64_t endTime = 0;          ///< ms
    int previewPlaybackState = 0; ///< 0, 1 or 2
    ProjektInfo* previewProjekt = nullptr;
};
PreviewState& ThePreviewState();

/// The format a WAVE file of `channels` and `bits` is played in: 11 mono
/// 16 bits, 17 mono 8 bits, 10 stereo 16 bits, 16 stereo 8 bits, else 40;
/// -1 when it cannot be previewed (more than 16 bits).
int32_t WavePreviewFormat(int32_t channels, int32_t bits);
/// Rates within 10 of 44100, 48000, 22050 and 24000 become those rates.
int32_t SnapPreviewRate(int32_t rate);

/// Stops a running title preview and deletes the preview's title project
/// (which nothing else closes; the main window does this before it closes
/// the projects).
void ReleasePreviewProjekt();

/// Plays or shows `path`; a second call for the file that previews stops
/// it. False when the file cannot be previewed.
bool PreviewFile(const std::string& path);

}  // namespace vistrel
