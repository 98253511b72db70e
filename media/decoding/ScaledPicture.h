#pragma once
// The picture swscale converts a decoded frame into, held the way FFmpeg
// asks for the memory it writes: lines aligned and the buffer padded past
// its last line (the library's vector code writes whole vector widths, so a
// line whose bytes are no multiple of that width runs over its end). The
// rows are then copied into our own records (a bottom-up 24-bit DIB, a
// YUY2 picture), whose lines are packed to four bytes only.

#include "media/decoding/FFmpegHandles.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <cstdint>

struct SwsContext;

namespace vistrel {

class ScaledPicture {
public:
    /// Converts `source` with `scaler` (set up for the source's size and
    /// format and for `width` x `height` in `format`) into this picture.
    /// False when the memory for it cannot be had.
    bool Scale(SwsContext* scaler, const AVFrame* source, int32_t width, int32_t height, AVPixelFormat format);

    /// Turns a converted RGB24 picture into BGR24 (or back), in place.
    void SwapRedAndBlue();

    /// The first (top) row and the bytes from one row to the next.
    const uint8_t* Rows() const;
    int64_t Stride() const;

    /// Copies the picture's rows, `rowBytes` each, into `rows` (lines of
    /// `stride` bytes): the top row last with `bottomUp`, first without.
    void CopyRows(uint8_t* rows, int64_t stride, int64_t rowBytes, bool bottomUp) const;

private:
    ffmpeg::FramePtr m_frame;
};

} // namespace vistrel
