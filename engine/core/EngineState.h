#pragma once
// The single engine state: the free lists of the record pools, the lists of
// open projects, the page cache, the event queues and a few engine-wide
// values. Created by InitEngine at start-up and freed by ExitEngine at exit.

#include "engine/core/Lists.h"
#include "platform/win/Sync.h"

#include <cstdint>

namespace vistrel {

class CFlagSet;
struct PlayListEntry;
struct ProjektInfo;

/// One chunk of a record pool (memory type of its pool).
struct PoolInfo {
    ListNode node; ///< links in the pool's chunk list
    void* memory; ///< the chunk's records
    void* end; ///< just past the chunk's end
};

/// The engine state (memory type 0, cleared on allocation). Each list is a
/// header directly followed by its count.
struct EngineInfo {
    ListHeader blockPools; ///< PoolInfo records of the block entry pool
    int32_t blockPoolCount;
    ListHeader freeBlocks; ///< free block entries
    int32_t freeBlockCount;
    ListHeader playListPools; ///< PoolInfo records of the play-list entry pool
    int32_t playListPoolCount;
    ListHeader freePlayListEntries;
    int32_t freePlayListEntryCount;
    ListHeader rubberPools; ///< PoolInfo records of the curve point pool
    int32_t rubberPoolCount;
    ListHeader freeRubberEntries;
    int32_t freeRubberEntryCount;
    ListHeader peakPositionPools; ///< PoolInfo records of the event pool
    int32_t peakPositionPoolCount;
    ListHeader freePeakPositionEntries;
    int32_t freePeakPositionEntryCount;
    ListHeader waveProjekts; ///< open wave projects (kind 1)
    int32_t waveProjektCount;
    ProjektInfo* activeSourceProjekt; ///< the current source of insertions
    ListHeader slideshows; ///< open slideshows (kind 2)
    int32_t slideshowCount;
    ListHeader pages; ///< PageEntry records of the page cache
    int32_t pageCount;
    int32_t pageLimit; ///< 8; exceeded only when forced
    int32_t pageClock; ///< stamp source of the least-recently-used order
    int32_t stripHeight; ///< pixels, 22
    ListHeader positionQueue; ///< play-position events (PeakPositionListEntry)
    int32_t positionQueueCount;
    ListHeader peakQueue; ///< peak events (PeakPositionListEntry)
    int32_t peakQueueCount;
    int32_t playbackState[16]; ///< owned by audio playback
    int32_t waveInDeviceCount; ///< as counted at start
    int32_t waveOutDeviceCount;
    int32_t playbackState2[3]; ///< owned by audio playback
    CFlagSet* keySetA; ///< keys that need the picture-effect stage
    CFlagSet* keySetB; ///< keys of the object picture effects
    ListHeader videoCache; ///< cached video entries of the picture subsystem
    int32_t videoCacheCount;
    PlayListEntry* lastInsertedEntry; ///< the object insertion placed last
    ListHeader storyboardClipboard; ///< storyboard move records
    int32_t storyboardClipboardCount;
    int64_t pictureVideoWords[4]; ///< used by the picture and video subsystems
    int32_t videoStretchThreshold; ///< "VideoRenderStretchThreshold", 11
    int32_t defaultArrangerMode; ///< of new slideshows, 3
    int32_t recordingWord; ///< used by recording and range editing
    int32_t progressOn; ///< a status-line progress runs (StartPointerProgress .. EndProgress)
    int64_t progressStart; ///< range of the engine's own progress record (StartProgress)
    int64_t progressEnd;
};

/// Start values.
constexpr int32_t kDefaultPageLimit = 8;
constexpr int32_t kDefaultStripHeight = 22;
constexpr int32_t kDefaultVideoStretchThreshold = 11;
constexpr int32_t kDefaultArrangerMode = 3;
/// Pages the cache keeps when no project is open.
constexpr int32_t kSparePages = 2;

/// The engine state, or null while there is none. Thread: any.
EngineInfo* Engine();

/// Builds the engine state, its empty lists, key sets and first two pages,
/// and publishes it. Gives 1 on success, 0 when the state or one of the two
/// pages cannot be allocated (after a page failure the state stays
/// published). Called once at start-up, before the program settings are
/// read. Thread: the user-interface thread.
int InitEngine();

/// Frees the pages, the key sets, the pool chunks and the engine state; the
/// engine pointer becomes null. Call after every project is closed and no
/// pooled record is in use any more. Nothing without an engine state.
/// Thread: the user-interface thread.
void ExitEngine();

/// The engine lock: held by the audio refill while it reads a playing
/// project, and taken by every change that rebuilds a project under it
/// (undo and redo, object removal, preset application). Re-entrant; exists
/// before any engine state and is never destroyed. Thread: any.
win::CriticalSection& EngineLock();

/// When no wave project and no slideshow is open, frees pages from the head
/// of the page list until two remain; nothing otherwise.
/// Thread: the user-interface thread.
void ReleaseSparePages();

} // namespace vistrel
