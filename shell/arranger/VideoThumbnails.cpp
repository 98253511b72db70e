/*
 * Decides where the film strip of each video object on a track puts its tiles and which video time
 * each tile shows. PlanVideoThumbnails works out the track's first view and its ruler ticks,
 * stamps each video object with them and lets PlanObject fill the object's thumbnail arrays.
 * HasThumbnailPlanFor later compares the stamp with a view to tell whether the plan fits it. Tile
 * positions are held in samples while planning and become pixel offsets only at the end.
 */
#include "shell/arranger/VideoThumbnails.h"

#include "editing/TimeFormats.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "imaging/VideoProjects.h"
#include "imaging/VideoReader.h"
#include "shell/arranger/ArrangerFlags.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/Rulers.h"
#include "video/SourcePosition.h"

#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {

    bool IsVideoObject(const PlayListEntry* object)
    {
        return object->sourceTrack && (object->sourceTrack->sampleFlags & kSampleVideo)
            && object->sourceProjekt;
    }

    int32_t TrackIndexOf(const ProjektInfo* project, const SampleInfo* track)
    {
        int32_t index = 0;
        for (const ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t), ++index)
            if (reinterpret_cast<const SampleInfo*>(t) == track)
                return index;
        return -1;
    }

    // The track's first view as the objects are drawn in it: its inner
    // area, relative to the view.
    bool FirstViewOf(const ProjektInfo* project, const SampleInfo* track, ViewRegion& inner)
    {
        ViewRegion view = TrackViewRegion(track, 0);
        view.left = 0;
        view.top = 0;
        return CalcViewRegion(inner, view, nullptr, track, project, kRegionInner, kRegionAbsolute, 0)
            && inner.width > 0 && inner.last > inner.first;
    }

    // A first x of kNoThumbnailX is what HasThumbnailPlanFor takes as no plan.
    void ClearPlan(PlayListEntry* object)
    {
        std::fill(std::begin(object->thumbnailX), std::end(object->thumbnailX), kNoThumbnailX);
        std::fill(std::begin(object->thumbnailMs), std::end(object->thumbnailMs), int64_t(-1));
    }

    // The video time (milliseconds + 1) the object plays at timeline position `time`.
    int64_t TileMs(PlayListEntry* object, int32_t time)
    {
        int32_t const position = ObjectSourcePosition(object, time);
        // A position before 0 counts as 0, so the result stays apart from the -1 of an empty slot.
        return int64_t(ProjektSamplesToMs(object->sourceProjekt, double(std::max(position, 0)))) + 1;
    }

    struct Tile {
        double time; ///< timeline position of the tile's left edge
        int64_t ms;
    };

    // Builds the tiles from left to right: one at the object's start, then those on the ticks,
    // then the one at the end. When the start tile no longer reaches into the view, the tile of
    // the tick just before the visible span takes its place, provided that it reaches in and does
    // not begin before the object.
    void PlanObject(PlayListEntry* object, const ViewRegion& v, const ViewTicks& ticks, int32_t regionHeight)
    {
        ClearPlan(object);
        // A view of 48000 samples over 800 pixels has 60 samples per pixel, so a tile 101 pixels
        // wide covers 6060 samples.
        double const samplesPerPixel = double(v.last - v.first) / v.width;
        ProjektInfo* video = object->sourceProjekt;
        int32_t const pixels = ThumbnailWidthPixels(video->frameWidth, video->frameHeight, regionHeight);
        if (pixels <= 0)
            return;
        double const tileSamples = pixels * samplesPerPixel;
        int32_t const effectiveEnd = std::min(object->end, EffectiveEnd(object));
        double const visibleStart = std::max(v.first, object->start);
        double const visibleEnd = std::min<double>(effectiveEnd, v.last);
        // Without ticks the spacing is 0, which leaves only the tiles at the start and the end.
        double const spacing = ticks.valid ? double(object->thumbnailSpacing) : 0.0;
        double const phase = double(object->thumbnailPhase);

        std::vector<Tile> tiles;
        auto add = [&](double time, int64_t ms) {
            if (int(tiles.size()) < kEntryThumbnailCount)
                tiles.push_back({ time, ms });
        };
        // The first tick inside the visible span.
        double firstTick = phase;
        // Gives the first tick at or after the visible start: phase 0, spacing 1000 and a visible
        // start of 2500 give 3000. A phase right of the visible start also works, as the quotient
        // is then negative.
        if (spacing > 0)
            firstTick = phase + std::ceil((visibleStart - phase) / spacing) * spacing;

        // The first tile.
        if (object->start >= v.first)
            add(object->start, TileMs(object, object->start));
        else if (object->start + tileSamples > v.first)
            add(object->start, TileMs(object, object->start));
        else if (spacing > 0 && firstTick - spacing >= object->start
            && firstTick - spacing + tileSamples > v.first)
            add(firstTick - spacing, TileMs(object, int32_t(firstTick - spacing)));

        // A tile on every tick of the visible span, once the object is two tiles long.
        if (spacing > 0 && effectiveEnd - object->start >= 2 * tileSamples) {
            for (double tick = firstTick; tick < visibleEnd && int(tiles.size()) < kEntryThumbnailCount;
                 tick += spacing) {
                if (tick < visibleStart || tick < object->start + tileSamples)
                    continue;
                if (!tiles.empty() && tick <= tiles.back().time)
                    continue;
                add(tick, TileMs(object, int32_t(tick)));
            }
        }

        // The last tile ends exactly at the effective end and shows the frame
        // before it.
        if (effectiveEnd > v.first && effectiveEnd < v.last + tileSamples) {
            double const lastStart = effectiveEnd - tileSamples;
            // TileMs adds 1, so taking it off again already points one millisecond before the end.
            // When the end lies exactly on a frame or on the end of the loop, one more is taken
            // off: at 25 frames per second an end at 2000 ms is frame 50, and 1999 is stored.
            int64_t ms = TileMs(object, effectiveEnd) - 1;
            double framesPerSecond = 0.0;
            if (VideoFrameReader* reader = ProjektVideoReader(video)) {
                VideoReaderInfo info;
                if (reader->GetInfo(info))
                    framesPerSecond = info.framesPerSecond;
            }
            double const frames = double(ms) * framesPerSecond / 1000.0;
            bool const onFrame = framesPerSecond > 0.0 && std::abs(frames - std::round(frames)) < 1e-9;
            bool const loopEnd = (object->flags & kEntryLoop) && object->loopEnd > object->loopStart
                && ObjectSourcePosition(object, effectiveEnd) == object->loopEnd - object->loopStart;
            if (onFrame || loopEnd)
                ms -= 1;
            // With tiles of 6060 samples and an end at 60000 the last tile starts at 53940; a tile
            // at 50000 would reach 56060 and is dropped. At least one tile stays.
            for (int dropped = 0;
                 dropped < 2 && tiles.size() > 1 && tiles.back().time + tileSamples > lastStart; ++dropped)
                tiles.pop_back();
            // A full list gives up its last tile here, as add ignores anything beyond the limit.
            if (int(tiles.size()) == kEntryThumbnailCount)
                tiles.pop_back();
            if (tiles.empty() || tiles.back().time < lastStart)
                add(lastStart, std::max<int64_t>(ms, 1));
        }

        // Offsets count from the object's visible start, so a tile that begins left of the view
        // gets a negative x. The slots after the last tile keep their cleared values.
        for (size_t i = 0; i < tiles.size(); ++i) {
            object->thumbnailX[i] = int32_t(std::lround((tiles[i].time - visibleStart) / samplesPerPixel));
            object->thumbnailMs[i] = tiles[i].ms;
        }
    }

} // namespace

