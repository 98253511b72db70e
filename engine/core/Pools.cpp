#include "engine/core/Pools.h"

#include "engine/samples/BlockEntry.h"
#include "engine/core/EngineState.h"
#include "engine/core/Memory.h"
#include "engine/core/Messages.h"
#include "engine/projects/ObjectPlayState.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/Objects.h"
#include "engine/samples/PeakPositionListEntry.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/RubberCurves.h"
#include "engine/projects/RubberListEntry.h"
#include "engine/samples/Tracks.h"
#include "engine/services/AudioService.h"
#include "engine/services/EffectsService.h"
#include "engine/services/PicturesService.h"
#include "engine/services/PublishingService.h"
#include "engine/services/VideoService.h"

#include <cstddef>

#ifdef VISTREL_SANITIZE
#include <sanitizer/asan_interface.h>
#endif

namespace vistrel {

namespace {

    // What tells the four pools apart.
    struct PoolKind {
        int32_t recordBytes;
        int32_t infoMemType;
        int32_t chunkMemType;
        const char* noInfoMessage;
        const char* noChunkMessage;
        const char* growMessage; // null: the pool reports no growth failure of its own
        const char* takeMessage;
        const char* freeMessage;
        ListHeader EngineInfo::*pools;
        int32_t EngineInfo::*poolCount;
        ListHeader EngineInfo::*freeList;
        int32_t EngineInfo::*freeCount;
        bool poisonFreed; // see PoisonFreeRecord
    };

    const PoolKind kBlockPool {
        int32_t(sizeof(BlockEntry)),
        kMemBlockPool,
        kMemBlockChunk,
        "No memory for poolinfo",
        "No memory for poolmemory",
        nullptr,
        "List error CreateBlockEntry",
        "No BlockEntry in FreeBlockEntry",
        &EngineInfo::blockPools,
        &EngineInfo::blockPoolCount,
        &EngineInfo::freeBlocks,
        &EngineInfo::freeBlockCount,
        true,
    };

    const PoolKind kPlayListPool {
        int32_t(sizeof(PlayListEntry)),
        kMemPlayListPool,
        kMemPlayListChunk,
        "No memory for PLPoolInfo ",
        "No memory for PLPoolMemory ",
        "Error in CreatePLPool",
        "List error in CreatePlayListEntry",
        "No PlayListEntry in FreePlayListEntry",
        &EngineInfo::playListPools,
        &EngineInfo::playListPoolCount,
        &EngineInfo::freePlayListEntries,
        &EngineInfo::freePlayListEntryCount,
        true,
    };

    const PoolKind kRubberPool {
        int32_t(sizeof(RubberListEntry)),
        kMemRubberPool,
        kMemRubberChunk,
        "No memory for RLPoolInfo ",
        "No memory for RLPoolMemory ",
        "Error in CreateRLPool",
        "List error in CreateRubberListEntry",
        "No RubberListEntry in FreeRubberListEntry",
        &EngineInfo::rubberPools,
        &EngineInfo::rubberPoolCount,
        &EngineInfo::freeRubberEntries,
        &EngineInfo::freeRubberEntryCount,
        true,
    };

    const PoolKind kPeakPositionPool {
        int32_t(sizeof(PeakPositionListEntry)),
        kMemPeakPositionPool,
        kMemPeakPositionChunk,
        "No memory for PPPoolInfo ",
        "No memory for PPPoolMemory ",
        "Error in CreatePPPool",
        "List error in PeakPositionListEntry",
        "No PeakPositionListEntry in FreePeakPositionListEntry",
        &EngineInfo::peakPositionPools,
        &EngineInfo::peakPositionPoolCount,
        &EngineInfo::freePeakPositionEntries,
        &EngineInfo::freePeakPositionEntryCount,
        false,
    };

    // A free record keeps only its two links alive; the rest is poisoned in the
    // sanitizer build, so that a use after free fails where it happens. Only
    // the pools that live on the user-interface thread are poisoned: the
    // sanitizer's manual poisoning is not thread-safe, and with the mixer and
    // the user-interface thread both taking events, takes were seen to fail.
    void PoisonFreeRecord(const PoolKind& kind, [[maybe_unused]] void* record)
    {
        if (!kind.poisonFreed)
            return;
#ifdef VISTREL_SANITIZE
        ASAN_POISON_MEMORY_REGION(
            static_cast<std::byte*>(record) + sizeof(ListNode), size_t(kind.recordBytes) - sizeof(ListNode));
#endif
    }

    void UnpoisonRecord(const PoolKind& kind, [[maybe_unused]] void* record)
    {
        if (!kind.poisonFreed)
            return;
#ifdef VISTREL_SANITIZE
        ASAN_UNPOISON_MEMORY_REGION(record, size_t(kind.recordBytes));
#endif
    }

