#pragma once
// The tap sequence of the BPM Finder: the first tap starts it (and playback
// when nothing plays), the second marks the first beat, every later tap
// hands the first and last tap positions, the elapsed time and the tap count
// to the exchange words, from which the tempo estimation makes a tempo.
// Times are milliseconds of a monotonic clock; positions are frames of the
// wave project. Products of times and rates are taken in 64 bits, so taps
// long after the start of playback or of the sequence stay right.
// Thread: the user-interface thread.

#include "tempo/BpmFinderExchange.h"

#include <cstdint>

namespace vistrel {

/// Tap state value when no sequence runs.
constexpr int32_t kNoTapSequence = -1;

struct TapState {
    int32_t startMarker;       ///< "S" of the wave project
    int32_t endMarker;         ///< "E" of the wave project
    int32_t tapStart;          ///< position of the first tap
    uint32_t tapStartTime;
    uint32_t firstBeatTime;    ///< time of the second tap (the first beat)
    int32_t firstBeatPosition; ///< position of the second tap
    int32_t elapsed;           ///< milliseconds from the first beat to the last tap
    int32_t taps;              ///< -1 when no sequence runs, else the taps after the first
    int32_t tapOffset;         ///< tap start - range start, for the engine
    int32_t engineTapCount;    ///< the engine's tap count word
};

/// What a tap asks of the dialog.
struct TapOutcome {
    bool startPlayback = false;  ///< the first tap came while nothing played
    int32_t rangeTimerMs = -1;   ///< the first tap: the sequence ends after this long
    bool ended = false;          ///< the sequence ended (tap data cleared)
    bool marked = false;         ///< `mark` is a new tap mark
    int32_t mark = 0;            ///< position of the tap
};

/// A state with no sequence running, markers "S" and "E" at `startMarker`
/// and `endMarker`.
TapState MakeTapState(int32_t startMarker, int32_t endMarker);

/// One tap at time `now`: `playing` and `playPosition` are the BPM Finder's
/// playback; `rangeStart` the analysed range's start; `sampleRate` at least 1.
/// Writes the exchange words from the third tap on.
TapOutcome TapBpmFinder(TapState& state, BpmFinderExchange& exchange, uint32_t now, bool playing,
    int32_t playPosition, int32_t sampleRate, int32_t rangeStart);

/// Ends the sequence and clears the tap words of the exchange.
void ClearTapData(TapState& state, BpmFinderExchange& exchange);

} // namespace vistrel
