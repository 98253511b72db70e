#pragma once
// The OpenCV operation each picture effect of the benchmarks stands beside
// (PictureEffectSetups.h names the effects), as a skilled OpenCV user writes
// it: the library's own call for the same kind of work (a byte table for a
// byte table, a filter of the same size for a filter, a remap for a warp).
// Both the in-process benchmark and the whole-process peer program use it.

#include <opencv2/core.hpp>

#include <functional>
#include <string>
#include <vector>

namespace vistrel::bench {

/// What an operation keeps between calls: buffers made once, as the
/// program keeps its own, the warp's maps and the frame before.
struct OpenCvScratch {
    cv::Mat other, grey, hsv, previous, diff;
    cv::Mat mapX, mapY;
};

/// The operation on `layer` (8-bit BGR), in place; `original` is the
/// picture before any effect (the warps read it).
using OpenCvEffect = std::function<void(cv::Mat& layer, const cv::Mat& original, OpenCvScratch& scratch)>;

/// True when the operation writes `layer` anew from `original` (the blend
/// with the original, the warps): `layer` may then start empty.
bool OpenCvEffectReadsOriginal(const std::string& name);

/// The operation that stands beside the effect `name`; null when none.
const OpenCvEffect* FindOpenCvEffect(const std::string& name);

} // namespace vistrel::bench
