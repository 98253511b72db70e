/*
 * Checks tempo hypotheses without any audio: the tests fill the fields by hand, call one function
 * directly and compare the result. They cover scoring, the ring of grid marks, the seeding of
 * slots from related tempos or from peaks, and the text shown for a match. The related-tempo table
 * is shared by the whole program, so the tests that fill it hold a guard that zeroes it around
 * them.
 */
#include "tempo/RelatedTempos.h"
#include "tempo/TempoEstimation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace vistrel {
namespace {

std::unique_ptr<BeatTracker> ClearedTracker()
{
    auto tracker = std::make_unique<BeatTracker>();
    InitBeatTracker(*tracker);
    ClearTempoAnalysis(*tracker, tracker->analysis);
    return tracker;
}

/// Empties the program's related-tempo table when a test ends.
struct RelatedTemposGuard {
    // Clearing on entry too keeps earlier entries out of the test, so the guard must be declared
    // before the table is filled.
    RelatedTemposGuard() { std::memset(&TheRelatedTempos(), 0, sizeof(RelatedTempoTable)); }
    ~RelatedTemposGuard() { std::memset(&TheRelatedTempos(), 0, sizeof(RelatedTempoTable)); }
};

TempoHypothesis Scored(float tempo, float currentTempo)
{
    TempoHypothesis h {};
    h.tempo = tempo;
    h.currentTempo = currentTempo;
    h.beatsFollowed = 10;
    h.singleGaps = 1;
    h.classSum = 20;          // mean class 2
    h.classChangeSum = 5;     // 10 / 5 = 2
    h.loudnessSum = 40;       // mean loudness 4
    h.offbeatSum = 25;        // 2.5 off-beats per beat: 1.5 off
    h.periodChangeSum = 1;
    h.tempoDeviationSum = 1;
    return h;
}

TEST(TempoHypothesis, Score)
{
    // 10 x 9 / 10 + 1.5 x (2 + 2) + 0.5 x 4 - 1.5 = 15.5; secondary 1.5 x 2 + 0.25 x 4 = 4.
    float secondary = 0;
    EXPECT_FLOAT_EQ(ScoreHypothesis(Scored(120, 120), &secondary), 15.5f);
    EXPECT_FLOAT_EQ(secondary, 4.0f);
    // The sums are unchanged, so the tempo penalties alone make the difference: 15.5 - 4 = 11.5
    // here and 15.5 - 3 = 12.5 below.
    EXPECT_FLOAT_EQ(ScoreHypothesis(Scored(120, 160), nullptr), 11.5f);  // current tempo above 150
    EXPECT_FLOAT_EQ(ScoreHypothesis(Scored(70, 120), nullptr), 12.5f);   // started below 75
    TempoHypothesis steady = Scored(120, 120);
    steady.periodChangeSum = 0;
    EXPECT_EQ(ScoreHypothesis(steady, &secondary), 0.0f);
    TempoHypothesis noChanges = Scored(120, 120);
    noChanges.classChangeSum = 0;  // the steadiness term then counts 0
    EXPECT_FLOAT_EQ(ScoreHypothesis(noChanges, nullptr), 12.5f);
}

TEST(TempoHypothesis, GridMarksKeep5000FramesApart)
{
    auto tracker = ClearedTracker();
    RecordBeatMark(100000, 1, 0, *tracker);
    RecordBeatMark(104999, 1, 0, *tracker);  // within 5000: not added
    RecordBeatMark(95001, 1, 0, *tracker);
    RecordBeatMark(105000, 1, 0, *tracker);  // exactly 5000 away
    EXPECT_EQ(tracker->gridBeats[0], 100000);
    EXPECT_EQ(tracker->gridBeats[1], 105000);
    EXPECT_EQ(tracker->gridWriteIndex, 2);
    // The two marks above and these 98 fill the 100 entries; steps of 10000 keep each one clear of
    // the spacing rule.
    for (int32_t i = 0; i < 98; ++i)
        RecordBeatMark(200000 + 10000 * i, 1, 0, *tracker);
    EXPECT_EQ(tracker->gridWriteIndex, 0) << "the ring wraps at 100";

    // With the two flags swapped, the position is looked up in beatRing and beatMarked is set at
    // the same index.
    tracker->beatRing[7] = 44100;
    RecordBeatMark(44100, 0, 1, *tracker);
    EXPECT_EQ(tracker->beatMarked[7], 1);
    RecordBeatMark(12345, 0, 1, *tracker);  // not in the ring: entry 0
    EXPECT_EQ(tracker->beatMarked[0], 1);
}

TEST(TempoHypothesis, CandidatesSeedSlots81And91)
{
    RelatedTemposGuard guard;
    RelatedTempoTable& table = TheRelatedTempos();
    table.count = 2;
    table.entries[0].tempo = 120;
    table.entries[0].firstPhaseRow = 0;
    table.entries[0].secondPhaseRow = 1;
    table.entries[0].rows[0].alignedBeat = 5000;
    table.entries[0].rows[0].snapshotIndex = 2;
    // 16025 - 5000 = 11025 frames, half of the 22050-frame beat at 120 BPM and 44.1 kHz, so this
    // row is the off-beat phase.
    table.entries[0].rows[1].alignedBeat = 16025;
    table.entries[1].tempo = 60;
    table.entries[1].firstPhaseRow = 0;
    // Must be set explicitly, because the zero left by the guard would name row 0, a valid row.
    table.entries[1].secondPhaseRow = kNoRelatedRow;
    table.entries[1].rows[0].alignedBeat = 7000;

    auto tracker = ClearedTracker();
    SeedHypothesesFromCandidates(*tracker, tracker->analysis);
    TempoHypothesis const* h = tracker->hypotheses;
    EXPECT_EQ(h[81].active, 1);
    EXPECT_FLOAT_EQ(h[81].tempo, 120.0f);
    EXPECT_EQ(h[81].startBeat, 5000);
    EXPECT_EQ(h[81].startIndex, 2);
    EXPECT_EQ(h[81].pinned, 1);
    EXPECT_EQ(h[91].startBeat, 16025);
    EXPECT_EQ(h[91].pinned, 1);
    EXPECT_EQ(h[82].active, 1);
    EXPECT_EQ(h[82].startBeat, 7000);
    EXPECT_EQ(h[82].pinned, 0);
    EXPECT_EQ(h[92].active, 0);
}

TEST(TempoHypothesis, PeakSeedingFillsFourPhaseVariantsOfNewTempos)
{
    auto tracker = ClearedTracker();
    TempoAnalysis& a = tracker->analysis;
    for (int32_t i = 0; i < 10; ++i)
        a.orderedBeats[i] = 22050 * (i + 1);
    a.peakTempos[0] = 120;
    a.peakTempos[1] = 120.5f;  // within 1 BPM of 120: not new
    a.peakTempos[2] = 90;
    // Accepted tempo n fills slots n + 20 k, each starting at ordered beat k: for 120 BPM and k =
    // 2, slot 40 starts at 66150. The rejected 120.5 uses up no slot, so 90 lands in slot 1 and
    // slot 2 stays inactive.
    SeedHypothesesFromPeaks(*tracker, a);
    for (int32_t k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(tracker->hypotheses[20 * k].tempo, 120.0f) << k;
        EXPECT_EQ(tracker->hypotheses[20 * k].startBeat, 22050 * (k + 1)) << k;
        EXPECT_FLOAT_EQ(tracker->hypotheses[1 + 20 * k].tempo, 90.0f) << k;
    }
    EXPECT_EQ(tracker->hypotheses[2].active, 0);
}

/// A reference tempo near a related tempo shows that tempo as matched; when
/// the match is gone, six analyses later the automatic tempo shows as free.
TEST(TempoHypothesis, RelatedTempoMatchIsShownUntilItIsGone)
{
    RelatedTemposGuard guard;
    TheRelatedTempos().count = 1;
    TheRelatedTempos().entries[0].tempo = 120;
    auto tracker = ClearedTracker();
    TempoAnalysis& a = tracker->analysis;
    a.referenceTempo = 121.5f;
    a.autoTempo = 98;
    BeatSourceInfo source;
    UpdateTempoText(*tracker, a, source);
    EXPECT_STREQ(a.detectionText, "Free 120.0");
    EXPECT_EQ(a.shownKind, 3);
    EXPECT_FLOAT_EQ(a.confidence, 1.0f);
    EXPECT_EQ(a.matchShown, 1);

    // A count of 0 removes the match, yet the text holds for five calls and changes on the sixth.
    // The wait carries over between calls, so the same tracker must be kept.
    TheRelatedTempos().count = 0;
    for (int i = 0; i < 5; ++i) {
        UpdateTempoText(*tracker, a, source);
        EXPECT_STREQ(a.detectionText, "Free 120.0") << i;
    }
    UpdateTempoText(*tracker, a, source);
    EXPECT_STREQ(a.detectionText, "Free 98.0");
    EXPECT_EQ(a.freeShown, 1);
    EXPECT_EQ(a.matchShown, 0);
}

} // namespace
} // namespace vistrel
