/*
 * Builds tracks, resizes them and takes them apart. A track holds an ordered list of blocks that
 * cover its samples without gaps, each at most a page long; blocks of a memory track own their
 * memory, while those of a file track state ranges whose data goes through the page cache.
 * CreateSample picks the variant, SetSampleSize sends a resize to the shrinking or growing half
 * and then on to the overviews, and DeleteSample writes pages back before FreeSampleBlocks
 * completes and closes the file. Resizing holds the page cache lock, because blocks and cached
 * pages must change together.
 */
#include "engine/samples/Tracks.h"

#include "engine/samples/BlockEntry.h"
#include "engine/core/FileIO.h"
#include "engine/core/Memory.h"
#include "engine/core/Messages.h"
#include "engine/projects/Objects.h"
#include "engine/samples/MixReadPointers.h"
#include "engine/samples/PageCache.h"
#include "engine/samples/PageEntry.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/TrackFiles.h"
#include "engine/services/AudioService.h"
#include "engine/services/ShellService.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace vistrel {

namespace {

    // Samples given to a track of a non-audio source, so that it still has a block and a sample
    // format.
    constexpr int64_t kPlaceholderSamples = 100;


    bool OwnsMemory(const BlockEntry* block) { return (block->flags & kBlockOwnsMemory) != 0; }

    // Gives every block back (with its memory, for a memory track); the
    // file part is left alone.
    void ReleaseBlocks(SampleInfo* track)
    {
        while (ListNode* node = RemHead(&track->blocks, &track->blockCount)) {
            BlockEntry* block = AsBlock(node);
            if (OwnsMemory(block) && block->memory && block->size != 0)
                MyGlobalFreeMem(block->memory, block->size, kMemBlocks);
            block->memory = nullptr;
            block->size = 0;
            FreeBlockEntry(block);
        }
        track->blockCount = 0;
        track->length = 0;
    }

    // Sample positions and physical positions must describe the same range. Physical positions
    // count bytes as held in memory, from the track's first sample and without the file's header:
    // 400 bytes at sample 1000 with 4 bytes per sample give samples 1000 to 1100 and bytes 4000 to
    // 4400. The ends are exclusive.
    void SetBlockRange(BlockEntry* block, int64_t firstSample, int32_t bytes, int32_t memBytes)
    {
        block->size = bytes;
        block->firstSample = int32_t(firstSample);
        block->endSample = int32_t(firstSample + bytes / memBytes);
        block->physicalStart = firstSample * memBytes;
        block->physicalEnd = block->physicalStart + bytes;
    }

    // The file part itself is the mark of a file track, so the answer turns false once
    // FreeSampleBlocks has cleared the extension.
    bool IsFileTrack(const SampleInfo* track) { return track->extension != nullptr; }

    // Takes one further step in the walking direction when the entry is attached, which relies on
    // two attached entries not standing next to each other. The step function is NextNode or
    // PrevNode, so one body serves both directions; a null node gives null.
    PlayListEntry* SkipAttached(ListNode* node, ListNode* (*step)(const ListNode*))
    {
        auto* entry = reinterpret_cast<PlayListEntry*>(node);
        if (entry && (entry->flags2 & kEntryAttached))
            entry = reinterpret_cast<PlayListEntry*>(step(&entry->node));
        return entry;
    }

} // namespace

