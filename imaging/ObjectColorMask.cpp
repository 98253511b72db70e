/*
 * Hands out an object's colour table, allocating it on the first request; zero-filling happens
 * just then, so later calls return the same block with its contents kept.
 */
#include "imaging/ObjectColorMask.h"

#include "engine/core/Memory.h"
#include "engine/projects/PlayListEntry.h"
#include "imaging/FastMem.h"

namespace vistrel {

uint8_t* AllocObjectColorMask(PlayListEntry* object)
{
    if (!object)
        return nullptr;
    if (!object->colourTable) {
        object->colourTable
            = static_cast<uint8_t*>(MyGlobalAllocMemPtr(kEntryColourTableBytes, kMemPictureEffectTable));
        if (object->colourTable)
            FastMemZero(object->colourTable, size_t(kEntryColourTableBytes));
    }
    return object->colourTable;
}

} // namespace vistrel
