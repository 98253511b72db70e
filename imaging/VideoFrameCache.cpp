/*
 * Keeps small 24-bit pictures of video frames in two stores: a fixed row of slots per project,
 * spread over the length of the video, and one engine-wide list shared by the projects, from which
 * the least recently used entry is dropped. A request for a frame goes to the reader, is brought
 * to 24 bits and leaves a thumbnail in its empty slot or else in the list; idle time fills the
 * slots still empty. Look-ups search both stores by stream units, not milliseconds. The slots
 * exist only after InitVideoFrameCache, which needs a reader that can tell where the video ends;
 * without them the list alone is used.
 */
#include "imaging/VideoFrameCache.h"

#include "editing/Rud4Doc.h"
#include "engine/core/EngineState.h"
#include "engine/core/Memory.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "imaging/Scaling.h"
#include "imaging/VideoProjects.h"
#include "imaging/VideoReader.h"
#include "imaging/Warp.h"
#include "platform/Clock.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vistrel {

namespace {

int32_t s_thumbnailHeight = 72;
int32_t s_thumbnailWidth = kThumbnailWidthFromAspect;
// One picture shared by all projects, so each conversion overwrites the result of the one before.
PackedDIB* s_scratch = nullptr;

int32_t ThumbnailBytes(const PackedDIB* thumbnail)
{
    // 40 bytes of header plus the padded rows: 96 x 72 gives 40 + 288 * 72 = 20776.
    return thumbnail ? int32_t(40 + DIBRowStride(DIBWidth(thumbnail), 24) * std::abs(DIBHeight(thumbnail))) : 0;
}

// A 24-bit picture of the frame: the frame itself, or the scratch picture
// (reallocated when the size changes) holding it scaled to 24 bits.
PackedDIB* ToRGB24Scratch(PackedDIB* frame)
{
    if (!frame || DIBBitCount(frame) == 24)
        return frame;
    int32_t const w = DIBWidth(frame);
    int32_t const h = std::abs(DIBHeight(frame));
    if (!s_scratch || DIBWidth(s_scratch) != w || DIBHeight(s_scratch) != h) {
        // The old picture goes before the new one is allocated, so pointers to it handed out
        // earlier end here.
        FreeVideoScratchPicture();
        if (!AllocPackedDIB(s_scratch, w, h, 24, kMemVideoCache))
            return nullptr;
    }
    if (!StretchDIBTo24(frame, s_scratch, 0, 0, w, h))
        return nullptr;
    return s_scratch;
}

// The slot must be empty, since its old pointer is overwritten and not freed. When no thumbnail
// can be made the slot stays empty, and a later request or idle call may try again.
void FillSlot(VideoCacheSlot& slot, const PackedDIB* frame)
{
    PackedDIB* thumbnail = MakeThumbnail(frame);
    if (!thumbnail)
        return;
    slot.thumbnail = thumbnail;
    slot.byteSize = ThumbnailBytes(thumbnail);
    slot.width = DIBWidth(thumbnail);
    slot.height = DIBHeight(thumbnail);
}

// Leaves time and streamTime alone, so the slot keeps its place in the video and can be filled
// again.
void FreeSlot(VideoCacheSlot& slot)
{
    if (slot.thumbnail)
        FreePackedDIB(slot.thumbnail, kMemVideoCache);
    slot.thumbnail = nullptr;
    slot.byteSize = 0;
    slot.width = slot.height = 0;
}

// Holds only while the node lies at the very start of ThumbnailEntry.
ThumbnailEntry* CacheAsEntry(ListNode* node) { return reinterpret_cast<ThumbnailEntry*>(node); }

void DeleteEntry(EngineInfo& engine, ThumbnailEntry* entry)
{
    RemoveNode(&entry->node, &engine.videoCacheCount);
    if (entry->thumbnail)
        FreePackedDIB(entry->thumbnail, kMemVideoCache);
    MyGlobalFreeMem(entry, sizeof(ThumbnailEntry), kMemVideoCache);
}

void AddThumbnail(ProjektInfo* project, const PackedDIB* frame, int64_t ms)
{
    EngineInfo* engine = Engine();
    if (!engine)
        return;
    // Tested before the new entry is added, so the list can settle at kMaxThumbnailEntries + 1:
    // one goes out, one comes in.
    if (engine->videoCacheCount > kMaxThumbnailEntries) {
        ThumbnailEntry* oldest = nullptr;
        for (ListNode* n = FirstNode(&engine->videoCache); n; n = NextNode(n))
            if (!oldest || CacheAsEntry(n)->lastUse <= oldest->lastUse)
                oldest = CacheAsEntry(n);
        if (oldest)
            DeleteEntry(*engine, oldest);
    }
    PackedDIB* thumbnail = MakeThumbnail(frame);
    if (!thumbnail)
        return;
    auto* entry = static_cast<ThumbnailEntry*>(MyGlobalAllocMemPtr(sizeof(ThumbnailEntry), kMemVideoCache));
    if (!entry) {
        FreePackedDIB(thumbnail, kMemVideoCache);
        return;
    }
    // The block is raw memory, so the entry is constructed in place to give its fields their
    // defaults.
    new (entry) ThumbnailEntry {};
    entry->project = project;
    entry->byteSize = ThumbnailBytes(thumbnail);
    entry->thumbnail = thumbnail;
    entry->width = DIBWidth(thumbnail);
    entry->height = DIBHeight(thumbnail);
    entry->time = int32_t(ms);
    entry->streamTime = MsToStreamUnits(project, ms);
    entry->lastUse = ClockMillisecondsSince1970();
    AddTail(&engine->videoCache, &entry->node, &engine->videoCacheCount);
}

// The slot whose interval holds `ms`: slot 0 up to below (time of slot 1) - 1,
// each later slot from (its time) - 1 on.
int SlotIndexOf(const VideoFrameCache& cache, int64_t ms)
{
    // Searching from the end finds the latest slot that has begun, which needs ascending times.
    // With slots at 0, 1001 and 2001, 999 ms belongs to slot 0 and 1000 ms to slot 1. Anything
    // before slot 1, negative times too, falls to slot 0.
    for (int k = kVideoCacheSlots - 1; k >= 1; --k)
        if (ms >= int64_t(cache.frames[k].time) - 1)
            return k;
    return 0;
}

} // namespace

