#include "editing/DropFiles.h"

#include "editing/PlaceSources.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/MediaService.h"
#include "engine/wave/MediaOpen.h"
#include "engine/wave/SoundImport.h"

namespace vistrel {

PlayListEntry* InsertFileAtPosition(const std::string& path, const char* text, int32_t track, int32_t position,
    ProjektInfo* slideshow, int32_t insertionFlags, bool mayReuse, uint32_t secondFlags, int32_t options)
{
    if (!slideshow)
        return nullptr;
    switch (GetFileTypeId(path)) {
    case kFileTypeVideoEffectPlugIn:
    case kFileTypeTransition:
        // A transition dropped behind the last object has nothing to join.
        if (position == kEndMark)
            return nullptr;
        break;
    case kFileTypeTake:
        // TODO(InsertObjectFile): takes and object files are read through
        // InsertObjectFile of the project files; until it lands a take
        // places nothing, and the drop still counts as a change.
        ++slideshow->changeCounter;
        return nullptr;
    default:
        break;
    }
    ++slideshow->changeCounter;
    ProjektInfo* source = LoadMediaFile(path, slideshow, mayReuse, (options & kDropImportKind2) ? 2 : 0);
    if (!source)
        return nullptr;
    return InsertProjektAt(source, text, track, position, slideshow, insertionFlags, secondFlags, options);
}

} // namespace vistrel
