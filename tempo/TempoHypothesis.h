#pragma once
// One tempo hypothesis of the tempo estimation: a tempo started on one beat
// of the beat ring and followed beat by beat with an adapting period.

#include <cstdint>

namespace vistrel {

/// Slots of the hypothesis table; slots 0..96 are followed and ranked.
constexpr int32_t kHypothesisSlots = 100;
constexpr int32_t kFollowedSlots = 97;

/// A hypothesis slot; cleared to zero when it is dropped.
struct TempoHypothesis {
    float tempo;              ///< tempo it was started with
    int32_t startBeat;        ///< beat it started on (later its reference beat)
    int32_t startIndex;       ///< index of that beat in the beat ring
    int32_t singleGaps;       ///< one beat skipped to find the next one
    int32_t doubleGaps;
    int32_t tripleGaps;
    int32_t beatsFollowed;    ///< beats accepted so far
    float currentTempo;       ///< 2646000 / adjustedPeriod (0 while that is 0)
    float tempoDeviationSum;  ///< sum of |average tempo - current tempo|
    float periodChangeSum;    ///< sum of |period - originalPeriod|
    float score;
    int32_t classSum;
    int32_t classChangeSum;
    int32_t loudnessSum;
    int32_t loudnessChangeSum;
    int32_t marksPlaced;
    float offbeatSum;         ///< loud ring beats between accepted beats
    float secondaryScore;     ///< 1.5 x mean class + 0.25 x mean loudness
    int32_t misses;
    int32_t searches;
    int32_t acceptCount;      ///< accepted beats modulo 100
    int32_t following;
    int32_t beatsCounted;     ///< accepted beats since the statistics restart
    float intervalSum;
    int32_t period;
    int32_t adjustedPeriod;
    int32_t originalPeriod;
    int32_t lastAccepted;
    int32_t lastLoudness;
    int32_t lastClass;
    int32_t lastRingIndex;
    int32_t skipped;
    int32_t isNew;
    int32_t active;
    int32_t chosen;
    int32_t chosenCount;
    int32_t slot;
    int32_t marking;
    int32_t markCount;
    int32_t winCount;
    int32_t pinned;
    int32_t marksStarted;
};

} // namespace vistrel
