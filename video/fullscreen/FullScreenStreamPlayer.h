#pragma once
// Full-screen playback of a video stream with its sound file: the stream's
// frames, scaled to the display mode, are shown on the sound's clock as in
// the slideshow player. Before each run the first frame waits for Space;
// Escape ends the whole playback, and a run that reached its end starts
// again from the beginning (the stream restarted) until Escape is pressed.
//
// Thread: the user-interface thread, in loops of its own that deliver the
// application's events while they wait.

#include "imaging/PackedDIB.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vistrel {

struct ProjektInfo;

/// A started video stream as the player reads it.
class FullScreenStream {
public:
    virtual ~FullScreenStream() = default;
    /// The frame at `timeMs` of the stream (a 24-bit packed picture of any
    /// size, kept by the stream until its next call); null when there is
    /// none.
    virtual const PackedDIB* FrameAt(int64_t timeMs) = 0;
    /// Stops the stream and starts it again.
    virtual void Restart() = 0;
};

class VideoFrameReader;

/// The stream of a video file, read through the reader the media import
/// makes for it (imaging/VideoReader.h), opened for 24-bit frames and
/// started; Restart closes and opens it again.
class VideoFileStream final : public FullScreenStream {
public:
    explicit VideoFileStream(std::string path);
    ~VideoFileStream() override;
    /// False when no reader takes the file or it could not be opened.
    bool IsOpen() const { return m_open; }
    const PackedDIB* FrameAt(int64_t timeMs) override;
    void Restart() override;

private:
    std::string m_path;
    std::unique_ptr<VideoFrameReader> m_reader;
    bool m_open = false;
};

/// Plays `stream` full screen over the marked range of `project` (stream
/// time 0 is the range start) with the WAVE file `audioPath` as its sound,
/// opened as a preview project whose first track stays locked meanwhile.
/// Wave projects no slideshow uses are closed first. Nothing without a
/// project, a stream or the sound; the display is closed at once when the
/// stream has no first frame.
void PlayVideoStreamFullScreen(ProjektInfo* project, FullScreenStream* stream, const std::string& audioPath);

} // namespace vistrel
