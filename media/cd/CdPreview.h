#pragma once
// The preview of audio-CD tracks: a track plays on its drive where the drive
// plays audio itself; otherwise (a disc image, a drive without an audio
// output) its first minute is read into a preview wave file, which the
// caller plays through playback unit 0 like any sound file.
//
// Thread: the user-interface thread.

#include <string>

namespace vistrel {

/// How PlayCdTrack and ToggleCdTrack ended.
enum class CdPreviewResult {
    Failed, ///< nothing plays
    OnDrive, ///< the drive plays the track
    WaveWritten, ///< the preview wave file holds the track's beginning: play it
    Stopped, ///< ToggleCdTrack stopped the track the drive played
};

/// Plays the track of the track file `path` (empty: the track played or
/// remembered last). `wavePath` is where a track that the drive cannot play
/// is written: its first minute, or all of it when `whole` is set.
CdPreviewResult PlayCdTrack(const std::string& path, const std::string& wavePath, bool whole = false);
/// Makes `path` the track that PlayCdTrack plays when it is given none.
void RememberCdTrack(const std::string& path);
/// Stops a track that its drive plays; true when nothing plays afterwards.
bool StopCDAudio();
/// Stops the track when the drive plays this one (case ignored), else
/// plays `path`.
CdPreviewResult ToggleCdTrack(const std::string& path, const std::string& wavePath);
/// True while a drive plays a track of the preview.
bool CdAudioPlaying();

/// Plays `length` frames from `start` of the disc in `drive`: on the drive
/// where it plays audio itself, else its first minute read into `wavePath`
/// and played through playback unit 0. False when nothing plays.
bool PlayCdFrames(const std::string& drive, int32_t start, int32_t length, const std::string& wavePath);
/// Plays a preview wave file (16-bit stereo at 44100 Hz, as the copy writes
/// it) through playback unit 0; false when the unit cannot start.
bool PlayCdPreviewWave(const std::string& wavePath);

} // namespace vistrel
