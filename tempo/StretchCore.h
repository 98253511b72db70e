#pragma once
// The stretch core: turns source frames read through a fetch ring into
// blocks of time-stretched and pitch-shifted frames. The renderer cuts the
// source into beat slices or aligned grains (StretchRenderer.h), the output
// stage resamples them by the pitch factor into an output ring
// (StretchOutput.h) and hands out exactly one block.
//
// Thread: the thread that owns the core (the audio engine's buffer filling
// for objects); no lock. Allocates only when buffers, slices or analysis
// windows are made.

#include "tempo/BeatTracker.h"
#include "tempo/LinearResampler.h"
#include "tempo/SincResampler.h"

#include <cstdint>

namespace vistrel {

struct EntryPlayState;
struct FetchRing;

constexpr int32_t kStretchSlots = 2000;
constexpr int32_t kDefaultGrain = 900;
constexpr int32_t kStretchSampleRate = 44100;
constexpr int32_t kNoSourceLimit = 2000000000;
/// Room of the source beat list beyond its capacity (kBeatListCapacity).
constexpr int32_t kStretchBeatSlack = 1000;

/// Stretch modes of the core.
constexpr int32_t kStretchBeatSlices = 0;
constexpr int32_t kStretchGrains = 1;

/// One piece of source placed at an output position until mixed whole.
/// A slot is free when it holds no samples.
struct StretchSlice {
    int32_t outStart;
    int32_t srcStart;
    int32_t length; ///< frames (after resampling)
    int32_t readLength; ///< frames read from the source
    int32_t srcEnd;
    int32_t outEnd;
    float* samplesFloat; ///< 2 x length + 100 values
    float* resampledFloat;
    float pitchRatio;
    float timeRatio;
    int32_t slotNumber;
    int32_t fadeInLength;
    int32_t fadeOutLength;
    int32_t capacity; ///< values samplesFloat holds
    int32_t resampledCapacity;
    int32_t memType;
};

/// A mono mix-down of source frames for the grain alignment.
struct AnalysisWindow {
    int32_t start;
    int32_t length;
    int32_t end;
    float* samples; ///< length values (16-bit scale), allocated per alignment
    float windowFactor; ///< 1.0
};

/// Where the core stands in its source and how much it reads per block.
/// Counts are interleaved values, two per stereo frame.
struct SourceCursor {
    int32_t srcStart;
    int32_t srcEnd; ///< 2000000000 until set
    int32_t srcLength;
    int32_t blockSize;
    int32_t mono;
    int32_t grainOffset; ///< transient shift of the last grain
    int32_t lastLag; ///< alignment lag of the last grain
    int32_t lastLength; ///< length of the last grain
    int32_t skip; ///< plain pieces placed towards the next grain
    int32_t valuesThisBlock;
    int32_t valuesProduced;
    int32_t playBufferValues;
    int32_t valuesNeeded;
    int32_t valuesConsumed;
    FetchRing* fetchRing;
    EntryPlayState* playState;
    int32_t fetchTarget;
    int32_t valuesFetched;
    int32_t useRing;
};

struct StretchCore {
    float* outFloat; ///< each block's result, 2 x blockValues + 1000 values
    float* ringFloat; ///< output ring, the same size
    int64_t ringWritten; ///< values
    int64_t ringRead;
    int32_t ringSize; ///< = blockValues; the ring wraps at 2 x ringSize
    int32_t bufferValues; ///< values outFloat and ringFloat were allocated with
    int32_t blockValues;
    int32_t blockCounter; ///< blocks since the last restart
    int32_t outPos;
    int32_t nextOut;
    int32_t nextSrc;
    int32_t fadeOut;
    int32_t fadeIn;
    int32_t stretchMode; ///< kStretchGrains or kStretchBeatSlices
    int32_t grainLength;
    int32_t defaultGrain;
    int32_t endHandled;
    int32_t transientHits;
    int32_t leadAdjust; ///< ring fill controller
    int32_t resamplerKind;
    int32_t newResamplerKind;
    int32_t oldResamplerKind;
    int32_t passThrough; ///< 1 allows a block without resampling
    int32_t stretchLevel;
    SourceCursor source;
    double pitchFactor; ///< output resampling ratio
    double currentPitchFactor;
    double previousPitchFactor;
    double rateFactor;
    double timeFactor;
    double slicePitchFactor;
    int32_t forceTimeOne;
    StretchSlice slices[kStretchSlots];
    int32_t activeSlices;
    AnalysisWindow windows[2];
    ResamplerState resamplerState;
    ResamplerFilter resamplerFilter;
    int32_t resamplerFresh;
    LinearResampler linear;
    // The tracker following the source ahead of the output (its beat ring
    // and the cursor of the next beat slice), and the source beat list it
    // and the markers fill (kBeatListCapacity entries + slack, ended by 0).
    BeatTracker tracker;
    int32_t* beatList;
    int32_t sixteenBit;
};

/// Produces `frames` frames of the core into `floatOut` (stereo float,
/// +-1.0) and/or `shortOut` (16-bit, saturated). Gives the frames of the
/// output stage (0 when the block passed through unresampled).
int32_t ProcessStretchBlock(StretchCore* core, float* floatOut, int16_t* shortOut, int32_t frames, int32_t limit);

/// `values` float values (+-1.0 full scale) as 16-bit values, rounded and
/// saturated to -32768..32767.
void StretchBlockTo16(const float* in, int16_t* out, int32_t values);

/// Clears the counters, the beat ring and the slice table, sets the fades
/// and grain, clears the block cursor and allocates the buffers.
void ResetStretchCore(StretchCore* core, int32_t grainSetting);
/// Allocates the block buffer, the output ring and the beat list when
/// missing; false when one could not be had.
bool AllocStretchBuffers(StretchCore* core);
/// Frees them (and the beat list).
void FreeStretchBuffers(StretchCore* core);
void FreeBeatList(StretchCore* core);
/// Empties the output ring.
void RewindOutputRing(StretchCore* core);
/// Frees every buffer of the core: slices, output, ring, beats, resampler.
void ReleaseStretchCoreBuffers(StretchCore* core);

} // namespace vistrel
