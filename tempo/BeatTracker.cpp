/*
 * Finds beats in a stream of frames by reducing each frame to |L| + |R| and keeping the peaks of
 * 100-frame groups and 1000-frame blocks. FeedBeatTracker selects one input layout and calls
 * DecideOnset at each full block; that compares the block with the two before it, narrows the
 * onset to a group, moves it to a zero crossing and records it. The state lives in the
 * BeatTracker, so a block may span several calls. InitBeatTracker comes once, ResetBeatTracker
 * before each run, then the feed calls in ascending order. Beat positions are built from the
 * number of finished blocks, so they match source frames when the run starts at frame 0 without
 * gaps.
 */
#include "tempo/BeatTracker.h"

#include "engine/core/KeepProcessing.h"
#include "engine/services/EditingService.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vistrel {

namespace {

/// Onset threshold with a beat ring.
constexpr int32_t kRingThreshold = 3500;
/// Frames of the loudness and class window and its distance from the onset.
constexpr int32_t kLoudnessFrames = 600;
constexpr int32_t kLoudnessDelay = 300;
/// Longest zero-crossing walks in the block buffers and in the ring.
constexpr int32_t kBlockWalk = 250;
constexpr int32_t kRingWalk = 450;
/// Where the first onset goes in first-beat mode.
constexpr int32_t kFirstBeatFrame = 460;

// The short and plain float layouts hold values in the 16-bit scale already; RingFloat values are
// multiplied by 32768 when read.
enum class InputKind { None, Short, Float, RingFloat, Ring16, Mono };

/// The frames of one feed call and how to reach them by source frame.
struct FeedInput {
    InputKind kind = InputKind::None;
    const float* floatFrames = nullptr;
    // Frames of the previous call, addressed as if that call had the same count: with count 1000,
    // frame start - 1 is entry 999.
    const float* floatPrevious = nullptr;
    const int16_t* shortFrames = nullptr;
    // Both ring members point at the caller's cursor, which therefore moves on as frames are
    // consumed.
    int16_t** ring16 = nullptr;
    float** ringFloat = nullptr;
    const FetchRingStorage* ring = nullptr;
    int32_t count = 0;
    int32_t start = 0;

