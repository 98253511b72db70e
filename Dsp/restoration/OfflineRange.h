#pragma once
// Processing a range of a wave project instead of a playback stream:
// ProcessProjektRange restores a range in place (the range written replaces
// the track's samples there), RunOfflineRange is the common entry of offline
// work (mode 1 processes, mode 0 analyses). Window modes 3 and above and
// every denoiser run go through the streaming processor; modes 0 to 2 use an
// overlap-add with linear cross-fades, both channels of a stereo source
// processed alike.
//
// Thread: the user-interface thread; stops early when KeepProcessing is
// cleared, with the status-bar progress shown.

#include <cstdint>

namespace vistrel {

class CFFTRestorationEngine;
struct ProjektInfo;
struct SampleInfo;

/// Mode 1 processes [start, start + length) of the tracks (an interleaved
/// stereo track, two mono tracks, or one mono track) with the engine's
/// processing type and writes it back; mode 0 analyses the range into the
/// current curve set's analysis spectrum (refused with a message when
/// `checkLength` is too short for the hop mode). 1; 0 when a track cannot be
/// read or written, or the analysis was refused.
int RunOfflineRange(CFFTRestorationEngine& engine, int32_t mode, SampleInfo* trackA, SampleInfo* trackB,
    int64_t start, int64_t length, int64_t checkLength, int64_t sourceLength);

/// Restores [first, last) of `source` in place with `procType` (the
/// realtime engine takes the source's marked range). 1; 0 when nothing
/// could be processed.
int ProcessProjektRange(CFFTRestorationEngine& engine, ProjektInfo* source, ProjektInfo* destination,
    int64_t first, int64_t last, int32_t procType);

} // namespace vistrel
