#pragma once
// The picture of a video file in the media-file preview: the stream decodes
// the file's video and shows, one call at a time, the frame its clock has
// reached in the video monitor's video area (fitted into it, on black), or
// hands it to a picture sink of the caller's (a player window). The
// clock is the caller's: the preview hands in the play position of the
// file's sound, so that one clock drives picture and sound; without one the
// sound clock counts from the start.
// Thread: the user-interface thread.

#include "media/decoding/MediaDecoder.h"
#include "platform/win/WinTypes.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <string>

namespace vistrel {

/// A video stream drawn into the monitor.
class RZ_VideoStream {
public:
    virtual ~RZ_VideoStream() = default;
    /// 0 on success, 1 when the file has no video that decodes.
    virtual win::HRESULT Open(const std::string& path, bool withSound) = 0;
    /// 0 when a frame was drawn or none was due, 1 at the end of the stream
    /// or without a monitor, E_FAIL when not open.
    virtual win::HRESULT DrawNextFrame() = 0;
    /// Shows frame `position` and goes on from there. 1 without a stream.
    virtual win::HRESULT SeekToFrame(int64_t position) = 0;
    /// Puts the clock's origin at `*position` (milliseconds into the
    /// video). 1 for a null position.
    virtual win::HRESULT SetPosition(const int64_t* position) = 0;
};

class DSVideoStream final : public RZ_VideoStream {
public:
    /// Milliseconds since the preview started; none: the sound clock.
    using Clock = std::function<int64_t()>;
    /// Takes each frame shown, as decoded (upright, its own size).
    using PictureSink = std::function<void(const QImage& frame)>;

    DSVideoStream() = default;
    ~DSVideoStream() override;

    win::HRESULT Open(const std::string& path, bool withSound) override;
    win::HRESULT DrawNextFrame() override;
    win::HRESULT SeekToFrame(int64_t position) override;
    win::HRESULT SetPosition(const int64_t* position) override;

    void SetClock(Clock clock) { m_clock = std::move(clock); }
    /// Frames go to `sink` instead of the video monitor (set before Open).
    void SetPictureSink(PictureSink sink) { m_sink = std::move(sink); }
    bool HasSound() const { return m_hasSound; }
    /// Frames shown since Open (a frame due twice counts once).
    int64_t FramesShown() const { return m_framesShown; }
    int64_t LastFrame() const { return m_lastFrame; }

private:
    int64_t NowMs() const;
    bool Show(int64_t index);

    MediaDecoder m_decoder;
    Clock m_clock;
    PictureSink m_sink;
    int64_t m_originMs = 0; ///< the clock's reading at the video's start
    int64_t m_offsetMs = 0; ///< the video time at that reading
    int64_t m_lastFrame = -1;
    int64_t m_framesShown = 0;
    bool m_hasSound = false;
};

} // namespace vistrel