    bool IsRing() const { return kind == InputKind::RingFloat || kind == InputKind::Ring16; }
};

// Cuts toward zero, so a sample between -1 and 1 becomes 0 and counts as silence and as a zero
// crossing.
int32_t Trunc(float v) { return int32_t(v); }

/// Left and right of source frame `frame` as integers, when the input still
/// holds it; `walk` allows the previous float block.
bool FrameValues(const FeedInput& in, const BeatTracker& t, int32_t frame, int32_t& left, int32_t& right)
{
    if (in.IsRing()) {
        // The cursor stands at the frame t.position, so only frames 1 to capacity steps behind it
        // can be read back.
        int32_t const back = t.position - frame;
        if (!in.ring || back <= 0 || back > in.ring->capacity)
            return false;
        int32_t const capacity = in.ring->capacity;
        if (in.kind == InputKind::RingFloat) {
            int32_t const here = int32_t((*in.ringFloat - in.ring->storageFloat) / 2);
            // The remainder of a negative number is negative in C++, hence the added capacity:
            // with capacity 1000, here 20 and back 50, -30 becomes slot 970.
            int32_t const slot = ((here - back) % capacity + capacity) % capacity;
            left = Trunc(in.ring->storageFloat[2 * slot] * 32768.0f);
            right = Trunc(in.ring->storageFloat[2 * slot + 1] * 32768.0f);
        } else {
            int32_t const here = int32_t((*in.ring16 - in.ring->storage16) / 2);
            int32_t const slot = ((here - back) % capacity + capacity) % capacity;
            left = in.ring->storage16[2 * slot];
            right = in.ring->storage16[2 * slot + 1];
        }
        return true;
    }
    int32_t const k = frame - in.start;
    if (k >= in.count)
        return false;
    switch (in.kind) {
    case InputKind::Short:
        if (k < 0)
            return false;
        left = in.shortFrames[2 * k];
        right = in.shortFrames[2 * k + 1];
        return true;
    case InputKind::Float:
        if (k >= 0) {
            left = Trunc(in.floatFrames[2 * k]);
            right = Trunc(in.floatFrames[2 * k + 1]);
            return true;
        }
        if (!in.floatPrevious || in.count + k < 0)
            return false;
        left = Trunc(in.floatPrevious[2 * (in.count + k)]);
        right = Trunc(in.floatPrevious[2 * (in.count + k) + 1]);
        return true;
    case InputKind::Mono:
        if (k >= 0) {
            left = Trunc(in.floatFrames[k]);
        } else {
            if (!in.floatPrevious || in.count + k < 0)
                return false;
            left = Trunc(in.floatPrevious[in.count + k]);
        }
        // With right at 0, callers that add both channels work on the left one alone.
        right = 0;
        return true;
    default:
        return false;
    }
}

/// The group peak of group `index` of this block (0..9) or of the previous
/// one (-1..-10).
int32_t GroupPeakAt(const BeatTracker& t, int32_t index)
{
    return index >= 0 ? t.groupPeaks[index] : t.previousGroupPeaks[10 + index];
}

// Smallest distance in frames between two beats, growing with the onset threshold. Sensitivity 100
// gives threshold 0 and a gap of 450, 99 gives 50 and 750, and 50 gives 2500 and 2500; the ring
// threshold of 3500 also ends at 2500.
int32_t MinGapFor(int32_t threshold)
{
    if (threshold < 10)
        return 450;
    if (threshold <= 50)
        return 750;
    if (threshold < 100)
        return 1000;
    if (threshold < 200)
        return 1300;
    if (threshold < 400)
        return 1600;
    if (threshold < 600)
        return 1900;
    return 2500;
}

/// The onset group of the completed block: after the steepest rise before
/// the loudest group, moved back to the quiet stretch before the attack
/// unless `keepOnsetSearch`.
int32_t FindOnsetGroup(BeatTracker& t, int32_t keepOnsetSearch)
{
    t.loudestGroup = 0;
    t.loudestPeak = t.groupPeaks[0];
    for (int32_t g = 1; g < 10; ++g)
        if (t.groupPeaks[g] > t.loudestPeak) {
            t.loudestPeak = t.groupPeaks[g];
            t.loudestGroup = g;
        }
    // Walks back from the loudest group and keeps the steepest rise of at least 3000. Peaks 100,
    // 200, 6000, 9000 with nothing louder after them have rises of 3000 at group 3 and 5800 at
    // group 2, so riseIndex is 2 and onsetGroup 3. A rise from the previous block into group 0 is
    // not considered.
    int32_t bestRise = 0;
    t.riseIndex = 0;
    for (int32_t i = t.loudestGroup; i >= 1; --i) {
        int32_t const rise = t.groupPeaks[i] - t.groupPeaks[i - 1];
        if (rise >= 3000 && rise > bestRise) {
            bestRise = rise;
            t.riseIndex = i;
        }
    }
    if (t.riseIndex == 0)
        t.onsetGroup = 1;
    else
        t.onsetGroup = t.riseIndex + 1 < 10 ? t.riseIndex + 1 : t.riseIndex;
    if (keepOnsetSearch)
        return t.onsetGroup;

    // Steps back, into the previous block if need be, until three groups in a row stay below 150,
    // and returns the one of them nearest the attack. In the example above, groups 3, 2 and 1 are
    // loud and group 0 is quiet; if the previous block ended in silence, groups -1 and -2 complete
    // the three and the result is 0. A negative result places the onset before this block.
    t.quietCount = 0;
    t.loudFlag = 0;
    t.firstQuietGroup = t.onsetGroup;
    t.stepCounter = 0;
    for (int32_t g = t.onsetGroup; g >= -9; --g, ++t.stepCounter) {
        int32_t const peak = GroupPeakAt(t, g);
        // Any group below 4000 among the first five visited marks the onset as soft; RecordBeat
        // counts these in marker mode.
        if (t.stepCounter < 5 && peak < 4000)
            t.softFlag = 1;
        if (peak >= 150) {
            t.quietCount = 0;
            t.loudFlag = 1;
            continue;
        }
        if (t.loudFlag) {
            t.firstQuietGroup = g;
            t.loudFlag = 0;
        }
        if (++t.quietCount == 3) {
            if (t.groupPeaks[t.riseIndex] > 500)
                return t.firstQuietGroup;
            break;
        }
    }
    return t.onsetGroup;
}

/// The zero crossing at or before `estimate`: the walk back remembers every
/// frame whose L+R is 0 or has the opposite sign of the frame after it and
/// stops at the first such frame above 50.
int32_t PlaceOnZeroCrossing(const FeedInput& in, const BeatTracker& t, int32_t estimate)
{
    int32_t const walk = in.IsRing() ? kRingWalk : kBlockWalk;
    int32_t left = 0, right = 0;
    int32_t after = 0;
    // If the frame after the estimate has not been fed yet, after stays 0 and the first step can
    // only match a sum of exactly 0.
    if (FrameValues(in, t, estimate + 1, left, right))
        after = left + right;
    int32_t found = -1;
    for (int32_t step = 0; step < walk; ++step) {
        int32_t const frame = estimate - step;
        if (frame < 0 || !FrameValues(in, t, frame, left, right))
            break;
        int32_t const sum = left + right;
        // Weak crossings are remembered but do not end the walk. Going back over sums -20, 30,
        // -10, 80, the frames with 30 and -10 match in turn, then the one with 80 matches and
        // stops the search because it is above 50. Without such a frame the earliest match within
        // the walk wins.
        if (sum == 0 || (sum > 0 && after < 0) || (sum < 0 && after > 0)) {
            found = frame;
            if (sum > 50)
                break;
        }
        after = sum;
    }
    // No crossing within reach leaves the estimate as it is. The marker for "none" is -1 because
    // frame 0 is a valid result.
    return found >= 0 ? found : estimate;
}

/// Loudness and sound class of the 600 frames that begin 300 frames after
/// the onset estimate, in the block buffers only.
void MeasureBeat(const FeedInput& in, const BeatTracker& t, int32_t estimate, int32_t& loudness, int32_t& soundClass)
{
    loudness = 0;
    soundClass = 0;
    if (in.IsRing())
        return;
    int64_t sum = 0;
    int32_t frames = 0, crossings = 0, previousLeft = 0;
    for (int32_t i = 0; i < kLoudnessFrames; ++i) {
        int32_t left = 0, right = 0;
        int32_t const frame = estimate + kLoudnessDelay + i;
        // The window ends at the last frame of this call, so an onset late in the input is
        // measured over fewer than 600 frames, or none, which leaves both results 0.
        if (frame - in.start < 0 || !FrameValues(in, t, frame, left, right))
            break;
        sum += std::abs(left) + std::abs(right);
        // Crossings are counted on the left channel only, and each frame at 0 counts as one.
        if (left == 0 || (frames > 0 && ((left > 0) != (previousLeft > 0))))
            ++crossings;
        previousLeft = left;
        ++frames;
    }
    if (frames == 0)
        return;
    // Mean level per channel in thousands: a steady 8000 on both sides gives 8, while a mono input
    // of 8000 gives 4 because its right side is 0.
    loudness = int32_t(sum / 2 / frames) / 1000;
    // Scales a short window up to 600 frames so that the class limits still apply: 20 crossings in
    // 300 frames count as 40, class 2.
    if (frames < kLoudnessFrames)
        crossings = crossings * kLoudnessFrames / frames;
    // Fewer crossings mean a lower sound and a higher class. At 44100 frames per second, 30
    // crossings in 600 frames are about 1.1 kHz and 80 about 2.9 kHz.
    soundClass = crossings < 30 ? 3 : crossings < 80 ? 2 : 1;
}

bool RingHolds(const int32_t* ring, int32_t position)
{
    for (int32_t i = 0; i < kBeatRingSize; ++i)
        if (ring[i] == position)
            return true;
    return false;
}

void RecordBeat(BeatTracker& t, const FeedInput& in, int32_t* beatRing, const BeatSourceInfo& source,
    int32_t beat, int32_t estimate)
{
    if (beatRing) {
        if (t.ringIndex != 0 && RingHolds(beatRing, beat))
            return;
        int32_t const slot = t.ringIndex;
        beatRing[slot] = beat;
        t.beatMarked[slot] = beat == t.analysis.chosenBeat && beat != 0 ? 1 : 0;
        MeasureBeat(in, t, estimate, t.beatLoudness[slot], t.beatClass[slot]);
        // Unlike the ring, the source list does not wrap; once it is full, further beats go to the
        // ring only.
        if (t.mode != 1 && t.externalList && t.externalCount < t.externalCapacity)
            t.externalList[t.externalCount++] = beat;
        t.analysis.lastRecordedBeat = beat;
        // Wraps after 100 beats, so the next beat overwrites the oldest slot.
        t.ringIndex = (t.ringIndex + 1) % kBeatRingSize;
    } else {
        if (t.softFlag)
            ++t.softOnsets;
        if (source.project)
            Editing().NewCursorEntry(source.project, beat, "Beat", nullptr);
    }
}

/// The onset decision of a completed block.
void DecideOnset(BeatTracker& t, const FeedInput& in, int32_t* beatRing, const BeatSourceInfo& source,
    int32_t keepOnsetSearch, int32_t firstBlock, int32_t firstBeatMode)
{
    t.blockPeakHistory[t.historyIndex] = float(t.blockPeak);
    t.lastBlockPeak = t.blockPeak;
    // Adding 9 or 8 modulo 10 steps back one or two slots: at index 0 these are slots 9 and 8.
    // After InitBeatTracker they hold 0, so a loud first block already counts as a rise.
    t.peakOneBack = int32_t(t.blockPeakHistory[(t.historyIndex + 9) % 10]);
    t.peakTwoBack = int32_t(t.blockPeakHistory[(t.historyIndex + 8) % 10]);

    int32_t const threshold = beatRing ? kRingThreshold : Trunc((10000.0f - t.sensitivity * 100.0f) * 0.5f);
    // The first call uses the short gap because lastBeat is 0 after a reset; a gap of 2500 would
    // reject beats in the first 2500 frames.
    t.minGap = firstBlock ? 450 : MinGapFor(threshold);

    t.softFlag = 0;
    // The block has to rise above both earlier blocks. Peaks of 9000, 2000, 9000 give no onset,
    // since the last one does not exceed the block two back.
    if (t.blockPeak - t.peakOneBack > threshold && t.blockPeak - t.peakTwoBack > threshold) {
        bool const firstBeatPlacement = firstBlock && firstBeatMode == 0 && t.firstBeatPending;
        t.onsetBase = t.blocksDone * kBeatBlockFrames;
        // Frame 460 lies just beyond the 450 gap of the first call, so the fixed position passes
        // the distance test below. Lowering it to 450 or less would drop the first beat.
        t.onsetEstimate = firstBeatPlacement
            ? kFirstBeatFrame
            : t.onsetBase + FindOnsetGroup(t, keepOnsetSearch) * 100;
        int32_t const estimate = t.onsetEstimate;
        // At sensitivity 100 the threshold is 0, and the floor of 200 keeps tiny rises in near
        // silence from becoming beats. The gap test also stops negative estimates, which
        // FindOnsetGroup can produce at the very start.
        if (t.blockPeak > 200 && estimate - t.lastBeat > t.minGap) {
            int32_t const beat = firstBeatPlacement ? estimate : PlaceOnZeroCrossing(in, t, estimate);
            t.lastOnset = beat;
            if (beat <= source.srcEnd) {
                RecordBeat(t, in, beatRing, source, beat, estimate);
                if (t.firstBeatPending) {
                    t.firstBeat = beat;
                    t.firstBeatPending = 0;
                }
            }
            // Beats of the first call do not move lastBeat, so they do not hold back the beat that
            // follows them.
            if (!firstBlock)
                t.lastBeat = t.lastOnset;
        }
    }
    t.historyIndex = (t.historyIndex + 1) % 10;
    // Has to come after FindOnsetGroup, which reads the peaks of the block before this one, and is
    // needed for blocks without an onset too.
    std::memcpy(t.previousGroupPeaks, t.groupPeaks, sizeof t.groupPeaks);
}

/// |L| + |R| of the next frame of the input (advancing a ring cursor).
int32_t NextEnvelopeValue(const FeedInput& in, int32_t k)
{
    switch (in.kind) {
    case InputKind::Short:
        return std::abs(int32_t(in.shortFrames[2 * k])) + std::abs(int32_t(in.shortFrames[2 * k + 1]));
    case InputKind::Float:
        return std::abs(Trunc(in.floatFrames[2 * k])) + std::abs(Trunc(in.floatFrames[2 * k + 1]));
    case InputKind::Mono:
        return std::abs(Trunc(in.floatFrames[k]));
    case InputKind::RingFloat: {
        float* cursor = *in.ringFloat;
        // Scaled to 16 bits here, so the same thresholds fit all layouts. The cursor is wrapped
        // after each frame and so stays inside the storage.
        int32_t const v = Trunc((std::abs(cursor[0]) + std::abs(cursor[1])) * 32768.0f);
        *in.ringFloat = WrapRingReadFloat(cursor + 2, *in.ring);
        return v;
    }
    case InputKind::Ring16: {
        int16_t* cursor = *in.ring16;
        int32_t const v = std::abs(int32_t(cursor[0])) + std::abs(int32_t(cursor[1]));
        *in.ring16 = WrapRingRead16(cursor + 2, *in.ring);
        return v;
    }
    default:
        return 0;
    }
}

} // namespace

