// The FFT filter and dehisser preset readers (".frf" with ".frfx", ".deh",
// ".dhf" with ".dhfx"): the real-time dialog's engine, its faces those of
// an object's restoration effect, loads a preset from "fx-preset". The
// input's first byte picks the kind (filter, dehisser, a ".dhf" name); the
// settings text follows up to the first zero byte, the curve file is the
// rest.

#include "fuzz/FuzzSupport.h"
#include "AudioEffects/CompoundDenoisDehiss.h"
#include "Dsp/presets/FilterPresetFiles.h"
#include "Dsp/restoration/EngineBuffers.h"
#include "Dsp/restoration/FFTRestorationHost.h"

#include <algorithm>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vistrel;
    fuzz::EnsureEngine();
    if (size < 1)
        return 0;
    int const kind = data[0] % 3;
    const uint8_t* const text = data + 1;
    const uint8_t* const end = data + size;
    const uint8_t* const zero = std::find(text, end, uint8_t(0));
    const uint8_t* const curve = zero == end ? end : zero + 1;

    std::filesystem::path const folder = PresetFolder();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder);
    char const* const settingsName[] = { "Fuzz.frf", "Fuzz.deh", "Fuzz.dhf" };
    char const* const curveName[] = { "Fuzz.frfx", nullptr, "Fuzz.dhfx" };
    std::ofstream(folder / settingsName[kind], std::ios::binary)
        .write(reinterpret_cast<const char*>(text), std::streamsize(zero - text));
    if (curveName[kind])
        std::ofstream(folder / curveName[kind], std::ios::binary)
            .write(reinterpret_cast<const char*>(curve), std::streamsize(end - curve));

    ui::ScriptedRequesters requesters(ui::Unanswered::Closed);
    auto* compound = new CCompoundDenoisDehiss;
    {
        CFFTRestorationHost host;
        host.BindFace("Denoiser", compound->Face(200));
        host.BindFace("Dehisser", compound->Face(201));
        host.BindFace("FFTFilter", compound->Face(202));
        host.Start();
        CFFTRestorationEngine& engine = *host.engine;
        engine.controlState->filterMode = kind == 1 ? 0 : 1;
        engine.controlState->dehisserMode = kind == 1 ? 1 : 0;
        StartEngineBuffers(engine);
        LoadFilterPreset(engine, kind == 2 ? "Fuzz.dhf" : "Fuzz");
        engine.controlState->filterMode = 0;
        engine.controlState->dehisserMode = 0;
    }
    compound->Release();
    return 0;
}
