/*
 * Drives the beat analysis of a project, either by feeding the beat tracker blocks of float
 * samples or by handing the range to the BPM Finder. TrackBeatsOfProjekt picks the tracks and the
 * range and prepares the markers, TrackBeatsOfRange resets the shared tracker, and
 * FeedTrackerOverRange runs the block loop. All steps use the one global stretch core for buffers,
 * tracker and destination, so runs must not overlap. KeepProcessing is set before a run because a
 * flag left cleared would end the block loop before its first block.
 */
#include "tempo/BeatAnalysisRuns.h"

#include "Dsp/SampleBlockIO.h"
#include "editing/RangeMarkerHelpers.h"
#include "engine/core/KeepProcessing.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/ShellService.h"
#include "tempo/BeatMarkers.h"
#include "tempo/BpmFinderEngine.h"
#include "tempo/GlobalStretchCore.h"

#include <algorithm>

namespace vistrel {

namespace {
    constexpr int32_t kResamplingText = 1882;
    /// Frames read beyond each block, for the onset search's look-ahead.
    constexpr int32_t kBlockOverlap = 800;
    /// Frames of the BPM Finder's analysis after the range start (25 s).
    constexpr int32_t kBpmFinderSpan = 1102500;

    void SetKeepProcessing() { KeepProcessing.store(1, std::memory_order_relaxed); }
} // namespace

void FeedTrackerOverRange(SampleInfo* first, SampleInfo* second, int32_t start, int32_t end, int32_t length)
{
    GlobalStretchCore& g = TheGlobalStretchCore();
    BeatTracker& tracker = g.core.tracker;
    if (!first || !AllocBeatInputBuffers())
        return;
    int32_t const block = tracker.analysisBlock > 0 ? tracker.analysisBlock : kAnalysisBlockFrames;
    bool const mono = first->channels != 2 && !second;
    // The 3 extra steps cover the remainder of the division and run past the end: with a
    // 1000-frame block, 2500 frames give 2 + 3 = 5 steps. FeedBeatTracker takes nothing more once
    // it has judged length / 1000 blocks.
    int32_t const steps = (end - start) / block + 3;
    Shell().StartStatusProgress(kResamplingText, 0, 0);
    BeatSourceInfo source;
    source.srcLength = source.srcEnd = length;
    source.project = g.destination;
    for (int32_t i = 0; i < steps && KeepProcessing.load(std::memory_order_relaxed); ++i) {
        BlockIoArgs args;
        args.workBuffer = g.inputBuffers[0];
        args.trackA = first;
        args.trackB = first->channels == 2 ? nullptr : second;
        args.sourceLength = length;
        args.first = 0;
        args.end = block + kBlockOverlap;
        args.trackPosition = int64_t(start) + int64_t(i) * block;
        args.singleChannelOrSkipFloor = mono ? 1 : 0;
        args.floatScaleOrSingleChannel = 1;
        ReadSampleBlockAsFloat(args);
        FeedBeatTracker(tracker, g.inputBuffers[0], g.inputBuffers[1], nullptr, nullptr, nullptr, nullptr, block,
            start + i * block, mono ? 1 : 0, source, 0, i == 0 ? 1 : 0, 100);
    }
    Shell().RepaintStatusBar();
}

int32_t TrackBeatsOfRange(SampleInfo* first, SampleInfo* second, int32_t start, int32_t end, int32_t length,
    int32_t mode)
{
    if (mode != 0 && mode != 1)
        return 0;
    GlobalStretchCore& g = TheGlobalStretchCore();
    BeatTracker& tracker = g.core.tracker;
    g.readCounters[0] = g.readCounters[1] = 0;
    tracker.analysisBlock = kAnalysisBlockFrames;
    tracker.lastBeat = 0;
    ResetGlobalBeatCore(mode);
    tracker.ringIndex = tracker.ringIndexCopy = 0;
    // Zero capacity keeps RecordBeat from appending to the source beat list, which mode 0 fills
    // from the markers instead.
    tracker.externalCapacity = 0;
    std::fill(std::begin(tracker.beatRing), std::end(tracker.beatRing), 0);
    if (mode == 0) {
        // Works on the core's own source and destination, not on the arguments of this function.
        CollectMarkerPositions();
        FeedTrackerOverRange(first, second, start, end, length);
    } else {
        RunBpmFinderAnalysis(first, second, start, end, length);
    }
    SetKeepProcessing();
    // Also returned when a cleared KeepProcessing cut the run short, so 1 does not mean that the
    // whole range was read.
    return 1;
}

int32_t TrackBeatsOfProjekt(ProjektInfo* source, ProjektInfo* destination, int32_t mode)
{
    SampleInfo* first = FirstTrack(source);
    if (!first)
        return 0;
    int32_t const length = source->length;
    int32_t start = 0;
    int32_t end = length;
    SetKeepProcessing();
    if (mode == 1) {
        start = std::clamp(source->markedRange.start, 0, length);
        end = std::clamp(source->markedRange.end, start, length);
        // Added in 64 bits, since start + 1102500 can exceed int32_t for a very late start.
        if (!BpmFinderSplitCollecting())
            end = int32_t(std::min<int64_t>(end, int64_t(start) + kBpmFinderSpan));
    } else if (destination) {
        DeleteCursorsInRange(destination, 0, length, nullptr, true);
        AddNamedMarker(0, "Beat", destination);
        AddNamedMarker(length, "Beat", destination);
    }
    SetKeepProcessing();
    SampleInfo* second = first->channels == 2 || source->trackCount < 2 ? nullptr : TrackAt(source, 1);
    int32_t const result = TrackBeatsOfRange(first, second, start, end, length, mode);
    if (mode == 0)
        CollectMarkerPositions();
    SetKeepProcessing();
    return result;
}

} // namespace vistrel
