// The denoiser's quick settings table and its application to an engine
// with the real compound restoration effect's denoiser face.

#include "AudioEffects/CompoundDenoisDehiss.h"
#include "AudioEffects/EffectFactory.h"
#include "Dsp/restoration/DenoiserQuickSettings.h"
#include "Dsp/restoration/EngineBlocks.h"
#include "Dsp/restoration/FFTParameterStore.h"
#include "Dsp/restoration/FFTRestorationEngine.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

    // Material 2 is material 0 with the second mode; strengths 1 and 4 use
    // 8192 bins; no cell leaves window mode 8; the mix exceptions of
    // materials 5 and 6 sit at strength 3.
    TEST(DenoiserQuickSettings, CellsFollowTheTable)
    {
        // The loop covers strengths 0 to 4. Rows 0 and 2 must agree in size, width and mix and
        // differ only in mode, so an edit to one row needs the same edit in the other.
        for (int32_t strength = 0; strength < 5; ++strength) {
            QuickSettingCell a {}, b {};
            ASSERT_TRUE(GetQuickSettingCell(0, strength, &a));
            ASSERT_TRUE(GetQuickSettingCell(2, strength, &b));
            EXPECT_EQ(a.modeChoice, 1);
            EXPECT_EQ(a.modeCode, 2);
            EXPECT_EQ(b.modeChoice, 2);
            EXPECT_EQ(b.modeCode, 4);
            EXPECT_EQ(a.fftSize, b.fftSize);
            EXPECT_EQ(a.width, b.width);
            EXPECT_EQ(a.mix, b.mix);
            // Strengths 1 and 4 give 8192, strength 3 gives 4096, and 0 and 2 fall through to
            // 2048.
            EXPECT_EQ(a.fftSize, strength == 1 || strength == 4 ? 8192 : strength == 3 ? 4096 : 2048);
            for (int32_t material = 0; material < 7; ++material) {
                QuickSettingCell c {};
                ASSERT_TRUE(GetQuickSettingCell(material, strength, &c));
                EXPECT_EQ(c.windowMode, 8);
                EXPECT_EQ(c.islandLevel, -65);
            }
        }
        struct Row {
            int32_t material, strength;
            int16_t width, attack, release;
            float mix;
        };
        // Each row reads material, strength, width, attack, release, mix. Material 5 shows the
        // exception: its mix is 20 at strength 2 but 15 at strength 3.
        for (Row r : { Row { 4, 0, 12, 5, 30, 12 }, Row { 5, 3, 13, 15, 20, 15 }, Row { 5, 2, 12, 10, 20, 20 },
                 Row { 6, 3, 15, 50, 10, 20 }, Row { 6, 4, 12, 55, 10, 15 }, Row { 1, 1, 3, 2, 10, 40 } }) {
            QuickSettingCell c {};
            ASSERT_TRUE(GetQuickSettingCell(r.material, r.strength, &c));
            EXPECT_EQ(c.width, r.width) << r.material << "/" << r.strength;
            EXPECT_EQ(c.attack, r.attack) << r.material << "/" << r.strength;
            EXPECT_EQ(c.release, r.release) << r.material << "/" << r.strength;
            EXPECT_EQ(c.mix, r.mix) << r.material << "/" << r.strength;
        }
    }

    TEST(DenoiserQuickSettings, ApplyWritesTheEngineAndRefusesIndicesOutsideTheTable)
    {
        // The cast has no runtime check, so id 203 has to create the compound effect for Face to
        // be callable.
        auto* compound = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
        ASSERT_NE(compound, nullptr);
        CFFTRestorationEngine engine(kEngineOffline);
        engine.denoiserFace = compound->Face(200);

        ASSERT_TRUE(ApplyQuickSettingValues(engine, 4, 1));
        // The size is held in two settings records, and both have to carry the cell's 8192.
        EXPECT_EQ(engine.denoiserSettings->fftSize, 8192);
        EXPECT_EQ(engine.spectrumSettings->fftSize, 8192);
        EXPECT_EQ(engine.spectrumSettings->windowMode, 8);
        EXPECT_EQ(engine.smoothingSettings->width, 12);
        EXPECT_EQ(engine.smoothingSettings->attack, 15);
        EXPECT_EQ(engine.smoothingSettings->release, 20);
        EXPECT_EQ(engine.smoothingSettings->islandLevel, -65);
        EXPECT_EQ(engine.noiseProfile->material, 4);
        EXPECT_EQ(engine.noiseProfile->strength, 1);
        EXPECT_EQ(engine.noiseProfile->modeCode, 4);
        // The mix is read back through the parameter store while the face is attached, unlike the
        // other values, which are read from the engine's records.
        EXPECT_EQ(engine.paramStore->GetDenoiserValue("mix"), 12.0f);

        // The pairs lie one step past a bound: materials run from 0 to 6 and strengths from 0 to
        // 4. A refused pair must leave the values of cell 4/1 standing, so the indices have to be
        // checked before anything is written.
        for (auto [material, strength] : { std::pair { 7, 0 }, std::pair { -1, 0 }, std::pair { 0, 5 } }) {
            EXPECT_FALSE(ApplyQuickSettingValues(engine, material, strength));
            EXPECT_EQ(engine.noiseProfile->material, 4);
            EXPECT_EQ(engine.spectrumSettings->fftSize, 8192);
            EXPECT_EQ(engine.paramStore->GetDenoiserValue("mix"), 12.0f);
        }
        // The engine is destroyed at the end of the scope, after the effect is released, so it
        // must drop its pointer to the effect's face first.
        engine.denoiserFace = nullptr;
        compound->Release();
    }

} // namespace
} // namespace vistrel
