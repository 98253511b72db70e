/*
 * Keeps stretches of track files in memory as shared pages and moves their bytes to and from disk,
 * converting 8-bit and packed 24-bit samples on the way. AllocPage finds or loads the page for a
 * pointer's block and counts a use; FreePage gives that use back, and an idle page keeps its
 * samples until GetPageForPointer reuses it. Dirty pages go out through WritePage, then
 * WriteSampleData and MovePosition. A track's pages must be written before FreeAllPagesForSI lets
 * them go. One recursive lock guards the page list and the seek-and-transfer pairs on the file
 * handles.
 */
#include "engine/samples/PageCache.h"

#include "engine/samples/BlockEntry.h"
#include "engine/core/EngineState.h"
#include "engine/core/FileIO.h"
#include "engine/core/Memory.h"
#include "engine/core/Messages.h"
#include "engine/samples/PageEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/TrackFiles.h"
#include "engine/samples/VPointer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace vistrel {

namespace {

    // Pages are shared by the user-interface thread and the audio refill, and
    // so is the file handle of each track; one lock covers both, so that a
    // page is never filled from a file that another thread is seeking.
    using Guard = std::lock_guard<std::recursive_mutex>;

    PageEntry* AsPage(ListNode* node) { return reinterpret_cast<PageEntry*>(node); }

    // Linear search in list order; null when nothing matches or there is no engine. It takes no
    // lock itself, so the caller must hold PageCacheLock.
    template <typename Visit> PageEntry* FirstPage(Visit&& matches)
    {
        EngineInfo* engine = Engine();
        if (!engine)
            return nullptr;
        for (ListNode* node = FirstNode(&engine->pages); node; node = NextNode(node))
            if (matches(*AsPage(node)))
                return AsPage(node);
        return nullptr;
    }

    // The file holds unsigned bytes, memory signed ones; both directions are
    // the same flip of the top bit.
    void FlipSign8(void* memory, int64_t bytes)
    {
        // The subtraction wraps modulo 256: file byte 128 (silence) becomes 0, 255 becomes 127,
        // and 0 becomes 128, which reads as -128 when signed. Applying it twice restores the data.
        auto* p = static_cast<uint8_t*>(memory);
        for (int64_t i = 0; i < bytes; ++i)
            p[i] = uint8_t(p[i] - 128);
    }

    bool IsEightBit(const SampleInfo* track) { return track && track->memBytesPerSample == 1; }
    bool IsPacked24(const SampleInfo* track)
    {
        return track && track->fileBytesPerSample == 3 && track->memBytesPerSample == 4;
    }

    // Finds the page of the same track whose byte range touches this one, ending at its start
    // (`before`) or starting at its end. Pages in use are passed over, as their holders may still
    // be changing them.
    PageEntry* IdleDirtyNeighbour(const PageEntry& page, bool before)
    {
        return FirstPage([&](const PageEntry& p) {
            return &p != &page && p.useCount == 0 && (p.flags & kPageDirty) && p.owner == page.owner
                && (before ? p.physicalEnd == page.physicalStart : p.physicalStart == page.physicalEnd);
        });
    }

    // Recurses to the earliest page of the run and writes while returning, so the file is written
    // in ascending order. A failure stops the pages after it from being written.
    int WriteRunBackward(PageEntry* page)
    {
        if (PageEntry* previous = IdleDirtyNeighbour(*page, true))
            if (!WriteRunBackward(previous))
                return 0;
        return WritePage(page);
    }

    PageWriteObserver s_writeObserver = nullptr;

    // The float with the bit pattern 0x30000001: 2^-31 + 2^-54.
    const float kUnpack24Factor = std::bit_cast<float>(uint32_t(0x30000001));

} // namespace

// The lock is recursive because its holders call each other: AllocPage, for example, keeps it
// through FindthisPage, GetPageForPointer and MovePosition, which take it again.
std::recursive_mutex& PageCacheLock()
{
    static std::recursive_mutex lock;
    return lock;
}

