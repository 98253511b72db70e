#pragma once
// The program-wide table of related tempos (the tempo and its x1.25, x1.5,
// x4/3, x2, x0.5, x2/3, x0.75 and x0.8 relatives) that the BPM Finder offers
// and that the tempo estimation seeds hypotheses from and matches tapped and
// locked tempos against. The BPM Finder engine fills it (BuildRelatedTempos
// there) through MatchRelatedTempo, one entry per related tempo.

#include <cstdint>

namespace vistrel {

struct BeatTracker;

constexpr int32_t kRelatedTempoEntries = 20;
constexpr int32_t kRelatedTempoRows = 20;
/// "No row" value of the phase rows and the selection.
constexpr int32_t kNoRelatedRow = -999;

/// One hypothesis that matches a related tempo.
struct RelatedTempoRow {
    int32_t startBeat;
    int32_t alignedBeat;    ///< the start beat moved back onto an early beat of the run
    int32_t phaseFlag;      ///< 1 on the key beat's phase, 2 off it
    int32_t slot;           ///< hypothesis slot
    int32_t chosen;
    float score;
    int32_t snapshotIndex;  ///< the beat it is aligned to (first the hypothesis's ring index)
    int32_t spare;
    float currentTempo;
};

struct RelatedTempoEntry {
    RelatedTempoRow rows[kRelatedTempoRows];
    float tempo;
    int32_t firstPhaseRow;  ///< -999 when none
    int32_t secondPhaseRow; ///< -999 when none
    int32_t selection;
};

struct RelatedTempoTable {
    RelatedTempoEntry entries[kRelatedTempoEntries];
    int32_t count;          ///< valid entries
};

/// The one table of the program. Thread: the thread that runs the BPM
/// Finder's analysis and playback; no lock (single words).
RelatedTempoTable& TheRelatedTempos();

/// Fills `table.entries[entry]` with the hypotheses of `tracker` that follow
/// `tempo` (within 1.5 BPM, or that are `slot`) and score above 0.625 x
/// `score`: each start beat aligned back onto the run's first beats (whole
/// bars, else whole beats), its phase against the key beat `beat`, the
/// chosen row (the best on the key beat, else the best; moved onto a row
/// aligned to the run's first beat when that beat is loud enough:
/// `firstBeatSet` tells whether the range's first beat is known), and the
/// best row of each phase. The chosen row's current tempo; 0 when no
/// hypothesis matches (the entry then has no selection).
float MatchRelatedTempo(const BeatTracker& tracker, float tempo, int32_t beat, RelatedTempoTable& table,
    int32_t entry, float score, int32_t slot, bool firstBeatSet);

} // namespace vistrel
