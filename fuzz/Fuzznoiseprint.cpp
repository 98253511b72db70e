// The noise prints of the denoiser's library: a wave file with its settings
// file ".nsa" in "NoisePrintSamples", opened and analysed as choosing the
// print in the denoiser does. The input's first two bytes (little-endian)
// give the length of the settings text that follows; the wave file is the
// rest.

#include "fuzz/FuzzSupport.h"
#include "AudioEffects/CompoundDenoisDehiss.h"
#include "Dsp/presets/NoisePrintLibrary.h"
#include "Dsp/restoration/FFTOfflineDenoiser.h"
#include "engine/wave/SoundImport.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vistrel;
    fuzz::EnsureEngine();
    if (size < 2)
        return 0;
    size_t const textBytes = std::min(size - 2, size_t(data[0] | (data[1] << 8)));
    const uint8_t* const text = data + 2;
    const uint8_t* const wave = text + textBytes;
    std::filesystem::path const folder = NoisePrintFolder();
    std::ofstream(folder / "Fuzz.nsa", std::ios::binary)
        .write(reinterpret_cast<const char*>(text), std::streamsize(textBytes));
    std::ofstream(folder / "Fuzz.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wave), std::streamsize(data + size - wave));

    ui::ScriptedRequesters requesters(ui::Unanswered::Closed);
    std::filesystem::path const path = NoisePrintPath("Fuzz");
    if (ProjektInfo* print = OpenPreviewProjekt(path.string(), false)) {
        auto* compound = new CCompoundDenoisDehiss;
        CAudioEffect* face = compound->Face(200);
        NoisePrintSettings const s = ReadNoisePrintSettings("Fuzz");
        if (s.found) {
            face->SetParameterValue(0, float(s.noiseLevel), true, true);
            face->SetParameterValue(1, float(s.noiseReduction), true, true);
            face->SetParameterValue(28, float(s.humNoiseRatio), true, true);
            face->SetParameterValue(26, float(s.camcorderNoise), true, true);
            face->SetParameterValue(27, float(s.languageOptimized), true, true);
        }
        {
            CFFTOfflineDenoiser holder(face);
            holder.RunDenoiserAnalysis(print, 0, -1, -1);
        }
        compound->Release();
        DeleteProjekt(print);
    }
    fuzz::CloseAllProjekts();
    fuzz::ClearHDFolder();
    return 0;
}