SampleInfo* CreateSample(ProjektInfo* project, int64_t frameCount, int32_t bits, int32_t sampleFlags,
    const std::string& path, bool report)
{
    void* memory = MyGlobalAllocMemPtr(int32_t(sizeof(SampleInfo)), kMemSampleInfo);
    if (!memory) {
        InternalError("No SI in CreateSample", __FILE__, __LINE__);
        return nullptr;
    }
    auto* track = new (memory) SampleInfo {};
    track->volume = 32767;
    track->pan = 0;
    // The lists must be set up before a variant is tried, since the failure path below walks the
    // block list.
    NewList(&track->blocks, &track->blockCount);
    NewList(&track->playList, &track->entryCount);
    NewList(&track->pointers, &track->pointerCount);
    NewList(&track->secondList, &track->secondCount);
    track->effectSwitches.Init(0, 0, 0, 0);
    track->effectId = -1;
    track->effectMode = 4;
    track->overview = nullptr;
    track->state = kTrackStateDefault;

    // From here on lengths count samples over both channels: 1000 stereo frames become 2000
    // samples.
    int64_t const length = (sampleFlags & kSampleStereo) ? frameCount * 2 : frameCount;
    int ok = 0;
    switch (sampleFlags & kSampleVariantMask) {
    case kSampleInMemory:
        ok = AllocSampleMem(project, track, length, bits, path, sampleFlags);
        break;
    case kSampleInFile:
        ok = FileSampleInfo(project, track, length, bits, path, sampleFlags);
        break;
    case kSampleInFile | kSampleOpenExisting:
        ok = OpenFileSampleInfo(track, length, bits, path, sampleFlags, report);
        break;
    case kSampleMidi:
    case kSampleVideo:
    case kSamplePicture:
    case kSampleVisualEffect:
    case kSampleTitle:
        // The samples of a placeholder are never read; its length states the
        // source's length.
        ok = AllocSampleMem(project, track, kPlaceholderSamples, bits, path, sampleFlags);
        if (ok)
            track->length = frameCount;
        break;
    default:
        break;
    }
    // FileSampleInfo and OpenFileSampleInfo leave no file part behind when they fail, so blocks
    // and the record are what remains to be freed.
    if (!ok) {
        ReleaseBlocks(track);
        MyGlobalFreeMem(track, int32_t(sizeof(SampleInfo)), kMemSampleInfo);
        return nullptr;
    }
    return track;
}

int AllocSampleMem(ProjektInfo* /*project*/, SampleInfo* track, int64_t length, int32_t bits,
    const std::string& /*path*/, int32_t sampleFlags)
{
    // The flags go in before the length check, because TrackLengthFits judges the length by the
    // track it is given.
    track->sampleFlags = sampleFlags & ~kSampleOpenExisting;
    track->channels = (sampleFlags & kSampleStereo) ? 2 : 1;
    int32_t const memBytes = BitsToMemBytes(bits);
    // A width of 0 bytes marks a bad bit resolution and has to stop here, before it is used as a
    // divisor below.
    if (memBytes == 0 || !TrackLengthFits(track, length))
        return 0;
    int64_t rest = length * memBytes;
    while (rest > 0) {
        BlockEntry* block = CreateBlockEntry();
        if (!block) {
            InternalError("No BE in AllocSampleMem", __FILE__, __LINE__);
            ReleaseBlocks(track);
            return 0;
        }
        block = new (block) BlockEntry {};
        // The block is linked before its memory is requested, so that ReleaseBlocks also finds it
        // when the request fails. The ownership flag follows only after success, and such a block
        // is then released without freeing memory.
        AddTail(&track->blocks, &block->node, &track->blockCount);
        int32_t const bytes = int32_t(std::min<int64_t>(kPageBytes, rest));
        block->memory = MyGlobalAllocMemPtr(bytes, kMemBlocks);
        if (!block->memory) {
            ReleaseBlocks(track);
            return 0;
        }
        block->flags = kBlockOwnsMemory;
        // The running length is the start of the next block. Dividing bytes by the sample width
        // relies on a page holding a whole number of samples.
        SetBlockRange(block, track->length, bytes, memBytes);
        track->length += bytes / memBytes;
        rest -= bytes;
    }
    SetSampleFormat(track, bits, memBytes);
    return 1;
}

