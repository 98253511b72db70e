#include "engine/core/EngineState.h"

#include "engine/core/FlagSet.h"
#include "engine/core/Memory.h"
#include "engine/samples/PageEntry.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/services/AudioService.h"
#include "engine/services/VideoService.h"

#include "platform/ProgramFolder.h"

#include <atomic>

#ifdef VISTREL_SANITIZE
#include <sanitizer/asan_interface.h>
#endif

namespace vistrel {

namespace {

    // Read by the refill thread, written by the user-interface thread at start
    // and exit.
    std::atomic<EngineInfo*> s_engine { nullptr };

    // Keys of the effect parameters that need the picture-effect stage of the
    // frame renderer (set A) and that the object picture effects use (set B).
    // Both tables end at -1.
    constexpr int kKeySetA[] = { 22, 21, 20, 18, 17, 16, 59, 42, 43, 44, 45, 46, 24, 26, 72, 73, 19, -1 };
    constexpr int kKeySetB[] = { 78, 79, 12, 13, 14, 15, 65, 66, 67, 68, 47, 75, 76, 16, 17, 18, 19, 20, 21,
        22, 59, 60, 72, 73, 74, 77, 23, 24, 25, 26, 27, 64, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39,
        40, 41, 62, 42, 43, 44, 45, 46, 48, 49, 50, 51, -1 };

    CFlagSet* NewKeySet(const int* keys)
    {
        auto* set = new CFlagSet;
        set->Init(0, 0, 0, 0);
        for (const int* key = keys; *key != -1; ++key)
            set->SetBit(*key);
        return set;
    }

    // Chunks stay allocated for the life of the engine; they are given back
    // only here, when the engine ends, so that a process that starts the engine
    // again (or a leak checker at exit) finds nothing left behind.
    void FreePoolChunks(ListHeader* pools, int32_t* poolCount, int32_t infoMemType, int32_t chunkMemType)
    {
        while (ListNode* node = RemHead(pools, poolCount)) {
            auto* info = reinterpret_cast<PoolInfo*>(node);
            auto* chunk = static_cast<std::byte*>(info->memory);
            int32_t const chunkBytes = int32_t(static_cast<std::byte*>(info->end) - chunk);
#ifdef VISTREL_SANITIZE
            ASAN_UNPOISON_MEMORY_REGION(chunk, size_t(chunkBytes));
#endif
            MyGlobalFreeMem(chunk, chunkBytes, chunkMemType);
            MyGlobalFreeMem(info, int32_t(sizeof(PoolInfo)), infoMemType);
        }
    }

} // namespace

EngineInfo* Engine() { return s_engine.load(std::memory_order_acquire); }

win::CriticalSection& EngineLock()
{
    // Never destroyed, like the list lock: a refill that still runs while the
    // process exits must not meet a destroyed lock.
    static win::CriticalSection* const s_lock = new win::CriticalSection;
    return *s_lock;
}

[[maybe_unused]] static const bool s_engineLockReady = (EngineLock(), true);

int InitEngine()
{
    s_engine.store(nullptr, std::memory_order_release);
    // FIXME: the transport window's factor (1.0) is set here once the shell
    // service offers it.
    auto* engine = static_cast<EngineInfo*>(MyGlobalAllocMemPtr(int32_t(sizeof(EngineInfo)), kMemEngineInfo));
    if (!engine)
        return 0;
    NewList(&engine->blockPools, &engine->blockPoolCount);
    NewList(&engine->freeBlocks, &engine->freeBlockCount);
    NewList(&engine->playListPools, &engine->playListPoolCount);
    NewList(&engine->freePlayListEntries, &engine->freePlayListEntryCount);
    NewList(&engine->rubberPools, &engine->rubberPoolCount);
    NewList(&engine->freeRubberEntries, &engine->freeRubberEntryCount);
    NewList(&engine->peakPositionPools, &engine->peakPositionPoolCount);
    NewList(&engine->freePeakPositionEntries, &engine->freePeakPositionEntryCount);
    NewList(&engine->waveProjekts, &engine->waveProjektCount);
    NewList(&engine->slideshows, &engine->slideshowCount);
    NewList(&engine->pages, &engine->pageCount);
    NewList(&engine->positionQueue, &engine->positionQueueCount);
    NewList(&engine->peakQueue, &engine->peakQueueCount);
    NewList(&engine->videoCache, &engine->videoCacheCount);
    NewList(&engine->storyboardClipboard, &engine->storyboardClipboardCount);
    engine->pageClock = 0;
    engine->pageLimit = kDefaultPageLimit;
    engine->stripHeight = kDefaultStripHeight;
    engine->videoStretchThreshold = kDefaultVideoStretchThreshold;
    engine->defaultArrangerMode = kDefaultArrangerMode;
    engine->waveInDeviceCount = Audio().CountWaveInDevices();
    engine->waveOutDeviceCount = Audio().CountWaveOutDevices();
    engine->keySetA = NewKeySet(kKeySetA);
    engine->keySetB = NewKeySet(kKeySetB);
    s_engine.store(engine, std::memory_order_release);

    SetProgramSettingsDefaults(Settings(), ProgramFolder());
    Video().SetProgramFrameRate(25.0);
    // FIXME: the play-session file name is given here once playback exists.

    if (!AllocPageEntry(true) || !AllocPageEntry(true))
        return 0;

    InitTrackPresets();
    return 1;
}

void ExitEngine()
{
    EngineInfo* engine = Engine();
    if (!engine)
        return;
    while (engine->pageCount > 0) {
        auto* page = reinterpret_cast<PageEntry*>(RemHead(&engine->pages, nullptr));
        if (!page)
            break;
        FreePageEntry(page);
    }
    delete engine->keySetA;
    delete engine->keySetB;
    FreePoolChunks(&engine->blockPools, &engine->blockPoolCount, kMemBlockPool, kMemBlockChunk);
    FreePoolChunks(&engine->playListPools, &engine->playListPoolCount, kMemPlayListPool, kMemPlayListChunk);
    FreePoolChunks(&engine->rubberPools, &engine->rubberPoolCount, kMemRubberPool, kMemRubberChunk);
    FreePoolChunks(&engine->peakPositionPools, &engine->peakPositionPoolCount, kMemPeakPositionPool,
        kMemPeakPositionChunk);
    s_engine.store(nullptr, std::memory_order_release);
    MyGlobalFreeMem(engine, int32_t(sizeof(EngineInfo)), kMemEngineInfo);
}

void ReleaseSparePages()
{
    EngineInfo* engine = Engine();
    if (!engine || engine->waveProjektCount != 0 || engine->slideshowCount != 0)
        return;
    // RemHead without the count: FreePageEntry lowers it.
    while (engine->pageCount > kSparePages) {
        auto* page = reinterpret_cast<PageEntry*>(RemHead(&engine->pages, nullptr));
        if (!page)
            break;
        FreePageEntry(page);
    }
}

} // namespace vistrel
