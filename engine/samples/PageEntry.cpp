/*
 * Creates and destroys the records of the page cache, each paired with one block of page memory,
 * and keeps the engine's page count in step with them.
 */
#include "engine/samples/PageEntry.h"

#include "engine/core/EngineState.h"
#include "engine/core/Memory.h"
#include "engine/core/Messages.h"

namespace vistrel {

PageEntry* AllocPageEntry(bool force)
{
    EngineInfo* engine = Engine();
    if (!engine) {
        InternalError("No engine state", __FILE__, __LINE__);
        return nullptr;
    }
    // With a limit of 100, the 100th page is still granted and the 101st only with `force`.
    if (!force && engine->pageCount >= engine->pageLimit)
        return nullptr;
    auto* page = static_cast<PageEntry*>(MyGlobalAllocMemPtr(int32_t(sizeof(PageEntry)), kMemPageEntry));
    if (!page) {
        InternalError("No memory for PE", __FILE__, __LINE__);
        return nullptr;
    }
    page->memory = MyGlobalAllocMemPtr(kPageBytes, kMemPage);
    if (!page->memory) {
        // An unforced failure stays silent, since the caller can still reuse an idle page.
        if (force)
            InternalError("No memory for PageMemory!", __FILE__, __LINE__);
        MyGlobalFreeMem(page, int32_t(sizeof(PageEntry)), kMemPageEntry);
        return nullptr;
    }
    page->size = kPageBytes;
    page->owner = nullptr;
    // Linked last, so the list never holds a page without memory.
    AddTail(&engine->pages, &page->node, &engine->pageCount);
    return page;
}

void FreePageEntry(PageEntry* page)
{
    if (!page) {
        InternalError("No Page", __FILE__, __LINE__);
        return;
    }
    // Lowers the count that AddTail raised; unlinking must not lower it too.
    if (EngineInfo* engine = Engine())
        --engine->pageCount;
    if (page->memory)
        MyGlobalFreeMem(page->memory, page->size, kMemPage);
    else
        InternalError("Page has no memory", __FILE__, __LINE__);
    MyGlobalFreeMem(page, int32_t(sizeof(PageEntry)), kMemPageEntry);
}

} // namespace vistrel
