/*
 * Checks the search for beat onsets on made-up sound whose onsets are known to the frame, and the
 * tempo worked out from a number of beats and a duration. Each search test builds a stereo track
 * of noise bursts over a faint hum and passes it on as a BeatScanSource. The searches return a
 * pair of peak and start, and where nothing is found both hold the edge of the project in the
 * direction of the search.
 */
#include "tempo/LoopBeatSearch.h"

#include "tempo/tests/TempoTestTools.h"

#include "engine/testing/WaveFileFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vistrel {
namespace {

    class LoopBeatSearch : public testing::WaveFileTest {
    protected:
        /// A stereo project of `frames` frames: silence with a 500-frame
        /// burst (value 20000 in the right channel) at each of `bursts`.
        BeatScanSource Bursts(int32_t frames, const std::vector<int32_t>& bursts)
        {
            ProjektInfo* project = MemoryProjekt(frames, 16, true);
            std::vector<int16_t> values(size_t(frames) * 2, 0);
            for (int32_t b : bursts)
                for (int32_t j = b; j < std::min(frames, b + 500); ++j)
                    values[2 * size_t(j) + 1] = int16_t(j % 2 ? 20000 : -20000);
            // A low hum keeps the threshold away from the silence.
            for (int32_t j = 0; j < frames; ++j)
                values[2 * size_t(j) + 1] = int16_t(values[2 * size_t(j) + 1] + (j % 100 < 50 ? 30 : -30));
            std::vector<uint8_t> bytes(values.size() * 2);
            std::memcpy(bytes.data(), values.data(), bytes.size());
            SetTrackBytes(Track(project, 0), bytes);
            return { Track(project, 0), frames, 44100 };
        }
    };

    TEST_F(LoopBeatSearch, NextAndPreviousOnsetsOfBursts)
    {
        BeatScanSource const source = Bursts(200000, { 30000, 60000, 90000 });
        // The hum lifts the highest value to 20030, and a third of that is 6676, the same as 6666
        // + 10.
        EXPECT_EQ(PeakThreshold(source, 0), 20000 / 3 + 10);

        auto const [peak, start] = FindNextBeat(source, 10000);
        EXPECT_GE(peak, 30000);
        EXPECT_LT(peak, 30060);
        EXPECT_LE(start, 30000);
        EXPECT_GT(start, 29940);
        // Starts behind the first burst, which ends at frame 30500, so the next onset is the
        // second one.
        auto const next = FindNextBeat(source, 30600);
        EXPECT_NEAR(next.second, 60000, 60);

        auto const previous = FindPreviousBeat(source, 59000);
        EXPECT_NEAR(previous.second, 30000 - 50, 110);

        // The hum is alike at both frames, so the answers differ because of the surroundings: a
        // burst begins 1000 frames after 59000, while 40000 has none near.
        EXPECT_EQ(IsQuietAt(source, 40000), 1);
        EXPECT_EQ(IsQuietAt(source, 59000), 0);
    }

    TEST_F(LoopBeatSearch, EdgesOfTheProject)
    {
        BeatScanSource const source = Bursts(100000, { 30000 });
        EXPECT_EQ(FindNextBeat(source, 99950), std::make_pair(100000, 100000)) << "less than 100 before the end";
        EXPECT_EQ(FindNextBeat(source, 70000), std::make_pair(100000, 100000)) << "nothing rises before the end";
        EXPECT_EQ(FindPreviousBeat(source, 40), std::make_pair(0, 0));
        EXPECT_EQ(FindPreviousBeat(source, 20000), std::make_pair(0, 0)) << "nothing before";
        BeatScanSource const none { nullptr, 100000, 44100 };
        EXPECT_EQ(FindNextBeat(none, 500), std::make_pair(0, 0));
        EXPECT_EQ(PeakThreshold(none, 500), 500);
    }

    TEST_F(LoopBeatSearch, TempoOfTheMarkedBeats)
    {
        // 4 beats in 2000 ms are 4 * 60000 / 2000 = 120 per minute. In 0.05 ms they would be
        // 4800000, which is capped at 300, and the sign of the duration does not count.
        EXPECT_DOUBLE_EQ(TempoFromBeats(4, 2000.0), 120.0);
        EXPECT_DOUBLE_EQ(TempoFromBeats(4, 0.05), 300.0);
        EXPECT_DOUBLE_EQ(TempoFromBeats(4, -2000.0), 120.0);
        EXPECT_DOUBLE_EQ(TempoFromBeats(1, 1000.0), 60.0);
    }

} // namespace
} // namespace vistrel
