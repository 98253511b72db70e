// vistrel_import_job: the import of a compressed sound file (an MP3) into a
// file-backed wave project through the program's own code, as one process
// that the audio benchmark starts fresh and times from outside: the engine
// starts, ImportCompressedAudio decodes the file and writes the project's
// track file into FOLDER (the program's folder for hard-disk projects), the
// project is closed and the engine ends. What an earlier run left in
// FOLDER is removed first (as ffmpeg -y replaces its earlier output).
//
//   vistrel_import_job FILE FOLDER
//
// Exit code 0 when the project was written.

#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "media/import/CompressedAudioImport.h"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace vistrel;
namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vistrel_import_job FILE FOLDER\n");
        return 2;
    }
    if (InitEngine() != 1)
        return 1;
    std::error_code error;
    fs::remove_all(argv[2], error);
    fs::create_directories(argv[2]);
    Settings().HDDirectory = fs::absolute(argv[2]).string() + "/";
    ProjektInfo* project = ImportCompressedAudio(fs::absolute(argv[1]).string(), nullptr, nullptr);
    int const result = project && project->length > 0 ? 0 : 1;
    if (project)
        DeleteProjekt(project);
    ExitEngine();
    return result;
}
