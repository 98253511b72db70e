#pragma once
// What the arrangement mixer reads and writes of a playback unit: its
// project, position and play range, its output ring and work buffers, its
// end state and silent-block flag, its device time and its master stretcher.
// The playback unit owns one of these and hands it to MixArrangementBuffer
// for every buffer it fills, live or offline.
//
// Thread: the thread that fills the unit's buffers; one mix at a time.

#include "engine/projects/PlayListEntry.h"

#include <cstdint>

namespace vistrel {

struct ProjektInfo;
struct MixUnit;

/// Buffers in a unit's ring (the peak slots have room for more).
constexpr int32_t kMixRingBuffers = 4;

/// Play-range mode bits (MixUnit::playMode).
constexpr int32_t kPlayModeWhole = 0x1;
constexpr int32_t kPlayModeStopAtStart = 0x8; ///< backward play stops at the range start
constexpr int32_t kPlayModeFromEnd = 0x10;
constexpr int32_t kPlayModeFirstRange = 0x40; ///< a first range before the normal one
constexpr int32_t kPlayModePreview = 0x80;
constexpr int32_t kPlayModePreRoll = 0x200;
constexpr int32_t kPlayModePostRoll = 0x400;
constexpr int32_t kPlayModeRollBefore = 0x800;
constexpr int32_t kPlayModeRollAfterEnd = 0x1000;
constexpr int32_t kPlayModeRollAround = 0x2000;
/// Any of these stops at the range end instead of looping.
constexpr int32_t kPlayModeOneShot = 0x1DE08;

/// End states (MixUnit::endState).
constexpr int32_t kMixEndNone = 0;
constexpr int32_t kMixEndReached = 1;
constexpr int32_t kMixEndReachedStretched = 4;

/// MixUnit::flags: the last block that reached the master stage was silent.
constexpr int32_t kMixUnitSilentBlock = 0x2;

/// Receives the play-position events of `frames` frames from `position`
/// (the unit's display follows them). Null on the unit: none are wanted.
using PositionEventsFunction = void (*)(MixUnit* unit, int32_t position, int32_t frames);

struct MixUnit {
    ProjektInfo* project = nullptr;
    int32_t position = 0; ///< timeline position of the next frame to mix
    int16_t* ring[kMixRingBuffers] = {}; ///< output buffers, 16-bit stereo
    int32_t ringIndex = 0; ///< the buffer being filled
    int32_t framesPerBuffer = 0;
    int32_t bufferBytes = 0; ///< framesPerBuffer x 4
    int16_t* trackBuffer = nullptr; ///< framesPerBuffer stereo frames
    int16_t* objectBuffer = nullptr; ///< framesPerBuffer stereo frames
    int32_t sampleFormat = 0; ///< reversal format code (SampleReversal.h)
    int32_t outputKey = -1; ///< -1: every track of the project plays here
    int32_t playMode = kPlayModeWhole;
    int32_t endState = kMixEndNone;
    int32_t flags = 0; ///< kMixUnitSilentBlock
    int64_t samplesSent = 0; ///< device time of the start of the buffer being filled
    int32_t rangeStart = 0;
    int32_t rangeEnd = 0;
    int32_t scaledPosition = 0;
    /// The master stretcher: kind 0 none, 1 resampler, other a stretch
    /// engine; its speed factor; its running state, started by its first use.
    int32_t masterStretchKind = 0;
    float masterStretchSpeed = 1.0f;
    EntryPlayState masterStretch {};
    PositionEventsFunction positionEvents = nullptr;
    void* owner = nullptr; ///< the playback unit or the caller, for the event receiver
};

} // namespace vistrel
