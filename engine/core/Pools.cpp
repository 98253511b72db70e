/*
 * Serves fixed-size records of four entry types from free lists held in the engine state, so that
 * a take or a free normally just relinks a node. A PoolKind table per pool holds sizes, messages
 * and pointers to the EngineInfo members, and the shared functions work on the table they are
 * given. TakeRecord grows the pool when its free count is zero, unlinks the head and makes the
 * record accessible; GiveBack links a record in at the head again. The engine state must exist
 * first, and the list lock guards the lists and their counts.
 */
#include "engine/core/Pools.h"

#include "engine/samples/BlockEntry.h"
#include "engine/core/EngineState.h"
#include "engine/core/Memory.h"
#include "engine/core/Messages.h"
#include "engine/samples/PeakPositionListEntry.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/RubberListEntry.h"

#include <cstddef>

#ifdef VISTREL_SANITIZE
#include <sanitizer/asan_interface.h>
#endif

namespace vistrel {

namespace {

    // What tells the four pools apart.
    struct PoolKind {
        // The distance between two records in a chunk. A record has to be at least as large as a
        // ListNode, because its first bytes hold the links while it is free.
        int32_t recordBytes;
        int32_t infoMemType;
        int32_t chunkMemType;
        const char* noInfoMessage;
        const char* noChunkMessage;
        const char* growMessage; // null: the pool reports no growth failure of its own
        const char* takeMessage;
        const char* freeMessage;
        // These are pointers to members, not addresses: they name a field of EngineInfo and are
        // applied to the current engine at each use, so the tables can be constants although the
        // engine state comes into being later.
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
        // Poisoning starts behind the links because the list functions still read and write them
        // while the record is free, for instance when a neighbour is added or removed.
        ASAN_POISON_MEMORY_REGION(
            static_cast<std::byte*>(record) + sizeof(ListNode), size_t(kind.recordBytes) - sizeof(ListNode));
#endif
    }

    // Opens the whole record, links included, before the taker writes to it. It has to test the
    // same switch as PoisonFreeRecord so that the two stay paired.
    void UnpoisonRecord(const PoolKind& kind, [[maybe_unused]] void* record)
    {
        if (!kind.poisonFreed)
            return;
#ifdef VISTREL_SANITIZE
        ASAN_UNPOISON_MEMORY_REGION(record, size_t(kind.recordBytes));
#endif
    }

    // Allocates the PoolInfo and then the chunk, and links both in only when both are there, so a
    // failure leaves the lists as they were. TakeRecord calls this with the list lock already held
    // and the guard below enters it again, so the lock must allow the same thread to enter twice.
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
            // The PoolInfo is not linked anywhere yet, so this is the last chance to release it;
            // size and memory type repeat those of its allocation.
            MyGlobalFreeMem(info, int32_t(sizeof(PoolInfo)), kind.infoMemType);
            return nullptr;
        }
        info->memory = chunk;
        // One past the last byte: records of 64 bytes would give a chunk of 3200 bytes and an end
        // at memory + 3200.
        info->end = chunk + chunkBytes;
        win::CriticalSectionGuard guard(ListLock());
        AddTail(&(engine.*kind.pools), &info->node, &(engine.*kind.poolCount));
        for (int32_t i = 0; i < kPoolChunkRecords; ++i) {
            std::byte* record = chunk + ptrdiff_t(i) * kind.recordBytes;
            // The start of the raw record is used as its list node. AddTail writes the links and
            // raises the free count, and only then may the rest be poisoned.
            AddTail(&(engine.*kind.freeList), reinterpret_cast<ListNode*>(record), &(engine.*kind.freeCount));
            PoisonFreeRecord(kind, record);
        }
        return info;
    }

    // The entry for the public Create...Pool functions, which have no engine at hand. It does not
    // hold the list lock while allocating, unlike the path through TakeRecord.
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
        // The decision rests on the count, not on the list, so every change of a free list has to
        // pass its count along. After a successful growth the list holds 50 records and the take
        // below leaves 49.
        if (engine->*kind.freeCount == 0 && !GrowPool(*engine, kind)) {
            // GrowPool has already reported which allocation failed. This further message carries
            // the source file and line passed in by the taker; the block pool has none and stays
            // with the first report.
            if (kind.growMessage)
                InternalError(kind.growMessage, sourceFile, line);
            return nullptr;
        }
        ListNode* record = RemHead(&(engine->*kind.freeList), &(engine->*kind.freeCount));
        // Reached when the count says there are records but the list has none, that is, when the
        // two disagree.
        if (!record) {
            InternalError(kind.takeMessage, sourceFile, line);
            return nullptr;
        }
        // Must come before the record leaves this function, since the caller writes to it at once.
        // The contents are whatever the last user or the links left there.
        UnpoisonRecord(kind, record);
        return record;
    }

    // Links the record in at the head, where TakeRecord looks first, so the latest freed record is
    // reused next. The chunk itself is not released, even when all its records are free.
    void GiveBack(const PoolKind& kind, void* record)
    {
        EngineInfo* engine = Engine();
        if (!engine) {
            InternalError("No engine state", __FILE__, __LINE__);
            return;
        }
        win::CriticalSectionGuard guard(ListLock());
        AddHead(&(engine->*kind.freeList), static_cast<ListNode*>(record), &(engine->*kind.freeCount));
        // Done after AddHead and still under the lock, so no other taker can receive the record
        // between linking and poisoning.
        PoisonFreeRecord(kind, record);
    }

} // namespace

PoolInfo* CreateBEPool() { return GrowPool(kBlockPool); }

PoolInfo* CreatePLPool() { return GrowPool(kPlayListPool); }

PoolInfo* CreateRLPool() { return GrowPool(kRubberPool); }

PoolInfo* CreatePPPool() { return GrowPool(kPeakPositionPool); }

BlockEntry* CreateBlockEntry()
{
    // The caller passes no position here, so failure reports name this file and line.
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
    // RemHead unlinks the node before it is freed. This order matters because GiveBack reuses the
    // same links for the free list, so a loop that freed first could not find its next entry.
    while (ListNode* node = RemHead(list, nullptr))
        FreeBlockEntry(reinterpret_cast<BlockEntry*>(node));
}

PlayListEntry* TakePlayListRecord(const char* sourceFile, long line)
{
    return static_cast<PlayListEntry*>(TakeRecord(kPlayListPool, sourceFile, line));
}

void GivePlayListRecordBack(PlayListEntry* entry)
{
    if (!entry) {
        InternalError(kPlayListPool.freeMessage, __FILE__, __LINE__);
        return;
    }
    GiveBack(kPlayListPool, entry);
}

RubberListEntry* CreateRubberListEntry(const char* sourceFile, long line)
{
    auto* entry = static_cast<RubberListEntry*>(TakeRecord(kRubberPool, sourceFile, line));
    if (!entry)
        return nullptr;
    // Recycled records keep old contents, so these three fields are set on every take; a caller
    // must fill in the others before reading them.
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
    // Passing the count to RemHead lowers it with each removed point, so it matches the list at
    // every step. Each point takes the list lock separately, and an empty list ends the loop at
    // once.
    while (ListNode* node = RemHead(points, pointCount))
        FreeRubberListEntry(reinterpret_cast<RubberListEntry*>(node));
}

PeakPositionListEntry* CreatePeakPositionListEntry(const char* sourceFile, long line)
{
    // The other fields keep what the record held before, so the caller has to set them.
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
