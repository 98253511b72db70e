#pragma once
// The clock of full-screen playback: the sound's play position decides
// which frame is shown. Frames are a fixed number of project samples apart;
// a frame whose successor is already due is skipped by arithmetic alone,
// never rendered late.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

/// Project samples per frame: `sampleRate` / `framesPerSecond` (0 when
/// either is not positive).
double FullScreenFrameLength(int32_t sampleRate, double framesPerSecond);

/// Moves `nextFrameTime` on by whole frame lengths while the frame after it
/// is already due (nextFrameTime + frameLength < playPosition) and
/// `stopRequested` stays false; gives the number of frames skipped.
int32_t SkipLateFrames(double& nextFrameTime, double frameLength, int64_t playPosition, const bool& stopRequested);

/// The play position of the sound: the project position of the newest
/// position event whose device time has passed; every passed event is
/// taken from the queue and freed. 0 when none has passed, and 0 once the
/// ring output's end time has passed. The device time of that newest event
/// goes to `eventTime` when one was taken and it is given.
int32_t TakePlayPosition(int64_t* eventTime = nullptr);

} // namespace vistrel
