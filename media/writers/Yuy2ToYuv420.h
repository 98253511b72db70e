#pragma once
// YUY2 pictures (Y0 U Y1 V per pixel pair) split into the 4:2:0 planes of an
// MPEG encoder of the same size: luma as it is, each chroma sample the mean
// of the two rows' samples, rounded half up, the bytes swscale's conversion
// without scaling gives. The vector path gives the same bytes as the plain
// one.
//
// Thread: any.

#include "media/writers/Yuv420Conversion.h"

#include <cstddef>
#include <cstdint>

namespace vistrel {

/// Splits the YUY2 picture whose top row starts at `top`, rows `stride`
/// bytes apart, `width` x `height`, into `planes` (luma `width` x `height`,
/// chroma half of each). Both sizes must be even and positive; false, with
/// nothing written, when they are not. `vector` false keeps to plain C++.
bool Yuy2ToYuv420(const uint8_t* top, ptrdiff_t stride, int32_t width, int32_t height,
    const Yuv420Planes& planes, bool vector = true);

} // namespace vistrel
