/*
 * Checks the metronome that is mixed into playing music: its fader curve, the clicks it adds on
 * the beat grid and the phase of the bar. A test adds beats to a BeatTracker, MixMetronome softens
 * the block and lays the clicks over it, and the tracker then lists what was clicked. Level, mute
 * and downbeat come from the global BpmFinderEngine, so the fixture saves them and puts them back.
 */
#include "tempo/BpmFinderEngine.h"

#include "tempo/BeatTracker.h"
#include "tempo/TempoEstimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace vistrel {
namespace {

    class Metronome : public ::testing::Test {
    protected:
        void SetUp() override
        {
            tracker = std::make_unique<BeatTracker>();
            InitBeatTracker(*tracker);
            BpmFinderEngine& e = TheBpmFinderEngine();
            saved = { e.metronomeLevel, e.metronomeMuted, e.downbeatIndex };
            e.metronomeLevel = MetronomeLevel(50);
            e.metronomeMuted = 0;
            e.downbeatIndex = 0;
            // With no click so far and the bar counter at 0, the first beat that is mixed counts
            // as the first of a bar and gets the high click.
            e.lastClick = -1;
            e.barCounter = 0;
            MakeClickTables(e.clickHigh, e.clickLow, kClickFrames);
            // Empties the list of beats, so that the clicks in a test come from the beats it adds
            // itself.
            std::fill(std::begin(tracker->clickBeats), std::end(tracker->clickBeats), -999);
        }
        void TearDown() override
        {
            BpmFinderEngine& e = TheBpmFinderEngine();
            e.metronomeLevel = saved.level;
            e.metronomeMuted = saved.muted;
            e.downbeatIndex = saved.downbeat;
        }

        struct Saved {
            float level;
            int32_t muted;
            int32_t downbeat;
        } saved {};
        std::unique_ptr<BeatTracker> tracker;
    };

    TEST_F(Metronome, LevelsOfTheFader)
    {
        EXPECT_NEAR(MetronomeLevel(50), 0.316, 0.001);
        EXPECT_FLOAT_EQ(MetronomeLevel(100), 1.0f);
        // The values fit whole decibels, one for each 5 steps of the fader: 59 / 5 = 11, and 11 -
        // 20 = -9 dB. In the same way 50 gives -10 dB and 0 gives -20 dB.
        EXPECT_NEAR(MetronomeLevel(59), std::pow(10.0, -9 * 0.05), 1e-6);
        EXPECT_NEAR(MetronomeLevel(0), 0.1, 1e-6);
    }

    /// One block of constant music: every value a quarter of what it was,
    /// and a 250-frame click on each grid beat of the block, 1000 Hz on the
    /// first beat of the bar, 500 Hz on the others; a click that starts 100
    /// frames before the end writes those 100 frames only.
    TEST_F(Metronome, ClicksOnTheGridOverMusicTwelveDecibelsSofter)
    {
        int32_t const frames = 16000;
        std::vector<float> block(2 * frames + 2, 1000.0f);
        block[2 * frames] = block[2 * frames + 1] = 7.0f; // guard behind the block
        // 2646000 is 60 * 44100, the frames in a minute, so dividing it by the beat length gives
        // beats per minute.
        float const tempo = 2646000.0f / 5000.0f;          // a beat every 5000 frames
        for (int32_t beat : { 1000, 6000, 11000, 15900 })
            AddClickBeat(*tracker, beat, 0, 5000.0f);
        MixMetronome(block.data(), frames, 0, frames, 0, *tracker, tempo);

        BpmFinderEngine const& e = TheBpmFinderEngine();
        double const level = MetronomeLevel(50);
        // Rebuilds the block independently: the music at a quarter, 250, plus the clicks that
        // cover frame j. Both channels must carry the same value.
        auto expected = [&](int32_t j) {
            double v = 250.0;
            struct Click {
                int32_t at;
                const float* table;
                double scale;
            };
            Click const clicks[] = { { 1000, e.clickHigh, 32767.0 * level }, { 6000, e.clickLow, kBeatClickScale * level },
                { 11000, e.clickLow, kBeatClickScale * level }, { 15900, e.clickLow, kBeatClickScale * level } };
            for (Click const& c : clicks)
                if (j >= c.at && j < c.at + kClickFrames)
                    v += double(c.table[j - c.at]) * c.scale;
            return v;
        };
        for (int32_t j = 0; j < frames; ++j) {
            ASSERT_NEAR(block[2 * j], expected(j), 0.05) << j;
            ASSERT_NEAR(block[2 * j + 1], expected(j), 0.05) << j;
        }
        EXPECT_EQ(block[2 * frames], 7.0f);
        // Compares the high click with a computed sine, not with the table. 0.142476 is 2 * pi *
        // 1000 / 44100, the step per frame of a 1000 Hz tone.
        EXPECT_NEAR(block[2 * 1010], 250.0 + std::sin(10 * 0.14247586223131323) * 32767.0 * level, 0.05);
        // The clicked beats, the first counted as the bar's first.
        EXPECT_EQ(tracker->clickedPositions[0], 1000);
        EXPECT_EQ(tracker->clickedKinds[0], 1);
        EXPECT_EQ(tracker->clickedKinds[1], 2);
        EXPECT_EQ(tracker->clickedWriteIndex, 4);
    }

    TEST_F(Metronome, TheChosenBeatClicksWhateverTheLevel)
    {
        TheBpmFinderEngine().metronomeLevel = 0.0f;
        std::vector<float> block(2 * 1000, 0.0f);
        AddClickBeat(*tracker, 100, 1, 5000.0f);
        AddClickBeat(*tracker, 600, 0, 100.0f);
        // The beat at 100 is the chosen one, passed as the fifth argument. It sounds at two thirds
        // of 32767, or 21844.67, although the level is 0, while the beat at 600 follows the level
        // and stays silent.
        MixMetronome(block.data(), 1000, 0, 1000, 100, *tracker, 2646000.0f / 500.0f);
        EXPECT_NEAR(block[2 * 110], std::sin(10 * 0.14247586223131323) * 21844.666666666664, 0.01);
        EXPECT_EQ(block[2 * 610], 0.0f) << "the level is 0";
    }

    TEST_F(Metronome, BarPhaseShifts)
    {
        float const p = 10000.0f;
        // The distance in beats is counted back from a bar of four: 4 beats apart is phase 0, 3 is
        // phase 1, and 1 is phase 3. Half a beat, 5000 frames, lies on no beat and gives -999.
        EXPECT_EQ(FindBarPhase(0, p, 40000), 0);
        EXPECT_EQ(FindBarPhase(0, p, 30000), 1);
        EXPECT_EQ(FindBarPhase(0, p, 20000), 2);
        EXPECT_EQ(FindBarPhase(0, p, 10000), 3);
        EXPECT_EQ(FindBarPhase(0, p, 5000), -999);
    }

} // namespace
} // namespace vistrel
