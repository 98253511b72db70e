/*
 * Draws a video as a row of tiles and works out the rectangles that object pictures take. The view
 * ties the rectangle's edges to source positions; each tile's left edge gives a position, that a
 * time, and the time a frame, looked up in the cache before it is fetched from the video. A second
 * path skips this arithmetic and takes offsets and times planned in the play list entry. Both end
 * in the same tile drawing, which applies effects to a private copy. The storyboard form narrows
 * the strip to exactly one tile.
 */
#include "video/FilmStrips.h"

#include "editing/TimeFormats.h"
#include "engine/core/Memory.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "imaging/PackedDIB.h"
#include "imaging/VideoFrameCache.h"
#include "imaging/VideoProjects.h"
#include "imaging/VideoReader.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/win/Sync.h"
#include "video/GraphicBuffers.h"
#include "video/RenderServices.h"
#include "video/SourcePosition.h"
#include "video/StopWatch.h"
#include "video/VideoFields.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

namespace vistrel {

namespace {

    // The source position at pixel `x` of the rectangle.
    int32_t PositionAtX(const FilmStripView& view, const win::RECT& rect, int32_t x)
    {
        int32_t const width = rect.right - rect.left;
        if (width <= 0)
            return view.first;
        // Linear mapping, widened to 64 bits because the product of a position span and a pixel
        // offset can exceed 32. With first 1000, last 5000 and a rectangle from 0 to 400, x = 100
        // gives 1000 + 4000 * 100 / 400 = 2000.
        return int32_t(view.first + (int64_t(view.last) - view.first) * (x - rect.left) / width);
    }

    bool SourceFileMissing(const ProjektInfo* video)
    {
        // A project without a file name does not count as missing, so the callers go on with
        // whatever its reader delivers.
        if (!video->mediaFile[0])
            return false;
        std::error_code error;
        // With the error code the query does not throw: a path that cannot be examined gives false
        // and counts as missing, as does a directory.
        return !std::filesystem::is_regular_file(std::filesystem::path(video->mediaFile), error);
    }

