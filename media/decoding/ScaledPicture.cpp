/*
 * Scales and converts decoded frames into one picture buffer that is kept between calls. Scale
 * fills it, SwapRedAndBlue changes it in place, and Rows, Stride or CopyRows read the result.
 * Before a first successful allocation the readers give null or zero, or copy nothing.
 */
#include "media/decoding/ScaledPicture.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstring>
#include <utility>

namespace vistrel {

namespace {

    // Lines aligned for the widest vector code FFmpeg has (AVX-512).
    constexpr int kScaledLineAlignment = 64;

} // namespace

// The scaler must have been set up for this source and for the same width, height and format.
bool ScaledPicture::Scale(SwsContext* scaler, const AVFrame* source, int32_t width, int32_t height, AVPixelFormat format)
{
    if (!scaler || !source || width <= 0 || height <= 0)
        return false;
    AVFrame* f = m_frame.get();
    // The buffer is allocated anew only when size or format changes, so pointers from Rows hold
    // only until then.
    if (!f || f->width != width || f->height != height || f->format != format) {
        m_frame.reset(av_frame_alloc());
        f = m_frame.get();
        if (!f)
            return false;
        f->width = width;
        f->height = height;
        f->format = format;
        // FFmpeg's own allocation: every line aligned, the buffer padded.
        if (av_frame_get_buffer(f, kScaledLineAlignment) < 0) {
            // Dropping the frame keeps a later call from matching its size and writing to lines
            // that were never allocated.
            m_frame.reset();
            return false;
        }
    }
    return sws_scale(scaler, source->data, source->linesize, 0, source->height, f->data, f->linesize) == height;
}

// Assumes packed pixels of three bytes; a second call restores the first order.
void ScaledPicture::SwapRedAndBlue()
{
    if (!m_frame)
        return;
    for (int32_t y = 0; y < m_frame->height; ++y) {
        uint8_t* p = m_frame->data[0] + int64_t(y) * m_frame->linesize[0];
        for (int32_t x = 0; x < m_frame->width; ++x, p += 3)
            std::swap(p[0], p[2]);
    }
}

const uint8_t* ScaledPicture::Rows() const { return m_frame ? m_frame->data[0] : nullptr; }

int64_t ScaledPicture::Stride() const { return m_frame ? m_frame->linesize[0] : 0; }

void ScaledPicture::CopyRows(uint8_t* rows, int64_t stride, int64_t rowBytes, bool bottomUp) const
{
    if (!m_frame)
        return;
    int32_t const height = m_frame->height;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* from = m_frame->data[0] + int64_t(y) * m_frame->linesize[0];
        // With a height of 4 and bottomUp, source row 0 lands in row 3.
        uint8_t* to = rows + (bottomUp ? int64_t(height - 1 - y) : int64_t(y)) * stride;
        std::memcpy(to, from, size_t(rowBytes));
    }
}

} // namespace vistrel
