// vistrel_process_job: one destructive process of a wave project through
// the program's own code, as one process that the processing benchmark
// starts fresh and times from outside.
//
//   vistrel_process_job reverse|normalize FILE
//   vistrel_process_job resample|stretch INPUT OUTPUT
//
// reverse and normalize work in place as the wave project's commands do:
// FILE is opened in place as a file-backed wave project, as the program
// opens a user's wave file, processed over its whole length and saved in
// place (the benchmark hands it a fresh copy of its source). resample
// (by 0.5) and stretch (by 1.25) open the input, make the new project
// beside the output (NewProcessedProjekt), run ResampleOrStretchProjekt
// and write it as WAVE. Exit code 0 when the output was written.

#include "audio/DestructiveProcessing.h"
#include "editing/ObjectProcessing.h"
#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/wave/SoundImport.h"
#include "engine/wave/WaveFile.h"
#include "platform/win/Mmio.h"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace vistrel;
namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    std::string const job = argc > 1 ? argv[1] : "";
    bool const inPlace = job == "reverse" || job == "normalize";
    if (argc != (inPlace ? 3 : 4)) {
        std::fprintf(stderr, "usage: vistrel_process_job reverse|normalize FILE\n"
                             "       vistrel_process_job resample|stretch INPUT OUTPUT\n");
        return 2;
    }
    std::string const input = fs::absolute(argv[2]).string();
    std::string const output = inPlace ? input : fs::absolute(argv[3]).string();
    if (InitEngine() != 1)
        return 1;
    int result = 1;
    if (inPlace) {
        ProjektInfo* project = OpenProjektFile(output, 1, kOpenWaveFile, win::MMIO_READWRITE);
        if (project) {
            project->markedRange.start = 0;
            project->markedRange.end = project->length;
            if (job == "reverse")
                ReverseProjektRange(project);
            else
                NormalizeProjekt(project);
            result = SaveWaveProjektIfFlagged(project) ? 0 : 1;
            DeleteProjekt(project);
        }
    } else if (job == "resample" || job == "stretch") {
        Settings().HDDirectory = fs::path(output).parent_path().string() + "/";
        ProjektInfo* source = OpenProjektFile(input, 1, kOpenWaveFileToRead, win::MMIO_READ);
        ProcessStep step { job == "resample" ? kCommandResample : kCommandTimeStretch, job == "resample" ? 0.5f : 1.25f, 0 };
        ProcessCommand command {};
        command.command = step.command;
        command.factor = step.factor;
        ProjektInfo* destination = source ? NewProcessedProjekt(source, command, 0) : nullptr;
        if (destination) {
            ResampleOrStretchProjekt(source, destination, step);
            result = SaveProjektAsWave(output, destination) == 1 ? 0 : 1;
            DeleteProjekt(destination);
        }
        if (source)
            DeleteProjekt(source);
    }
    ExitEngine();
    return result;
}