    // One tile: with an object a copy of the frame gets the object's picture
    // effects for `objectTime` first; without one the frame is drawn as it is.
    void DrawVideoTile(gdi::DeviceContext& dc, ProjektInfo* video, const win::RECT& tile,
        const PackedDIB* frame, PlayListEntry* object, SampleInfo* track, int32_t objectTime)
    {
        int32_t const w = DIBWidth(frame);
        int32_t const h = std::abs(DIBHeight(frame));
        PackedDIB* copy = nullptr;
        // Effects need a 24-bit picture. For another depth, or when the copy cannot be allocated,
        // the tile is still drawn, from the untouched frame.
        if (object && DIBBitCount(frame) == 24 && AllocPackedDIB(copy, w, h, 24, kMemTemporary)) {
            // The copied block is the 40-byte bitmap header and the padded rows right behind it.
            // The frame itself may belong to the cache, so effects written into it would show up
            // in later drawings.
            size_t const bytes = 40 + size_t(DIBRowStride(w, 24)) * size_t(h);
            std::memcpy(copy, frame, bytes);
            win::RECT const area { 0, 0, w, h };
            {
                // The render lock covers the effect call alone; copying and drawing are done
                // outside it.
                win::CriticalSectionGuard guard(RenderLock());
                RenderEffects().ApplyObjectPictureEffects(
                    copy, nullptr, area, nullptr, object, track, objectTime, 0, 0);
            }
            frame = copy;
        }
        DrawProjectFrame(video, dc, tile.left, tile.top, tile.right, tile.bottom, frame, 0, 0, w, h);
        if (copy)
            FreePackedDIB(copy, kMemTemporary);
    }

} // namespace

int32_t FilmStripTileWidth(int32_t tileHeight, int32_t frameWidth, int32_t frameHeight)
{
    if (frameHeight <= 0)
        return 0;
    // The added 1.0 makes a tile at least one pixel wide for any positive height and frame width.
    // A 60 high tile of 1920 x 1080 gives 106.67 + 1, cut to 107; a 90 high one gives 160 + 1 =
    // 161.
    return int32_t(double(tileHeight) * frameWidth / frameHeight + 1.0);
}

int64_t FilmStripTileTime(
    PlayListEntry* object, const FilmStripView& view, const win::RECT& rect, int32_t tileWidth, int32_t index)
{
    if (!object)
        return -1;
    // Speed and loop settings are applied before the reversal, so the mirroring below works on the
    // position after they have taken effect.
    int64_t position = ApplySourceModifiers(object, PositionAtX(view, rect, rect.left + index * tileWidth));
    if (SwitchOn(*object, kParamReversePlay)) {
        // The source track's length is preferred, the project's is the fallback. With length
        // 48000, position 12000 becomes 36000. With neither source the length is 0 and every
        // position above 0 ends as -1.
        const SampleInfo* source = object->sourceTrack;
        int64_t const length = source ? source->length
            : object->sourceProjekt   ? object->sourceProjekt->length
                                      : 0;
        position = length - position;
    }
    if (position < 0)
        return -1;
    return int64_t(ProjektSamplesToMs(object->sourceProjekt, double(position)));
}

int32_t DrawVideoFilmStrip(gdi::DeviceContext& dc, ProjektInfo* video, const FilmStripView& view,
    int64_t fixedMs, const win::RECT& rect, PlayListEntry* object, SampleInfo* track, int32_t tileHeight,
    int32_t interruptFlag, StripInterruptTest interrupt)
{
    VideoFrameReader* reader = ProjektVideoReader(video);
    if (!reader || SourceFileMissing(video))
        return 0;
    int32_t const tileWidth = FilmStripTileWidth(tileHeight, video->frameWidth, video->frameHeight);
    if (tileWidth <= 0 || tileHeight <= 0)
        return 0;
    // Only whole tiles are drawn: a rectangle 1000 wide with 107 wide tiles takes 9 and leaves the
    // last 37 pixels to the caller. A rectangle narrower than one tile takes none.
    int32_t const count = std::max(0, (rect.right - rect.left) / tileWidth);
    // The strip's own stop-watch, apart from the frame pipeline's stages.
    static CStopWatch stripWatch("FilmStrip");
    stripWatch.Start();
    // Stops the watch on each way out of the loop, the interrupted one included.
    struct StopAtEnd {
        CStopWatch& watch;
        ~StopAtEnd() { watch.Stop(); }
    } const stop { stripWatch };
    VideoReaderInfo info;
    double const framesPerSecond = reader->GetInfo(info) ? info.framesPerSecond : 0.0;
    int32_t drawn = 0;
    for (int32_t i = 0; i < count; ++i) {
        win::RECT const tile { rect.left + i * tileWidth, rect.top, rect.left + (i + 1) * tileWidth,
            rect.top + tileHeight };
        const PackedDIB* frame = nullptr;
        int32_t objectTime = 0;
        // A fixed time gives each tile the same frame straight from the reader, without the cache
        // lookup, and leaves the object time for the effects at 0.
        if (fixedMs != -1) {
            frame = reader->GetFrame(fixedMs);
        } else {
            int64_t const ms = FilmStripTileTime(object, view, rect, tileWidth, i);
            // The place of a tile without a valid time stays undrawn and uncounted, and the
            // interrupt test is not run for it.
            if (ms < 0)
                continue;
            // The effects are timed by the plain source position, before speed and reversal,
            // counted from where the object starts in its source.
            objectTime = object ? PositionAtX(view, rect, tile.left) - object->sourceStart : 0;
            // How far a cached frame may lie from the tile's own.
            int64_t tolerance = 0;
            if (interruptFlag == kStripAnyCachedFrame) {
                tolerance = std::numeric_limits<int64_t>::max();
            } else if (view.mode == 2 && i > 0 && i < count - 1 && framesPerSecond > 0.0) {
                double const tileMs = ProjektSamplesToMs(
                    video, double(PositionAtX(view, rect, tile.right) - PositionAtX(view, rect, tile.left)));
                // A tile lasting 5000 ms at 25 frames per second spans 125 frames, and 125 / 20 is
                // cut to a tolerance of 6. Below 20 frames the tolerance stays 0. The first and
                // last tiles are kept exact, and an unknown frame rate turns the shortcut off.
                double const tileFrames = tileMs * framesPerSecond / 1000.0;
                if (tileFrames > 1.0)
                    tolerance = int64_t(tileFrames / 20.0);
            }
            frame = FindCachedFrame(video, MsToStreamUnits(video, ms), tolerance);
            if (!frame)
                frame = GetVideoFrame(video, ms, tolerance);
        }
        if (frame) {
            DrawVideoTile(dc, video, tile, frame, object, track, objectTime);
            ++drawn;
        }
        // Asked after the tile is drawn, so a strip that keeps being interrupted still shows some
        // progress. The tiles drawn so far stay, but their count is replaced by the interrupted
        // result.
        if (interruptFlag == kStripMayInterrupt && interrupt && interrupt())
            return kStripInterrupted;
    }
    return drawn;
}

int32_t DrawPlannedFilmStrip(gdi::DeviceContext& dc, PlayListEntry* object, SampleInfo* track, int32_t originX,
    const win::RECT& rect, int32_t mode, StripInterruptTest interrupt)
{
    ProjektInfo* video = object ? object->sourceProjekt : nullptr;
    VideoFrameReader* reader = ProjektVideoReader(video);
    if (!reader || SourceFileMissing(video))
        return 0;
    int32_t const tileHeight = rect.bottom - rect.top;
    int32_t const tileWidth = FilmStripTileWidth(tileHeight, video->frameWidth, video->frameHeight);
    if (tileWidth <= 0 || tileHeight <= 0)
        return 0;
    VideoReaderInfo info;
    double const framesPerSecond = reader->GetInfo(info) ? info.framesPerSecond : 0.0;
    int32_t count = 0;
    // The plan ends at the first unused offset or when the array is full; entries behind a gap are
    // not looked at.
    while (count < kEntryThumbnailCount && object->thumbnailX[count] != kNoThumbnailX)
        ++count;
    int32_t drawn = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Planned times are stored one too high, which leaves 0 for an entry without a frame: a
        // stored 1 means time 0, a stored 0 gives -1 and is skipped.
        int64_t const ms = object->thumbnailMs[i] - 1;
        if (ms < 0)
            continue;
        win::RECT const tile { originX + object->thumbnailX[i], rect.top, originX + object->thumbnailX[i] + tileWidth,
            rect.bottom };
        int64_t tolerance = 0;
        if (mode == 2 && i > 0 && i < count - 1 && framesPerSecond > 0.0) {
            // The tile's duration is the distance to the next planned time; the stored offset of
            // one cancels out in the difference.
            double const tileMs = i + 1 < count ? double(object->thumbnailMs[i + 1] - object->thumbnailMs[i]) : 0.0;
            double const tileFrames = tileMs * framesPerSecond / 1000.0;
            if (tileFrames > 1.0)
                tolerance = int64_t(tileFrames / 20.0);
        }
        const PackedDIB* frame = FindCachedFrame(video, MsToStreamUnits(video, ms), tolerance);
        if (!frame)
            frame = GetVideoFrame(video, ms, tolerance);
        if (frame) {
            // There is no pixel mapping here, so the effect time is derived from the video time,
            // turned back into samples.
            int32_t const objectTime = int32_t(ProjektMsToSamples(video, double(ms))) - object->sourceStart;
            DrawVideoTile(dc, video, tile, frame, object, track, objectTime);
            ++drawn;
        }
        if (interrupt && interrupt())
            return kStripInterrupted;
    }
    return drawn;
}