void InitBeatTracker(BeatTracker& tracker)
{
    // Relies on the record being plain data. The list and buffer pointers become null too, so the
    // owner sets them after this call.
    std::memset(&tracker, 0, sizeof tracker);
    tracker.lockedSlot = kNoLockedSlot;
    tracker.externalCapacity = kBeatListCapacity;
    tracker.analysis.candidateBeat = kNoCandidateBeat;
    tracker.analysis.candidateBeat2 = kNoCandidateBeat;
    tracker.analysis.secondCandidateIndex = kNoCandidateBeat;
    tracker.analysis.secondCandidateBeat = kNoCandidateBeat;
}

void ResetBeatTracker(BeatTracker& t, int32_t mode)
{
    t.mode = mode;
    t.position = 0;
    // FeedBeatTracker takes nothing once this count reaches the source's number of blocks, so a
    // finished tracker needs a reset before the next run.
    t.blocksDone = 0;
    t.frameInBlock = 0;
    t.blockPeak = t.lastBlockPeak = t.peakOneBack = t.peakTwoBack = 0;
    t.onsetBase = t.historyReadIndex = t.minGap = t.lastOnset = 0;
    std::memset(t.groupPeaks, 0, sizeof t.groupPeaks);
    t.groupIndex = t.groupPeak = t.loudestPeak = t.loudestGroup = 0;
    t.onsetGroup = t.onsetEstimate = t.riseIndex = t.quietCount = 0;
    t.firstQuietGroup = t.loudFlag = t.lowCount = 0;
    t.groupCounter = t.stepCounter = 0;
    t.historyIndex = 0;
    t.lastBeat = 0;
    t.softOnsets = t.softFlag = 0;
    t.externalCount = 0;
    t.firstBeat = 0;
    t.markerListIndex = 0;
    t.ringIndexCopy = 0;
    t.clickWriteIndex = 0;
    t.firstBeatPending = 1;
}