int32_t ThumbnailWidthPixels(int32_t frameWidth, int32_t frameHeight, int32_t regionHeight)
{
    if (frameWidth <= 0 || frameHeight <= 0 || regionHeight <= kLabelStripHeight)
        return 0;
    // Frames of 720 x 576 in a region 92 pixels high give 1.25 x 80 + 1 = 101 pixels.
    return int32_t(double(frameWidth) / frameHeight * (regionHeight - kLabelStripHeight) + 1.0);
}

double GetWidestThumbnailSamples(const ProjektInfo* project, const ViewRegion& view)
{
    if (!project || view.width <= 0)
        return 0.0;
    int32_t widest = 0;
    for (const ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        for (const ListNode* n = FirstNode(&reinterpret_cast<const SampleInfo*>(t)->playList); n;
             n = NextNode(n)) {
            const PlayListEntry* object = AsEntry(n);
            if (IsVideoObject(object))
                widest = std::max(widest,
                    ThumbnailWidthPixels(
                        object->sourceProjekt->frameWidth, object->sourceProjekt->frameHeight, view.height));
        }
    if (widest <= 0)
        return 0.0;
    return double(widest + 1) * double(view.last - view.first) / view.width;
}

void PlanVideoThumbnails(ProjektInfo* project, SampleInfo* track)
{
    if (!project || !track || IsStoryboardTrack(track, project))
        return;
    int32_t const index = TrackIndexOf(project, track);
    if (index < project->firstVisibleTrack[0] || index >= project->trackSpan[0])
        return;
    ViewRegion v;
    if (!FirstViewOf(project, track, v))
        return;
    ViewTicks const ticks = CalcViewTicks(project, v, ProgramFramesPerSecond());
    for (PlayListEntry* object = FirstObject(track); object; object = NextObject(object)) {
        if (!IsVideoObject(object))
            continue;
        // Stamped before PlanObject runs, because it reads the rounded spacing and phase back from
        // the object.
        object->thumbnailSpacing = ticks.valid ? int32_t(std::lround(ticks.majorStep)) : 0;
        object->thumbnailPhase = ticks.valid ? int32_t(std::lround(ticks.firstMajor)) : 0;
        object->thumbnailViewFirst = v.first;
        object->thumbnailViewLast = v.last;
        object->thumbnailViewWidth = v.width;
        ViewRegion region;
        if (!CalcViewRegion(region, v, object, track, project, kRegionObject, kRegionAbsolute, 0)) {
            ClearPlan(object);
            continue;
        }
        PlanObject(object, v, ticks, region.height);
    }
}

// Neither the view's height nor the object's own position is compared, so a change in these alone
// does not make an old plan count as outdated.
bool HasThumbnailPlanFor(const PlayListEntry* object, const ViewRegion& view)
{
    return object && object->thumbnailX[0] != kNoThumbnailX && object->thumbnailViewFirst == view.first
        && object->thumbnailViewLast == view.last && object->thumbnailViewWidth == view.width;
}

} // namespace vistrel
