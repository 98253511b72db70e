#pragma once
// The preview of a media file picked in the file manager: compressed sound
// (MP3, Windows Media Audio, AAC, Vorbis, AIFF) plays through playback unit
// 0 in the media-preview play mode, decoded buffer by buffer as the unit
// asks; a video shows its frames in the video monitor, on the file list's
// timer (TickMediaPreview), with its sound played the same way, so that the
// one play clock drives picture and sound. Only one preview exists at a
// time; asking again for the file that previews stops it.
// Thread: the user-interface thread (the buffer filler runs where the
// playback unit refills its buffers).

#include "media/interfaces/ExportInterfaces.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QImage;

namespace vistrel {

class DirectShowAudioReader;
class DSVideoStream;
struct PlaybackUnit;

/// The running preview.
struct MediaPreview {
    MediaPreview();
    ~MediaPreview();
    std::unique_ptr<DirectShowAudioReader> reader; ///< the sound, or none
    std::unique_ptr<DSVideoStream> video; ///< the picture, or none
    WAVEFORMATEX format {};
    std::string fileName;
    bool playing = false;
};

/// The preview that runs, or null.
MediaPreview* CurrentMediaPreview();
/// True while a preview shows its picture or plays its sound.
bool MediaPreviewRunning();

/// Starts previewing `path`, playing its sound with `callbackWindow` as the
/// playback unit's notification window; when the same file previews, stops
/// it instead (and gives false). False when the file cannot be previewed.
/// With a `sink` the frames of a video go there (a player window of the
/// caller's) instead of into the video monitor.
bool StartMediaPreview(
    const std::string& path, void* callbackWindow, std::function<void(const QImage&)> sink = {});
/// Stops a running preview: its playback, then the preview itself.
void StopMediaPreview();
/// The buffer filler of play mode 9: decodes the next buffer of the
/// preview's sound into `buffer`. 1 while sound comes, 0 at its end (the
/// rest of the buffer silent).
int32_t ReadPreviewAudioBuffer(PlaybackUnit* unit, uint8_t* buffer, int32_t bytes);
/// One tick of the file list's timer: the video's next frame; at the end of
/// the video the preview stops. False when no preview runs (any more).
bool TickMediaPreview();
/// Stops the source playback and deletes a running video preview.
void StopVideoPreview();

} // namespace vistrel
