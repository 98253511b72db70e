#include "Dsp/restoration/FFTRestorationEngine.h"

#include "Dsp/SpectralHelpers.h"
#include "Dsp/restoration/EngineBuffers.h"
#include "RestorationFixture.h"

namespace vistrel {
namespace {

    class FFTRestorationEngineTest : public testing::RestorationTest { };

    TEST_F(FFTRestorationEngineTest, SettingsChangedComparesWithTheLastSnapshot)
    {
        MakeEngine(kEngineRealtime);
        SpectrumSettings& s = *engine->spectrumSettings;
        s.scrollX = 10.0f;
        TakeSettingsSnapshot(*engine);
        EXPECT_FALSE(SettingsChanged(*engine));
        s.scrollX = 10.5f; // the snapshot keeps it truncated, the compare is in floats
        EXPECT_TRUE(SettingsChanged(*engine));
        TakeSettingsSnapshot(*engine);
        EXPECT_TRUE(SettingsChanged(*engine)) << "10 against 10.5";
        s.scrollX = 10.0f;
        EXPECT_FALSE(SettingsChanged(*engine));
        for (auto change : { +[](SpectrumSettings& t) { t.fftSize = 4096; },
                 +[](SpectrumSettings& t) { t.windowMode = 4; }, +[](SpectrumSettings& t) { t.spectrumTarget = 2; },
                 +[](SpectrumSettings& t) { t.zoomY = 3.0f; }, +[](SpectrumSettings& t) { t.frequencyScale = 2; } }) {
            SpectrumSettings const before = s;
            change(s);
            EXPECT_TRUE(SettingsChanged(*engine));
            s = before;
        }
        s.changeWord = 7; // not a display value
        EXPECT_FALSE(SettingsChanged(*engine));
    }

    struct RescaleCase {
        int from;
        int to;
        std::vector<float> source;
        std::vector<float> want;
    };

    TEST_F(FFTRestorationEngineTest, RescaleRepeatsOrAveragesBins)
    {
        RescaleCase const cases[] = {
            { 4, 8, { 1, 2, 3, 4 }, { 1, 1, 2, 2, 3, 3, 4, 4 } },
            { 4, 9, { 1, 2, 3, 4 }, { 1, 1, 2, 2, 3, 3, 4, 4, 4 } }, // the bin past the half
            { 8, 2, { 1, 3, 5, 7, 2, 2, 2, 2 }, { 4, 2 } },
            { 3, 3, { 5, 6, 7 }, { 5, 6, 7 } },
        };
        for (const RescaleCase& c : cases) {
            std::vector<float> out(size_t(c.to), -1.0f);
            RescaleCurve(c.source.data(), c.from, out.data(), c.to);
            EXPECT_EQ(out, c.want) << c.from << " -> " << c.to;
        }
    }

    // The island gate of a frame: at 4096 its offset is island level +
    // width - 15, so with level 20 and width 5 a one-bin island at 0 dB
    // (below 20 + 5 - 15 + 90 dB) is taken out. (What attack, release and
    // width do to the sound is measured on sox-made sound in
    // OfflineDenoiseTest.)
    TEST_F(FFTRestorationEngineTest, TheIslandGateTakesOutAQuietOneBinIsland)
    {
        constexpr int kN = 4096;
        MakeEngine(kEngineRealtime);
        ASSERT_TRUE(SetEngineFftSize(*engine, kN));
        StartEngineBuffers(*engine);
        SmoothingSettings& s = *engine->smoothingSettings;
        s.width = 5;
        s.islandLevel = 20;
        std::vector<float> islands(kN / 2 + 1, 0.0f), magnitudes(kN / 2 + 1, 1.0f);
        islands[200] = 1.0f;
        GateSpectrumFrame(*engine, islands.data(), magnitudes.data(), kN);
        EXPECT_EQ(islands[200], 0.00001f);
    }

} // namespace
} // namespace vistrel