// Numbers the blocks from sample 0, so the track's list must be empty. On failure the blocks made
// so far stay linked, with the length not yet set; CreateSample's failure path releases them.
int AllocFileSampleBlocks(SampleInfo* track, int32_t memBytesPerSample, int64_t length)
{
    if (length <= 0 || memBytesPerSample <= 0)
        return 1;
    int64_t rest = length * memBytesPerSample;
    int64_t first = 0;
    while (rest > 0) {
        BlockEntry* block = CreateBlockEntry();
        if (!block) {
            MessageBoxText("No BlockEntry in AllocSampleMem");
            return 0;
        }
        block = new (block) BlockEntry {};
        AddTail(&track->blocks, &block->node, &track->blockCount);
        int32_t const bytes = int32_t(std::min<int64_t>(kPageBytes, rest));
        SetBlockRange(block, first, bytes, memBytesPerSample);
        first = block->endSample;
        rest -= bytes;
    }
    track->length = length;
    return 1;
}

// Memory and file widths can differ: 24 bits take 4 bytes in memory and 3 in the file, so block
// sizes and file sizes must each use their own field.
void SetSampleFormat(SampleInfo* track, int32_t bits, int32_t memBytesPerSample)
{
    track->bitsPerSample = bits;
    track->memBytesPerSample = memBytesPerSample;
    track->fileBytesPerSample = BitsToFileBytes(bits);
    // Samples of up to 8 bits have a signed range in memory, where 0 is silence, although the file
    // holds them unsigned with silence at 0x80.
    if (bits <= 8) {
        track->minValue = -128;
        track->maxValue = 127;
    } else if (bits <= 16) {
        track->minValue = -32768;
        track->maxValue = 32767;
    } else {
        // Widths from 25 to 32 bits get the 24-bit limits too.
        track->minValue = -8388608;
        track->maxValue = 8388607;
    }
}

int32_t BitsToMemBytes(int32_t bits)
{
    if (bits < 0 || bits > 32) {
        InternalError("Bad bit resolution", __FILE__, __LINE__);
        return 0;
    }
    return bits <= 8 ? 1 : bits <= 16 ? 2 : 4;
}

int32_t BitsToFileBytes(int32_t bits)
{
    if (bits < 0 || bits > 32) {
        InternalError("Bad bit resolution", __FILE__, __LINE__);
        return 0;
    }
    return bits <= 8 ? 1 : bits <= 16 ? 2 : bits <= 24 ? 3 : 4;
}

int SetSampleSize(ProjektInfo* project, SampleInfo* track, int64_t newLength)
{
    if (newLength < 0) {
        InternalError("NewSize<0 in SetSampleSize", __FILE__, __LINE__);
        return 0;
    }
    int result = 1;
    if (newLength < track->length)
        result = SetSampleSizeSub(track, newLength);
    else if (newLength > track->length)
        result = SetSampleSizeAdd(project, track, newLength);
    // The call recurses through the overview levels, each a factor shorter: with 128, a track of
    // 1638400 samples gets overviews of 12800 and 100. An equal length leaves the track alone but
    // still brings its overview into line. The value returned speaks for this track, not for its
    // overviews.
    if (result && track->overview)
        SetSampleSize(project, track->overview, newLength / kOverviewFactor);
    return result;
}

