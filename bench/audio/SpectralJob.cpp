// vistrel_spectral_job: the spectral editor's drawable filter over a whole
// WAVE file through the program's own code, as one process that the audio
// benchmark starts fresh and times from outside: the input is copied to
// OUTPUT, which is opened as a file-backed wave project (as the editor's
// command works in place on an object's source); the filter's settings are
// the drawable filter's defaults with the precision filter bank of kind 7
// at N = 4096 and a gain curve of 1 from 300 Hz to 3 kHz and 0 elsewhere (a
// band-pass drawn in the filter graph); ApplySpectralEditorToRange runs it
// over the project's whole length, the project is saved in place, closed,
// and the engine ends.
//
//   vistrel_spectral_job INPUT OUTPUT
//
// Exit code 0 when the output was written.

#include "Dsp/spectral/SpectralEditSettings.h"
#include "Dsp/spectral/SpectralEditorRun.h"
#include "editing/EditingServices.h"
#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/wave/SoundImport.h"
#include "platform/win/Mmio.h"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace vistrel;
namespace fs = std::filesystem;

namespace {

void BandPassCurve(int32_t rate)
{
    ApplySpectralDefaults(kSpectralDrawableFilter);
    SpectralEditSettings& s = SpectralEditor().settings;
    s.Resolution = 4096;
    s.Filter_Precision = 7;
    ResizeSpectralCurves();
    SpectralCurveSet& set = CurveSet(1);
    for (int32_t b = 0; b < s.Resolution / 2; ++b) {
        double const hz = b * double(rate) / s.Resolution;
        set.gain[size_t(b)] = hz >= 300.0 && hz <= 3000.0 ? 1.0f : 0.0f;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vistrel_spectral_job INPUT OUTPUT\n");
        return 2;
    }
    std::string const input = fs::absolute(argv[1]).string();
    std::string const output = fs::absolute(argv[2]).string();
    if (InitEngine() != 1)
        return 1;
    RegisterEditingServices();
    Settings().HDDirectory = fs::path(output).parent_path().string() + "/";
    int result = 1;
    std::error_code error;
    fs::copy_file(input, output, fs::copy_options::overwrite_existing, error);
    ProjektInfo* project = error ? nullptr : OpenProjektFile(output, 1, kOpenWaveFile, win::MMIO_READWRITE);
    if (project) {
        BandPassCurve(project->rate);
        if (ApplySpectralEditorToRange(project, 0, project->length) == 1 && SaveWaveProjektIfFlagged(project))
            result = 0;
        DeleteProjekt(project);
    } else {
        std::fprintf(stderr, "%s could not be opened\n", output.c_str());
    }
    FreeSpectralBuffers();
    ExitEngine();
    return result;
}
