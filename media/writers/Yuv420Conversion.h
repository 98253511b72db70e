#pragma once
// The writers' colour conversion of 24-bit pictures into the 4:2:0 planes of
// an MPEG encoder: studio-range BT.601 (luma 16 to 235, chroma 16 to 240
// around 128). Luma is the exact value rounded, to within a tie; each chroma
// sample is taken from the mean of its 2 x 2 pixels, so an even area keeps
// its level and grey has no colour. The vector path gives the same bytes as
// the plain one.
//
// Thread: any.

#include <cstddef>
#include <cstdint>

namespace vistrel {

/// The ways the conversion runs: plain C++, or AVX2's multiply-adds.
enum class Yuv420Kernel : uint8_t { Plain, Avx2 };

/// Whether this machine runs `kernel`.
bool Yuv420KernelRunnable(Yuv420Kernel kernel) noexcept;

/// The fastest kernel this machine runs, or Plain when the user has turned
/// the fast pixel paths off.
Yuv420Kernel BestYuv420Kernel() noexcept;

/// The three planes a conversion writes, each with the bytes from one row
/// to the next (negative for planes stored bottom-up).
struct Yuv420Planes {
    uint8_t* y = nullptr;
    ptrdiff_t yStride = 0;
    uint8_t* u = nullptr;
    ptrdiff_t uStride = 0;
    uint8_t* v = nullptr;
    ptrdiff_t vStride = 0;
};

/// Converts the picture of blue, green, red byte triples whose top row
/// starts at `top`, rows `stride` bytes apart (negative for bottom-up
/// rows), `width` x `height`, into `planes` (luma `width` x `height`,
/// chroma half of each). Both sizes must be even and positive; false, with
/// nothing written, when they are not.
bool Bgr24ToYuv420(const uint8_t* top, ptrdiff_t stride, int32_t width, int32_t height,
    const Yuv420Planes& planes, Yuv420Kernel kernel = BestYuv420Kernel());

} // namespace vistrel
