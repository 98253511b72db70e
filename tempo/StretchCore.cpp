/*
 * Manages the buffers of a stretch core and produces its output block by block.
 * RenderStretchBlock() writes stretched frames into outFloat, the resampler turns them in place
 * into the requested number of frames, using the ring for the surplus, and the result is copied
 * out as float or 16-bit values. ResetStretchCore() comes before the first block: it allocates the
 * buffers and sets blockCounter to 0, which makes the next block set up the resampler. Buffer
 * sizes count values, two per frame.
 */
#include "tempo/StretchCore.h"

#include "engine/core/Memory.h"
#include "tempo/StretchOutput.h"
#include "tempo/StretchRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vistrel {

namespace {

    constexpr int32_t kBufferSlackValues = 1000;

    // The list is longer than the capacity told to the tracker by kStretchBeatSlack entries.
    // Allocating, clearing and freeing share this size and must go on doing so.
    int32_t BeatListBytes() { return kBeatListCapacity * 4 + kStretchBeatSlack * 4; }

    // Derived from bufferValues, so that field may change only after the old buffers are freed.
    int32_t BufferBytes(const StretchCore* core) { return core->bufferValues * 4; }

} // namespace

// Buffers grow but never shrink: a smaller block keeps the old ones and only lowers ringSize. A
// blockValues of 4096 asks for 2 x 4096 + 1000 = 9192 values, room for 4596 frames. Returns false
// when one of the three buffers is missing.
bool AllocStretchBuffers(StretchCore* core)
{
    int32_t const values = 2 * core->blockValues + kBufferSlackValues;
    if (core->outFloat && core->bufferValues < values) {
        MyGlobalFreeMem(core->outFloat, BufferBytes(core), kMemBeatAnalysis);
        if (core->ringFloat)
            MyGlobalFreeMem(core->ringFloat, BufferBytes(core), kMemBeatAnalysis);
        core->outFloat = core->ringFloat = nullptr;
        // What the old ring held is gone: it starts empty.
        RewindOutputRing(core);
    }
    if (!core->outFloat) {
        core->bufferValues = values;
        core->outFloat = static_cast<float*>(MyGlobalAllocMemPtr(values * 4, kMemBeatAnalysis));
        core->ringFloat = static_cast<float*>(MyGlobalAllocMemPtr(values * 4, kMemBeatAnalysis));
    }
    core->ringSize = core->blockValues;
    if (!core->beatList) {
        core->beatList = static_cast<int32_t*>(MyGlobalAllocMemPtr(BeatListBytes(), kMemBeatAnalysis));
        if (core->beatList)
            std::memset(core->beatList, 0, size_t(BeatListBytes()));
    }
    core->tracker.externalList = core->beatList;
    core->tracker.externalCapacity = kBeatListCapacity;
    return core->outFloat && core->ringFloat && core->beatList;
}

// The tracker only borrows the list, so its pointer and count are cleared together with it.
void FreeBeatList(StretchCore* core)
{
    if (core->beatList)
        MyGlobalFreeMem(core->beatList, BeatListBytes(), kMemBeatAnalysis);
    core->beatList = nullptr;
    core->tracker.externalList = nullptr;
    core->tracker.externalCount = 0;
}

void FreeStretchBuffers(StretchCore* core)
{
    if (core->outFloat)
        MyGlobalFreeMem(core->outFloat, BufferBytes(core), kMemBeatAnalysis);
    if (core->ringFloat)
        MyGlobalFreeMem(core->ringFloat, BufferBytes(core), kMemBeatAnalysis);
    core->outFloat = core->ringFloat = nullptr;
    // Only now, because BufferBytes() needs the old size for both frees above.
    core->bufferValues = 0;
    FreeBeatList(core);
}

// Only the two positions go back; the samples stay in memory but no longer count, since the fill
// is written minus read.
void RewindOutputRing(StretchCore* core)
{
    core->ringWritten = 0;
    core->ringRead = 0;
}

void ReleaseStretchCoreBuffers(StretchCore* core)
{
    FreeAllSlices(core);
    FreeAnalysisWindows(core);
    FreeStretchBuffers(core);
    FreeResamplerBuffers(&core->resamplerState);
}

void ResetStretchCore(StretchCore* core, int32_t grainSetting)
{
    core->blockCounter = 0;
    core->outPos = core->nextOut = core->nextSrc = 0;
    core->transientHits = 0;
    core->endHandled = 0;
    std::fill(std::begin(core->tracker.beatRing), std::end(core->tracker.beatRing), 0);
    ResetSliceTable(core);
    core->tracker.beatCursor = 0;
    core->tracker.externalCapacity = kBeatListCapacity;
    bool const plain = core->slicePitchFactor == 1.0;
    core->fadeOut = plain ? 0 : 600;
    core->fadeIn = plain ? 0 : 25;
    core->grainLength = int32_t(int64_t(kStretchSampleRate) * grainSetting / kStretchSampleRate);
    core->source.grainOffset = core->source.lastLag = core->source.lastLength = core->source.skip = 0;
    ResetBeatTracker(core->tracker, core->stretchMode);
    AllocStretchBuffers(core);
}