VideoFrameCache* ProjektFrameCache(const ProjektInfo* project)
{
    return project ? static_cast<VideoFrameCache*>(project->videoFrameCache) : nullptr;
}

// Counts whole frames, rounded toward zero: at 25 frames a second, 1990 ms is 49.75 and gives 49.
// Returns -1 when there is no reader, no info or no positive rate.
int32_t MsToStreamUnits(ProjektInfo* project, int64_t ms)
{
    VideoFrameReader* reader = ProjektVideoReader(project);
    VideoReaderInfo info;
    if (!reader || !reader->GetInfo(info) || !(info.framesPerSecond > 0.0))
        return -1;
    return int32_t(info.framesPerSecond * double(ms) * 0.001);
}

void InitVideoFrameCache(ProjektInfo* project)
{
    VideoFrameReader* reader = ProjektVideoReader(project);
    VideoReaderInfo info;
    int64_t end = 0;
    // Leaves before anything is touched, so an existing cache survives a failed call.
    if (!reader || !reader->GetInfo(info) || !reader->TimeRangeEndMs(end))
        return;
    // Also drops this project's entries from the engine-wide list, not just its old slots.
    DeleteVideoFrameCache(project);
    auto* cache = new VideoFrameCache();
    project->videoFrameCache = cache;

    int64_t const raw = end / 19;
    double step = double(raw);
    // True for videos longer than 20 frames, which is 800 ms at 25 frames a second. Shorter ones
    // keep the raw step, as does a longer one when no ruler step fits.
    if (info.framesPerSecond > 0.0 && double(end) > 20000.0 / info.framesPerSecond) {
        // The slots of a longer video sit on the active project's ruler
        // steps: the first step above the raw one while 19 of them stay
        // inside 98 % of the video, else the step before it.
        ProjektInfo* active = CurrentProjekt ? CurrentProjekt : project;
        double const rate = active->rate > 0 ? active->rate : 44100.0;
        for (int32_t i = 0; i < 20; ++i) {
            double const samples = RulerStep(active, i);
            if (samples < 0.0)
                break;
            double const ms = samples * 1000.0 / rate;
            if (ms <= double(raw))
                continue;
            // For 60000 ms the raw step is 3157. With ruler steps of 2000 and 5000 ms, 5000 is the
            // first above it; 19 * 5000 = 95000 is not below 58800, so the step becomes 2000.
            if (19.0 * ms < 0.98 * double(end))
                step = ms;
            else if (i > 0 && RulerStep(active, i - 1) > 0.0)
                step = RulerStep(active, i - 1) * 1000.0 / rate;
            break;
        }
    }
    VideoCacheSlot* frames = cache->frames;
    frames[0].time = 0;
    frames[0].streamTime = 0;
    for (int k = 1; k < kVideoCacheSlots - 1; ++k) {
        // Moves each evenly spaced position to the nearest multiple of the step. With raw 3157 and
        // step 2000, slots 1, 2 and 3 get n = 2, 3 and 5, so times 4001, 6001 and 10001. The extra
        // 1 is what SlotIndexOf takes off again. A zero step, from a video under 19 ms, would
        // otherwise divide by zero.
        double const n = step > 0.0 ? std::trunc(double(k) * double(raw) / step + 0.5) : double(k);
        frames[k].time = int32_t(std::trunc(step * n + 0.5)) + 1;
        frames[k].streamTime = MsToStreamUnits(project, frames[k].time);
    }
    frames[kVideoCacheSlots - 1].time = int32_t(end - 2);
    frames[kVideoCacheSlots - 1].streamTime = MsToStreamUnits(project, end - 2);
}