float Unpack24(const uint8_t* bytes)
{
    // The three bytes go into the top of the word, so bit 23 of the sample lands on the sign bit
    // and no separate sign extension is needed. Bytes 00 00 40 give 2^30, which the factor turns
    // into 0.5 + 2^-24.
    auto const word = int32_t(uint32_t(bytes[0]) << 8 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 24);
    return float(word) * kUnpack24Factor;
}

void Pack24(float value, uint8_t* bytes)
{
    // The unpacking factor is 2^-31 times (1 + 2^-23); dividing it out again
    // in double precision and rounding gives every 24-bit sample back exactly.
    double const scaled = double(value) * 8388608.0 / (1.0 + 1.0 / 8388608.0);
    // Clamping comes before the rounding, so lrint only sees values that fit 24 bits. NaN fails
    // both comparisons and stays 0. The 0.5 + 2^-24 from Unpack24 scales to 4194304, or 0x400000,
    // and is stored low byte first as 00 00 40 again.
    int32_t sample = 0;
    if (scaled >= 8388607.0)
        sample = 8388607;
    else if (scaled <= -8388608.0)
        sample = -8388608;
    else if (!std::isnan(scaled))
        sample = int32_t(std::lrint(scaled));
    bytes[0] = uint8_t(sample);
    bytes[1] = uint8_t(sample >> 8);
    bytes[2] = uint8_t(sample >> 16);
}

PageEntry* FindthisPage(const VPointer* pointer)
{
    if (!pointer || !pointer->block)
        return nullptr;
    return FindPageOfBlock(pointer->track, pointer->block);
}

// Matches by track and exact sample range rather than by the block's page link, so a page left
// idle is found again even when another block entry now covers the same range.
PageEntry* FindPageOfBlock(const SampleInfo* track, const BlockEntry* block)
{
    Guard guard(PageCacheLock());
    return FirstPage([&](const PageEntry& p) {
        return p.owner == track && p.firstSample == block->firstSample && p.endSample == block->endSample;
    });
}

// Tries in turn an idle page without owner, a new entry, and the idle page released longest ago.
// The page returned may still carry its former owner and range; AllocPage replaces them while
// holding the lock.
PageEntry* GetPageForPointer()
{
    Guard guard(PageCacheLock());
    EngineInfo* engine = Engine();
    if (!engine)
        return nullptr;
    if (PageEntry* free = FirstPage([](const PageEntry& p) { return p.useCount == 0 && !p.owner; }))
        return free;
    if (PageEntry* fresh = AllocPageEntry(false))
        return fresh;
    PageEntry* oldest = nullptr;
    for (ListNode* node = FirstNode(&engine->pages); node; node = NextNode(node)) {
        PageEntry* p = AsPage(node);
        // Stamps are handed out on release, so the lowest one is the least recently used: of idle
        // pages stamped 7, 3 and 5, the one with 3 is taken.
        if (p->useCount == 0 && p->stamp < engine->pageClock && (!oldest || p->stamp < oldest->stamp))
            oldest = p;
    }
    if (!oldest)
        return AllocPageEntry(true);
    // Unsaved samples must reach the file before the page is reused. If that write fails, the page
    // is left as it is and another entry is requested instead.
    if ((oldest->flags & kPageDirty) && !WritePageRun(oldest))
        return AllocPageEntry(true);
    return oldest;
}

