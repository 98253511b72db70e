#pragma once
// The beat tracker: turns a stream of stereo frames into beat positions.
// Each 1000-frame block's peak envelope decides whether an onset starts;
// the beat is placed on a zero crossing just before the onset and recorded
// in a ring of the last 100 beats (with loudness and sound class), in the
// source's beat list, or, without a ring, as a "Beat" marker of a project.
// Positions are frames counted from the source's start at 44100 frames per
// second, values in the 16-bit scale. The tempo estimation that works on
// the ring shares the record (TempoEstimation.h).
//
// Thread: whichever thread owns the tracker (the audio engine's buffer
// filling, or the user-interface thread for offline runs); no lock.
// Nothing here allocates or loads a sample page.

#include "tempo/TempoAnalysis.h"
#include "tempo/TempoHypothesis.h"

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

constexpr int32_t kBeatRingSize = 100;
/// Capacity of a source beat list (its storage has room for 1000 more).
constexpr int32_t kBeatListCapacity = 15000;
/// Frames of an envelope block.
constexpr int32_t kBeatBlockFrames = 1000;
/// "None" value of the marked slot.
constexpr int32_t kNoLockedSlot = -999;

struct BeatTracker {
    TempoHypothesis hypotheses[kHypothesisSlots];
    int32_t lockedSlot;       ///< slot whose beats are marked; -999 none
    int32_t switchPending;
    int32_t mode;             ///< 1: beats do not go to the source beat list
    int32_t position;         ///< frames consumed since the reset
    int32_t blocksDone;
    int32_t framesSinceAnalysis;
    int32_t framesSinceText;
    int32_t frameInBlock;
    int32_t blockPeak;        ///< largest |L|+|R| of the current block
    int32_t lastBlockPeak;
    int32_t peakOneBack;
    int32_t peakTwoBack;
    int32_t onsetBase;
    int32_t historyReadIndex;
    int32_t minGap;
    int32_t lastOnset;
    int32_t groupPeaks[10];   ///< largest |L|+|R| of each 100-frame group
    // Scratch words of the onset search.
    int32_t groupIndex;
    int32_t groupPeak;
    int32_t loudestPeak;
    int32_t loudestGroup;
    int32_t onsetGroup;
    int32_t onsetEstimate;
    int32_t riseIndex;
    int32_t quietCount;
    int32_t firstQuietGroup;
    int32_t loudFlag;
    int32_t lowCount;
    int32_t firstBeatPending;
    int32_t groupCounter;
    int32_t stepCounter;
    int32_t lastBeat;         ///< last beat that counts for minGap
    int32_t analysisBlock;    ///< block length of the BPM Finder's analysis
    float* blockBuffer;
    float* previousBlockBuffer;
    float sensitivity;        ///< marker mode only
    int32_t* externalList;    ///< source beat list, externalCapacity entries
    float blockPeakHistory[10];
    int32_t historyIndex;
    int32_t previousGroupPeaks[10];
    int32_t softOnsets;
    int32_t softFlag;
    int32_t beatCursor;
    int32_t externalCount;
    int32_t firstBeat;
    int32_t markerListIndex;
    int32_t beatRing[kBeatRingSize];
    int32_t beatMarked[kBeatRingSize];
    int32_t snapshotBeats[10];
    int32_t snapshotLoudness[10];
    int32_t gridBeats[kBeatRingSize];
    int32_t beatLoudness[kBeatRingSize];
    int32_t beatClass[kBeatRingSize];
    int32_t clickBeats[kBeatRingSize];
    int32_t clickFlags[kBeatRingSize];
    int32_t clickWriteIndex;
    int32_t clickedPositions[kBeatRingSize];
    int32_t clickedKinds[kBeatRingSize];
    int32_t clickedSources[kBeatRingSize];
    int32_t clickedBars[kBeatRingSize];
    int32_t clickedWriteIndex;
    int32_t gridWriteIndex;
    int32_t ringIndex;        ///< next write index of beatRing
    int32_t ringIndexCopy;
    int32_t lateBeats[kBeatRingSize];
    int32_t externalCapacity;
    TempoAnalysis analysis;
};

/// What the tracker needs of the source it is fed from (the owning stretch
/// core's source cursor): its length and end in frames, and the project that
/// receives "Beat" markers in marker mode.
struct BeatSourceInfo {
    int32_t srcLength = 2000000000;
    int32_t srcEnd = 2000000000;
    ProjektInfo* project = nullptr;
};

/// The storage of a source fetch ring, for the tracker's ring cursors: two
/// values per frame, `capacity` frames.
struct FetchRingStorage {
    int16_t* storage16 = nullptr;
    float* storageFloat = nullptr;
    int32_t capacity = 0;
};

/// Clears the whole record as its owner does when created: zero everywhere,
/// no marked slot (-999), no candidate beats (-1000) and the beat list
/// capacity of 15000.
void InitBeatTracker(BeatTracker& tracker);

/// Starts a run: stores `mode` and clears the counters, the envelope, the
/// onset search and the per-run beat counts (see the field notes). Keeps the
/// peak history of the previous run, the beat ring, the hypotheses and the
/// tempo analysis.
void ResetBeatTracker(BeatTracker& tracker, int32_t mode);

/// Feeds `count` frames that begin at source frame `start`. The first given
/// input of 16-bit stereo `shortFrames`, float stereo `floatFrames` (with the
/// previous call's frames in `floatPrevious` when given), the ring cursors
/// (over `ring`) and float mono (`floatFrames` with `mono` = 1) is read.
/// `beatRing` null selects marker mode. `firstBlock` = 1 on the first call of
/// a run; `firstBeatMode` 0 then puts the first onset at frame 460 (callers
/// pass 100 otherwise). Stops early when KeepProcessing is cleared; a
/// partial block continues on the next call.
void FeedBeatTracker(BeatTracker& tracker, const float* floatFrames, float* floatPrevious,
    const int16_t* shortFrames, int16_t** ringShortCursor, float** ringFloatCursor, int32_t* beatRing,
    int32_t count, int32_t start, int32_t mono, const BeatSourceInfo& source, int32_t keepOnsetSearch,
    int32_t firstBlock, int32_t firstBeatMode, const FetchRingStorage* ring = nullptr);

/// Whether a source beat list (read until a 0 entry or the capacity) looks
/// like a beat: at least 2 entries, no gap above 39000 frames, at most 50
/// gaps below 3000 and at most 3 above 30000 (the first gap from 0).
bool CheckBeatListPlausible(const BeatTracker& tracker, const int32_t* list);

/// Move a ring cursor that left the storage back to its other end.
int16_t* WrapRingRead16(int16_t* cursor, const FetchRingStorage& ring);
float* WrapRingReadFloat(float* cursor, const FetchRingStorage& ring);
int16_t* WrapRingBack16(int16_t* cursor, const FetchRingStorage& ring);
float* WrapRingBackFloat(float* cursor, const FetchRingStorage& ring);

} // namespace vistrel
