#pragma once
// The frames of video projects kept as thumbnails: per project 20 slots
// whose target times spread over the video (filled one per idle call), and
// one global list of thumbnails decoded for drawing (the engine state's
// video cache list), which drops its least recently used entry before a new
// one is added while it holds more than 300.
//
// Thumbnails are 24-bit packed pictures of memory type 19 at the global
// thumbnail height. Times are milliseconds into the video; stream times are
// the same instants in the stream's own units (frames: rate x ms / 1000,
// truncated), -1 when the stream gives no information.
//
// Thread: the user-interface thread.

#include "engine/core/Lists.h"
#include "imaging/PackedDIB.h"

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

constexpr int kVideoCacheSlots = 20;
/// Entries the thumbnail list holds before it starts dropping.
constexpr int32_t kMaxThumbnailEntries = 300;
/// Thumbnail width that means: derive it from the frame's aspect.
constexpr int32_t kThumbnailWidthFromAspect = int32_t(0x80000000u);

struct VideoCacheSlot {
    int32_t byteSize = 0; ///< header + pixels of the thumbnail
    PackedDIB* thumbnail = nullptr; ///< null while not decoded
    int32_t height = 0;
    int32_t width = 0;
    int32_t streamTime = -1;
    int32_t time = 0; ///< milliseconds
};

/// The cache of one video project (its `videoFrameCache`).
struct VideoFrameCache {
    VideoCacheSlot frames[kVideoCacheSlots];
};

/// One entry of the global thumbnail list (memory type 19).
struct ThumbnailEntry {
    ListNode node;
    ProjektInfo* project;
    int32_t byteSize;
    PackedDIB* thumbnail;
    int32_t height;
    int32_t width;
    int32_t streamTime;
    int32_t time; ///< milliseconds
    int64_t lastUse; ///< clock milliseconds
    int32_t useCount;
};

/// The project's cache, or null (not a video project, or not set up).
VideoFrameCache* ProjektFrameCache(const ProjektInfo* project);

/// Sets the 20 targets from the stream's end E (ms): slot 0 at 0, slots 1
/// to 18 on a step taken from the project's ruler when the video lasts more
/// than 20 frames (else E / 19), each one millisecond after its step, slot
/// 19 at E - 2. Nothing when the stream's end is unknown. Frees what the
/// slots held.
void InitVideoFrameCache(ProjektInfo* project);

/// Frees the 20 thumbnails (the targets stay) and the project's entries in
/// the thumbnail list.
void FreeVideoFrameCache(ProjektInfo* project);
/// FreeVideoFrameCache and the cache record itself.
void DeleteVideoFrameCache(ProjektInfo* project);

/// The frame of the video on screen at `ms` (the one whose time from its
/// start to the next frame's start holds `ms`); its thumbnail kept in the
/// slot whose interval holds `ms` when that slot is empty and its target
/// lies within `tolerance` stream units, else in the thumbnail list. The
/// full-size 24-bit frame (the reader's own or the scratch picture), valid
/// until the next frame is fetched; null when the stream gives none.
PackedDIB* GetVideoFrame(ProjektInfo* project, int64_t ms, int64_t tolerance);
/// GetVideoFrame at `us` microseconds.
PackedDIB* GetVideoFrameAtUs(ProjektInfo* project, int64_t us, int64_t tolerance);

/// The thumbnail of the project nearest to `streamTime` among its slots and
/// its list entries (a slot wins a tie), when within `tolerance`; null
/// otherwise. A list entry that is returned counts as used now.
PackedDIB* FindCachedFrame(ProjektInfo* project, int64_t streamTime, int64_t tolerance);

/// Decodes one missing slot of one video project of the wave-project list
/// (those with a reader and a first track of non-zero length). 1 when it
/// did, 0 when no slot was missing: the idle handler calls it while nothing
/// plays until it gives 0.
int32_t FillVideoFrameCacheOnIdle();

/// A thumbnail of `frame` at the global thumbnail height (memory type 19),
/// or null.
PackedDIB* MakeThumbnail(const PackedDIB* frame);

/// The global thumbnail size (72 and kThumbnailWidthFromAspect at start).
void SetThumbnailSize(int32_t height, int32_t width);
int32_t ThumbnailHeight();

/// The entries of the thumbnail list.
int32_t ThumbnailListCount();

/// The project's picture at time `ms` (slot 0 for a video: its first frame)
/// as slot 0 and that thumbnail; FreeVideoProjectThumbnail frees slot 0.
PackedDIB* GetVideoProjectThumbnail(ProjektInfo* project);
void FreeVideoProjectThumbnail(ProjektInfo* project);

/// Frees the scratch picture kept for frames of other depths (at exit).
void FreeVideoScratchPicture();

/// `ms` in the stream units of the project's reader, -1 without a reader or
/// rate.
int32_t MsToStreamUnits(ProjektInfo* project, int64_t ms);

} // namespace vistrel
