// vistrel_bpmfinder_job: the BPM Finder's analysis through the program's own
// code, as one process that the audio benchmark starts fresh and times from
// outside: for each 16-bit stereo WAVE file the engine opens it as a wave
// project (read only), the whole file is the range, and PrepareBpmFinder
// runs the analysis the dialog runs on its first Play (the beat tracker of
// the global stretch core fed block by block over at most its first 25 s,
// the tempo taken at the first sure estimate, else the automatic one).
//
//   vistrel_bpmfinder_job FILE...
//
// Prints one line per file: the tempo the dialog would show, in BPM (0 when
// the file cannot be opened).

#include "engine/core/EngineState.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/wave/SoundImport.h"
#include "platform/win/Mmio.h"
#include "tempo/BpmFinderEngine.h"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace vistrel;

int main(int argc, char** argv)
{
    if (InitEngine() != 1)
        return 1;
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        std::string const path = std::filesystem::absolute(argv[i]).string();
        ProjektInfo* project = OpenProjektFile(path, 1, kOpenWaveFileToRead, win::MMIO_READ);
        if (!project) {
            std::printf("0\n");
            ++failed;
            continue;
        }
        project->markedRange.start = 0;
        project->markedRange.end = project->length;
        TheBpmFinderEngine().result.tempoSetByHand = 0;
        std::printf("%.3f\n", PrepareBpmFinder(project));
        std::fflush(stdout);
        DeleteProjekt(project);
    }
    ExitEngine();
    return failed ? 1 : 0;
}
