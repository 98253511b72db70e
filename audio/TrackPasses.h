#pragma once
// The walk that every in-place process of a wave project makes over a
// track: blocks of samples are read through one sample pointer, changed and
// written back, the pointer progress shows the block reached, and the
// cancel of the progress (KeepProcessing cleared) is polled once per block.
// In overview mode the pointer keeps the track's overview in step with the
// pages it leaves, so no rebuild is needed afterwards.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <functional>

namespace vistrel {

struct ProjektInfo;
struct SampleInfo;

/// Samples per block of a pass.
constexpr int64_t kPassBlock = 16384;

/// The samples of the track that hold the project's frames: length x
/// channels, at most the track's length.
int64_t ProjektSamples(const ProjektInfo& project, const SampleInfo& track);

/// Interleaved channels of the track: 1 or 2.
int TrackChannels(const SampleInfo& track);

/// True while the progress has not been cancelled.
bool KeepGoing();

/// Runs `change` over samples [start, start + count) of `track`, block by
/// block, as 16-bit values (8-bit tracks by value, clipped back on
/// writing); `withOverview` keeps the overview in step. The progress shows
/// `textId` for track `index` of `total`. False when the pointer could not
/// be made, a block could not be read or written, or the progress was
/// cancelled.
bool ShortPass(SampleInfo* track, int64_t start, int64_t count, int32_t textId, int32_t index, int32_t total,
    bool withOverview, const std::function<void(int16_t* samples, int64_t n)>& change);

/// The same on float values (a float track as stored).
bool FloatPass(SampleInfo* track, int64_t start, int64_t count, int32_t textId, int32_t index, int32_t total,
    bool withOverview, const std::function<void(float* samples, int64_t n)>& change);

/// What a process does after it has changed a project, by flags.
constexpr int32_t kAfterRedraw = 0x1;
constexpr int32_t kAfterSave = 0x2;
constexpr int32_t kAfterRefresh = 0x4;
/// Counts a change, then redraws the project, saves a flagged wave project
/// in place and refreshes the slideshows using it, as `after` asks.
void FinishProcess(ProjektInfo* project, int32_t after);

} // namespace vistrel