namespace {

    // The tallest picture whose width (widthOf(height)) fits into `region`,
    // no taller than the region and centred in it: narrower pictures are
    // centred across, shrunk ones (a whole region wide) down. Empty when
    // none fits.
    template <class WidthOf> win::RECT FitPictureIntoRegion(const win::RECT& region, int32_t height, WidthOf widthOf)
    {
        int32_t const regionWidth = region.right - region.left;
        if (regionWidth <= 0 || height <= 0)
            return {};
        if (int32_t const full = widthOf(height); full > regionWidth) {
            // From the proportional guess to the exact height; the width
            // grows with the height.
            height = int32_t(int64_t(height) * regionWidth / full);
            // Integer rounding in the guess can leave it on either side of the limit, hence a step
            // down and then a step up. For a region 100 x 100 and trunc(h * 1.5), the guess is 66
            // (width 99), the step up reaches 67 (width 100), and 68 would need 102. The upward
            // loop ends below the starting height, which was already too wide.
            while (height > 0 && widthOf(height) > regionWidth)
                --height;
            while (widthOf(height + 1) <= regionWidth)
                ++height;
        }
        int32_t const width = height > 0 ? widthOf(height) : 0;
        if (width <= 0)
            return {};
        int32_t const left = region.left + (regionWidth - width) / 2;
        int32_t const top = region.top + (region.bottom - region.top - height) / 2;
        return { left, top, left + width, top + height };
    }

} // namespace

win::RECT ObjectPictureRect(const win::RECT& region, double aspect, bool storyboard, int32_t viewHeight)
{
    int32_t const height = viewHeight > 0 ? viewHeight : region.bottom - region.top;
    // Written as a negated comparison so that an aspect that is not a number is turned away too.
    if (!(aspect > 0.0) || height <= 0)
        return {};
    auto const widthOf = [aspect](int32_t h) { return int32_t(h * aspect); };
    if (storyboard)
        return FitPictureIntoRegion(region, height, widthOf);
    // Outside the storyboard the width is not limited: a wide picture reaches past the region's
    // right edge.
    return { region.left, region.top, region.left + widthOf(height), region.top + height };
}

win::RECT StoryboardTileRect(const win::RECT& slot, int32_t frameWidth, int32_t frameHeight)
{
    if (frameWidth <= 0 || frameHeight <= 0)
        return {};
    // Uses the strip's own tile width, rounding included, so that dividing the resulting width by
    // the tile width in DrawVideoFilmStrip gives exactly one tile.
    return FitPictureIntoRegion(slot, slot.bottom - slot.top,
        [frameWidth, frameHeight](int32_t h) { return FilmStripTileWidth(h, frameWidth, frameHeight); });
}

int32_t DrawVideoObjectStrip(gdi::DeviceContext& dc, PlayListEntry* object, SampleInfo* track,
    const FilmStripView& view, const win::RECT& rect, StripInterruptTest interrupt, bool storyboard)
{
    if (!object || !object->sourceProjekt)
        return 0;
    win::RECT strip = rect;
    FilmStripView shown = view;
    if (storyboard) {
        // One tile, of the object's first frame.
        strip
            = StoryboardTileRect(rect, object->sourceProjekt->frameWidth, object->sourceProjekt->frameHeight);
        if (strip.right <= strip.left)
            return 0;
        // With both edges at the same position, any pixel of the centred tile maps to the first
        // one.
        shown.last = shown.first;
    }
    return DrawVideoFilmStrip(dc, object->sourceProjekt, shown, -1, strip, object, track,
        strip.bottom - strip.top, kStripMayInterrupt, interrupt);
}

} // namespace vistrel