    PoolInfo* GrowPool(EngineInfo& engine, const PoolKind& kind)
    {
        auto* info = static_cast<PoolInfo*>(MyGlobalAllocMemPtr(int32_t(sizeof(PoolInfo)), kind.infoMemType));
        if (!info) {
            InternalError(kind.noInfoMessage, __FILE__, __LINE__);
            return nullptr;
        }
        int32_t const chunkBytes = kind.recordBytes * kPoolChunkRecords;
        auto* chunk = static_cast<std::byte*>(MyGlobalAllocMemPtr(chunkBytes, kind.chunkMemType));
        if (!chunk) {
            InternalError(kind.noChunkMessage, __FILE__, __LINE__);
            MyGlobalFreeMem(info, int32_t(sizeof(PoolInfo)), kind.infoMemType);
            return nullptr;
        }
        info->memory = chunk;
        info->end = chunk + chunkBytes;
        win::CriticalSectionGuard guard(ListLock());
        AddTail(&(engine.*kind.pools), &info->node, &(engine.*kind.poolCount));
        for (int32_t i = 0; i < kPoolChunkRecords; ++i) {
            std::byte* record = chunk + ptrdiff_t(i) * kind.recordBytes;
            AddTail(&(engine.*kind.freeList), reinterpret_cast<ListNode*>(record), &(engine.*kind.freeCount));
            PoisonFreeRecord(kind, record);
        }
        return info;
    }

    PoolInfo* GrowPool(const PoolKind& kind)
    {
        EngineInfo* engine = Engine();
        if (!engine) {
            InternalError("No engine state", __FILE__, __LINE__);
            return nullptr;
        }
        return GrowPool(*engine, kind);
    }

    // Growing and taking happen under one hold of the list lock: as two
    // separately locked steps, a second taker could empty the free list between
    // them and this one would get null although memory was there.
    void* TakeRecord(const PoolKind& kind, const char* sourceFile, long line)
    {
        EngineInfo* engine = Engine();
        if (!engine) {
            InternalError("No engine state", sourceFile, line);
            return nullptr;
        }
        win::CriticalSectionGuard guard(ListLock());
        if (engine->*kind.freeCount == 0 && !GrowPool(*engine, kind)) {
            if (kind.growMessage)
                InternalError(kind.growMessage, sourceFile, line);
            return nullptr;
        }
        ListNode* record = RemHead(&(engine->*kind.freeList), &(engine->*kind.freeCount));
        if (!record) {
            InternalError(kind.takeMessage, sourceFile, line);
            return nullptr;
        }
        UnpoisonRecord(kind, record);
        return record;
    }

    void GiveBack(const PoolKind& kind, void* record)
    {
        EngineInfo* engine = Engine();
        if (!engine) {
            InternalError("No engine state", __FILE__, __LINE__);
            return;
        }
        win::CriticalSectionGuard guard(ListLock());
        AddHead(&(engine->*kind.freeList), static_cast<ListNode*>(record), &(engine->*kind.freeCount));
        PoisonFreeRecord(kind, record);
    }

