#include "tempo/TempoEstimation.h"
#include "tempo/tests/DrumLoop.h"
#include "tempo/tests/TempoTestTools.h"

#include "engine/testing/SharedFixtureFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace vistrel {
namespace {

using testing::FeedOptions;
using testing::FeedSource;
using testing::MakeWithSox;
using testing::ReadFrames16;

std::unique_ptr<BeatTracker> PeakSeededTracker()
{
    auto tracker = std::make_unique<BeatTracker>();
    InitBeatTracker(*tracker);
    ClearTempoAnalysis(*tracker, tracker->analysis);
    tracker->analysis.seedFromPeaks = 1;
    return tracker;
}

TEST(TempoEstimation, BeatsEvery22050FramesVoteAtBin1200)
{
    auto tracker = PeakSeededTracker();
    for (int32_t i = 0; i < kBeatRingSize; ++i)
        tracker->beatRing[i] = 22050 * (i + 1);
    tracker->firstBeat = 22050;
    tracker->analysis.analysisPosition = 22050 * 101;
    BeatSourceInfo source;
    AnalyseBeatIntervals(*tracker, tracker->analysis, source, 1);

    TempoAnalysis const& a = tracker->analysis;
    // Pairs 4 beats apart vote at 1200 (5 apart at 960, 6 at 800, ...).
    float const* heaviest = std::max_element(a.longHistogram, a.longHistogram + kHistogramBins);
    EXPECT_EQ(heaviest - a.longHistogram, 1200);
    EXPECT_EQ(a.longHistogram[1199], 0.0f);
    EXPECT_EQ(a.longHistogram[1201], 0.0f);
    EXPECT_GT(a.longHistogram[960], 0.0f);
    EXPECT_FLOAT_EQ(a.peakTempos[0], 120.0f);
    EXPECT_FLOAT_EQ(a.autoTempo, 120.0f);
    // The histogram of one analysis is cleared after it.
    EXPECT_EQ(*std::max_element(a.histogram, a.histogram + kHistogramBins), 0.0f);
}

/// A 30 s click track at 120 BPM analysed as the BPM Finder feeds it: the
/// text goes from "???" through "Auto ? 120.0" to "Auto 120.0" exactly when
/// the confidence reaches 0.5.
TEST(TempoEstimation, ClickTrackReaches120WithConfidence)
{
    std::string const path = MakeWithSox("click120long.wav", "-n", "synth 0.01 sine 1000 pad 0 0.49 repeat 59");
    auto const frames = ReadFrames16(path);
    ASSERT_EQ(frames.size(), size_t(2 * 60 * 22050));

    auto tracker = std::make_unique<BeatTracker>();
    BeatSourceInfo source;
    source.srcLength = source.srcEnd = int32_t(frames.size() / 2);
    InitBeatTracker(*tracker);
    ClearTempoAnalysis(*tracker, tracker->analysis);
    tracker->analysis.seedFromPeaks = 1;
    ResetBeatTracker(*tracker, 1);
    TempoAnalysis const& a = tracker->analysis;
    bool sawUnsure = false, sawSure = false;
    for (int32_t start = 0; start < source.srcLength; start += 16000) {
        int32_t const count = std::min(16000, source.srcLength - start);
        FeedBeatTracker(*tracker, nullptr, nullptr, frames.data() + 2 * start, nullptr, nullptr, tracker->beatRing,
            count, start, 0, source, 0, start == 0, 100);
        tracker->analysis.analysisPosition = tracker->position;
        UpdateTempoAnalysis(*tracker, count, 0, 0, source, nullptr);
        std::string const text = a.detectionText;
        if (text == "Auto ? 120.0") {
            EXPECT_LT(a.confidence, 0.5f);
            EXPECT_FALSE(sawSure);
            sawUnsure = true;
        }
        if (text == "Auto 120.0") {
            EXPECT_GE(a.confidence, 0.5f);
            sawSure = true;
        }
        if (a.confidence >= 0.5f && a.shownKind == 1) {
            EXPECT_EQ(text, "Auto 120.0");
        }
    }
    EXPECT_TRUE(sawUnsure);
    EXPECT_TRUE(sawSure);
    EXPECT_NEAR(a.autoTempo, 120.0f, 0.05f);
    EXPECT_GE(a.confidence, 0.5f);
}

struct HarmonicCase {
    float t[4];
    float chosen;
};

TEST(TempoEstimation, HarmonicChoice)
{
    HarmonicCase const cases[] = {
        { { 120, 60, 80, 96 }, 120 },  // ratios 2, 1.5 and 1.25
        { { 60, 120, 96, 80 }, 120 },  // order does not matter
        { { 0, 0, 0, 0 }, 0 },
        { { 120, 120, 60, 80 }, 0 },   // no single largest
        { { 120, 60, 0, 0 }, 0 },      // one relation is not enough on the first pass
        { { 150, 120, 60, 80 }, 120 }, // 150 has no relation; 120 then needs one
        { { 150, 110, 70, 90 }, 0 },
    };
    for (auto const& c : cases)
        EXPECT_EQ(ChooseHarmonicTempo(c.t[0], c.t[1], c.t[2], c.t[3]), c.chosen)
            << c.t[0] << " " << c.t[1] << " " << c.t[2] << " " << c.t[3];
}

TEST(TempoEstimation, TapTextsFromTapCountAndElapsedTime)
{
    struct Case {
        int32_t taps, elapsed;
        const char* text;
    } const cases[] = {
        { 3, 1000, "Tap 120.0" },  // three taps 500 ms apart
        { 5, 2000, "Free 120.0" }, // five taps 500 ms apart, no slot locked
        { 4, 500, "Tap 300.0" },   // 360 BPM is shown as 300
        { 2, 750, "Tap 80.0" },
    };
    for (auto const& c : cases) {
        auto tracker = PeakSeededTracker();
        tracker->analysis.tapCount = c.taps;
        tracker->analysis.tapElapsed = c.elapsed;
        BeatSourceInfo source;
        UpdateTempoText(*tracker, tracker->analysis, source);
        EXPECT_STREQ(tracker->analysis.detectionText, c.text) << c.taps << " taps";
    }
}

TEST(TempoEstimation, FiveTapsWithALockedSlotShowLocked)
{
    auto tracker = PeakSeededTracker();
    tracker->lockedSlot = 3;
    tracker->analysis.tapCount = 5;
    tracker->analysis.tapElapsed = 2000;
    BeatSourceInfo source;
    UpdateTempoText(*tracker, tracker->analysis, source);
    EXPECT_STREQ(tracker->analysis.detectionText, "Locked 120.0");
    EXPECT_EQ(tracker->analysis.shownKind, 2);
    EXPECT_FLOAT_EQ(tracker->analysis.referenceTempo, 120.0f);
}

TEST(TempoEstimation, NoBeatsShowsQuestionMarks)
{
    auto tracker = PeakSeededTracker();
    BeatSourceInfo source;
    tracker->analysis.analysisPosition = 70000;
    UpdateTempoAnalysis(*tracker, 70000, 0, 0, source, nullptr);
    EXPECT_EQ(tracker->analysis.autoTempo, 0.0f);
    EXPECT_STREQ(tracker->analysis.detectionText, "???");
}

/// A hypothesis whose beats stop: candidate mode drops it after ten searches
/// in a row; peak mode keeps it.
TEST(TempoEstimation, HypothesisWithoutBeatsIsDroppedOnlyInCandidateMode)
{
    for (int32_t seedFromPeaks : { 0, 1 }) {
        auto tracker = PeakSeededTracker();
        TempoAnalysis& a = tracker->analysis;
        a.seedFromPeaks = seedFromPeaks;
        for (int32_t i = 0; i < 8; ++i)
            a.orderedBeats[i] = 22050 * (i + 1);
        AddHypothesisGroup(*tracker, 0, 120.0f, a, a.orderedBeats);
        ASSERT_TRUE(tracker->hypotheses[0].active);
        a.analysisPosition = 22050 * 40;  // 32 beats of silence after the last one
        FollowHypothesis(*tracker, tracker->hypotheses[0], a);
        EXPECT_EQ(tracker->hypotheses[0].active, seedFromPeaks) << "seedFromPeaks " << seedFromPeaks;
    }
}

double AubioTempo(const std::string& path)
{
    std::string const command = "aubio tempo '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return 0;
    double bpm = 0;
    if (std::fscanf(pipe, "%lf", &bpm) != 1)
        bpm = 0;
    pclose(pipe);
    return bpm;
}

/// Within 1 BPM of `reference` itself or of one of its related tempos.
bool AgreesAtRelatedTempo(double ours, double reference)
{
    for (double factor : { 1.0, 2.0, 0.5, 1.5, 2.0 / 3, 4.0 / 3, 0.75, 1.25, 0.8 })
        if (std::fabs(ours - reference * factor) < 1.0)
            return true;
    return false;
}

TEST(TempoEstimation, DrumLoopAgreesWithAubio)
{
    testing::DrumLoopStyle style;
    style.bpm = 110;
    style.pink = true;
    style.fourOnFloor = true;
    std::string const folder = testing::SharedFixtureFolder("tempo-loop110", [&](const std::string& dir) {
        return testing::MakeDrumLoop(dir + "/loop110.wav", dir + "/work", style);
    });
    ASSERT_FALSE(folder.empty());
    std::string const path = folder + "/loop110.wav";
    double const aubio = AubioTempo(path);
    ASSERT_GT(aubio, 0.0);

    auto const frames = ReadFrames16(path);
    ASSERT_EQ(frames.size(), size_t(2 * 30 * 44100));
    auto tracker = std::make_unique<BeatTracker>();
    FeedOptions options;
    options.mode = 1;
    options.analyse = true;
    FeedSource(*tracker, frames, options);
    double const ours = tracker->analysis.autoTempo;
    EXPECT_TRUE(AgreesAtRelatedTempo(ours, aubio)) << "ours " << ours << ", aubio " << aubio;
    EXPECT_NEAR(ours, 110.0, 110.0 * 0.02);
}


/// Beeps at 120 BPM whose first beat of each bar (of four, or of two) is
/// twice as loud: nothing sounds between the beats, and the louder beats
/// are a bar's accent, not the beat, so the tempo stays 120. The 72 BPM
/// loop read as 144 (below) shows the same contrast between its beats and
/// the eighths between them (every second beat at 144 about 1.5 times as
/// loud), so a rule that halved on that contrast would read these at 60.
TEST(TempoEstimation, BeepsWithAnAccentedFirstBeatReadAtTheBeepsTempo)
{
    std::string const beep = "-r 44100 -c 1 -p synth 0.08 sine 1000 fade q 0.001 0.08 0.05";
    struct Case {
        const char* name;
        const char* weakBeats;
        const char* bars;
    } const cases[] = { { "accent4.wav", " repeat 2", "repeat 14" }, { "accent2.wav", "", "repeat 29" } };
    for (Case const& c : cases) {
        std::string const inputs = "\"|sox -n " + beep + " vol 0.9 pad 0 0.42\" \"|sox -n " + beep
            + " vol 0.45 pad 0 0.42" + c.weakBeats + "\"";
        std::string const path = MakeWithSox(c.name, inputs, c.bars);
        auto const frames = ReadFrames16(path);
        ASSERT_EQ(frames.size(), size_t(2 * 30 * 44100)) << c.name;
        auto tracker = std::make_unique<BeatTracker>();
        FeedOptions options;
        options.mode = 1;
        options.analyse = true;
        FeedSource(*tracker, frames, options);
        EXPECT_NEAR(tracker->analysis.autoTempo, 120.0f, 0.5f) << c.name;
    }
}

/// The choice between a tempo and its double on a ring of onsets at 80 BPM
/// (loudness and sound class as the tracker measures them: 3 a kick, 1 a
/// snare or hat): beats that differ from one to the next are the bar's
/// beats and keep the tempo; beats that all sound alike with another sound
/// between them are every second beat, and the double is the tempo, unless
/// they are a kick struck alike on every beat with lighter hats between:
/// that is the pulse itself (four on the floor).
TEST(TempoEstimation, BeatsThatSoundAlikeWithAnotherSoundBetweenThemReadAtTheDouble)
{
    struct Sound {
        int32_t loudness, soundClass;
    };
    struct Case {
        const char* name;
        Sound odd, even;   ///< the sound on odd and even beats
        Sound half;        ///< the sound between the beats (loudness -1: none)
        float tempo;
    } const cases[] = {
        { "kick and snare alike loud, hats between", { 8, 3 }, { 8, 1 }, { 3, 1 }, 80 },
        { "loud first and third beats, soft others, hats between", { 9, 3 }, { 3, 1 }, { 2, 1 }, 80 },
        { "clicks", { 8, 2 }, { 8, 2 }, { -1, 0 }, 80 },
        { "kicks on the beats, snares as loud between", { 8, 3 }, { 8, 3 }, { 8, 1 }, 160 },
        { "kicks on the beats, every second one louder, soft hats between", { 9, 3 }, { 5, 3 }, { 1, 1 },
            160 },
        { "kicks struck alike on every beat, soft hats between", { 8, 3 }, { 8, 3 }, { 1, 1 }, 80 },
    };
    int32_t const period = 33075;
    for (Case const& c : cases) {
        auto tracker = PeakSeededTracker();
        int32_t n = 0;
        for (int32_t k = 0; n < kBeatRingSize - 1 && k < 40; ++k) {
            Sound const beat = k % 2 ? c.odd : c.even;
            tracker->beatRing[n] = 10000 + k * period;
            tracker->beatLoudness[n] = beat.loudness;
            tracker->beatClass[n++] = beat.soundClass;
            if (c.half.loudness >= 0) {
                tracker->beatRing[n] = 10000 + k * period + period / 2;
                tracker->beatLoudness[n] = c.half.loudness;
                tracker->beatClass[n++] = c.half.soundClass;
            }
        }
        EXPECT_FLOAT_EQ(ChooseTempoOctave(*tracker, 80.0f), c.tempo) << c.name;
    }
}

/// The choice on swung rings of onsets (loudness and sound class as the
/// tracker measures them): a 3:2 swing (off-beats at three fifths of the
/// beat) read at two thirds of its tempo looks like a shuffle there, yet
/// goes to its tempo, while a true shuffle (off-beats at two thirds) stays;
/// kicks struck alike with a lighter backbeat between are a swing's 1 and 3
/// when a few soft swung hats sound between kick and backbeat, but the
/// pulse itself (four on the floor) when those hats are straight
/// sixteenths. So too kicks now loud, now soft, that differ from one to the
/// next as much as from the backbeat: a few 3:2 hats make them a swing's 1
/// and 3 even when the first kick came late (the hats then lie near the
/// middle of that kick's grid), straight sixteenths do not.
TEST(TempoEstimation, SwungBeatsReadAtTheirTempo)
{
    struct Sound {
        double at;              ///< where in the beat, as a share of it
        int32_t loudness, soundClass;
        int32_t every = 1;      ///< on every beat, every second, ...
        int32_t from = 0;       ///< starting with this beat
        double firstLate = 0;   ///< the first one played late by this share of the beat
    };
    struct Case {
        const char* name;
        float tempo;            ///< the music's
        std::vector<Sound> sounds;
        float read;             ///< the tempo to choose from
    } const cases[] = {
        { "3:2 swing read at two thirds", 134, { { 0, 8, 3, 2, 0 }, { 0, 5, 2, 2, 1 }, { 0.6, 3, 1 } }, 134 / 1.5f },
        { "3:2 swing read at its tempo", 134, { { 0, 8, 3, 2, 0 }, { 0, 5, 2, 2, 1 }, { 0.6, 3, 1 } }, 134 },
        { "shuffle", 90, { { 0, 8, 3, 2, 0 }, { 0, 5, 2, 2, 1 }, { 2 / 3.0, 3, 1 } }, 90 },
        { "swing's kick on 1 and 3, backbeat and a few soft swung hats, read at half", 166,
            { { 0, 12, 3, 2, 0 }, { 0, 5, 2, 2, 1 }, { 2 / 3.0, 1, 1, 4, 3 } }, 83 },
        { "kick on every beat, lighter sound between, a few soft sixteenths", 83,
            { { 0, 12, 3 }, { 0.5, 5, 2 }, { 0.75, 1, 1, 2, 1 } }, 83 },
        { "3:2 swing's kicks on 1 and 3 now loud, now soft, the first late, swung hats, read at half", 156,
            { { 0, 12, 3, 4, 0, 0.05 }, { 0, 6, 2, 4, 2 }, { 0, 8, 2, 2, 1 }, { 0.6, 2, 1, 4, 3 } }, 78 },
        { "kicks now loud, now soft, backbeat between, a few straight sixteenths", 78,
            { { 0, 12, 3, 2, 0, 0.025 }, { 0, 6, 2, 2, 1 }, { 0.5, 8, 2 }, { 0.75, 2, 1, 2, 1 } }, 78 },
    };
    for (Case const& c : cases) {
        auto tracker = PeakSeededTracker();
        double const period = 2646000.0 / c.tempo;
        std::vector<std::array<int32_t, 3>> onsets;
        for (int32_t k = 0; k < 80; ++k)
            for (Sound const& s : c.sounds)
                if (k % s.every == s.from)
                    onsets.push_back({ 10000 + int32_t((k + s.at + (k == s.from ? s.firstLate : 0)) * period),
                        s.loudness, s.soundClass });
        std::sort(onsets.begin(), onsets.end());
        for (int32_t n = 0; n < kBeatRingSize - 1 && n < int32_t(onsets.size()); ++n) {
            tracker->beatRing[n] = onsets[size_t(n)][0];
            tracker->beatLoudness[n] = onsets[size_t(n)][1];
            tracker->beatClass[n] = onsets[size_t(n)][2];
        }
        EXPECT_NEAR(ChooseTempoOctave(*tracker, c.read), c.tempo, 0.01f * c.tempo) << c.name;
    }
}

/// Twelve drum loops of 72 to 174 BPM (some swung, some under pink noise,
/// some with a kick on every beat), as the tempo benchmark makes them: the
/// analysis reads them at their own tempo, not at half of it (the snare
/// between every second beat's kick once made 120 read as 60).
TEST(TempoEstimation, DrumLoopsReadAtTheirOwnTempoNotItsHalf)
{
    double const tempos[] = { 72, 85, 90, 100, 110, 120, 128, 135, 140, 150, 165, 174 };
    int right = 0;
    std::string report;
    for (int i = 0; i < 12; ++i) {
        testing::DrumLoopStyle style;
        style.bpm = tempos[i];
        style.swing = i % 3 == 1;
        style.pink = i % 2 == 0;
        style.fourOnFloor = i % 4 == 3;
        std::string const name = "tempo-table" + std::to_string(int(tempos[i]));
        std::string const folder = testing::SharedFixtureFolder(name, [&](const std::string& dir) {
            return testing::MakeDrumLoop(dir + "/loop.wav", dir + "/work", style);
        });
        ASSERT_FALSE(folder.empty());
        auto const frames = ReadFrames16(folder + "/loop.wav");
        ASSERT_EQ(frames.size(), size_t(2 * 30 * 44100));
        auto tracker = std::make_unique<BeatTracker>();
        FeedOptions options;
        options.mode = 1;
        options.analyse = true;
        FeedSource(*tracker, frames, options);
        double const ours = tracker->analysis.autoTempo;
        bool const ok = std::fabs(ours - tempos[i]) <= 0.02 * tempos[i];
        right += ok ? 1 : 0;
        report += std::to_string(int(tempos[i])) + ": " + std::to_string(ours) + (ok ? "" : " (wrong)")
            + ", off-beats played " + std::to_string(TempoOctaveEvidence(*tracker, float(tempos[i])))
            + ", at the double " + std::to_string(TempoOctaveEvidence(*tracker, float(tempos[i] * 2))) + "\n";
    }
    // The slowest, 72 with its eighths, still reads as 144.
    EXPECT_GE(right, 11) << report;
}

} // namespace
} // namespace vistrel
