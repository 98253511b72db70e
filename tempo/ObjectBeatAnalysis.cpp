/*
 * Runs source frames through an engine's beat tracker, by way of its fetch ring.
 * AnalyseObjectBeats refills the ring block by block from the start of the source and feeds each
 * block at once, while FeedStretchTracker only feeds frames that the ring already holds. Both work
 * on the same tracker, so a whole-object run discards what playback had tracked.
 */
#include "tempo/ObjectBeatAnalysis.h"

#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "tempo/BeatTracker.h"
#include "tempo/FetchRing.h"
#include "tempo/ObjectStretcher.h"

#include <algorithm>

namespace vistrel {

namespace {

    constexpr int32_t kAnalysisMargin = 1000;
    constexpr int32_t kFirstBeatModeNone = 100;

    FetchRingStorage StorageOf(const FetchRing& ring)
    {
        return FetchRingStorage { ring.buffer16, ring.bufferFloat, ring.capacity };
    }

    // The object's length in frames: its source's.
    int32_t ObjectFrames(const PlayListEntry& object)
    {
        const SampleInfo* source = object.sourceTrack;
        if (!source)
            return 0;
        // The length counts values over both channels, so a stereo source of 88200 values has
        // 44100 frames.
        int64_t const frames = source->length / (source->channels == 2 ? 2 : 1);
        return int32_t(std::min<int64_t>(frames, INT32_MAX));
    }

    void Feed(StretchCore& core, FetchRing& ring, int32_t start, int32_t count, int32_t srcLength)
    {
        FetchRingStorage const storage = StorageOf(ring);
        BeatSourceInfo source;
        source.srcLength = srcLength;
        source.srcEnd = core.source.srcEnd;
        FeedBeatTracker(core.tracker, nullptr, nullptr, nullptr, &ring.trackerCursor16, &ring.trackerCursorFloat,
            core.tracker.beatRing, count, start, 0, source, 0, start == 0 ? 1 : 0, kFirstBeatModeNone, &storage);
    }

} // namespace

bool AnalyseObjectBeats(StretchEngine* engine, PlayListEntry* object)
{
    StretchCore& core = engine->core;
    FetchRing* ring = core.source.fetchRing;
    if (!ring || !object)
        return false;
    // A block stays 1000 frames short of the ring's capacity; a ring of 1000 frames or fewer
    // cannot be used.
    int32_t const a = ring->capacity - kAnalysisMargin;
    int32_t const n = ObjectFrames(*object);
    if (n > kMaxAnalysedFrames || a <= 0)
        return false;
    ResetFetchRing(ring);
    ResetBeatTracker(core.tracker, 0);
    int32_t const whole = n / a;
    // With blocks of 100000 frames, 250000 frames run as 100000, 100000 and 50000. An exact
    // multiple leaves a last length of 0, which ends the loop.
    for (int32_t b = 0; b <= whole; ++b) {
        int32_t const start = b * a;
        int32_t const length = b < whole ? a : n - a * whole;
        if (length <= 0)
            break;
        ReadFetchRing(ring, nullptr, nullptr, start, length, core.source.playState, 0, nullptr);
        Feed(core, *ring, start, length, n);
    }
    // The list is judged before the tracker is reset for the playback mode.
    bool const plausible = CheckBeatListPlausible(core.tracker, core.beatList);
    ResetBeatTracker(core.tracker, core.stretchMode);
    return plausible;
}

void FeedStretchTracker(StretchEngine* engine, int32_t start, int32_t count)
{
    StretchCore& core = engine->core;
    if (!core.source.fetchRing || count <= 0)
        return;
    Feed(core, *core.source.fetchRing, start, count, core.source.srcLength);
}

} // namespace vistrel
