#include "tempo/BeatTracker.h"
#include "tempo/BpmFinderEngine.h"
#include "tempo/RelatedTempos.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace vistrel {
namespace {

constexpr int32_t kPeriod120 = 22050; // trunc(2646000 / 120)

struct Fixture {
    std::unique_ptr<BeatTracker> tracker = std::make_unique<BeatTracker>();
    RelatedTempoTable& table = TheRelatedTempos();

    Fixture()
    {
        std::memset(static_cast<void*>(tracker.get()), 0, sizeof(BeatTracker));
        std::memset(static_cast<void*>(&table), 0, sizeof table);
        TheBpmFinderEngine().exchange.firstBeat = 0;
    }
    ~Fixture()
    {
        std::memset(static_cast<void*>(&table), 0, sizeof table);
        TheBpmFinderEngine().exchange.firstBeat = 0;
    }

    void Hypothesis(int32_t slot, float tempo, int32_t startBeat, float score, int32_t startIndex = 50)
    {
        TempoHypothesis& h = tracker->hypotheses[slot];
        h.active = 1;
        h.tempo = h.currentTempo = tempo;
        h.startBeat = startBeat;
        h.score = score;
        h.startIndex = startIndex;
    }
    /// The run's first ten beats, one period apart from `first`.
    void Snapshot(int32_t first, int32_t period)
    {
        for (int32_t k = 0; k < 10; ++k) {
            tracker->snapshotBeats[k] = first + k * period;
            tracker->snapshotLoudness[k] = 10;
        }
    }
    float Match(float tempo, int32_t key, float score, int32_t slot = -1, bool firstBeatSet = false)
    {
        return MatchRelatedTempo(*tracker, tempo, key, table, 0, score, slot, firstBeatSet);
    }
    const RelatedTempoEntry& Entry() const { return table.entries[0]; }
};

TEST(RelatedTempos, RowsTakeTheHypothesesNearTheTempoThatScoreEnough)
{
    Fixture f;
    int32_t const key = 100000;
    f.Hypothesis(3, 120.4f, key, 8.0f);                        // on the key beat
    f.Hypothesis(5, 119.0f, key + kPeriod120 / 2, 9.0f);      // off-beat, best score
    f.Hypothesis(7, 121.6f, key, 20.0f);                      // 1.6 BPM away: not taken
    f.Hypothesis(9, 120.0f, key, 6.0f);                       // 6 is not above 0.625 x 10
    f.Hypothesis(11, 95.0f, key + kPeriod120, 7.0f);          // far, but the given slot
    f.Hypothesis(12, 120.2f, key + 2 * kPeriod120, 12.0f);    // two beats later: on the phase
    EXPECT_FLOAT_EQ(f.Match(120.0f, key, 10.0f, 11), 120.4f);
    const RelatedTempoEntry& e = f.Entry();
    ASSERT_EQ(e.rows[0].slot, 3);
    EXPECT_EQ(e.rows[1].slot, 5);
    EXPECT_EQ(e.rows[2].slot, 11);
    EXPECT_EQ(e.rows[3].slot, 12);
    EXPECT_EQ(e.rows[4].slot, 0) << "four rows";
    EXPECT_EQ(e.rows[0].phaseFlag, 1);
    EXPECT_EQ(e.rows[1].phaseFlag, 2);
    EXPECT_EQ(e.rows[2].phaseFlag, 1);
    EXPECT_EQ(e.rows[3].phaseFlag, 1);
    // Only slot 3 starts on the key beat, so it is chosen although slot 12 scores more.
    EXPECT_EQ(e.selection, 0);
    EXPECT_EQ(e.rows[0].chosen, 1);
    EXPECT_EQ(e.firstPhaseRow, 0);
    EXPECT_EQ(e.secondPhaseRow, 1) << "the best row of the other phase";

    // No hypothesis near 300: nothing is chosen and the result is 0.
    EXPECT_EQ(f.Match(300.0f, key, 10.0f), 0.0f);
    EXPECT_EQ(f.Entry().selection, kNoRelatedRow);
    EXPECT_EQ(f.Entry().firstPhaseRow, kNoRelatedRow);
    EXPECT_EQ(f.Entry().secondPhaseRow, kNoRelatedRow);
}

TEST(RelatedTempos, WithoutARowOnTheKeyBeatTheBestRowIsChosen)
{
    Fixture f;
    f.Hypothesis(2, 120.0f, 50000, 4.0f);
    f.Hypothesis(4, 120.0f, 60000, 9.0f);
    f.Hypothesis(6, 120.0f, 70000, 7.0f);
    EXPECT_FLOAT_EQ(f.Match(120.0f, 1000, 1.0f), 120.0f);
    EXPECT_EQ(f.Entry().selection, 1);
    EXPECT_EQ(f.Entry().rows[0].chosen + f.Entry().rows[1].chosen + f.Entry().rows[2].chosen, 1);
}

TEST(RelatedTempos, StartBeatsAlignToTheRunsFirstBeats)
{
    Fixture f;
    int32_t const p = kPeriod120;
    f.Snapshot(1000, p);
    // Nine beats after the first: eight (two bars) after the second.
    f.Hypothesis(1, 120.0f, 1000 + 9 * p, 5.0f);
    // Far on (40 beats after the first, a whole number of bars, but with
    // the bar rule the earliest bar start within half a beat wins).
    f.Hypothesis(2, 120.0f, 1000 + 40 * p + 100, 4.0f);
    // Fewer than 3.3 beats after every snapshot beat but the first ones.
    f.Hypothesis(3, 120.0f, 1000 + 3 * p, 3.0f);
    f.Match(120.0f, 1000 + 9 * p, 1.0f);
    const RelatedTempoEntry& e = f.Entry();
    EXPECT_EQ(e.rows[0].alignedBeat, 1000 + p);
    EXPECT_EQ(e.rows[0].snapshotIndex, 1);
    EXPECT_EQ(e.rows[1].alignedBeat, 1000);
    EXPECT_EQ(e.rows[1].snapshotIndex, 0);
    EXPECT_EQ(e.rows[2].alignedBeat, 1000 + 3 * p) << "not aligned";
    EXPECT_EQ(e.rows[2].snapshotIndex, 50);
}

TEST(RelatedTempos, TheChoiceMovesToTheFirstBeatWhenItIsLouder)
{
    struct Case {
        int32_t firstLoudness;
        bool firstBeatSet;
        bool moves;
    };
    // The chosen row is aligned to snapshot beat 1, whose loudness is 10.
    const Case cases[] = {
        { 11, false, true },   // strictly louder
        { 10, false, false },  // as loud: stays
        { 8, true, true },     // with the range's first beat known, 2 below is enough
        { 7, true, false },
    };
    for (const Case& c : cases) {
        Fixture f;
        int32_t const p = kPeriod120;
        f.Snapshot(1000, p);
        f.tracker->snapshotLoudness[0] = c.firstLoudness;
        int32_t const key = 1000 + 5 * p;                // one bar after snapshot beat 1
        f.Hypothesis(1, 120.0f, key, 9.0f);
        f.Hypothesis(2, 120.0f, 1000 + 2 * p, 5.0f, 0);  // the first beat's row, on the key's phase
        f.Hypothesis(3, 120.0f, 1000 + p / 2, 8.0f, 0);  // the first beat's too, but off the phase
        EXPECT_FLOAT_EQ(f.Match(120.0f, key, 1.0f, -1, c.firstBeatSet), 120.0f);
        const RelatedTempoEntry& e = f.Entry();
        ASSERT_EQ(e.rows[0].snapshotIndex, 1);
        ASSERT_EQ(e.rows[0].alignedBeat, 1000 + p);
        int32_t const expected = c.moves ? 1 : 0;
        EXPECT_EQ(e.selection, expected) << c.firstLoudness;
        EXPECT_EQ(e.rows[expected].chosen, 1);
        EXPECT_EQ(e.rows[1 - expected].chosen, 0);
        EXPECT_EQ(e.rows[2].chosen, 0);
        EXPECT_EQ(e.firstPhaseRow, expected);
        EXPECT_EQ(e.secondPhaseRow, 2);
    }
}

TEST(RelatedTempos, TheTableHoldsTheTempoAndTheRelativesThatHypothesesFollow)
{
    Fixture f;
    f.Hypothesis(0, 120.0f, 30000, 10.0f);
    f.Hypothesis(1, 60.0f, 30000, 4.0f);   // above 0.625 x 0.25 x 10
    f.Hypothesis(2, 240.0f, 30000, 2.0f);
    f.Hypothesis(3, 90.0f, 30000, 1.0f);   // 0.75 t, but below the limit of 1.5625
    int32_t const count = BuildRelatedTempos(*f.tracker, 120.0f, 30000, 10.0f, 0);
    // 120, then 2 t, 0.5 t, and 2 t once more in the second round of the faster relatives.
    ASSERT_EQ(count, 4);
    EXPECT_FLOAT_EQ(f.table.entries[0].tempo, 120.0f);
    EXPECT_FLOAT_EQ(f.table.entries[1].tempo, 240.0f);
    EXPECT_FLOAT_EQ(f.table.entries[2].tempo, 60.0f);
    EXPECT_FLOAT_EQ(f.table.entries[3].tempo, 240.0f);
    EXPECT_FLOAT_EQ(f.table.entries[4].tempo, 0.0f) << "BP+ wraps here";
}

} // namespace
} // namespace vistrel