int SetSampleSizeSub(SampleInfo* track, int64_t newLength)
{
    // The new length must lie below the end of the last block, otherwise no block is found;
    // SetSampleSize calls this only for a shorter length.
    BlockEntry* block = FindBlockEntry(track, newLength);
    if (!block) {
        InternalError("No FindBlockEntry in SetSampleSizeSub", __FILE__, __LINE__);
        return 0;
    }
    // SetSampleSizeAdd calls this function to roll back while it already holds the lock, so the
    // mutex must allow the same thread to lock it again.
    std::lock_guard lock(PageCacheLock());
    int32_t const memBytes = track->memBytesPerSample;
    // A cut exactly at the block's start drops the block itself. A cut inside it keeps the front
    // part and starts dropping at its successor: for a block of samples 100 to 200 and a new
    // length of 150, 50 samples stay.
    ListNode* firstDropped = &block->node;
    if (newLength > block->firstSample) {
        int32_t const bytes = int32_t((newLength - block->firstSample) * memBytes);
        if (OwnsMemory(block)) {
            // When no smaller memory can be had the old one is kept: only the
            // block's recorded size shrinks, and it is freed with that size.
            if (void* memory = MyGlobalAllocMemPtr(bytes, kMemBlocks)) {
                std::memcpy(memory, block->memory, size_t(bytes));
                MyGlobalFreeMem(block->memory, block->size, kMemBlocks);
                block->memory = memory;
            }
        } else if (PageEntry* page = FindPageOfBlock(track, block)) {
            // The cached page must end where the block ends, so it is shortened along with it and
            // stays in the cache.
            page->endSample = int32_t(newLength);
            page->physicalEnd = page->physicalStart + bytes;
        }
        block->size = bytes;
        block->endSample = int32_t(newLength);
        block->physicalEnd = block->physicalStart + bytes;
        firstDropped = NextNode(&block->node) ? block->node.succ : nullptr;
    }

    // The list's end marker has no successor, which ends the loop. The successor is read first
    // because the node is freed in the body.
    for (ListNode* node = firstDropped; node && node->succ;) {
        ListNode* next = node->succ;
        BlockEntry* dropped = AsBlock(node);
        if (OwnsMemory(dropped)) {
            if (dropped->memory && dropped->size != 0)
                MyGlobalFreeMem(dropped->memory, dropped->size, kMemBlocks);
        } else if (PageEntry* page = FindPageOfBlock(track, dropped)) {
            // The samples beyond the new end are dropped, not written. An idle
            // page is freed as well, so that a later growth of the track
            // cannot find the old samples in it.
            page->flags &= ~kPageDirty;
            if (page->useCount == 0)
                page->owner = nullptr;
        }
        RemoveNode(node, &track->blockCount);
        FreeBlockEntry(dropped);
        node = next;
    }

    if (IsFileTrack(track) && !(track->sampleFlags & kSampleKeepFile)) {
        SIExtension* ext = track->extension;
        // The file is measured with the file's sample width, not the memory width: 1000 samples of
        // 24 bits behind a data offset of 44 give 44 + 3000 = 3044 bytes.
        int64_t const size = ext->dataOffset + newLength * track->fileBytesPerSample;
        MioSeek(ext->file, 0, 1);
        ext->position = 0;
        if (SetFileSizeReopen(ext->file, size, ext->path, false) != size)
            return 0;
    }
    track->length = newLength;
    return 1;
}

