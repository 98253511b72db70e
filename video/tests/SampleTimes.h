#pragma once
// Lengths in samples of the 44100 Hz slideshows the video tests build.

#include <cstdint>

namespace vistrel::testing {

/// One second.
constexpr int32_t kSecond = 44100;
/// One frame at 25 frames a second.
constexpr int32_t kFrame = 1764;

} // namespace vistrel::testing
