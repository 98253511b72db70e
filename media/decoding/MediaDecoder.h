#pragma once
// The one decoding core behind every video reader: FFmpeg's demuxers and
// decoders reading one file, handing out the picture shown at a frame number
// as a packed picture (bottom-up 24-bit BGR rows padded to 4 bytes, or
// top-down packed YUY2).
//
// Reaching a frame: a frame that lies a short way ahead of the last one (or
// before the next key frame) is reached by decoding forward; anything else
// seeks to the key frame at or before it and decodes forward from there. The
// last frame handed out is kept, so asking for it again costs nothing.
//
// Frames are numbered from the first frame of the video stream at the
// stream's frame rate: frame n starts at n x 1000 / rate milliseconds.
// Thread: one thread at a time per decoder.

#include "imaging/PackedDIB.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vistrel {

enum class FrameLayout {
    Bgr24BottomUp, ///< 24-bit BGR, last row first, rows padded to 4 bytes
    Yuy2TopDown, ///< packed Y0 U Y1 V, first row first, compression "YUY2"
};

/// What the container says about one stream, without decoding.
struct MediaStreamFacts {
    enum class Kind { Video, Audio, Other } kind = Kind::Other;
    uint32_t codecTag = 0; ///< the container's FOURCC (stream handler or compression), or 0
    std::string codecName; ///< FFmpeg's codec name, "" when unknown
    int32_t width = 0;
    int32_t height = 0;
    double framesPerSecond = 0.0; ///< the stream's average rate, 0 when unknown
};

/// What the container says about a file.
struct MediaFileFacts {
    std::string formatName; ///< FFmpeg's demuxer name, e.g. "avi", "asf", "mov,mp4,m4a,3gp,3g2,mj2"
    std::vector<MediaStreamFacts> streams;
    int64_t durationUs = 0; ///< the container's duration, 0 when unknown
};

/// Opens `path` with the demuxers and reads its stream headers (and, with
/// `readStreamInfo`, enough packets to learn codecs and sizes). False when no
/// demuxer accepts the file.
bool InspectMediaFile(const std::string& path, bool readStreamInfo, MediaFileFacts& facts);

/// True when the container is FFmpeg's "avi" demuxer.
bool IsAviContainer(const MediaFileFacts& facts);
/// True for the DV stream handlers of AVI: "dvsd", "dvhd", "dvsl".
bool IsDvHandler(uint32_t codecTag);

struct DecoderOptions {
    FrameLayout layout = FrameLayout::Bgr24BottomUp;
    /// Decoder's low-resolution step: 0 full, 1 half, 2 quarter, 3 eighth.
    int32_t lowres = 0;
    /// Decoding threads; 0 lets FFmpeg choose. One by default: frame
    /// threads hold frames back and must be drained at every seek, which
    /// costs more than they give for reads by time.
    int32_t threads = 1;
    /// Bgr24BottomUp only: hand out the picture as it is shown, scaled to
    /// the width its pixel aspect gives and turned upright by its display
    /// matrix (media/decoding/DisplayShape.h). Open refuses it with YUY2.
    bool asShown = false;
};

class MediaDecoder {
public:
    MediaDecoder();
    ~MediaDecoder();
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    /// Opens the file's best video stream and its decoder. False (and
    /// closed) when the file has no decodable video.
    bool Open(const std::string& path, const DecoderOptions& options = {});
    void Close();
    bool IsOpen() const;

    /// Picture size as handed out (after any low-resolution step, and as
    /// shown with `asShown`).
    int32_t Width() const;
    int32_t Height() const;
    /// Frames per second of the video stream; 0 when unknown.
    double FrameRate() const;
    /// Frame rate as a fraction (numerator, denominator).
    int32_t FrameRateNum() const;
    int32_t FrameRateDen() const;
    /// Frames in the video stream (from the container, else from duration).
    int64_t FrameCount() const;
    /// Length of the video stream in microseconds (the container's duration
    /// when the stream states none).
    int64_t VideoDurationUs() const;
    /// The container's duration in microseconds, 0 when unknown; for a file
    /// that states none (an elementary video stream, whose length the
    /// demuxer only guesses from the bit rate) its frames counted.
    int64_t ContainerDurationUs() const;
    /// The file's length in microseconds, the one every reader and list
    /// reports: the container's duration, else the video stream's.
    int64_t LengthUs() const;
    bool HasAudio() const;
    /// Streams of the file, in file order.
    int32_t StreamCount() const;

    /// The picture shown at frame `index` (clamped to 0 at the low end; past
    /// the end the last frame). With `keyFrame` the key frame at or before
    /// `index`. Decoding forward instead of seeking is used for the next
    /// frame and when no key frame lies between the last frame and the
    /// target; in a file without an index, when the target is no further
    /// ahead than `maxForward` frames. Null when nothing decodes.
    /// The picture belongs to the decoder; valid until the next call.
    PackedDIB* FrameAt(int64_t index, bool keyFrame = false, int64_t maxForward = 24);

    /// The picture on screen at `us` microseconds from the start of the
    /// video stream: the last frame that starts at or before that time (the
    /// first frame before it starts; past the end the last frame), whatever
    /// the spacing of the frames (a variable frame rate). Decoding forward
    /// instead of seeking is used when no key frame lies between the last
    /// frame and the target; in a file without an index, when the target is
    /// no more than `maxForwardUs` ahead. Null when nothing decodes. The
    /// picture belongs to the decoder; valid until the next call.
    PackedDIB* FrameAtTime(int64_t us, int64_t maxForwardUs = 1000000);

    /// Number of the frame FrameAt handed out last, -1 before any.
    int64_t LastIndex() const;
    /// Frames decoded and seeks done since Open (for readers' cost notes).
    int64_t DecodedFrames() const;
    int64_t Seeks() const;

    /// The layout of the pictures handed out.
    const DecoderOptions& Options() const;

private:
    /// The shown frame as a picture, converted once.
    PackedDIB* ShownPicture();

    struct State;
    std::unique_ptr<State> m;
};

} // namespace vistrel