int SetSampleSizeAdd(ProjektInfo* /*project*/, SampleInfo* track, int64_t newLength)
{
    if (!TrackLengthFits(track, newLength))
        return 0;
    std::lock_guard lock(PageCacheLock());
    // Kept as the point to shrink back to when a block cannot be had, and as the start of the
    // range to fill with silence.
    int64_t const oldLength = track->length;
    int32_t const memBytes = track->memBytesPerSample;
    int64_t rest = (newLength - oldLength) * memBytes;

    BlockEntry* last = FindLastBlockEntry(track);
    // A partly filled last block is topped up first, since only the last block may be shorter than
    // a page. With a page of 65536 bytes, for example, a last block of 60000 and a growth of
    // 10000, the block takes 5536 bytes and 4464 remain for a new one.
    if (last && last->size < kPageBytes && rest > 0) {
        int32_t const newSize = int32_t(std::min<int64_t>(kPageBytes, last->size + rest));
        if (OwnsMemory(last)) {
            void* memory = MyGlobalAllocMemPtr(newSize, kMemBlocks);
            if (!memory) {
                InternalError("Not enough memory in SetSampleSizeAdd", __FILE__, __LINE__);
                return 0;
            }
            std::memcpy(memory, last->memory, size_t(last->size));
            std::memset(static_cast<std::byte*>(memory) + last->size, 0, size_t(newSize - last->size));
            MyGlobalFreeMem(last->memory, last->size, kMemBlocks);
            last->memory = memory;
        } else if (PageEntry* page = FindPageOfBlock(track, last)) {
            if (page->useCount != 0)
                InternalError("Page used in SetSampleSizeAdd", __FILE__, __LINE__);
            // The cached page has the old, shorter range and is given up. Its changed samples must
            // reach the file before the owner is cleared, or they would be lost.
            if ((page->flags & kPageDirty) && !WritePageRun(page))
                return 0;
            if (page->flags & kPageDirty) {
                InternalError("Page not written in SetSampleSizeAdd", __FILE__, __LINE__);
                return 0;
            }
            page->owner = nullptr;
        }
        // Must be computed before SetBlockRange overwrites the old size.
        int32_t const added = newSize - last->size;
        SetBlockRange(last, last->firstSample, newSize, memBytes);
        track->length += added / memBytes;
        rest -= added;
    }

    while (rest > 0) {
        BlockEntry* block = CreateBlockEntry();
        if (!block) {
            InternalError("No BE in SetSampleSizeAdd", __FILE__, __LINE__);
            SetSampleSizeSub(track, oldLength);
            return 0;
        }
        block = new (block) BlockEntry {};
        int32_t const bytes = int32_t(std::min<int64_t>(kPageBytes, rest));
        // A block of a file track gets just its range; without the ownership flag, the freeing
        // code leaves its memory alone.
        if (!IsFileTrack(track)) {
            block->memory = MyGlobalAllocMemPtr(bytes, kMemBlocks);
            if (!block->memory) {
                FreeBlockEntry(block);
                InternalError("Not enough memory in SetSampleSizeAdd", __FILE__, __LINE__);
                SetSampleSizeSub(track, oldLength);
                return 0;
            }
            std::memset(block->memory, 0, size_t(bytes));
            block->flags = kBlockOwnsMemory;
        }
        // Linked only once its memory is there, so a failed request above has just the loose entry
        // to free before the rollback.
        AddTail(&track->blocks, &block->node, &track->blockCount);
        SetBlockRange(block, track->length, bytes, memBytes);
        track->length += bytes / memBytes;
        rest -= bytes;
    }

    if (IsFileTrack(track) && !(track->sampleFlags & kSampleKeepFile)) {
        SIExtension* ext = track->extension;
        int64_t const size = ext->dataOffset + newLength * track->fileBytesPerSample;
        ext->position = 0;
        // The silence is written after the file has its new size, and only over the samples added.
        if (SetFileSizeReopen(ext->file, size, ext->path, false) != size
            || !FillEightBitSilence(track, oldLength, newLength))
            return 0;
    }
    track->length = newLength;
    return 1;
}

// Relies on the blocks being in ascending order without gaps, and so compares ends alone. With
// blocks 0 to 100 and 100 to 200, index 100 gives the second, because ends are exclusive.
BlockEntry* FindBlockEntry(const SampleInfo* track, int64_t index)
{
    for (ListNode* node = FirstNode(&track->blocks); node; node = NextNode(node))
        if (AsBlock(node)->endSample > index)
            return AsBlock(node);
    return nullptr;
}

BlockEntry* FindLastBlockEntry(const SampleInfo* track)
{
    // The count is tested first, because the tail link of an empty list does not lead to a block.
    return track->blockCount > 0 ? AsBlock(track->blocks.tailPred) : nullptr;
}

// Blocks that are only partly covered stay unmarked, as part of their samples lies outside the
// range: a block of 100 to 200 is skipped for the range 150 to 400.
void MarkBlockRange(SampleInfo* track, int64_t start, int64_t end)
{
    for (ListNode* node = FirstNode(&track->blocks); node; node = NextNode(node)) {
        BlockEntry* block = AsBlock(node);
        if (block->firstSample >= start && block->endSample <= end)
            block->flags |= kBlockOverwrite;
    }
}

void MarkProjektRange(ProjektInfo* project, int64_t start, int64_t end)
{
    if (!project)
        return;
    for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node)) {
        auto* track = reinterpret_cast<SampleInfo*>(node);
        // Turns frames into samples for each track: frames 1000 to 2000 become samples 2000 to
        // 4000 on a stereo track and stay unchanged on a mono one.
        MarkBlockRange(track, start * track->channels, end * track->channels);
    }
}