    // The defaults a new object gets, in the order the record's owners rely
    // on: the plain values, the speed, the reset play state, the curves and
    // switches, the effect parameters, and last a fresh object id.
    void SetObjectDefaults(PlayListEntry& entry)
    {
        static constexpr int32_t kPictureSettings[kEntryPictureSettingCount]
            = { 5, 200, 200, 255, 0, 255, 0, 255, 0, 30, 15, 90, 80, 100, 70, 30, 0, 0, 100, 18, 15 };
        entry.lowerBound = -30000;
        entry.upperBound = 30000;
        entry.firstColour = 0x6e0000;
        entry.secondColour = 0xffffff;
        entry.volume = 65535;
        entry.sourceTempo = 120.0f;
        for (int32_t& word : entry.linkWords)
            word = -1;
        for (int i = 0; i < kEntryPictureSettingCount; ++i)
            entry.pictureSettings[i] = kPictureSettings[i];
        SetEntrySpeed(&entry, 1.0);
        ResetObjectPlayState(&entry);
        entry.floats[2] = 100.0f;
        entry.floats[3] = 100.0f;
        NewList(&entry.curves, &entry.curveCount);
        entry.curveSwitches.Init(0, 0, 0, 0);
        entry.effectSwitches.Init(0, 0, 0, 0);
        entry.activeCurve = -1;
        entry.stretchLink = -1;
        for (int32_t key = 0; key < kEffectParameterCount; ++key)
            entry.effectParameters[key] = EffectParameterDefault(key);
        entry.colourTable = nullptr;
        entry.objectId = NewUniqueObjectId();
        entry.linkId = 0;
        entry.linkKind = 0;
    }

} // namespace

PoolInfo* CreateBEPool() { return GrowPool(kBlockPool); }

PoolInfo* CreatePLPool() { return GrowPool(kPlayListPool); }

PoolInfo* CreateRLPool() { return GrowPool(kRubberPool); }

PoolInfo* CreatePPPool() { return GrowPool(kPeakPositionPool); }

BlockEntry* CreateBlockEntry()
{
    return static_cast<BlockEntry*>(TakeRecord(kBlockPool, __FILE__, __LINE__));
}

void FreeBlockEntry(BlockEntry* entry)
{
    if (!entry) {
        InternalError(kBlockPool.freeMessage, __FILE__, __LINE__);
        return;
    }
    GiveBack(kBlockPool, entry);
}

void FreeBlockList(ListHeader* list)
{
    while (ListNode* node = RemHead(list, nullptr))
        FreeBlockEntry(reinterpret_cast<BlockEntry*>(node));
}

PlayListEntry* CreatePlayListEntry(const char* sourceFile, long line, bool raw)
{
    auto* entry = static_cast<PlayListEntry*>(TakeRecord(kPlayListPool, sourceFile, line));
    if (!entry)
        return nullptr;
    Pictures().FastMemZero(entry, sizeof(PlayListEntry));
    if (!raw)
        SetObjectDefaults(*entry);
    return entry;
}

void FreePlayListEntry(PlayListEntry* entry)
{
    if (!entry) {
        InternalError(kPlayListPool.freeMessage, __FILE__, __LINE__);
        return;
    }
    // FIXME: the eight cached drawings and the device-context object belong
    // to the arranger view; they are released here once the shell service
    // offers FreeObjectDrawing. Until then nothing creates them.
    if (entry->pictureBlock) {
        // FIXME: the effect source's own data (released through its source
        // project's callback) comes with the visual-effect work.
        Video().FreeVideoFxPlugInData(entry->pictureBlock);
        MyGlobalFreeMem(entry->pictureBlock, kEntryPictureBlockBytes, kMemPictureBlock);
        entry->pictureBlock = nullptr;
    }
    Effects().FreeObjectFxPair(*entry);
    FreeEntryPlayState(&entry->playState);
    if (entry->colourTable) {
        MyGlobalFreeMem(entry->colourTable, kEntryColourTableBytes, kMemPictureEffectTable);
        entry->colourTable = nullptr;
    }
    if (entry->auxRecord) {
        MyGlobalFreeMem(entry->auxRecord, kEntryAuxRecordBytes, kEntryAuxRecordMemType);
        entry->auxRecord = nullptr;
    }
    Effects().ReleaseObjectMediaStream(&entry->plugInGraph);
    if (entry->titleData)
        Video().FreeTitleData(*entry);
    // A marker or range keeps the cleared record: its curve list was never
    // started.
    if (entry->curves.head)
        DeleteAllRubberCurves(entry);
    Publishing().DeleteObjectChapterData(*entry);
    Audio().NotifyObjectEditor(FindProjektOfEntry(entry), entry, 1);
    GiveBack(kPlayListPool, entry);
}

void FreePlayList(ListHeader* list)
{
    while (ListNode* node = RemHead(list, nullptr)) {
        auto* entry = reinterpret_cast<PlayListEntry*>(node);
        UnLockSample(entry->sourceTrack);
        FreePlayListEntry(entry);
    }
}

RubberListEntry* CreateRubberListEntry(const char* sourceFile, long line)
{
    auto* entry = static_cast<RubberListEntry*>(TakeRecord(kRubberPool, sourceFile, line));
    if (!entry)
        return nullptr;
    entry->value = 30000;
    entry->state = 0;
    entry->relativePosition = -1.0;
    return entry;
}

void FreeRubberListEntry(RubberListEntry* entry)
{
    if (!entry) {
        InternalError(kRubberPool.freeMessage, __FILE__, __LINE__);
        return;
    }
    GiveBack(kRubberPool, entry);
}

void FreeRubberList(ListHeader* points, int32_t* pointCount)
{
    while (ListNode* node = RemHead(points, pointCount))
        FreeRubberListEntry(reinterpret_cast<RubberListEntry*>(node));
}

PeakPositionListEntry* CreatePeakPositionListEntry(const char* sourceFile, long line)
{
    auto* entry = static_cast<PeakPositionListEntry*>(TakeRecord(kPeakPositionPool, sourceFile, line));
    if (entry)
        entry->leftPeak = 30000;
    return entry;
}

void FreePeakPositionListEntry(PeakPositionListEntry* entry)
{
    if (!entry) {
        InternalError(kPeakPositionPool.freeMessage, __FILE__, __LINE__);
        return;
    }
    GiveBack(kPeakPositionPool, entry);
}

} // namespace vistrel
