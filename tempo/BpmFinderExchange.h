#pragma once
// The words that the BPM Finder dialog shares with its engine and the tempo
// estimation: the current tap sequence, the first beat and the chosen
// candidate. One record of the program, read and written without a lock
// (single words).

#include <cstdint>

namespace vistrel {

struct BpmFinderExchange {
    int32_t firstTapQuarter;   ///< first tap position / 4
    int32_t lastTapQuarter;    ///< last tap position / 4
    int32_t elapsedQuarter;    ///< milliseconds from the first to the last tap / 4
    int32_t tapCount;          ///< taps after the one that started the sequence
    int32_t firstBeat;         ///< first-beat position
    int32_t engineWord5;
    int32_t engineWord6;
    float chosenTempo;
    int32_t engineWord8;
    int32_t engineWord9;
    int32_t engineWord10;
    int32_t chosenCandidate;
    int32_t chosenBeatIndex;   ///< shown modulo 4
    int32_t engineWord13;
    int32_t engineWord14;
    int32_t engineWord15;
};

} // namespace vistrel