// The pointer must already stand on a block. Each success on a block that maps to a file adds one
// use, to be returned by FreePage; a block with its own memory has no page and is not counted.
int AllocPage(VPointer* pointer)
{
    if (!pointer) {
        InternalError("No BP in AllocPage", __FILE__, __LINE__);
        return 0;
    }
    BlockEntry* block = pointer->block;
    if (block->flags & kBlockOwnsMemory)
        return 1;
    Guard guard(PageCacheLock());
    SampleInfo* track = pointer->track;
    PageEntry* page = FindthisPage(pointer);
    if (!page) {
        page = GetPageForPointer();
        if (!page) {
            InternalError("No GetPage in AllocPage", __FILE__, __LINE__);
            return 0;
        }
        // A block about to be overwritten whole skips the disk read, so until it is filled the
        // page holds whatever was there before.
        if (!(block->flags & kBlockOverwrite)) {
            if (!ReadSampleData(track, page->memory, block->size, block->physicalStart)) {
                // A failed read must not leave the page holding another
                // block's samples under this block's name: written back
                // later, they would land over the real data.
                std::memset(page->memory, 0, size_t(page->size));
                // Without an owner the page matches no block, and GetPageForPointer can hand it
                // out as free once it is idle.
                page->owner = nullptr;
                page->flags &= ~kPageDirty;
                page->block = nullptr;
                return 0;
            }
            if (IsEightBit(track))
                FlipSign8(page->memory, block->size);
        }
        // The page takes its new identity only after the load has succeeded, because later lookups
        // trust the owner and sample range to describe its contents.
        page->owner = track;
        page->firstSample = block->firstSample;
        page->endSample = block->endSample;
        page->physicalStart = block->physicalStart;
        page->physicalEnd = block->physicalEnd;
    }
    page->block = block;
    block->page = page;
    block->memory = page->memory;
    ++page->useCount;
    // Mode bits add up over all pointers that use the page and outlast them; a reader joining
    // later does not clear a dirty mark.
    page->flags |= pointer->mode;
    return 1;
}

void FreePage(VPointer* pointer)
{
    if (!pointer) {
        InternalError("No BP in FreePage", __FILE__, __LINE__);
        return;
    }
    BlockEntry* block = pointer->block;
    if (!block || (block->flags & kBlockOwnsMemory) || !block->page)
        return;
    Guard guard(PageCacheLock());
    PageEntry* page = block->page;
    // Only the last user's release stamps the page, which makes it a candidate for reuse. Owner
    // and samples stay, so a quick return to the block needs no read.
    if (--page->useCount == 0) {
        if (EngineInfo* engine = Engine())
            page->stamp = engine->pageClock++;
    }
}

int WritePage(PageEntry* page)
{
    if (!page) {
        InternalError("No PageEntry in WritePage", __FILE__, __LINE__);
        return 0;
    }
    Guard guard(PageCacheLock());
    // The length comes from the byte range, not the page size, so a short last block writes no
    // bytes beyond its own end.
    int64_t const bytes = page->physicalEnd - page->physicalStart;
    bool const eightBit = IsEightBit(page->owner);
    if (eightBit)
        FlipSign8(page->memory, bytes);
    int const ok = WriteSampleData(page->owner, page->memory, bytes, page->physicalStart, true);
    // Flipped back whether or not the write worked, since the page stays in the cache and its
    // readers expect signed samples.
    if (eightBit)
        FlipSign8(page->memory, bytes);
    if (!ok) {
        InternalError("WritePosition in WritePage", __FILE__, __LINE__);
        return 0;
    }
    // Reached only after a successful write; on failure the page stays dirty and can be written
    // again.
    page->flags &= ~kPageDirty;
    // The file now holds this block's samples, so a later load has to read them instead of
    // skipping the read.
    if (page->block)
        page->block->flags &= ~kBlockOverwrite;
    if (s_writeObserver)
        s_writeObserver(*page);
    return 1;
}

// Writes the page together with the idle dirty pages adjoining it, in file order. With pages at
// bytes 0-100, 100-200 and 200-300, a call for the middle one writes the first, then itself, then
// the last.
int WritePageRun(PageEntry* page)
{
    if (!page)
        return WritePage(page);
    Guard guard(PageCacheLock());
    if (PageEntry* previous = IdleDirtyNeighbour(*page, true))
        if (!WriteRunBackward(previous))
            return 0;
    if (!WritePage(page))
        return 0;
    for (PageEntry* last = page; PageEntry* next = IdleDirtyNeighbour(*last, false); last = next)
        if (!WritePage(next))
            return 0;
    return 1;
}

