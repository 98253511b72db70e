#pragma once
// Peak metering of the arrangement mixer: the per-track and master peak
// slots of each ring buffer, the peak events queued for the meters, and the
// master stage that ends every mixed block (master processing, master
// meters, the master peak hold in decibels).
//
// Thread: the mixing thread, one mix at a time. The peak queue is shared
// with the user-interface thread that drains it, under PlayQueueLock.

#include "platform/win/Sync.h"

#include <cstdint>

namespace vistrel {

struct MixCursor;
struct MixUnit;
struct ProjektInfo;
struct SampleInfo;

/// Events the peak queue holds before new ones are dropped.
constexpr int32_t kPeakQueueLimit = 1000;

/// The lock of the engine's play-position and peak event queues.
win::CriticalSection& PlayQueueLock();

/// The largest master peak levels in dB seen since the last reset.
float& MasterPeakHoldLeftDb();
float& MasterPeakHoldRightDb();
/// Both holds to -100 dB.
void ResetMasterPeakHold();

/// Whether the mixer window is open; track peak events are queued only then.
/// Set by the mixer window; closed at start.
bool IsMixerWindowOpen();
void SetMixerWindowOpen(bool open);

/// Per channel, the largest magnitude of `frames` frames whose frames lie
/// `step` values apart (2 for packed stereo), -32768 counted as 32767,
/// starting from the values passed in.
void MeasurePeaks(const int16_t* buffer, int32_t frames, int32_t* left, int32_t* right, int32_t step) noexcept;

/// True when `frames` stereo frames of `buffer` from `frameIndex` are all zero.
bool IsBlockSilent(const int16_t* buffer, int32_t channels, int32_t frames, int32_t frameIndex) noexcept;

/// Appends a peak event at the tail of the engine's peak queue. Dropped when
/// the queue already holds more than kPeakQueueLimit events (counted without
/// the lock) or the event pool is exhausted.
void QueuePeakEvent(MixUnit* unit, int32_t time, int32_t left, int32_t right, int32_t track);

/// Measures `frames` frames of `buffer` from `frameOffset` in 16 slices,
/// raises the two slots and queues one event per slice carrying the highest
/// peaks so far. `track` -1 is the master; a track of a slideshow is metered
/// only while the mixer window is open. Fewer than 5 frames: nothing; fewer
/// than 100: one slice. No event at play speed 0.
void QueueBlockPeaks(MixUnit* unit, const int16_t* buffer, int32_t frameOffset, int32_t frames,
    int32_t* peakLeftSlot, int32_t* peakRightSlot, int32_t track, int32_t timeShift, SampleInfo* trackRecord);

/// Zeroes slot `meterSlot` of every track of the project that plays on the
/// cursor's unit; nothing for a negative slot.
void ClearTrackPeakSlots(const MixCursor& cursor, ProjektInfo* project, int32_t meterSlot);

/// The master stage of one block from frame 0: the master processing unless
/// switched off or the output stays silent (while no aux reverb rings),
/// then the master slots, events and peak hold. Returns 1.
int32_t FinishMasterBlock(MixUnit* unit, const MixCursor& cursor, int16_t* buffer, int32_t frames, int32_t meterSlot);

} // namespace vistrel
