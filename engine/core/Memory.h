#pragma once
// Counted memory: every record and buffer of the engine is allocated by
// memory type (0 to 43), and one byte counter per type tells how much of each
// type is in use, so that the engine's memory can be inspected at run time.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vistrel {

/// Number of memory types and of byte counters (types 0 to 43).
constexpr int kMemTypeCount = 44;

/// Memory types with a fixed role. Every value from 0 to 43 is a valid type;
/// the ones not named here have no fixed role and are taken from callers.
enum MemType : int32_t {
    kMemEngineInfo = 0, ///< the engine state (cleared)
    kMemPlayListChunk = 1, ///< chunks of the play-list entry pool
    kMemPlayListPool = 2, ///< pool records of the play-list entry pool
    kMemBlockChunk = 3, ///< chunks of the block entry pool
    kMemBlockPool = 4, ///< pool records of the block entry pool
    kMemPageEntry = 5, ///< page entries (cleared)
    kMemPage = 6, ///< page memory
    kMemProjektInfo = 7, ///< project records and undo copies (cleared)
    kMemSampleInfo = 8, ///< track records (cleared)
    kMemSIExtension = 9, ///< file parts of file-backed tracks (cleared)
    kMemVPointer = 10, ///< sample pointers (cleared)
    kMemBlocks = 11, ///< memory of blocks of tracks held in memory
    kMemTemporary = 12, ///< temporary buffers of every subsystem
    kMemWaveBuffer = 13, ///< wave device buffers of playback and recording
    kMemWaveHeader = 14, ///< wave headers and per-buffer records
    kMemMidi = 16, ///< MIDI data (cleared)
    kMemGraphics = 17, ///< palette effects, drag images, title rendering
    kMemVideoCache = 19, ///< video frame buffers and caches
    kMemArrangerDrawing = 21, ///< drawing buffers of the arranger
    kMemPictureBlock = 22, ///< 88-byte picture blocks and video-effect plug-in data
    kMemCurveNode = 24, ///< nodes of automation curves
    kMemTitle = 25, ///< title data and title presets
    kMemRubberPool = 26, ///< pool records of the rubber-list pool
    kMemRubberChunk = 27, ///< chunks of the rubber-list pool
    kMemBeatAnalysis = 30, ///< buffers of beat analysis
    kMemObjectPlayback = 31, ///< per-object playback buffers
    kMemEffectBuffer = 32, ///< buffers of audio effects and exporters
    kMemVideoMonitor = 33, ///< offscreen buffers of the video monitor (cleared)
    kMemPeakPositionPool = 34, ///< pool records of the peak-position pool
    kMemPeakPositionChunk = 35, ///< chunks of the peak-position pool
    kMemCHeap = 36, ///< not allocated by type: bytes of CountedAlloc
    kMemDsp = 37, ///< buffers of the signal-processing engines (cleared)
    kMemPictureEffectTable = 38, ///< 768-byte per-object tables of the picture-effect panel
    kMemBeatAnalysisCleared = 39, ///< buffers of beat analysis (cleared)
    kMemBeatAnalysis2 = 40, ///< buffers of beat analysis
    kMemDib = 41, ///< bitmap data of the bitmap class
};

/// Allocates `size` bytes under memory type `type` and adds `size` to that
/// type's counter. Blocks of the types 0, 5, 7, 8, 9, 10, 16, 33, 37 and 39
/// are cleared to zero; all others hold undefined bytes.
/// Failure: a negative or zero size reports an internal error and returns
/// null; a failed allocation shows "No global memory in MyGlobalAllocMemPtr"
/// and returns null; in both cases no counter changes. A type outside 0..43
/// reports "Bad MemType" and still returns the block, uncounted.
/// Thread: any. Give the block back with MyGlobalFreeMem and the same size
/// and type.
void* MyGlobalAllocMemPtr(int32_t size, int32_t type);

/// Frees a block of MyGlobalAllocMemPtr and subtracts `size` from the
/// counter of `type` (the block records neither, so the caller passes them).
/// A negative size reports an internal error and frees nothing. A null
/// address reports an internal error, frees nothing, and still subtracts.
/// A type outside 0..43 reports "Bad MemType" (the block is still freed).
/// Thread: any.
void MyGlobalFreeMem(void* address, int32_t size, int32_t type);

/// The C heap's allocate and free, counted under type 36: CountedAlloc adds
/// `size`, CountedFree subtracts the size of the block it frees.
/// CountedAlloc returns null when the heap is exhausted (no counter change);
/// CountedFree(nullptr) does nothing. Thread: any.
void* CountedAlloc(size_t size);
void CountedFree(void* address);

/// The byte counter of `type`, or 0 for a type outside 0..43.
/// The counters serve diagnostics: they are updated without a lock of their
/// own, but each update is atomic.
int32_t MemTypeCounter(int32_t type);

/// A snapshot of all 44 counters, for the memory display.
std::array<int32_t, kMemTypeCount> MemTypeCounters();

/// True for the types whose blocks are cleared to zero on allocation.
bool IsClearedMemType(int32_t type);

/// The short name the memory display shows for `type` (UTF-8), or "" when
/// the type has none.
const char* MemTypeShortName(int32_t type);

} // namespace vistrel