// Releases the pictures but keeps the slots and their times, so idle filling can start over.
void FreeVideoFrameCache(ProjektInfo* project)
{
    if (VideoFrameCache* cache = ProjektFrameCache(project))
        for (VideoCacheSlot& slot : cache->frames)
            FreeSlot(slot);
    EngineInfo* engine = Engine();
    if (!engine || !project)
        return;
    for (ListNode* n = FirstNode(&engine->videoCache); n;) {
        // Read first, because DeleteEntry frees the node.
        ListNode* next = NextNode(n);
        if (CacheAsEntry(n)->project == project)
            DeleteEntry(*engine, CacheAsEntry(n));
        n = next;
    }
}

void DeleteVideoFrameCache(ProjektInfo* project)
{
    // Must come first, as it reaches the slot pictures through the cache pointer cleared below.
    FreeVideoFrameCache(project);
    if (VideoFrameCache* cache = ProjektFrameCache(project)) {
        delete cache;
        project->videoFrameCache = nullptr;
    }
}

PackedDIB* GetVideoFrame(ProjektInfo* project, int64_t ms, int64_t tolerance)
{
    return GetVideoFrameAtUs(project, ms * 1000, tolerance);
}

// Asks the reader on every call without looking in the stores. A frame that is not 24-bit comes
// back as the shared scratch picture, valid only until the next conversion.
PackedDIB* GetVideoFrameAtUs(ProjektInfo* project, int64_t us, int64_t tolerance)
{
    VideoFrameReader* reader = ProjektVideoReader(project);
    if (!reader)
        return nullptr;
    // Rounds down for negative times too: -1 us gives -1 ms, where plain division would give 0.
    int64_t const ms = us >= 0 ? us / 1000 : -((-us + 999) / 1000);
    // The frame shown is the one on screen at the time asked, whichever
    // slot it fills: a slot's own time may lie in another frame of the
    // same stream units (where the rate is no whole number of frames a
    // second), and the first ask in a slot would show that one.
    PackedDIB* frame = ToRGB24Scratch(reader->GetFrameAtUs(us));
    if (!frame)
        return nullptr;
    if (VideoFrameCache* cache = ProjektFrameCache(project)) {
        VideoCacheSlot& slot = cache->frames[SlotIndexOf(*cache, ms)];
        if (!slot.thumbnail
            && std::llabs(int64_t(MsToStreamUnits(project, ms)) - int64_t(slot.streamTime)) <= tolerance) {
            FillSlot(slot, frame);
            // The slot's interval now begins at the time asked. As ms lies before the next slot's
            // interval, the new time stays below that slot's time and the order SlotIndexOf needs
            // is kept.
            slot.time = int32_t(ms + 1);
            return frame;
        }
    }
    AddThumbnail(project, frame, ms);
    return frame;
}

// Returns the nearest thumbnail within the tolerance, or null. The picture still belongs to its
// store, so the caller must not free it or keep it past an eviction or a freeing call.
PackedDIB* FindCachedFrame(ProjektInfo* project, int64_t streamTime, int64_t tolerance)
{
    PackedDIB* best = nullptr;
    int64_t bestDistance = 0;
    if (VideoFrameCache* cache = ProjektFrameCache(project))
        for (VideoCacheSlot& slot : cache->frames) {
            if (!slot.thumbnail)
                continue;
            int64_t const d = std::llabs(int64_t(slot.streamTime) - streamTime);
            if (!best || d < bestDistance) {
                best = slot.thumbnail;
                bestDistance = d;
            }
        }
    ThumbnailEntry* bestEntry = nullptr;
    int64_t entryDistance = 0;
    if (EngineInfo* engine = Engine(); engine && project)
        for (ListNode* n = FirstNode(&engine->videoCache); n; n = NextNode(n)) {
            ThumbnailEntry* entry = CacheAsEntry(n);
            if (entry->project != project || !entry->thumbnail)
                continue;
            int64_t const d = std::llabs(int64_t(entry->streamTime) - streamTime);
            if (!bestEntry || d < entryDistance) {
                bestEntry = entry;
                entryDistance = d;
            }
        }
    // On equal distance the slot wins. If the list entry is nearer but outside the tolerance, the
    // slot is farther still, so null is right. Only list entries record their use, since slots are
    // not evicted by age.
    if (bestEntry && (!best || entryDistance < bestDistance)) {
        if (entryDistance > tolerance)
            return nullptr;
        bestEntry->lastUse = ClockMillisecondsSince1970();
        ++bestEntry->useCount;
        return bestEntry->thumbnail;
    }
    return best && bestDistance <= tolerance ? best : nullptr;
}