void FreeSampleBlocks(ProjektInfo* project, SampleInfo* track)
{
    if (IsFileTrack(track)) {
        // Has to run while the file is open and the length still stands: with -1 the data chunk
        // ends after the track's samples, and ReleaseBlocks sets the length to 0.
        UpdateWaveHeader(project, track, -1);
        if (track->extension->file)
            MioClose(track->extension->file);
        MyGlobalFreeMem(track->extension, int32_t(sizeof(SIExtension)), kMemSIExtension);
        track->extension = nullptr;
    }
    ReleaseBlocks(track);
}

// Frees the record without taking it off the project's track list here, so a track that is still
// linked must be unlinked first. The order counts: pages go back while the file is open, and the
// file is closed before the record goes. A null project is accepted and writes the pages back.
void DeleteSample(ProjektInfo* project, SampleInfo* track)
{
    if (!track) {
        InternalError("No SampleInfo in DeleteSample", __FILE__, __LINE__);
        return;
    }
    // The mixer keeps read pointers between blocks; none may outlive the
    // track or hold one of its pages while they are written back.
    ReleaseMixReadPointers(track);
    if (IsFileTrack(track)) {
        if (project && (project->projektFlags & kProjektNoWriteBack)) {
            DiscardAllPagesForSI(track);
        } else {
            WriteAllPagesForSI(project, track);
            // Pages that could not be written are lost with the track; kept,
            // they would name a freed track as their owner.
            if (!FreeAllPagesForSI(track))
                DiscardAllPagesForSI(track);
        }
    }
    // FreePlayList is given the list without its counter, so the count is cleared separately.
    track->entryCount = 0;
    FreePlayList(&track->playList);
    Shell().FreeTrackDrawing(*track);
    FreeSampleBlocks(project, track);
    MyGlobalFreeMem(track, int32_t(sizeof(SampleInfo)), kMemSampleInfo);
}

void DeleteOneSample(ProjektInfo* project, SampleInfo* track)
{
    if (!track) {
        InternalError("List Error in DeleteOneSample", __FILE__, __LINE__);
        return;
    }
    // The deepest level goes first, because the pointer to it is stored in the record of the level
    // above.
    if (SampleInfo* overview = track->overview) {
        if (overview->overview)
            DeleteSample(project, overview->overview);
        DeleteSample(project, overview);
    }
    DeleteSample(project, track);
}

void LockSample(SampleInfo* track)
{
    if (track)
        ++track->si_Users;
}

// Calls must pair with LockSample; ProjektIsInUse treats a project as in use while one of its
// tracks has a count above 0.
void UnLockSample(SampleInfo* track)
{
    if (!track)
        return;
    if (--track->si_Users < 0)
        InternalError("Negative SI->si_Users in UnLockSample", __FILE__, __LINE__);
}

bool ProjektIsInUse(const ProjektInfo* project)
{
    if (!project)
        return false;
    for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node))
        if (reinterpret_cast<const SampleInfo*>(node)->si_Users > 0)
            return true;
    return false;
}

PlayListEntry* FirstTrackEntry(const SampleInfo* track)
{
    if (!track)
        return nullptr;
    return SkipAttached(FirstNode(&track->playList), NextNode);
}

PlayListEntry* NextEntry(const PlayListEntry* entry)
{
    return entry ? SkipAttached(NextNode(&entry->node), NextNode) : nullptr;
}

PlayListEntry* PrevEntry(const PlayListEntry* entry)
{
    return entry ? SkipAttached(PrevNode(&entry->node), PrevNode) : nullptr;
}

void RemoveEmptyEntries(ProjektInfo* project)
{
    if (!project || project->kind != kProjektSlideshow)
        return;
    for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node)) {
        auto* track = reinterpret_cast<SampleInfo*>(node);
        // The next node is read before the removal, since the removed entry's links can no longer
        // be followed.
        for (ListNode* entryNode = FirstNode(&track->playList); entryNode;) {
            ListNode* next = NextNode(entryNode);
            auto* entry = reinterpret_cast<PlayListEntry*>(entryNode);
            if (entry->start == entry->end)
                RemoveObjectFromTrack(track, entry);
            entryNode = next;
        }
    }
}

} // namespace vistrel
