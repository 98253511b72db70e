#pragma once
// Vector forms of the layer effects that look at a pixel's neighbours or at
// the previous frame: the exact 3 x 3 convolution of "Soften" and the
// contour filters, the edge sharpening of the selective "Soften", "Blur"
// and the edge-preserving smoothing of its selective form, "Emboss" and the
// "Echo" blend. Each writes the same bytes as the per-pixel form beside which
// it runs (the forms in SpatialEffects, PixelKernels, PictureEffects and
// FrameHistoryEffects), which stay the reference and run whenever a vector
// form answers false: the fast-path option is off (Plain), the processor
// lacks AVX2, or the values leave the range the vector form's lanes hold.
//
// Rows are 24-bit (blue, green, red) or 8-bit planes, `stride` bytes apart,
// in memory order. The kernels take no lock; emboss allocates rows of
// brightness, BlurSums rows of floats, and BlurBytes keeps its rows (the
// original rows and their column sums) per thread between calls. Any thread
// may call them on pixels it owns.

#include "imaging/PixelKernels.h"

#include <cstdint>

namespace vistrel {

/// True when the vector forms run for `variant` on this processor.
bool NeighbourKernelsRun(KernelVariant variant = PixelKernelVariant()) noexcept;

/// Convolve3x3Shift's result: every byte of `destination` is the sum of
/// kernel[3 r + c] x the source byte at row (y + r - 1), column (x + c - 1)
/// (the edge rows and columns repeated outside), shifted right
/// arithmetically by `shift` and clamped to 0..255. `channels` is 1, 3 or 4
/// (a channel's neighbours lie `channels` bytes apart). False, with nothing
/// written, when the kernel's sums could leave 16 bits or the picture is
/// narrower than 3 pixels. The rows must not overlap.
bool Convolve3x3Rows(const uint8_t* source, int64_t sourceStride, uint8_t* destination, int64_t destinationStride,
    int32_t columns, int32_t rows, int32_t channels, const int32_t kernel[9], int32_t shift, KernelVariant variant = PixelKernelVariant()) noexcept;

/// The selective "Soften" inside the picture's border of one pixel: for each
/// channel byte c with its 8 neighbours n_i, where sum |c - n_i| >= 8 x
/// `threshold` the byte becomes clamp(8 s c - (s - 1) sum n_i, 0, 2040) / 8
/// (s = `strength`, 1..4), elsewhere c. Rows 1 .. height - 2 and pixels
/// 1 .. width - 2 of `destination` are written; the border is left to the
/// caller. False, with nothing written, outside those ranges or for a
/// picture smaller than 3 x 3. 24-bit rows; they must not overlap.
bool EdgeSharpenInterior(const uint8_t* source, uint8_t* destination, int64_t stride, int32_t width,
    int32_t height, int32_t threshold, int32_t strength, KernelVariant variant = PixelKernelVariant()) noexcept;

/// SelectiveSmooth24's interior (its formula and the rounding by the
/// reciprocal of the weight budget): rows and pixels radius .. size - 1 -
/// radius of `destination`; the border is left to the caller. False, with
/// nothing written, unless the radius is 1 or 2, the threshold 1..255 and the
/// picture larger than the window. 24-bit rows; they must not overlap.
bool SelectiveSmoothInterior(const uint8_t* source, uint8_t* destination, int64_t stride, int32_t width,
    int32_t height, int32_t threshold, int32_t radius, KernelVariant variant = PixelKernelVariant()) noexcept;

/// The whole of an "Echo" weight: a channel's weight W stands for W / 655360.
constexpr uint32_t kEchoWhole = 655360;

/// One frame of "Echo" on a layer and its trail (the previous result), both
/// with the same rows (the trail's row padding is copied to the layer's, as
/// the trail is the result): where the layer's pixel has a channel sum above 1,
/// each channel c becomes (now x weights[c] + before x (kEchoWhole -
/// weights[c])) / kEchoWhole in whole numbers (weights[c] < kEchoWhole),
/// elsewhere the pixel of the trail; the result goes into both the layer and
/// the trail.
bool EchoBlendRows(uint8_t* layer, uint8_t* trail, int64_t stride, int32_t width, int32_t height,
    const uint32_t weights[3], KernelVariant variant = PixelKernelVariant()) noexcept;

/// "Difference colouring" of a 24-bit layer in place, with its history: for
/// each pixel the change e = the sum of |c - c_before| over its channels
/// (`previous`: width x 3 bytes a row, taking the layer's pixels), then with
/// `level` >= 160 the colour of column 767 - e; below, m = e + the pixel's
/// accumulated change - `level`, the colour of column 767 - max(m, 0) and
/// the accumulated change max(m, 0) while m <= 767, beyond it `beyond` and
/// min(m, 1000). `colours`: the table row's 768 colours, 3 bytes each.
/// `accumulated`: width values a row.
bool DifferenceColourRows(uint8_t* bits, int64_t stride, int32_t width, int32_t height, uint8_t* previous,
    int16_t* accumulated, int32_t level, const uint8_t* colours, const uint8_t* beyond,
    KernelVariant variant = PixelKernelVariant()) noexcept;

/// "Emboss" with the light from above (the toolkit's direction 0) on a
/// 24-bit layer in place: each pixel becomes grey 128 + (Y - Y_above) x
/// depth / 250 (truncated toward zero, clamped to 0..255) with Y the
/// rounded brightness (114 b + 587 g + 299 r + 500) / 1000; the top row is
/// its own neighbour. Memory row m's neighbour is row m + 1 (the rows run
/// from the bottom). `depth` 0..1000.
bool EmbossFromAbove(uint8_t* bits, int64_t stride, int32_t width, int32_t height, int32_t depth,
    KernelVariant variant = PixelKernelVariant()) noexcept;

/// The sums of "Blur"'s n x n kernel (n = 3, 5 or 7; `weights` row by row)
/// over each channel byte, zero outside the picture: one chain of
/// single-precision fused multiply-adds from 0 in the kernel's row order,
/// into `sums` (columns x channels floats a row, rows one after the other).
/// False without FMA. The blur takes this form only where it gives the float
/// filter's sums bit for bit (BlurKernelFilter checks it on a probe).
bool BlurSums(const uint8_t* source, int64_t stride, int32_t columns, int32_t rows, int32_t channels,
    const float* weights, int32_t n, float* sums, KernelVariant variant = PixelKernelVariant()) noexcept;

/// "Blur" in place: every channel byte becomes the sum of BlurSums divided
/// by the pixel's share of the kernel inside the picture, rounded to the
/// nearest (ties to even) and kept within 0..255. The shares depend only on
/// how far a pixel lies from each edge: `shares` holds those of a picture of
/// min(rows, n) x min(columns, n) (the float filter's of a picture of ones
/// that size), whose first and last n / 2 rows and columns stand for the
/// picture's and whose middle one for all between. The sums are whole-number
/// box sums of the kernel's ring and inside (columns summed first, then
/// along the row, 32 bytes at a time away from the edges), weighted in
/// floats; a byte within the float error of a tie between two bytes goes
/// through the filter's own chain. False without FMA.
bool BlurBytes(uint8_t* bits, int64_t stride, int32_t columns, int32_t rows, int32_t channels,
    const float* weights, int32_t n, const float* shares, KernelVariant variant = PixelKernelVariant()) noexcept;

} // namespace vistrel