void FeedBeatTracker(BeatTracker& t, const float* floatFrames, float* floatPrevious, const int16_t* shortFrames,
    int16_t** ringShortCursor, float** ringFloatCursor, int32_t* beatRing, int32_t count, int32_t start,
    int32_t mono, const BeatSourceInfo& source, int32_t keepOnsetSearch, int32_t firstBlock,
    int32_t firstBeatMode, const FetchRingStorage* ring)
{
    if (count <= 0)
        return;
    start = std::max(start, 0);
    // Only whole blocks are judged: 44100 frames give 44 blocks and the last 100 frames yield no
    // onset. A source below 1000 frames yields none at all.
    int32_t const lastBlock = source.srcLength / kBeatBlockFrames;
    if (t.blocksDone >= lastBlock)
        return;

    FeedInput in;
    in.floatFrames = floatFrames;
    in.floatPrevious = floatPrevious;
    in.shortFrames = shortFrames;
    in.ring16 = ringShortCursor;
    in.ringFloat = ringFloatCursor;
    in.ring = ring;
    in.count = count;
    in.start = start;
    if (shortFrames)
        in.kind = InputKind::Short;
    else if (floatFrames && mono != 1)
        in.kind = InputKind::Float;
    else if (ringFloatCursor && *ringFloatCursor && ring && ring->storageFloat)
        in.kind = InputKind::RingFloat;
    else if (ringShortCursor && *ringShortCursor && ring && ring->storage16)
        in.kind = InputKind::Ring16;
    else if (floatFrames)
        in.kind = InputKind::Mono;
    else
        return;

    // Keeps the write index from before this call, while ringIndex moves on with the beats found.
    t.ringIndexCopy = t.ringIndex;
    // The position may jump forward to the new start but does not go back; frames of this input
    // that were consumed before are skipped.
    if (t.position < start)
        t.position = start;
    int32_t const end = start + count;
    while (t.position < end && KeepProcessing.load(std::memory_order_relaxed)) {
        if (t.frameInBlock == 0) {
            t.blockPeak = 0;
            t.groupPeak = 0;
            t.groupCounter = 0;
            t.groupIndex = 0;
        }
        int32_t const v = NextEnvelopeValue(in, t.position - start);
        ++t.position;
        t.blockPeak = std::max(t.blockPeak, v);
        t.groupPeak = std::max(t.groupPeak, v);
        // Ten groups of 100 frames fill one block, which is exactly the size of groupPeaks. The
        // block length and that array have to change together.
        if (++t.groupCounter == 100) {
            t.groupPeaks[t.groupIndex++] = t.groupPeak;
            t.groupPeak = 0;
            t.groupCounter = 0;
        }
        if (++t.frameInBlock == kBeatBlockFrames) {
            t.frameInBlock = 0;
            t.groupIndex = 0;
            DecideOnset(t, in, beatRing, source, keepOnsetSearch, firstBlock, firstBeatMode);
            if (++t.blocksDone >= lastBlock)
                return;
        }
    }
    // An unfinished block means that the next call decides on an onset whose frames partly lie in
    // this input, so it is kept for looking back. Two floats per frame are copied in either
    // layout, so both buffers need room for 2 * count values.
    if (t.frameInBlock != 0 && floatFrames && floatPrevious && floatPrevious != floatFrames)
        std::memcpy(floatPrevious, floatFrames, size_t(count) * 2 * sizeof(float));
}

