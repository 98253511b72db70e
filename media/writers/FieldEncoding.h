#pragma once
// What the writers do for the frame mode of their output: whole frames are
// encoded and flagged progressive; a frame made of two fields is encoded as
// an interlaced frame with its field order, its colours converted field by
// field (the chroma of a 4:2:0 picture is then shared by rows of one field
// only, as a decoder of interlaced material reads it).
//
// Frame modes: kFrameModeWhole, kFrameModeUpperFirst, kFrameModeLowerFirst
// (media/interfaces/ExportInterfaces.h).
// Thread: any; a converter belongs to one writer.

#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace vistrel {

/// True for the two field modes.
bool IsFieldMode(int32_t frameMode);

/// Sets up `encoder` before it is opened: the field order of the stream
/// and, for fields, interlaced coding where the codec has it (MPEG-1 has
/// none; MPEG-2 and MPEG-4 Part 2 code fields).
void SetEncoderFrameMode(AVCodecContext* encoder, int32_t frameMode);

/// Flags `frame` for the frame mode before it is sent to the encoder.
void MarkFrameFields(AVFrame* frame, int32_t frameMode);

/// Converts pictures of one size into the frames of an encoder of the same
/// size: whole, or each field on its own.
class FieldConverter {
public:
    FieldConverter() = default;
    ~FieldConverter();
    FieldConverter(const FieldConverter&) = delete;
    FieldConverter& operator=(const FieldConverter&) = delete;

    /// Converts the picture whose top row starts at `top` (rows `stride`
    /// bytes apart, negative for bottom-up rows) of `format`, `width` x
    /// `height`, into `frame` (of the same size). With `fields` and an even
    /// height the two fields are converted one by one. False when no
    /// conversion can be made.
    bool Convert(const uint8_t* top, int stride, AVPixelFormat format, int width, int height, AVFrame* frame,
                 bool fields);

private:
    SwsContext* m_scaler = nullptr;
};

} // namespace vistrel
