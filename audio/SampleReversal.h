#pragma once
// In-place reversal of sample blocks, for backward play: the frames of a
// block change order while the channels within each frame keep theirs.

#include <cstdint>

namespace vistrel {

/// Sample format codes of a playback unit, as the reversal reads them.
constexpr int32_t kSampleFormat16 = 0; ///< 16-bit values
constexpr int32_t kSampleFormat24 = 4; ///< packed 24-bit values, 3 bytes little-endian
constexpr int32_t kSampleFormat32 = 16; ///< 32-bit values

/// Reverses the order of the frames of `buffer` in place. `values` counts
/// samples (frames x channels); `channelKind` 1 is mono, 2 interleaved
/// stereo. Mono swaps values / 2 pairs of values from both ends, stereo
/// values / 4 pairs of frames. Nothing for values <= 0, another kind or
/// another format code. Any thread, on a buffer it owns.
void ReverseSampleBlock(int32_t format, void* buffer, int32_t values, int32_t channelKind) noexcept;

} // namespace vistrel