// Does at most one thumbnail per call to keep idle steps short: 1 means one was made, 0 that none
// could be. A slot whose frame fails is passed over and tried again on the next call.
int32_t FillVideoFrameCacheOnIdle()
{
    EngineInfo* engine = Engine();
    if (!engine)
        return 0;
    for (ListNode* n = FirstNode(&engine->waveProjekts); n; n = NextNode(n)) {
        ProjektInfo* project = AsProjekt(n);
        VideoFrameReader* reader = ProjektVideoReader(project);
        VideoFrameCache* cache = ProjektFrameCache(project);
        const SampleInfo* track = FirstTrack(project);
        if (!IsVideoProjekt(project) || !reader || !cache || project->trackCount < 1 || !track || track->length == 0)
            continue;
        for (VideoCacheSlot& slot : cache->frames) {
            if (slot.thumbnail)
                continue;
            PackedDIB* frame = ToRGB24Scratch(reader->GetFrame(slot.time));
            if (!frame)
                continue;
            FillSlot(slot, frame);
            if (slot.thumbnail)
                return 1;
        }
    }
    return 0;
}

PackedDIB* MakeThumbnail(const PackedDIB* frame)
{
    if (!frame)
        return nullptr;
    int32_t const frameWidth = DIBWidth(frame);
    int32_t const frameHeight = std::abs(DIBHeight(frame));
    int32_t height = s_thumbnailHeight;
    int32_t width = s_thumbnailWidth;
    if (width == kThumbnailWidthFromAspect) {
        // The 0.1 keeps a quotient just under a whole number from losing a pixel: 1920 x 1080 at
        // height 72 gives 128.
        if (frameHeight == 0)
            width = int32_t(height * 4.0 / 3.0);
        else
            width = int32_t(double(frameWidth) / frameHeight * height + 0.1);
    }
    // Reached by very narrow frames: 10 x 8000 at height 72 gives width 0, so the thumbnail
    // becomes 1 x 800, taller than the set height.
    if (width <= 0) {
        width = 1;
        height = frameWidth > 0 ? frameHeight / frameWidth : 1;
    }
    PackedDIB* thumbnail = nullptr;
    if (!AllocPackedDIB(thumbnail, width, std::max(height, 1), 24, kMemVideoCache))
        return nullptr;
    std::memcpy(thumbnail + 24, frame + 24, 8); // the resolution
    if (!IplResizeDIB(frame, thumbnail)) {
        FreePackedDIB(thumbnail, kMemVideoCache);
        return nullptr;
    }
    return thumbnail;
}

// Applies to thumbnails made from now on; those already stored keep their size.
void SetThumbnailSize(int32_t height, int32_t width)
{
    s_thumbnailHeight = height;
    s_thumbnailWidth = width;
}

int32_t ThumbnailHeight() { return s_thumbnailHeight; }

int32_t ThumbnailListCount()
{
    EngineInfo* engine = Engine();
    return engine ? engine->videoCacheCount : 0;
}

// Makes the picture of slot 0 anew on each call, so a pointer from an earlier call is no longer
// valid. Its time is 0 until GetVideoFrameAtUs fills the slot and moves it. Returns null if the
// frame or thumbnail fails.
PackedDIB* GetVideoProjectThumbnail(ProjektInfo* project)
{
    VideoFrameCache* cache = ProjektFrameCache(project);
    VideoFrameReader* reader = ProjektVideoReader(project);
    if (!cache || !reader)
        return nullptr;
    VideoCacheSlot& slot = cache->frames[0];
    FreeSlot(slot);
    if (PackedDIB* frame = ToRGB24Scratch(reader->GetFrame(slot.time)))
        FillSlot(slot, frame);
    return slot.thumbnail;
}

void FreeVideoProjectThumbnail(ProjektInfo* project)
{
    if (VideoFrameCache* cache = ProjektFrameCache(project))
        FreeSlot(cache->frames[0]);
}

// Can be called repeatedly, as the pointer is cleared; the next frame that needs converting
// allocates a new picture.
void FreeVideoScratchPicture()
{
    if (s_scratch)
        FreePackedDIB(s_scratch, kMemVideoCache);
    s_scratch = nullptr;
}

} // namespace vistrel
