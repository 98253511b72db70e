// vistrel_listing_job: listing a folder in the file list through the
// program's own code, as one process that the explorer benchmark starts
// fresh and times from outside: a whole filling of the list's location
// (the folder read, every entry's type, size and time, the media lengths
// read from the files' headers, the sort), then the process ends.
//
//   vistrel_listing_job FOLDER
//
// Prints the number of rows. Exit code 0 when the folder was listed.

#include "explorer/AppPath.h"
#include "explorer/FileListLocation.h"
#include "explorer/FileTypes.h"
#include "explorer/ItemKinds.h"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace vistrel;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vistrel_listing_job FOLDER\n");
        return 2;
    }
    FileListLocation location(SpecialFolders {});
    bool const listed = location.FillList(xAppPath(std::filesystem::absolute(argv[1]).string(), ThisComputer));
    std::printf("%zu\n", location.Rows().size());
    return listed ? 0 : 1;
}
