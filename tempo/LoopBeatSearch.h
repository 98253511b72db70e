#pragma once
// The peak scan of the Loop Finder: the next or previous beat onset from a
// position of a wave project's track, found as the first 50-frame block
// whose peak rises above the previous block's by a third of the loudest
// value of the second around it, after 2000 quiet frames. One frame step
// keeps the last channel's value; values are compared signed.
//
// Thread: the user-interface thread (the reads may load sample pages).

#include <cstdint>
#include <utility>

namespace vistrel {

struct SampleInfo;

/// A track of a wave project of `length` frames at `rate` frames per second.
struct BeatScanSource {
    SampleInfo* track = nullptr;
    int32_t length = 0;
    int32_t rate = 44100;
};

/// A third of the largest frame value of the second from `position` (moved
/// left to end at the project's end; the whole project when shorter).
int32_t PeakThreshold(const BeatScanSource& source, int32_t position);

/// 1 when none of the 40 blocks of 50 frames from `position` rises above
/// the block before by more than the threshold there.
int32_t IsQuietAt(const BeatScanSource& source, int32_t position);

/// (peak position, window start) of the next onset after `position`;
/// (length, length) at the end, (0, 0) without sample data.
std::pair<int32_t, int32_t> FindNextBeat(const BeatScanSource& source, int32_t position);

/// (peak position, window start) of the onset before `position`; (0, 0)
/// when none is found before the start or without sample data.
std::pair<int32_t, int32_t> FindPreviousBeat(const BeatScanSource& source, int32_t position);

/// beats x 60000 / milliseconds (a loop below 0.1 ms counts as 0.1 ms), at
/// most 300.
double TempoFromBeats(int32_t beats, double milliseconds);

} // namespace vistrel
