// vistrel_drops_job: a large slideshow built the way a user builds one,
// through the program's own code, as one process that its driver starts
// fresh: the program starts (offscreen, a program folder of its own) and
// the photos of PHOTO_FOLDER are dragged from the program's file manager
// onto the arranger view DROPS times, all of them each time.
//
//   vistrel_drops_job PHOTO_FOLDER DROPS
//
// Prints one line per drop, "drop N slides S wall SECONDS cpu SECONDS": the
// slides on the storyboard after it and the drop's wall-clock and CPU time
// (every thread of the process), up to the storyboard drawn again.

#include "../BenchProgram.h"
#include "../BenchTools.h"
#include "engine/projects/ProjektInfo.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vistrel;
using namespace vistrel::bench;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vistrel_drops_job PHOTO_FOLDER DROPS\n");
        return 2;
    }
    std::vector<std::string> photos = JpegPhotosIn(argv[1]);
    int const drops = std::atoi(argv[2]);
    if (photos.empty() || drops < 1) {
        std::fprintf(stderr, "no photos in %s\n", argv[1]);
        return 2;
    }
    bool ok = true;
    bool const ran = RunProgramForBench([&](ProjektInfo* project) {
        for (int d = 1; d <= drops && ok; ++d) {
            Timing const t = TimedProcess([&] {
                ok = DropFromFileManager(project, photos);
                QCoreApplication::processEvents();
            });
            std::printf("drop %d slides %zu wall %.3f cpu %.3f\n", d, PictureObjects(project).size(), t.wall, t.cpu);
            std::fflush(stdout);
        }
        project->changeCounter = 0;
    });
    return ran && ok ? 0 : 1;
}
