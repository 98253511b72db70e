#pragma once
// The one stretch core of the program that whole-project work runs on: the
// beat analysis that turns a wave project into "Beat" markers (and fills
// the source beat list a beat-slice stretch cuts at), and the BPM Finder's
// analysis and metronome playback. These are modal, so only one of them
// uses the core at a time. It holds the source and destination projects, a stretch core with
// its beat tracker, the tracker's three float input buffers and the table
// of saved marker positions.
//
// Thread: the user-interface thread; the BPM Finder's playback fill reads
// it on the audio engine's buffer-filling path while the dialog is modal.

#include "tempo/StretchCore.h"

#include <cstdint>
#include <vector>

namespace vistrel {

struct ProjektInfo;

/// Block length of the beat analysis runs, frames.
constexpr int32_t kAnalysisBlockFrames = 16000;
/// Markers the saved marker table holds at most.
constexpr int32_t kMaxSavedMarkers = 100000;

struct GlobalStretchCore {
    ProjektInfo* source = nullptr;
    ProjektInfo* destination = nullptr;
    StretchCore core {};
    /// Current block, previous block and a spare, each 4 x analysisBlock
    /// floats; made on demand, freed together.
    float* inputBuffers[3] = {};
    int32_t inputBufferFloats = 0;
    std::vector<int32_t> savedMarkers; ///< positions of the destination's markers
    int32_t readCounters[2] = {};
    int32_t runningCounters[2] = {};
};

/// The record of the program (zeroed at start).
GlobalStretchCore& TheGlobalStretchCore();

/// Frees what the record holds, zeroes it and sets the defaults: grain 900,
/// beat list capacity 15000, tracker sensitivity 50, block length 16000.
void ClearGlobalStretchCore();

/// The core for the BPM Finder on `source`: the projects, gain 1, grain
/// mode, the source's rate and a grain of rate / 49; counters cleared; the
/// core itself is not reset.
void SetupBpmFinderCore(ProjektInfo* source, ProjektInfo* destination);

/// Clears the running counters, makes the missing input buffers, resets the
/// tracker with `mode` (1: no source beat list) and the block cursor.
void ResetGlobalBeatCore(int32_t mode);

/// Makes the missing input buffers (4 x analysisBlock floats each).
bool AllocBeatInputBuffers();
/// Frees the three input buffers and the saved marker table.
void FreeBeatInputBuffers();

} // namespace vistrel
