#pragma once
// The engine's streaming overlap-add processor: a stream of audio is cut
// into overlapping windowed frames, each frame is processed in the spectral
// domain (SpectralFrames.h) and the frames are added back together. Windows
// longer than the FFT are folded (summed modulo N) into one frame and
// unfolded again by the synthesis window; the gain of the chain is taken
// out by running a constant through the same windows once (priming) and
// dividing the live output by that response, so a frame that passes
// unchanged gives the input back.
//
// Two callers: the realtime host hands it one playback block at a time
// (input pulled hop by hop through the engine's pullInput, output taken
// from the output queue after a constant latency), and the offline runs let
// it read a range of a track and write the result back in place (the
// written positions always lie behind the read ones).
//
// Thread: the caller's (the refill thread for realtime blocks, the
// user-interface thread offline). Set-up allocates engine memory of type
// 37 when the FFT size or the window mode changes; frames allocate nothing.

#include <cstdint>

namespace vistrel {

class CFFTRestorationEngine;
struct SampleInfo;

/// One call of RunStream.
struct StreamRunArgs {
    SampleInfo* trackA = nullptr; ///< offline: the left / mono track, or the interleaved stereo track
    SampleInfo* trackB = nullptr; ///< offline: the right track of a mono pair
    int32_t procType = 4; ///< 1 spectral filter, 2 dehisser and filter, 3 denoiser, 4 plain
    int32_t realtimeFlag = 0; ///< 1: the realtime host's block (forces layout 2)
    int32_t channels = 2;
    int64_t rangeLength = 0; ///< offline: samples of one channel to process
    int64_t start = 0; ///< offline: first sample of the range
    int64_t sourceLength = 0; ///< offline: samples of one channel in the source; 0: the track's length
    int32_t layout = 2;
    /// Realtime without an output block: frames of input the call consumes
    /// (the host's priming), the output staying in the queue.
    int32_t primeFrames = 0;
};

/// Window set-up of a window mode at FFT size n.
struct StreamModeGeometry {
    float overlap;
    int32_t frameLength;
    int32_t hop;
    int32_t ringUnits;
};
/// Modes 2 to 10 as their table gives them; other modes as mode 3. With
/// `plain` (processing type 4, triangle windows) the frame is at most n long.
StreamModeGeometry StreamGeometryOf(int32_t windowMode, int32_t n, bool plain);

/// Runs the stream. Offline (StreamState.realtime 0): processes the range,
/// writes it back into the tracks and returns 1 (0 when a sample pointer
/// cannot be made). Realtime: pulls input, and when StreamState.outShort or
/// outFloat is set fills `blockLength` samples of it from the queue (16-bit
/// values limited to -32767 .. 32767, or floats / 32768); returns 1. Stops
/// early when KeepProcessing is cleared. Returns 0 without processing when
/// the rings cannot be allocated.
int RunStream(CFFTRestorationEngine& engine, const StreamRunArgs& args);

/// Makes the stream's rings, windows and normalisation for the engine's FFT
/// size and window mode ahead of a realtime run, so that the run's set-up
/// after a reset allocates nothing (it re-primes in place). The caller's
/// thread is the user-interface thread. 0 when the arrays cannot be made.
int PrepareStream(CFFTRestorationEngine& engine, int32_t procType);

/// Clears the frame counters, positions, budget and drift counters.
void ResetStreamCounters(CFFTRestorationEngine& engine);

/// Samples (of one channel) between the input the realtime stream has
/// consumed and the output it has handed out: its latency once primed.
int64_t StreamQueuedFrames(const CFFTRestorationEngine& engine);

} // namespace vistrel