int WriteAllPagesForSI(ProjektInfo* project, SampleInfo* track)
{
    if (!track) {
        InternalError("No SI in WriteAllPagesForSI", __FILE__, __LINE__);
        return 0;
    }
    if (!track->extension)
        return 1;
    Guard guard(PageCacheLock());
    if (EngineInfo* engine = Engine()) {
        for (ListNode* node = FirstNode(&engine->pages); node; node = NextNode(node)) {
            PageEntry* page = AsPage(node);
            if (page->owner != track)
                continue;
            if (page->useCount != 0) {
                InternalError("Page used in WriteAllPagesForSI", __FILE__, __LINE__);
                continue;
            }
            // A run may also write pages further down the list; they are no longer dirty when the
            // loop reaches them and are not written twice.
            if ((page->flags & kPageDirty) && !WritePageRun(page))
                return 0;
        }
    }
    // Header and flush follow the pages, and are skipped when a page could not be written.
    UpdateWaveHeader(project, track, -1);
    if (track->extension->file)
        win::mmioFlush(track->extension->file);
    return 1;
}

int WriteAllPagesForProjekt(ProjektInfo* project)
{
    if (!project)
        return 0;
    if (project->projektFlags & kProjektNoWriteBack)
        return 1;
    int result = 1;
    for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node)) {
        auto* track = reinterpret_cast<SampleInfo*>(node);
        // One track's failure must not keep the others' pages from the disk.
        if (!WriteAllPagesForSI(project, track))
            result = 0;
        if (track->overview && !WriteAllPagesForSI(project, track->overview))
            result = 0;
    }
    return result;
}

// Detaches the track's idle pages so they can be reused. A dirty page ends the call with 0, and
// pages earlier in the list are already detached by then.
int FreeAllPagesForSI(SampleInfo* track)
{
    if (!track) {
        InternalError("No SI in FreeAllPagesForSI", __FILE__, __LINE__);
        return 0;
    }
    Guard guard(PageCacheLock());
    if (EngineInfo* engine = Engine()) {
        for (ListNode* node = FirstNode(&engine->pages); node; node = NextNode(node)) {
            PageEntry* page = AsPage(node);
            if (page->owner != track)
                continue;
            if (page->useCount != 0) {
                InternalError("Page used in FreeAllPagesForSI", __FILE__, __LINE__);
                continue;
            }
            if (page->flags & kPageDirty) {
                InternalError("Page not written in FreeAllPagesForSI", __FILE__, __LINE__);
                return 0;
            }
            page->owner = nullptr;
            page->block = nullptr;
        }
    }
    return 1;
}

// Unlike FreeAllPagesForSI, this drops unsaved changes without writing or reporting them. Pages in
// use are left alone.
void DiscardAllPagesForSI(SampleInfo* track)
{
    if (!track)
        return;
    Guard guard(PageCacheLock());
    if (EngineInfo* engine = Engine()) {
        for (ListNode* node = FirstNode(&engine->pages); node; node = NextNode(node)) {
            PageEntry* page = AsPage(node);
            if (page->owner != track || page->useCount != 0)
                continue;
            page->flags &= ~kPageDirty;
            page->owner = nullptr;
            page->block = nullptr;
        }
    }
}

// Holds one observer at a time; null turns it off. WritePage calls it after each successful write,
// with the page lock held.
void SetPageWriteObserver(PageWriteObserver observer) { s_writeObserver = observer; }

// Sizes and positions are given in the in-memory format. For packed 24-bit tracks both shrink to
// three quarters: 4096 bytes at 8192 become 3072 file bytes at 6144, read to offset 1024 of the
// buffer.
int ReadSampleData(SampleInfo* track, void* buffer, int64_t bytes, int64_t physicalPosition)
{
    if (!IsPacked24(track))
        return MovePosition(track, buffer, bytes, physicalPosition, 1);
    // The 3-byte samples are read into the last three quarters of the buffer
    // and widened front to back: sample i is read from 3i past that point
    // before 4-byte sample i is written at 4i, which never reaches it.
    int64_t const fileBytes = bytes / 4 * 3;
    auto* out = static_cast<uint8_t*>(buffer);
    uint8_t* in = out + (bytes - fileBytes);
    if (!MovePosition(track, in, fileBytes, physicalPosition / 4 * 3, 1))
        return 0;
    for (int64_t i = 0; i < bytes / 4; ++i) {
        // The bytes are copied out first because source and target overlap near the end: in a
        // 4096-byte buffer the last sample is read from 4093 and written at 4092.
        uint8_t const sample[3] = { in[3 * i], in[3 * i + 1], in[3 * i + 2] };
        float const value = Unpack24(sample);
        std::memcpy(out + 4 * i, &value, 4);
    }
    return 1;
}

