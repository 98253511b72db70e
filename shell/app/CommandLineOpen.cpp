/*
 * Checks that the path names a readable regular file, picks an opener by the file's type id, and
 * reports every failure at one place at the end.
 */
#include "shell/app/CommandLineOpen.h"

#include "engine/core/Messages.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/services/MediaService.h"
#include "engine/wave/MediaOpen.h"
#include "engine/wave/SoundImport.h"

#include <sys/stat.h>
#include <unistd.h>

namespace shell {

using namespace vistrel;

namespace {

    // stat follows symbolic links, so a link to a regular file passes, while a folder, pipe or
    // device is refused before its type is looked at.
    bool IsReadableFile(const std::string& path)
    {
        struct stat info { };
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), R_OK) == 0;
    }

} // namespace

ProjektInfo* OpenCommandLineFile(const std::string& path)
{
    ProjektInfo* project = nullptr;
    if (IsReadableFile(path)) {
        switch (GetFileTypeId(path)) {
        case kFileTypeSlideshow:
            project = LoadProjekt(path, 1, false);
            break;
        case kFileTypeHDProjekt:
            project = OpenProjektFile(path, 1, kOpenHD, win::MMIO_READWRITE);
            break;
        case kFileTypeRAMProjekt:
            project = OpenProjektFile(path, 1, kOpenMemory, win::MMIO_READ);
            break;
        case kFileTypeWave:
            project = OpenFileAsProjekt(path, 0, nullptr, true, 0, 0);
            break;
        default:
            break;
        }
    }
    // An unreadable file, an unhandled type and a failed opener all arrive here as null.
    if (!project)
        MessageBoxText(("The file " + path + " cannot be opened.").c_str());
    return project;
}

} // namespace shell
