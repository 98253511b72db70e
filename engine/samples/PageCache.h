#pragma once
// The page cache of file-backed tracks: attaching pages to the blocks that
// sample pointers stand on, the replacement order, writing dirty pages back
// in runs, flushing a track's pages, and the positioned file I/O of a track's
// samples.
//
// Physical positions are bytes of the in-memory format; a 24-bit track keeps
// 4-byte floats in memory and 3-byte samples in its file, an 8-bit track
// signed bytes in memory and unsigned ones in its file.
//
// Thread: the user-interface thread and the audio refill. Every operation
// here holds the cache's own lock (PageCacheLock) for its duration; it is
// taken before the list lock, never after it.

#include <cstdint>
#include <mutex>

namespace vistrel {

struct BlockEntry;
struct PageEntry;
struct ProjektInfo;
struct SampleInfo;
struct VPointer;

/// The page cache's lock. Re-entrant. Code that changes a file track's
/// blocks holds it around the change.
std::recursive_mutex& PageCacheLock();

/// Attaches the memory of the pointer's current block: nothing for a block
/// that owns its memory; else the page that holds the block, or a page from
/// GetPageForPointer filled from the file (not read for a block with the
/// overwrite flag). Use count plus 1; the pointer's mode is OR-ed into the
/// page flags. 1, or 0 ("No BP in AllocPage", "No GetPage in AllocPage", or
/// a failed read: the page is then cleared and attached to nothing).
int AllocPage(VPointer* pointer);

/// Releases the pointer's hold on its block's page; when the use count
/// falls to 0 the page is stamped with the page clock, which advances.
void FreePage(VPointer* pointer);

/// The page that holds the pointer's block, or null.
PageEntry* FindthisPage(const VPointer* pointer);
/// The page that holds `block` of `track` (same owner, first and end
/// sample), or null.
PageEntry* FindPageOfBlock(const SampleInfo* track, const BlockEntry* block);

/// A page to fill: a free page, a new one below the limit, the least
/// recently used idle page (its dirty run written first), or a new page
/// beyond the limit. Null only when no memory can be had.
PageEntry* GetPageForPointer();

/// Writes one page to its track's file. 1, or 0 with the page still dirty
/// ("No PageEntry in WritePage", "WritePosition in WritePage").
int WritePage(PageEntry* page);
/// Writes the page with the idle dirty pages of its track that adjoin it in
/// the file, in ascending file order. 1, or 0 at the first failed write.
int WritePageRun(PageEntry* page);

/// Writes every dirty page of a file track, then completes its header. 1 or 0.
int WriteAllPagesForSI(ProjektInfo* project, SampleInfo* track);
/// WriteAllPagesForSI on every track of `project` and on every track's
/// first overview level; nothing (1) when the project's no-write-back bit is
/// set. Every track is tried; 1 when all were written, 0 for a null project
/// or when one failed.
int WriteAllPagesForProjekt(ProjektInfo* project);
/// Makes every page of a track free. 0 at the first dirty page ("Page not
/// written in FreeAllPagesForSI"), leaving the pages behind it as they are.
int FreeAllPagesForSI(SampleInfo* track);
/// Makes every idle page of a track free, dirty or not: their unwritten
/// samples are dropped. For a track about to be freed whose pages are not to
/// be (or could not be) written, so that no page is left owned by a freed
/// track.
void DiscardAllPagesForSI(SampleInfo* track);

/// Called after every page written to its file, in the order of the writes;
/// null (the default) calls nothing. For tests and diagnostics.
using PageWriteObserver = void (*)(const PageEntry& page);
void SetPageWriteObserver(PageWriteObserver observer);

/// Reads `bytes` in-memory bytes at `physicalPosition` from the track's file
/// into `buffer` (24-bit samples become floats). 1 or 0.
int ReadSampleData(SampleInfo* track, void* buffer, int64_t bytes, int64_t physicalPosition);
/// Writes them (with `pack`, 24-bit floats become 3-byte samples). 1 or 0.
int WriteSampleData(SampleInfo* track, void* buffer, int64_t bytes, int64_t physicalPosition, bool pack);
/// Seeks to the data offset plus `filePosition` and reads (mode 1) or writes
/// (mode 2) `bytes`. 1 when all were transferred; a memory track gives 1
/// without a transfer ("SI is MEM_RAM  MovePosition").
int MovePosition(SampleInfo* track, void* buffer, int64_t bytes, int64_t filePosition, int mode);
/// Reads raw bytes at `offset` behind the data offset, straight from the
/// file and past the cache (which must hold none of them changed). 1 when
/// all were read; 0 without a report when the file ends first.
int ReadSampleFileAt(SampleInfo* track, void* buffer, int64_t offset, int64_t bytes);
/// Writes raw bytes at `offset` behind the data offset. 1 or 0.
int WriteSampleFileAt(SampleInfo* track, const void* buffer, int64_t offset, int64_t bytes, bool report);

/// The float of a 24-bit sample and back: the three bytes as the upper 24
/// bits of an int32 times 2^-31 + 2^-54; packing rounds to the nearest
/// sample and clips, so that unpack then pack gives the bytes back.
float Unpack24(const uint8_t* bytes);
void Pack24(float value, uint8_t* bytes);

} // namespace vistrel