void StretchBlockTo16(const float* in, int16_t* out, int32_t values)
{
    // Rounding and clamping happen before the narrowing, so loud samples saturate instead of
    // wrapping: 0.5 gives 16384, while 1.0 gives 32768 and is cut to 32767.
    for (int32_t i = 0; i < values; ++i)
        out[i] = int16_t(std::clamp(std::lrint(in[i] * 32768.0f), -32768L, 32767L));
}

// Gives the resampler's result, or 0 when nothing was resampled. A missing block buffer or a frame
// count of 0 or less leaves the outputs untouched.
int32_t ProcessStretchBlock(StretchCore* core, float* floatOut, int16_t* shortOut, int32_t frames, int32_t limit)
{
    if (frames <= 0 || !core->outFloat)
        return 0;
    int32_t lag = 0;
    bool const sinc = core->resamplerKind == kResamplerSinc;
    ResamplerFilter& filter = core->resamplerFilter;
    ResamplerState& state = core->resamplerState;
    // The resampler's buffers hold a block of the playback buffer, or this
    // block when it is larger.
    int32_t const capacity = std::max(frames, core->blockValues / 2);
    if (core->blockCounter == 0) {
        core->leadAdjust = 5;
        ClearLinearResampler(&core->linear);
        RewindOutputRing(core);
        if (sinc) {
            core->pitchFactor = SetupSincResampler(capacity, float(core->pitchFactor), kSincTapsPerPhase, &filter, &state);
            // Extra frames for the filter's length; 0.5 and 2 cancel out. With up 3, down 2 and 32
            // taps this is 48, and the first block asks for 2 x 48 frames more.
            lag = int32_t(double(filter.upFactor) / double(filter.downFactor) * filter.tapsPerPhase * 0.5 * 2);
        } else {
            InitLinearResamplerFloat(capacity, core->pitchFactor, &filter, &state);
        }
        core->resamplerFresh = 1;
        core->currentPitchFactor = core->pitchFactor;
        core->oldResamplerKind = core->resamplerKind;
    } else {
        bool const switched = core->oldResamplerKind != core->resamplerKind;
        bool const grown = capacity > state.inFrames;
        // Compares with the factor of the previous block, so it must run before currentPitchFactor
        // is updated below. The linear resampler needs no new setup for a changed pitch alone, as
        // it gets the factor with each block.
        if (sinc && (core->currentPitchFactor != core->pitchFactor || switched || grown))
            core->pitchFactor = SetupSincResampler(capacity, float(core->pitchFactor), kSincTapsPerPhase, &filter, &state);
        if (switched) {
            core->resamplerFresh = 1;
            if (!sinc)
                ClearLinearResampler(&core->linear);
        }
        if (!sinc && (switched || grown))
            InitLinearResamplerFloat(capacity, core->pitchFactor, &filter, &state);
        core->previousPitchFactor = core->currentPitchFactor;
        core->currentPitchFactor = core->pitchFactor;
        core->oldResamplerKind = core->resamplerKind;
    }
    // Input frames for the wanted output. 1024 frames at factor 2.0 without lag and with
    // leadAdjust 5 need 512 + 5 = 517; at factor 1.0 it is exactly `frames`.
    int32_t m = core->pitchFactor == 1.0 ? frames
                                         : int32_t(double(frames) / core->pitchFactor + 2 * lag + core->leadAdjust);
    // The block buffer holds bufferValues / 2 frames.
    m = std::clamp(m, 0, core->bufferValues / 2);
    if (core->forceTimeOne)
        core->timeFactor = 1.0;
    RenderStretchBlock(core, core->outFloat, m, core->blockCounter == 0);
    core->blockCounter += 1;
    int32_t result = 0;
    // At factor 1.0 with passThrough set, outFloat already holds the finished block.
    if (!(core->pitchFactor == 1.0 && core->passThrough)) {
        result = PushThroughResampler(&core->linear, core->outFloat, core->outFloat, m, frames, core->pitchFactor,
            core->source.mono, core, &filter, &state);
        int64_t const d = core->ringWritten - core->ringRead;
        int64_t const l = sinc ? 2 * lag : 0;
        // Steers the ring's fill to between l + 10 and l + 12 by changing how much the next block
        // renders. With l = 0, a fill of 4 adds 3, 50 takes away 1 and 2000 takes away 100. The
        // large excess must be tested before the small one, which would also match it.
        if (d < l + 10)
            core->leadAdjust += 3;
        else if (d > l + 1000)
            core->leadAdjust -= 100;
        else if (d > l + 12)
            core->leadAdjust -= 1;
        // Keeps one step of -100 from starving the following blocks: 5 - 100 = -95 becomes -2.
        core->leadAdjust = std::max(core->leadAdjust, -2);
    }
    (void)limit;
    if (floatOut && floatOut != core->outFloat)
        std::copy_n(core->outFloat, 2 * frames, floatOut);
    if (shortOut)
        StretchBlockTo16(core->outFloat, shortOut, 2 * frames);
    return result;
}

} // namespace vistrel