bool CheckBeatListPlausible(const BeatTracker& tracker, const int32_t* list)
{
    if (!list)
        return false;
    int32_t entries = 0, shortGaps = 0, longGaps = 0, previous = 0;
    // The first gap runs from 0, and falling positions give negative gaps that count as short. The
    // list 20000, 41000, 73000, 0 has gaps of 20000, 21000 and 32000: three entries and one long
    // gap, so it passes. At 44100 frames per second, 39000 frames between beats are about 68 beats
    // per minute.
    for (int32_t i = 0; i < tracker.externalCapacity && list[i] != 0; ++i) {
        int32_t const gap = list[i] - previous;
        previous = list[i];
        ++entries;
        if (gap > 39000)
            return false;
        if (gap < 3000)
            ++shortGaps;
        if (gap > 30000)
            ++longGaps;
    }
    return entries >= 2 && shortGaps <= 50 && longGaps <= 3;
}

// Corrects by one lap at most, so the cursor may not run on by more than the storage length. With
// capacity 1000 the storage holds 2000 values, and offset 2000 becomes 0.
int16_t* WrapRingRead16(int16_t* cursor, const FetchRingStorage& ring)
{
    return cursor >= ring.storage16 + 2 * ring.capacity ? cursor - 2 * ring.capacity : cursor;
}

float* WrapRingReadFloat(float* cursor, const FetchRingStorage& ring)
{
    return cursor >= ring.storageFloat + 2 * ring.capacity ? cursor - 2 * ring.capacity : cursor;
}

// Counterpart for stepping back: one frame before the storage becomes its last frame.
int16_t* WrapRingBack16(int16_t* cursor, const FetchRingStorage& ring)
{
    return cursor < ring.storage16 ? cursor + 2 * ring.capacity : cursor;
}

float* WrapRingBackFloat(float* cursor, const FetchRingStorage& ring)
{
    return cursor < ring.storageFloat ? cursor + 2 * ring.capacity : cursor;
}

} // namespace vistrel
