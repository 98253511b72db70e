#include "tempo/RelatedTempos.h"

#include "tempo/BeatTracker.h"

#include <cmath>
#include <cstring>

namespace vistrel {

namespace {

    constexpr int32_t kSnapshotBeats = 10;

    /// The loudness of the beat a row is aligned to: a snapshot beat, else
    /// the beat ring's entry of the hypothesis's start.
    int32_t AlignedLoudness(const BeatTracker& t, int32_t index)
    {
        if (index >= 0 && index < kSnapshotBeats)
            return t.snapshotLoudness[index];
        if (index >= 0 && index < kBeatRingSize)
            return t.beatLoudness[index];
        return 0;
    }

    /// S moved back onto the earliest snapshot beat a whole number of bars
    /// before it, then onto the earliest a whole number of beats before.
    void AlignToSnapshot(const BeatTracker& t, RelatedTempoRow& row, double period)
    {
        // Without the run's first ten beats there is nothing to align to.
        if (t.snapshotBeats[1] == 0)
            return;
        double const s = row.startBeat;
        for (int32_t k = kSnapshotBeats - 1; k >= 0; --k) {
            double const d = t.snapshotBeats[k];
            double const gap = s - d;
            double const bars = std::fmod(gap, 4.0 * period);
            if (gap > 3.3 * period && (bars <= 0.5 * period || bars > 3.5 * period)) {
                row.alignedBeat = t.snapshotBeats[k];
                row.snapshotIndex = k;
            }
        }
        for (int32_t k = kSnapshotBeats - 1; k >= 0; --k) {
            double const d = t.snapshotBeats[k];
            double const beats = std::fmod(s - d, period);
            if (double(row.alignedBeat) - d > 7.0 * period && (beats <= 0.4 * period || beats > 0.6 * period)) {
                row.alignedBeat = t.snapshotBeats[k];
                row.snapshotIndex = k;
            }
        }
    }

} // namespace

RelatedTempoTable& TheRelatedTempos()
{
    static RelatedTempoTable table {};
    return table;
}

float MatchRelatedTempo(const BeatTracker& t, float tempo, int32_t beat, RelatedTempoTable& table, int32_t entryIndex,
    float score, int32_t slot, bool firstBeatSet)
{
    if (entryIndex < 0 || entryIndex >= kRelatedTempoEntries || !(tempo > 0))
        return 0.0f;
    RelatedTempoEntry& entry = table.entries[entryIndex];
    std::memset(static_cast<void*>(&entry), 0, sizeof entry);
    entry.firstPhaseRow = entry.secondPhaseRow = entry.selection = kNoRelatedRow;
    double const period = std::trunc(2646000.0 / double(tempo));

    int32_t rows = 0;
    for (int32_t s = 0; s < kFollowedSlots && rows < kRelatedTempoRows; ++s) {
        TempoHypothesis const& h = t.hypotheses[s];
        bool const near = std::fabs(h.currentTempo - tempo) < 1.5f || s == slot;
        if (!near || !(h.score > 0.625f * score))
            continue;
        RelatedTempoRow& row = entry.rows[rows++];
        row.startBeat = h.startBeat;
        row.slot = s;
        row.score = h.score;
        row.currentTempo = h.currentTempo;
        row.snapshotIndex = h.startIndex;
        row.alignedBeat = h.startBeat;
        AlignToSnapshot(t, row, period);
        double const phase = std::fmod(std::fabs(double(beat) - double(row.startBeat)), period);
        row.phaseFlag = phase <= 0.25 * period || (phase > 0.75 * period && phase < 1.25 * period) ? 1 : 2;
    }

    // The best row on the key beat (each row beating the earlier ones is
    // flagged), else the best row of all.
    int32_t chosen = -1;
    float bestOnKey = 0.0f;
    for (int32_t r = 0; r < rows; ++r) {
        RelatedTempoRow& row = entry.rows[r];
        if (row.startBeat != beat)
            continue;
        if (chosen < 0 || row.score > bestOnKey) {
            row.chosen = 1;
            bestOnKey = row.score;
            chosen = r;
        }
    }
    if (chosen < 0) {
        float best = 0.0f;
        for (int32_t r = 0; r < rows; ++r)
            if (entry.rows[r].score > best) {
                best = entry.rows[r].score;
                chosen = r;
            }
        if (chosen < 0)
            return 0.0f;
        entry.rows[chosen].chosen = 1;
    }

    // Onto a row that starts on the run's first beat when that beat is
    // loud enough.
    if (t.snapshotBeats[1] != 0 && entry.rows[chosen].snapshotIndex != 0) {
        int32_t first = -1;
        for (int32_t r = 0; r < rows; ++r)
            if (entry.rows[r].snapshotIndex == 0 && entry.rows[r].phaseFlag == entry.rows[chosen].phaseFlag)
                first = r;
        if (first >= 0) {
            int32_t const loudFirst = t.snapshotLoudness[0];
            int32_t const loudChosen = AlignedLoudness(t, entry.rows[chosen].snapshotIndex);
            bool const move = firstBeatSet ? loudFirst >= loudChosen - 2 : loudFirst > loudChosen;
            if (move) {
                entry.rows[chosen].chosen = 0;
                entry.rows[first].chosen = 1;
                chosen = first;
            }
        }
    }

    entry.selection = chosen;
    int32_t other = -1;
    for (int32_t r = 0; r < rows; ++r)
        if (entry.rows[r].phaseFlag != entry.rows[chosen].phaseFlag && entry.rows[r].score > 0
            && (other < 0 || entry.rows[r].score > entry.rows[other].score))
            other = r;
    if (other < 0)
        other = chosen;
    if (entry.rows[chosen].phaseFlag == 1) {
        entry.firstPhaseRow = chosen;
        entry.secondPhaseRow = other;
    } else {
        entry.secondPhaseRow = chosen;
        entry.firstPhaseRow = other;
    }
    return entry.rows[chosen].currentTempo;
}

} // namespace vistrel
