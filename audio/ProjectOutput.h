#pragma once
// Project output: what fills the buffers of play mode 1. It keeps the play
// range of the playing project in step with its play flags and markers,
// hands slideshows to the arrangement mixer and mixes wave projects itself
// (forward, backward, looping or once), and publishes the play-position
// events, pairs of (device time, project position), that the play display
// follows.
//
// Thread: the thread that fills the unit (the user-interface thread, or the
// ring output's timer under the engine lock). The position queue is shared
// with the user-interface thread under PlayQueueLock (PeakMetering.h).

#include <cstdint>

namespace vistrel {

struct PlaybackUnit;
struct ProjektInfo;
struct MixUnit;

/// Project play flags (ProjektInfo::playbackWord).
constexpr int32_t kPlayFlagWhole = 0x01;
constexpr int32_t kPlayFlagOnce = 0x08;
constexpr int32_t kPlayFlagBackward = 0x10;
constexpr int32_t kPlayFlagLeadIn = 0x40;
constexpr int32_t kPlayFlagPreview = 0x80;

/// Events the position queue takes before new ones are dropped.
constexpr int32_t kPositionQueueLimit = 1000;

/// Program option (Settings().Flags): mono output.
constexpr int32_t kFlagMonoOutput = 0x100000;

/// Writes back the dirty pages of every file-backed source the project plays.
void FlushPlaybackSources(ProjektInfo* project);
/// Recomputes the unit's range; 1 when it is not empty.
int32_t UpdatePlaybackRange(PlaybackUnit* unit);
/// Sets the resync request when `project` is the one playing.
void RequestPlaybackResync(ProjektInfo* project);
/// Fills sendBuffers[ringIndex + 1] (the ring index advances). `finish` 0
/// stops a wave project before the output copy; `slotIndex` -1: no slot
/// bookkeeping. 1, or 0 on failure.
int32_t FillPlaybackBuffer(PlaybackUnit* unit, int32_t finish, int32_t slotIndex);

int32_t ReadTracks(PlaybackUnit* unit, int32_t frames);
int32_t ReadTrackRange(PlaybackUnit* unit, int32_t samples, int32_t track, int16_t* destination,
    int64_t sourceSample, int32_t destinationSample);
void ClearTrackBuffers(PlaybackUnit* unit, int32_t frames);
void RepeatTrackData(PlaybackUnit* unit, int32_t frames, int32_t from, int32_t to);
void RepeatTrackDataBackward(PlaybackUnit* unit, int32_t frames, int32_t from, int32_t to);

/// Queues the events of `frames` frames played from `position`: 16 for 100
/// frames or more, one for 5 to 99, none below. A speed factor of 0 counts
/// as 1.
void QueuePositionEvents(PlaybackUnit* unit, int32_t position, int32_t frames);
/// One event at the play clock's event time.
void QueuePositionEvent(int32_t position);
/// The receiver the arrangement mixer calls (MixUnit::positionEvents).
void MixerPositionEvents(MixUnit* mix, int32_t position, int32_t frames);
/// Frees every queued position event.
void ClearPositionQueue();

void ReverseSamples16(int16_t* buffer, int32_t samples);
void ReverseFrames16(int16_t* buffer, int32_t samples);
void ReverseFrames24Stereo(uint8_t* buffer, int32_t samples);
void ReverseSamples24(uint8_t* buffer, int32_t samples);
void ReverseSamples32(int32_t* buffer, int32_t samples);
void ReverseFrames32Stereo(int32_t* buffer, int32_t samples);

/// The larger of the largest sample and the negated smallest (-32768 gives 32767).
int16_t PeakMagnitude16(const int16_t* samples, int32_t count);

} // namespace vistrel
