// vistrel_range_job: one range edit of a wave project through the program's
// own code, as one process that the processing benchmark starts fresh and
// times from outside: FILE is opened in place as a file-backed wave
// project, as the program opens a user's wave file (the edits move its
// track data in place), the marked range set as a user marks it, the edit
// command run, the project saved in place and closed, and the engine ends.
// The benchmark hands it a fresh copy of its source for every run.
//
//   vistrel_range_job delete|extract|paste FILE
//
// delete    Delete of [60 s, 120 s)
// extract   Extract of [60 s, 120 s) (only the range is kept)
// paste     Copy of [60 s, 120 s) into the range clipboard, then Paste of it
//           once at 30 s
//
// Exit code 0 when the edit was made and the file saved.

#include "editing/ClipboardProjekts.h"
#include "editing/EditingServices.h"
#include "editing/RangeClipboardCommands.h"
#include "editing/RangeCommands.h"
#include "editing/Rud4Doc.h"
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

int main(int argc, char** argv)
{
    std::string const job = argc == 3 ? argv[1] : "";
    if (job != "delete" && job != "extract" && job != "paste") {
        std::fprintf(stderr, "usage: vistrel_range_job delete|extract|paste FILE\n");
        return 2;
    }
    std::string const output = fs::absolute(argv[2]).string();
    if (InitEngine() != 1)
        return 1;
    RegisterEditingServices();
    Settings().HDDirectory = fs::path(output).parent_path().string() + "/";
    int result = 1;
    ProjektInfo* project = OpenProjektFile(output, 1, kOpenWaveFile, win::MMIO_READWRITE);
    if (project) {
        int32_t const rate = project->rate;
        project->markedRange.start = 60 * rate;
        project->markedRange.end = 120 * rate;
        int32_t done = 0;
        if (job == "delete") {
            done = DeleteRange(project, kDeletingRangeText);
        } else if (job == "extract") {
            done = ExtractRange(project);
        } else if (CopyRange(project) == 1) {
            project->markedRange.start = project->markedRange.end = 30 * rate;
            done = PasteRange(project, 1);
        }
        if (done == 1 && SaveWaveProjektIfFlagged(project))
            result = 0;
        for (int32_t kind : { kProjektWave, kProjektSlideshow })
            if (ProjektInfo* clip = GetClipboardProjekt(kind))
                CloseProjekt(clip);
        DeleteProjekt(project);
    } else {
        std::fprintf(stderr, "%s could not be opened\n", output.c_str());
    }
    ExitEngine();
    return result;
}