// With `pack` off, the bytes and position go to the file unchanged, so they must already be in
// file format. Packing uses a temporary buffer, which leaves the caller's float samples intact.
int WriteSampleData(SampleInfo* track, void* buffer, int64_t bytes, int64_t physicalPosition, bool pack)
{
    if (!pack || !IsPacked24(track))
        return MovePosition(track, buffer, bytes, physicalPosition, 2);
    int64_t const fileBytes = bytes / 4 * 3;
    auto* packed = static_cast<uint8_t*>(MyGlobalAllocMemPtr(int32_t(fileBytes + 1), kMemTemporary));
    if (!packed)
        return 0;
    auto const* in = static_cast<const uint8_t*>(buffer);
    for (int64_t i = 0; i < bytes / 4; ++i) {
        float value;
        std::memcpy(&value, in + 4 * i, 4);
        Pack24(value, packed + 3 * i);
    }
    int const ok = MovePosition(track, packed, fileBytes, physicalPosition / 4 * 3, 2);
    MyGlobalFreeMem(packed, int32_t(fileBytes + 1), kMemTemporary);
    return ok;
}

// Mode 1 reads and mode 2 writes, at a position counted from the start of the sample data. A track
// held in memory is reported but gives 1, with the buffer untouched.
int MovePosition(SampleInfo* track, void* buffer, int64_t bytes, int64_t filePosition, int mode)
{
    if (!track) {
        InternalError("No SampleInfo in ReadPosition", __FILE__, __LINE__);
        return 0;
    }
    if (track->sampleFlags & kSampleInMemory) {
        InternalError("SI is MEM_RAM  MovePosition", __FILE__, __LINE__);
        return 1;
    }
    SIExtension* ext = track->extension;
    if (!ext) {
        InternalError("No SI-Extension in MovePosition", __FILE__, __LINE__);
        return 0;
    }
    if (!ext->file) {
        InternalError("No FilePointer in MovePosition", __FILE__, __LINE__);
        return 0;
    }
    Guard guard(PageCacheLock());
    int64_t const target = ext->dataOffset + filePosition;
    if (filePosition < 0 || MioSeek(ext->file, target, 1) != target) {
        MessageBoxText("SeekError in MovePosition");
        return 0;
    }
    int64_t done = -1;
    if (mode == 1)
        done = MioRead(ext->file, buffer, bytes, ext->path, true);
    else if (mode == 2) {
        // Set before the write, so the mark stands even if the write fails partway.
        ext->samplesWritten = 1;
        done = MioWrite(ext->file, buffer, bytes, ext->path, true);
    }
    // A short transfer counts as failure: 3000 of 4096 bytes gives 0.
    return done == bytes ? 1 : 0;
}

// Reads raw file bytes with no sign flip or widening, and does not look at cached pages, so
// changes still waiting in a dirty page are not seen.
int ReadSampleFileAt(SampleInfo* track, void* buffer, int64_t offset, int64_t bytes)
{
    if (!track || !track->extension || !track->extension->file || offset < 0)
        return 0;
    Guard guard(PageCacheLock());
    SIExtension* ext = track->extension;
    int64_t const target = ext->dataOffset + offset;
    if (MioSeek(ext->file, target, 1) != target)
        return 0;
    return MioRead(ext->file, buffer, bytes, ext->path, false) == bytes ? 1 : 0;
}

// Writes raw bytes past the cache. A cached page over the same range is not updated, and if dirty
// it will overwrite these bytes when it is written back.
int WriteSampleFileAt(SampleInfo* track, const void* buffer, int64_t offset, int64_t bytes, bool report)
{
    if (!track || !track->extension || !track->extension->file)
        return 0;
    Guard guard(PageCacheLock());
    SIExtension* ext = track->extension;
    int64_t const target = ext->dataOffset + offset;
    if (MioSeek(ext->file, target, 1) != target)
        return 0;
    ext->samplesWritten = 1;
    return MioWrite(ext->file, buffer, bytes, ext->path, report) == bytes ? 1 : 0;
}

} // namespace vistrel
