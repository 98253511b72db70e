#pragma once
// A reader that plays the frames of another one faster or slower: a video
// converted at a lower frame rate than it was shot keeps its own length by
// showing its frames `factor` times as fast as they are stored.

#include "imaging/VideoReader.h"

#include <memory>

namespace vistrel {

/// Wraps `inner` (owned) so that time t shows the inner frame at t x
/// `factor`; the length shrinks and the frame rate grows by the factor.
std::unique_ptr<VideoFrameReader> MakeRateScaledVideoReader(std::unique_ptr<VideoFrameReader> inner, double factor);

} // namespace vistrel
