#pragma once
// How a temporal compressor spends its quality over the frames of a film.
//
// A quality gives one quantiser (QualityToQuantiser in AviCompressors.h).
// Used alike for every frame it spends as many bits on each frame of a
// cross-fade, where every block changes and the eye follows the change, as
// on a photo that is watched at rest: in a slideshow at 1080p a fade's frame
// cost five times a photo's, and the photos came out a full decibel below
// what the same file size allows.
//
// So the frames share the budget the quality's quantiser would spend, the
// way libavcodec's own rate control shares a bit rate: a frame's bits grow
// with the square root of its complexity c (its bits times its quantiser),
// which gives predicted frame n the quantiser
//
//     q(n) = base x sqrt(c(n)) x sum sqrt(c(i)) / sum c(i)
//
// over the predicted frames i so far. A film of frames alike keeps the base
// quantiser; the sum of c / q stays at most that of the base quantiser. The
// complexity of the frame to come is the mean of the last four predicted
// frames' (known once each is encoded): a frame coded finely makes the next
// one cheap to predict, so a single frame's complexity would swing from
// frame to frame and the quantisers with it, every other frame coarse. A key frame takes 0.8 of the quantiser a predicted frame
// would take there, as libavcodec's key frames do. Every quantiser stays
// within the codec's 2..31, and a predicted frame's moves by at most 3 from
// the one before. A still photo may so take a quantiser far finer than the
// base: bounded at half the base, the photos of a 1080p slideshow came out
// 1 to 3 dB below what libavcodec's rate control gives them at the same
// bit rate, the bits going to the fades instead.
//
// Plain record with free functions; the writer's worker owns one per file.

#include <cstdint>

namespace vistrel {

struct FrameQuantiser {
    int32_t base = 0; ///< the quality's quantiser
    double sumComplexity = 0; ///< predicted frames so far
    double sumRootComplexity = 0;
    static constexpr int kRecentFrames = 4;
    double recentComplexity[kRecentFrames] {}; ///< the latest predicted frames', oldest overwritten
    int32_t recentCount = 0; ///< predicted frames counted so far
    int32_t lastQuantiser = 0; ///< the latest predicted frame's; 0 before the first
};

/// A film's quantisers at base quantiser `base` (2..31).
FrameQuantiser StartFrameQuantiser(int32_t base);

/// The quantiser of the next frame, a key frame when `key` is set.
int32_t NextFrameQuantiser(const FrameQuantiser& plan, bool key);

/// Counts an encoded frame: `bytes` compressed at `quantiser`; key frames
/// do not enter the sums.
void CountEncodedFrame(FrameQuantiser& plan, bool key, int32_t quantiser, int64_t bytes);

} // namespace vistrel
