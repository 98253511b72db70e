// vistrel_denoise_job: offline noise removal through the program's own
// code, as one process that the denoise benchmark starts fresh and times
// from outside.
//
//   vistrel_denoise_job INPUT LEAD_SECONDS MATERIAL STRENGTH OUTPUT [NOISE_LEVEL]
//
// The input is imported as a wave project, the noise print is captured from
// its first LEAD_SECONDS into the denoiser face of a compound restoration
// effect, the quick setting (MATERIAL, STRENGTH) is applied to the offline
// engine with the noise level ("ampfaktor", 0..100, default 0), the whole project is restored in place and written as WAVE.
// Exit code 0 when the output was written.

#include "AudioEffects/CompoundDenoisDehiss.h"
#include "AudioEffects/EffectFactory.h"
#include "Dsp/restoration/DenoiserQuickSettings.h"
#include "Dsp/restoration/FFTParameterStore.h"
#include "Dsp/restoration/FFTOfflineDenoiser.h"
#include "Dsp/restoration/OfflineRange.h"
#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/wave/SoundImport.h"
#include "engine/wave/WaveFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace vistrel;
namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: vistrel_denoise_job INPUT LEAD_SECONDS MATERIAL STRENGTH OUTPUT [NOISE_LEVEL]\n");
        return 2;
    }
    std::string const input = fs::absolute(argv[1]).string();
    double const lead = std::atof(argv[2]);
    int const material = std::atoi(argv[3]);
    int const strength = std::atoi(argv[4]);
    std::string const output = fs::absolute(argv[5]).string();
    float const noiseLevel = argc == 7 ? float(std::atof(argv[6])) : 0.0f;
    if (InitEngine() != 1)
        return 1;
    Settings().HDDirectory = fs::path(output).parent_path().string() + "/";
    int result = 1;
    ProjektInfo* project = ImportFileAsProjekt(input, 0, nullptr, 120.0, 0);
    auto* compound = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
    if (project && compound) {
        CAudioEffect* denoiser = compound->Face(200);
        int64_t const leadFrames = int64_t(lead * project->rate);
        {
            CFFTOfflineDenoiser analysis(denoiser);
            analysis.RunDenoiserAnalysis(project, 0, 0, leadFrames);
        }
        CFFTRestorationEngine engine(kEngineOffline);
        engine.denoiserFace = denoiser;
        engine.dehisserFace = compound->Face(201);
        engine.filterFace = compound->Face(202);
        bool const set = ApplyQuickSettingValues(engine, material, strength);
        engine.paramStore->SetDenoiserValue("ampfaktor", noiseLevel);
        if (denoiser->SetOn(true, true, false) && set
            && ProcessProjektRange(engine, project, project, 0, project->length, kProcDenoise) == 1)
            result = SaveProjektAsWave(output, project) == 1 ? 0 : 1;
        engine.denoiserFace = engine.dehisserFace = engine.filterFace = nullptr;
    }
    if (compound)
        compound->Release();
    if (project)
        DeleteProjekt(project);
    ExitEngine();
    return result;
}
