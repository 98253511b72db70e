#pragma once
// The layer effects that move pixels or look at their neighbours: the warp
// and morphology effects ("Dilate", "Erosion", "Sand", "Lense", "Fish Eye",
// "Whirlpool"), "Blur" and "Soften" with their edge-preserving variants
// (switch 74), the contour filters and "Mosaic". When the layer comes with
// its 8-bit mask, the mask is moved the same way: the image library treats
// every channel alike, so the mask is filtered as a fourth channel would be.
//
// Thread: the renderer's and the restoration preview thread's, under the
// effect lock: the warp maps and the scratch images are process-wide. The
// scratch grows to the largest layer once and is kept.

#include "imaging/PackedDIB.h"

#include <opencv2/core.hpp>

#include <cstdint>

namespace vistrel {

struct PlayListEntry;

/// Effect parameter keys of the spatial effects.
constexpr int kParamWhirlpool = 16;
constexpr int kParamFishEye = 17;
constexpr int kParamLense = 18;
constexpr int kParamBlur = 19;
constexpr int kParamSand = 20;
constexpr int kParamErosion = 21;
constexpr int kParamDilate = 22;
constexpr int kParamMosaic = 24;
constexpr int kParamSoften = 26;
constexpr int kParamContour3x3 = 48;
constexpr int kParamContour5x5 = 49;
constexpr int kParamContourHorizontal = 50;
constexpr int kParamContourVertical = 51;
constexpr int kParamSelectiveFilter = 74;

/// "Dilate", "Erosion", "Sand", "Lense", "Fish Eye" and "Whirlpool", in
/// this order, each when its switch or curve is on.
void WarpAndMorph(PackedDIB* layer, PackedDIB* mask, PlayListEntry* object, int32_t time);

/// "Blur" and "Soften" (edge-preserving with switch 74).
void BlurAndSoften(PackedDIB* layer, PackedDIB* mask, PlayListEntry* object, int32_t time);

/// The blur of value v: an n x n kernel (n = 3, 5 or 7) whose outer ring
/// weighs c and inner cells d, summing to 1; renormalised where it reaches
/// beyond the picture.
void BlurKernelFilter(cv::Mat& image, int32_t v);

/// Edge-preserving smoothing of radius r (1..4) with threshold T into
/// `destination` (same size, 24-bit, no shared memory).
void SelectiveSmooth(const PackedDIB* source, PackedDIB* destination, int32_t threshold, int32_t radius);

/// Sharpens by strength s (>= 1) where the sum of differences to the up to
/// 8 neighbours reaches 8 T; elsewhere copies.
void EdgeSharpen(const PackedDIB* source, PackedDIB* destination, int32_t threshold, int32_t strength);

/// "Contour 3x3", "Contour 5x5", "Contour horizontal" and "Contour
/// vertical", each when its switch is on.
void ContourFilters(PackedDIB* layer, PlayListEntry* object);

/// "Mosaic": tiles of v x 25 / 32768 + 25 pixels (none for 0), the alpha
/// plane along when the object uses one.
void MosaicEffect(PackedDIB* layer, PackedDIB* mask, PlayListEntry* object, int32_t time);

} // namespace vistrel
