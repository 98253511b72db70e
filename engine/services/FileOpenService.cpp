/*
 * Turns a path into an open project by choosing a loader from the file's type id. An open project
 * is looked for first, then the file's existence is checked, and only then is the type read.
 */
#include "engine/services/FileOpenService.h"

#include "engine/core/FileIO.h"
#include "engine/services/MediaService.h"
#include "engine/wave/MediaOpen.h"
#include "engine/wave/SoundImport.h"

namespace vistrel {

namespace {

    FileOpenService s_defaultOpener;
    FileOpenService* s_opener = nullptr;

    // Import modes of ImportFileAsProjekt (its picture option).
    constexpr int32_t kImportMode0 = 0;
    constexpr int32_t kImportMode2 = 2;

} // namespace

ProjektInfo* FileOpenService::OpenAnyFile(const std::string& path, int32_t loadFlag, bool report,
    int32_t kind, ProjektInfo* target, bool reuse, float tempo, int32_t options)
{
    // This comes before the existence check, so an open project is given back even when its file
    // is gone from the disk.
    if (reuse)
        if (ProjektInfo* open = FindOpenProjektForFile(path))
            return open;
    // MMIO_EXIST only asks whether the file is there. The report flag covers this check alone and
    // is not passed to the loaders.
    if (!MioOpenCopy(path, win::MMIO_EXIST, report))
        return nullptr;
    const int32_t typeId = GetFileTypeId(path);
    if (typeId == kFileTypeSlideshow)
        return nullptr;
    if (typeId == kFileTypeHDProjekt)
        return OpenProjektFile(path, loadFlag, kOpenHD, win::MMIO_READWRITE);
    const int32_t pictureMode = (options & kOpenAnyPictureMode2) ? kImportMode2 : kImportMode0;
    if (typeId == kFileTypeWave && kind == 0)
        return OpenFileAsProjekt(path, loadFlag, target, false, 0, pictureMode);
    // An unrecognised type (0) also ends here, as does a WAVE file with a nonzero kind. A tempo of
    // 0 or below becomes 120, while 90 is passed on as 90.
    return ImportFileAsProjekt(path, pictureMode, target, tempo > 0.0f ? tempo : 120.0, 0);
}

FileOpenService& FileOpening() { return s_opener ? *s_opener : s_defaultOpener; }

void RegisterFileOpenService(FileOpenService* service) { s_opener = service; }

} // namespace vistrel
