/*
 * Looks up a preset by material and strength in fixed tables and copies it into the engine's
 * settings. GetQuickSettingCell puts the cell together and checks the indices;
 * ApplyQuickSettingValues spreads it over the blocks that exist. Only settings are written here,
 * no array is resized.
 */
#include "Dsp/restoration/DenoiserQuickSettings.h"

#include "Dsp/restoration/EngineBlocks.h"
#include "Dsp/restoration/FFTParameterStore.h"
#include "Dsp/restoration/FFTRestorationEngine.h"

namespace vistrel {

namespace {

    // The member order is that of the triples in the table below.
    struct Smoothing {
        int16_t width, attack, release;
    };

    // width / attack / release by material (rows) and strength (columns).
    constexpr Smoothing kSmoothing[7][5] = {
        { { 1, 0, 0 }, { 1, 0, 0 }, { 1, 0, 0 }, { 1, 0, 0 }, { 1, 0, 0 } },
        { { 3, 2, 20 }, { 3, 2, 10 }, { 2, 2, 20 }, { 2, 2, 20 }, { 1, 3, 20 } },
        { { 1, 0, 0 }, { 1, 0, 0 }, { 1, 0, 0 }, { 1, 0, 0 }, { 1, 0, 0 } },
        { { 3, 3, 20 }, { 4, 3, 20 }, { 3, 3, 20 }, { 4, 3, 20 }, { 2, 5, 20 } },
        { { 12, 5, 30 }, { 12, 15, 20 }, { 10, 15, 20 }, { 12, 15, 15 }, { 6, 25, 20 } },
        { { 12, 15, 20 }, { 12, 15, 20 }, { 12, 10, 20 }, { 13, 15, 20 }, { 8, 25, 20 } },
        { { 15, 50, 10 }, { 15, 50, 10 }, { 15, 40, 10 }, { 15, 50, 10 }, { 12, 55, 10 } },
    };

    // The FFT size choice by strength, the same for every material.
    constexpr int32_t kFftChoice[5] = { 1, 3, 1, 2, 3 };

    // A lower value lets more of the untouched sound through: DenoiseFrame mixes in none at 40,
    // but about a quarter at 12.
    float MixOf(int32_t material, int32_t strength)
    {
        switch (material) {
        case 3:
            return 20.0f;
        case 4:
            return 12.0f;
        case 5:
            return strength == 3 ? 15.0f : 20.0f;
        case 6:
            return strength == 3 ? 20.0f : 15.0f;
        default:
            return 40.0f;
        }
    }

} // namespace

bool GetQuickSettingCell(int32_t material, int32_t strength, QuickSettingCell* cell)
{
    // Must come before the lookups, which index the tables unchecked.
    if (material < 0 || material > 6 || strength < 0 || strength > 4 || !cell)
        return false;
    Smoothing const s = kSmoothing[material][strength];
    cell->fftSizeChoice = kFftChoice[strength];
    // Each choice doubles the size: 1 gives 2048, 3 gives 2048 << 2 = 8192.
    cell->fftSize = 2048 << (cell->fftSizeChoice - 1);
    cell->modeChoice = material == 0 ? 1 : 2;
    cell->modeCode = material == 0 ? 2 : 4;
    cell->windowMode = 8;
    cell->width = s.width;
    cell->attack = s.attack;
    cell->release = s.release;
    cell->islandLevel = -65;
    cell->mix = MixOf(material, strength);
    return true;
}

bool ApplyQuickSettingValues(CFFTRestorationEngine& engine, int32_t material, int32_t strength)
{
    QuickSettingCell cell {};
    // The lookup comes before the first write, so a bad index leaves the engine as it was.
    if (!GetQuickSettingCell(material, strength, &cell))
        return false;
    // Each block is optional and skipped when absent; the result is still true.
    if (NoiseProfile* p = engine.noiseProfile.get()) {
        p->material = material;
        p->strength = strength;
        p->fftSizeChoice = cell.fftSizeChoice;
        p->modeChoice = cell.modeChoice;
        p->modeCode = cell.modeCode;
    }
    // The cast gives both list entries one pointer type. Both blocks get the same size and window
    // mode, so the two do not drift apart.
    for (SpectrumSettings* settings : { static_cast<SpectrumSettings*>(engine.denoiserSettings.get()),
             engine.spectrumSettings.get() }) {
        if (settings) {
            settings->fftSize = cell.fftSize;
            settings->windowMode = cell.windowMode;
        }
    }
    if (SmoothingSettings* s = engine.smoothingSettings.get()) {
        s->width = cell.width;
        s->attack = cell.attack;
        s->release = cell.release;
        s->islandLevel = cell.islandLevel;
    }
    if (engine.paramStore)
        engine.paramStore->SetDenoiserValue("mix", cell.mix);
    return true;
}

} // namespace vistrel
