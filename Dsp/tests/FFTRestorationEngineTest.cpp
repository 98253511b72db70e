#include "Dsp/restoration/FFTRestorationEngine.h"

#include "Dsp/SpectralHelpers.h"
#include "Dsp/restoration/EngineBuffers.h"
#include "RestorationFixture.h"

#include <random>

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

    // The per-frame steps hand the helpers the smoothing settings: the time
    // smoothing gets attack and release in that order, the wide smoothing
    // width - 1, and with attack and release 0 the new gains stand.
    TEST_F(FFTRestorationEngineTest, PerFrameStepsReplaceTheCurveWithTheHelpersResult)
    {
        constexpr int kN = 4096;
        MakeEngine(kEngineRealtime);
        ASSERT_TRUE(SetEngineFftSize(*engine, kN));
        StartEngineBuffers(*engine);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<float> gains(kN / 2 + 1), state(kN / 2 + 1);
        for (size_t k = 0; k < gains.size(); ++k) {
            gains[k] = unit(random);
            state[k] = unit(random);
        }
        SmoothingSettings& s = *engine->smoothingSettings;

        std::vector<float> g = gains, st = state;
        SmoothSpectrumOverTime(*engine, g.data(), st.data(), kN);
        EXPECT_EQ(std::vector<float>(g.begin(), g.end() - 1), std::vector<float>(gains.begin(), gains.end() - 1));

        s.attack = 60;
        s.release = 20;
        g = gains;
        st = state;
        SmoothSpectrumOverTime(*engine, g.data(), st.data(), kN);
        std::vector<float> want(gains.size()), wantState = state;
        SmoothGainsOverTime(gains.data(), want.data(), wantState.data(), kN, 60.0f, 20.0f);
        for (int k = 0; k < kN / 2; ++k) {
            ASSERT_EQ(g[size_t(k)], want[size_t(k)]) << k;
            ASSERT_EQ(st[size_t(k)], want[size_t(k)]) << k;
        }

        s.width = 5;
        g = gains;
        SmoothSpectrumFrameWide(*engine, g.data(), kN);
        want = gains;
        SmoothGainsWide(gains.data(), want.data(), kN, 4);
        for (int k = 0; k < kN / 2; ++k)
            ASSERT_EQ(g[size_t(k)], want[size_t(k)]) << k;

        g = gains;
        SmoothSpectrumFrame(*engine, g.data(), kN);
        want = gains;
        SmoothGainsNarrow(gains.data(), want.data(), kN, 5);
        for (int k = 0; k < kN / 2; ++k)
            ASSERT_EQ(g[size_t(k)], want[size_t(k)]) << k;

        // At 4096 the island gate's offset is island level + width - 15.
        s.islandLevel = 20;
        std::vector<float> islands(kN / 2 + 1, 0.0f), magnitudes(kN / 2 + 1, 1.0f);
        islands[200] = 1.0f; // a one-bin island at 0 dB: below 20 + 5 - 15 + 90 dB
        GateSpectrumFrame(*engine, islands.data(), magnitudes.data(), kN);
        EXPECT_EQ(islands[200], 0.00001f);
    }

} // namespace
} // namespace vistrel
