#pragma once
// Image-processing calls for the scalers, the warp maps and the layer
// effects: resize, affine warp, remap, morphology and 3 x 3 filters, on
// OpenCV images laid over the rows of packed pictures without copying.
//
// Every call works in memory row order (row 0 is the bottom row of a packed
// picture). Borders replicate the edge pixels on all four sides wherever a
// filter reaches outside the image. Calls report failure as false (bad
// arguments or an error inside the library) and then may have written part
// of the destination. Thread: any, on images the caller owns.

#include "imaging/PackedDIB.h"

#include <opencv2/core.hpp>

#include <cstdint>

namespace vistrel {

/// An image over a packed picture's own rows, with the picture's stride:
/// 8 bits give one channel (planes have no colour table), 24 bits three,
/// 32 bits four channels treated alike. Empty for a null or malformed
/// picture or another depth. The picture must outlive the image.
cv::Mat MatOverDIB(PackedDIB* dib);

/// An image over `rows` rows of `columns` pixels of `channels` bytes (1, 3
/// or 4) at `bits`, `stride` bytes apart. Empty for bad arguments.
cv::Mat MatOverRows(uint8_t* bits, int32_t columns, int32_t rows, int32_t stride, int32_t channels);

/// Resizes the whole of `source` onto the whole of `destination` (same type,
/// its own size and memory kept) with linear interpolation.
bool ResizeLinear(const cv::Mat& source, cv::Mat& destination);

/// The affine map that takes the corners (0, 0), (width, 0), (width, height)
/// of a source of `width` x `height` pixels to quad[0], quad[1], quad[2]
/// (pixel edges, not centres; quad[3] follows from the other three).
cv::Matx23d AffineForQuad(int32_t width, int32_t height, const cv::Point2d quad[4]);

/// Warps `source` into `destination` through `map` (source edge coordinates
/// to destination edge coordinates) with linear interpolation and smoothed
/// edges: a destination pixel the warped source covers only in part becomes
/// the covered share of the source over the rest of what it held; pixels
/// outside the warped source keep their bytes. Same type for both.
bool WarpAffineSmooth(const cv::Mat& source, cv::Mat& destination, const cv::Matx23d& map);

/// For every destination pixel (x, y) takes the source pixel nearest to
/// (mapX(x, y), mapY(x, y)); positions outside the source leave the
/// destination pixel as it was. The maps are one-channel 32-bit float images
/// of the destination's size.
bool RemapNearest(const cv::Mat& source, cv::Mat& destination, const cv::Mat& mapX, const cv::Mat& mapY);

/// Dilation (maximum) and erosion (minimum) over the 3 x 3 neighbourhood,
/// `iterations` times, in place.
bool DilateInPlace(cv::Mat& image, int32_t iterations);
bool ErodeInPlace(cv::Mat& image, int32_t iterations);

/// The exact integer 3 x 3 convolution of every channel: each destination
/// byte is the sum of kernel[3 r + c] x the source byte at row (y + r - 1),
/// column (x + c - 1), arithmetically shifted right by `shift` and clamped
/// to 0..255. Source and destination are 8-bit of the same size and type and
/// must not share memory.
bool Convolve3x3Shift(const cv::Mat& source, cv::Mat& destination, const int32_t kernel[9], int32_t shift);

/// The fixed filters, with their library numbers.
enum class FixedFilter : int32_t {
    SobelVertical = 2,    ///< -1 0 1 / -2 0 2 / -1 0 1: finds vertical edges
    SobelHorizontal = 3,  ///< 1 2 1 / 0 0 0 / -1 -2 -1: finds horizontal edges
    Laplacian3x3 = 4,     ///< -1 everywhere, 8 in the centre
    Laplacian5x5 = 5,     ///< the 5 x 5 Laplacian with 20 in the centre
};

/// Applies a fixed filter to every channel; results are clamped to 0..255.
/// Same size and type, no shared memory.
bool ApplyFixedFilter(const cv::Mat& source, cv::Mat& destination, FixedFilter filter);

}  // namespace vistrel
