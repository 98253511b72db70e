#pragma once
// The state of the tempo estimation that lives inside a beat tracker: the
// interval histograms, the tempos found, the lock and confidence, the tapped
// tempo and the detection text shown by the BPM Finder.

#include <cstdint>

namespace vistrel {

/// Bins of the interval histograms, one per 0.1 BPM.
constexpr int32_t kHistogramBins = 4010;
/// Histogram clusters kept after each analysis.
constexpr int32_t kTempoPeaks = 7;
/// "No beat" value of the candidate beats and candidate fields.
constexpr int32_t kNoCandidateBeat = -1000;

struct TempoAnalysis {
    int32_t noMatchCount;      ///< analyses in a row without a related-tempo match while shown
    int32_t lastTapCount;
    int32_t lastRecordedBeat;  ///< last beat the tracker recorded
    float histogram[kHistogramBins];      ///< votes of the current analysis
    float longHistogram[kHistogramBins];  ///< sum of all histograms since the clear; decays
    int32_t orderedBeats[100];            ///< the beat ring, oldest first
    int32_t tapElapsed;        ///< milliseconds between the first and the last tap
    int32_t tapCount;
    float referenceTempo;
    float lockTempo;
    float autoTempo;
    float secondTempo;
    float thirdTempo;
    float matchedTempo;
    float peakTempos[kTempoPeaks];
    float peakMasses[kTempoPeaks];
    float chosenPeakTempo;
    float shownTempo;
    int32_t shownKind;         ///< 1 automatic, 2 tapped, 3 matched to a related tempo
    int32_t matchShown;
    int32_t freeShown;
    int32_t tapLocked;
    int32_t locked;
    float confidence;
    float lockedTempo;
    int32_t lockedSlot2;
    float sureTempo;
    int32_t candidateBeat;     ///< beat of the BPM Finder's confirmed candidate, -1000 none
    int32_t candidateBeat2;
    float confirmedTempo;
    int32_t markedBeat;        ///< start beat of the marked hypothesis
    int32_t markChanged;
    int32_t analysisPosition;  ///< frames fed so far in the current run
    int32_t seedFromPeaks;     ///< 1 seeds hypotheses from histogram peaks, 0 from candidates

    // Further words of the estimation.
    int32_t analysisForced;    ///< set by the BPM Finder: the next update analyses
    int32_t startIndex;        ///< reference beats of the last ranking
    int32_t startBeat;
    int32_t startBeat2;
    int32_t secondCandidateIndex;  ///< the second candidate's index and beat, -1000 none
    int32_t secondCandidateBeat;
    float autoDeviation;       ///< |reference - auto/second/third tempo| while locked
    float secondDeviation;
    float thirdDeviation;
    float seededTempos[kTempoPeaks];  ///< tempos seeded by the last peak seeding
    int32_t switchCount;       ///< analyses in which a better hypothesis waited
    int32_t chosenBeat;        ///< the beat the BPM Finder chose
    int32_t previousMarkedSlot;  ///< slot that keeps marking while a switch is pending
    char detectionText[32];    ///< what the BPM Finder shows ("Auto 120.0", "???")
};

} // namespace vistrel
