#pragma once
// Putting a rendered frame onto the full-screen surface: the frame is a
// bottom-up 24-bit packed picture (blue, green, red; rows padded to 4
// bytes) of the surface's size; the surface is top-down with its own pitch
// and pixel format. Rows are converted one by one straight into the
// surface, without an intermediate copy.
//
// Thread: any, on a frame and a surface that thread owns. Allocates nothing.

#include "imaging/PackedDIB.h"

#include <cstdint>

namespace vistrel {

/// The pixel format of a full-screen surface.
struct SurfaceFormat {
    int32_t bitsPerPixel = 32;
    uint32_t greenMask = 0; ///< of 16-bit formats: 0x3E0 is 5-5-5, else 5-6-5
    bool rgb = true; ///< false: not an RGB format, nothing is written
};

/// The 16-bit green mask of 5-5-5 pixels.
constexpr uint32_t kGreenMask555 = 0x3E0;
constexpr uint32_t kGreenMask565 = 0x7E0;

/// Converts `frame` into the top-down surface `surface` (`pitch` bytes per
/// row, `width` x `height` pixels, format `format`): 16 bits 5-5-5 or 5-6-5
/// by the green mask, 24 bits the bytes as they are, 32 bits blue, green,
/// red in the low three bytes (the high byte is left as it was). Only the
/// rows and columns both pictures have are written. Any other depth, a
/// non-RGB format or a frame that is not 24-bit writes nothing and gives
/// false.
bool ConvertFrameToSurface(const PackedDIB* frame, uint8_t* surface, int32_t pitch, int32_t width, int32_t height,
    const SurfaceFormat& format);

} // namespace vistrel
