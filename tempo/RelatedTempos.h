#pragma once
// The program-wide table of related tempos (the tempo and its x1.25, x1.5,
// x4/3, x2, x0.5, x2/3, x0.75 and x0.8 relatives) that the BPM Finder offers
// and that the tempo estimation seeds hypotheses from and matches tapped and
// locked tempos against. The BPM Finder engine fills it; here it is read.

#include <cstdint>

namespace vistrel {

constexpr int32_t kRelatedTempoEntries = 20;
constexpr int32_t kRelatedTempoRows = 20;
/// "No row" value of the phase rows and the selection.
constexpr int32_t kNoRelatedRow = -999;

/// One hypothesis that matches a related tempo.
struct RelatedTempoRow {
    int32_t startBeat;
    int32_t alignedBeat;
    int32_t phaseFlag;      ///< 1 or 2
    int32_t slot;           ///< hypothesis slot
    int32_t chosen;
    float score;
    int32_t snapshotIndex;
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

} // namespace vistrel
