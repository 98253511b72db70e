#pragma once
// The reverb of the aux buses: six lowpass-damped combs and two all-passes
// per channel over one block of float delay memory, with a cross-mix of the
// two channels. Its state lives in the master mix settings.
//
// InitReverb (user-interface thread, while playback is prepared) and
// ProcessReverb (the mixing thread) are serialised by the process-wide reverb
// lock. The mixing thread never waits for it: when the lock is busy the block
// passes unprocessed, as it does without delay memory.

#include <cstdint>

namespace vistrel {

constexpr int kReverbLines = 16; ///< 12 combs (6 left, 6 right), 4 all-passes (2 left, 2 right)
constexpr int kReverbCombs = 12;

struct ReverbState {
    int32_t delays[kReverbLines]; ///< samples per line, combs then all-passes
    float combGains[kReverbLines]; ///< the first 12 used
    float* delayMemory; ///< delayTotal floats, the lines one after another; null when none
    int32_t delayTotal; ///< the sum of the 16 delays
    float lowpass[kReverbLines]; ///< damping state per line, the first 12 used
    int32_t ringPos[kReverbLines]; ///< position in each line
    float roomSizeMs; ///< default 20
    float reverbTimeMs; ///< default 1500: each comb decays by 60 dB in this time
    float dryFraction; ///< default 0: wet only
    float crossMix; ///< 0.8
    float damping; ///< default 0.75
    float allPassGain; ///< 1 / sqrt(2)
};

/// Sets the reverb up for the current playback project's rate (44100 without
/// one): clamps the reverb time to 20..10000 ms and the room size to at most
/// 50 ms (below 0: 1 ms), derives the 16 delays and the comb gains, and
/// replaces the delay memory with zeroed memory of the new total (none when
/// the total is 0). A null state does nothing.
/// Thread: user-interface thread; takes the reverb lock; allocates.
void InitReverb(ReverbState* state);

/// Releases the delay memory (delayTotal := 0). Takes the reverb lock.
void FreeReverbMemory(ReverbState& state);

/// Adds the reverb to `count` / 2 stereo frames in place (`step` 2, frames
/// packed) and writes the wet mix (or the dry fraction's blend), truncated
/// and clamped to 16 bits with the left and right clip counters. When every
/// value of the memory has fallen below 0.00001 it is cleared first, so a
/// decayed tail becomes exact zeros (and a click's few values keep theirs).
/// A line shorter than one sample (tiny rooms at low rates) neither sounds
/// nor stores.
/// Thread: the mixing thread; allocates nothing and never waits.
void ProcessReverb(ReverbState& state, int16_t* samples, int32_t count, int32_t step) noexcept;

/// True while the delay memory holds a value of 0.00001 or more: the tail
/// that ProcessReverb still plays on silence. True also while the reverb
/// lock is taken (the reverb is being set up). Thread: the mixing thread;
/// allocates nothing and never waits.
bool IsReverbRinging(ReverbState& state) noexcept;

} // namespace vistrel
