// The tempo a loop gives a project: snapping to the usual tempos, the
// stored tempo, the guess from the loop's length and the loop without
// length, which keeps the project's tempo.

#include "engine/projects/ProjektInfo.h"
#include "shell/arranger/LoopTempo.h"
#include "shell/arranger/tests/ArrangerTestSupport.h"

#include <gtest/gtest.h>

namespace vistrel::testing {
namespace {

    // Pins down how a loop's length or stored tempo becomes a project's tempo and beat grid, and
    // which object a track position falls on. SnapTempo answers -1 when no usual tempo is near:
    // 121 is 0.8 percent off 120 and snaps, 125 does not. The estimate uses such snapping and
    // otherwise falls back to the project's tempo, while GuessTempo and ApplyLoopTempo write their
    // result into the project, so starting values matter in the tests that follow.
    TEST(LoopTempo, SnapsWithinOnePercent)
    {
        struct Case {
            double tempo;
            int32_t snapped;
        };
        for (const Case c : { Case { 121, 120 }, Case { 125, -1 }, Case { 79.5, 80 }, Case { 180, 180 },
                 Case { 70, -1 }, Case { 0, -1 } })
            EXPECT_EQ(SnapTempo(c.tempo), c.snapped) << c.tempo;
    }

    // A slideshow of 97.6 beats per minute in bars of three, and a loop.
    struct Pair {
        Pair()
        {
            project.kind = kProjektSlideshow;
            // The fractions are there to be lost: where no tempo is found, the tests expect 97 and
            // 1234, the project's own values cut to whole numbers.
            project.tempo = 97.6;
            project.beatsPerBar = 3;
            project.gridLength = 1234.5;
            loop.kind = kProjektWave;
            loop.rate = 44100;
        }
        ProjektInfo project {};
        ProjektInfo loop {};
    };

    class LoopTempoTest : public ::testing::Test, public Pair { };

    TEST_F(LoopTempoTest, GuessesFromTheLoopsLength)
    {
        struct Case {
            const char* what;
            int32_t length;
            double tempo;
            int32_t beatsPerBar;
            double samplesPerBeat;
        };
        // A beat of 120 at 44100 Hz is 44100 x 60 / 120 = 22050 samples. The quarter-second loop
        // is half of that, so the grid halves to 11025 and the bar doubles to 8 beats, which keeps
        // the bar at 88200 samples.
        const Case cases[] = {
            { "2 s: four beats of 120", 88200, 120, 4, 22050 },
            { "0.25 s: half a beat of 120", 11025, 120, 8, 11025 },
            { "one beat of 125: no usual tempo", 21168, 97, 3, 1234 },
            { "no length: the project's tempo", 0, 97, 3, 1234 },
        };
        for (const Case& c : cases) {
            // GuessTempo overwrites the project, so a shared pair would carry one case's 120 into
            // the fallback cases.
            Pair fresh;
            fresh.loop.length = c.length;
            GuessTempo(&fresh.project, &fresh.loop);
            EXPECT_EQ(fresh.project.tempo, c.tempo) << c.what;
            EXPECT_EQ(fresh.project.beatsPerBar, c.beatsPerBar) << c.what;
            EXPECT_EQ(fresh.project.gridLength, c.samplesPerBeat) << c.what;
        }
    }

    TEST_F(LoopTempoTest, StoredTempoWinsUnless120)
    {
        loop.length = 88200;
        loop.loopDescription.tempo = 120;
        EXPECT_EQ(EstimateLoopTempo(&project, &loop), 120.0) << "from the length, not the stored 120";
        loop.loopDescription.tempo = 100;
        project.beatsPerBar = 0;
        GuessTempo(&project, &loop);
        EXPECT_EQ(project.tempo, 100);
        // 44100 x 60 / 100 = 26460 samples for a beat.
        EXPECT_EQ(project.gridLength, 26460) << "bars of four when the project has none";
        project.tempo = 90;
        ApplyLoopTempo(&project, &loop);
        EXPECT_EQ(project.tempo, 100);
        loop.projektFlags |= kProjektNoTempoGuess;
        project.tempo = 90;
        ApplyLoopTempo(&project, &loop);
        GuessTempo(&project, &loop);
        EXPECT_EQ(project.tempo, 90) << "a loop kept out changes nothing";
        // The answer is neither the stored 100 nor the project's 90: with the flag set, the
        // estimate comes from the length, 2 s as four beats of 120.
        EXPECT_EQ(EstimateLoopTempo(&project, &loop), 120.0);
    }

    TEST_F(LoopTempoTest, EstimateFallsBackToTheProjectsTempo)
    {
        // x = 170 lies between the ranges: the project's tempo, whole.
        loop.length = int32_t(44100 * 60 / 170.0);
        // The estimate leaves the project alone, so the same 97.6 serves the next fallback too.
        EXPECT_EQ(EstimateLoopTempo(&project, &loop), 97.0);
        loop.length = 0;
        EXPECT_EQ(EstimateLoopTempo(&project, &loop), 97.0);
        loop.length = 88200;
        EXPECT_EQ(EstimateLoopTempo(&project, &loop), 120.0);
    }

    class FindObjectTest : public ArrangerTest { };

    TEST_F(FindObjectTest, FirstObjectHoldingThePosition)
    {
        PlayListEntry* a = Add(1, 0, 1000);
        PlayListEntry* b = Add(1, 1000, 2000);
        EXPECT_EQ(FindObjectAtTrackPos(Project(), 1, 999), a);
        // An object holds its start but not its end: 1000 belongs to the second object, and 2000
        // to none.
        EXPECT_EQ(FindObjectAtTrackPos(Project(), 1, 1000), b);
        EXPECT_EQ(FindObjectAtTrackPos(Project(), 1, 2000), nullptr);
        EXPECT_EQ(FindObjectAtTrackPos(Project(), 0, 500), nullptr);
        EXPECT_EQ(FindObjectAtTrackPos(Project(), 2, 500), nullptr) << "beyond the tracks";
    }

} // namespace
} // namespace vistrel::testing
