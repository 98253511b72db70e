/*
 * Carries one frame mode through the three places that must agree on it: the encoder's setup, the
 * flags on a frame and the colour conversion. The encoder is set before it is opened; after that a
 * picture is converted and its frame marked before sending. The converter treats a field picture
 * as two half-height pictures interleaved in the same memory, and keeps its swscale context from
 * call to call.
 */
#include "media/writers/FieldEncoding.h"

#include "media/interfaces/ExportInterfaces.h"
#include "media/writers/Yuv420Conversion.h"

namespace vistrel {

bool IsFieldMode(int32_t frameMode)
{
    return frameMode == kFrameModeUpperFirst || frameMode == kFrameModeLowerFirst;
}

void SetEncoderFrameMode(AVCodecContext* encoder, int32_t frameMode)
{
    if (!encoder)
        return;
    if (!IsFieldMode(frameMode)) {
        encoder->field_order = AV_FIELD_PROGRESSIVE;
        return;
    }
    encoder->field_order = frameMode == kFrameModeUpperFirst ? AV_FIELD_TT : AV_FIELD_BB;
    // Other codecs get the field order alone, without the interlaced coding tools.
    if (encoder->codec_id == AV_CODEC_ID_MPEG2VIDEO || encoder->codec_id == AV_CODEC_ID_MPEG4)
        encoder->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
}

void MarkFrameFields(AVFrame* frame, int32_t frameMode)
{
    if (!frame)
        return;
    frame->interlaced_frame = IsFieldMode(frameMode) ? 1 : 0;
    // Zero for whole frames as well as for lower-first ones; interlaced_frame tells the two apart.
    frame->top_field_first = frameMode == kFrameModeUpperFirst ? 1 : 0;
}

FieldConverter::~FieldConverter() { sws_freeContext(m_scaler); }

bool FieldConverter::Convert(
    const uint8_t* top, int stride, AVPixelFormat format, int width, int height, AVFrame* frame, bool fields)
{
    if (!top || !frame || width <= 0 || height <= 0)
        return false;
    fields = fields && height % 2 == 0;
    // With fields, 1080 rows become two passes of 540. A height of 1082 gives 541 rows per field,
    // which is odd and cannot share 4:2:0 chroma in pairs, so it goes to swscale below.
    int const rows = fields ? height / 2 : height;
    int const passes = fields ? 2 : 1;
    // The encoders' usual case, 24-bit pictures into 4:2:0 planes of the same
    // size, has a converter of its own; swscale takes every other.
    if (format == AV_PIX_FMT_BGR24 && frame->format == AV_PIX_FMT_YUV420P && frame->width == width
        && frame->height == height && width % 2 == 0 && rows % 2 == 0) {
        for (int field = 0; field < passes; ++field) {
            Yuv420Planes planes;
            // Field 0 starts at row 0 and field 1 at row 1; the doubled stride then steps over the
            // other field's rows. A whole frame has one pass and keeps the plain stride.
            planes.y = frame->data[0] + int64_t(field) * frame->linesize[0];
            planes.yStride = ptrdiff_t(frame->linesize[0]) * passes;
            planes.u = frame->data[1] + int64_t(field) * frame->linesize[1];
            planes.uStride = ptrdiff_t(frame->linesize[1]) * passes;
            planes.v = frame->data[2] + int64_t(field) * frame->linesize[2];
            planes.vStride = ptrdiff_t(frame->linesize[2]) * passes;
            if (!Bgr24ToYuv420(
                    top + int64_t(field) * stride, ptrdiff_t(stride) * passes, width, rows, planes))
                return false;
        }
        return true;
    }
    // Accurate rounding: the fast converter from 24-bit rows truncates every
    // luma value and darkens the whole picture by half a level.
    m_scaler = sws_getCachedContext(m_scaler, width, rows, format, frame->width,
        fields ? frame->height / 2 : frame->height, AVPixelFormat(frame->format),
        SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    // The cached call reuses the context while sizes and formats stay the same and otherwise frees
    // it for a new one, so the member must take the result even when it is null.
    if (!m_scaler)
        return false;
    for (int field = 0; field < passes; ++field) {
        const uint8_t* src[4] = { top + int64_t(field) * stride, nullptr, nullptr, nullptr };
        int srcStride[4] = { stride * passes, 0, 0, 0 };
        uint8_t* dst[4] = {};
        int dstStride[4] = {};
        // Stops at the first missing plane, so packed and three-plane frames leave the remaining
        // pointers null.
        for (int plane = 0; plane < 4 && frame->data[plane]; ++plane) {
            dst[plane] = frame->data[plane] + int64_t(field) * frame->linesize[plane];
            dstStride[plane] = frame->linesize[plane] * passes;
        }
        sws_scale(m_scaler, src, srcStride, 0, rows, dst, dstStride);
    }
    return true;
}

} // namespace vistrel
