/*
 * Shows the temporary marks of a drag: an outline, ruler ticks and a monitor frame. The outline is
 * inverted onto the view and nothing is saved, so it has to be drawn again with the same object
 * values and view before either changes. The ticks need no such pairing, because their strip is
 * rebuilt from the ruler on each call. ShowObjectEdgeFeedback turns the dragged edge into a time,
 * a source position and ticks and passes these on to the video service and the ruler. The forms
 * without a device context use the project window's and do nothing if there is none.
 */
#include "shell/arranger/DragFeedback.h"

#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/VideoService.h"
#include "shell/arranger/ArrangerFlags.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/Rulers.h"
#include "shell/arranger/ViewRegions.h"

#include <algorithm>

namespace vistrel {

namespace {
    // The time is in samples and y in pixels, both as double so that cut ends can be interpolated
    // before rounding.
    struct Point {
        double time;
        double y;
    };

    // The part of the segment from `a` to `b` inside the view's time range,
    // inverted; the heights at the cut ends interpolated.
    void InvertClipped(gdi::DeviceContext& dc, const ViewRegion& view, const ProjektInfo* project, Point a, Point b)
    {
        auto x = [&](double t) { return SampleToViewX(int32_t(t), view, project); };
        // A vertical segment is handled apart, because the interpolation below would divide by
        // zero.
        if (a.time == b.time) {
            if (a.time >= view.first && a.time <= view.last)
                DrawInvertedLine(dc, x(a.time), int(a.y), x(b.time), int(b.y));
            return;
        }
        auto at = [&](double t) { return Point { t, a.y + (b.y - a.y) * (t - a.time) / (b.time - a.time) }; };
        // For a segment from (0, 100) to (1000, 0) in a view of 250-750, the ends become (250, 75)
        // and (750, 25).
        const double lo = std::max(std::min(a.time, b.time), double(view.first));
        const double hi = std::min(std::max(a.time, b.time), double(view.last));
        if (lo > hi)
            return;
        // Keeps the direction from `a` to `b`, also for segments that run back in time, such as
        // the outline's upper edge.
        const Point from = at(a.time < b.time ? lo : hi);
        const Point to = at(a.time < b.time ? hi : lo);
        DrawInvertedLine(dc, x(from.time), int(from.y), x(to.time), int(to.y));
    }

    ViewRegion InnerView(const SampleInfo* track, int32_t viewIndex, const ProjektInfo* project)
    {
        const ViewRegion view = TrackViewRegion(track, viewIndex);
        ViewRegion inner;
        if (!CalcViewRegion(inner, view, nullptr, track, project, kRegionInner, kRegionAbsolute, 0))
            return {};
        return inner;
    }
} // namespace

void DrawObjectDragOutline(gdi::DeviceContext& dc, ProjektInfo* project, SampleInfo* track, int32_t viewIndex,
    const PlayListEntry* object)
{
    if (!project || !track || !object || IsStoryboardDisplay(project))
        return;
    const ViewRegion view = InnerView(track, viewIndex, project);
    if (view.width <= 0 || view.height <= 0 || view.last <= view.first)
        return;
    const bool fades = track->trackFlags & kTrackShowsFades;
    const bool volumes = track->trackFlags & kTrackShowsVolumes;
    const double start = object->start;
    const double end = object->displayEnd;
    // Without shown fades the ramps become vertical sides.
    const double fadeIn = fades ? object->drawnFadeIn : 0;
    const double fadeOut = fades ? object->drawnFadeOut : 0;
    // The volume is moved to the signed sample range: 0 lies at the bottom, 0x8000 in the middle
    // and 0xFFFF at the top.
    const double top = RegionValueToY(view, volumes ? object->volume - 0x8000 : 0x7FFF);
    const double bottom = RegionValueToY(view, -0x8000) + 1;
    // With start 100, end 900, fade-in 50 and fade-out 100 the corners lie at 100, 900, 800 and
    // 150. The modulo below joins the last corner to the first.
    const Point outline[] = { { start, bottom }, { end, bottom }, { end - fadeOut, top }, { start + fadeIn, top } };
    for (size_t i = 0; i < std::size(outline); ++i)
        InvertClipped(dc, view, project, outline[i], outline[(i + 1) % std::size(outline)]);
}

void DrawObjectDragOutline(ProjektInfo* project, SampleInfo* track, int32_t viewIndex, const PlayListEntry* object)
{
    ProjektWindowDC dc(project);
    if (dc)
        DrawObjectDragOutline(*dc.get(), project, track, viewIndex, object);
}

void DrawRulerPositionTicks(gdi::DeviceContext& dc, ProjektInfo* project, int32_t first, int32_t second)
{
    if (!project)
        return;
    SampleInfo* track = TrackAt(project, project->firstVisibleTrack[0]);
    const ViewRegion view = TrackViewRegion(track, 0);
    // The strip starts 18 pixels above the view, so a view nearer to the window's top has no room
    // for it.
    if (!track || view.width <= 0 || view.top < 18)
        return;
    // The bitmap starts at the window's origin, so that ruler, ticks and copy use the same
    // coordinates without an offset.
    gdi::MemoryDC off(view.left + view.width + 6, view.top + 1);
    DrawViewRuler(off, project, 0, 0, 1);
    off.SelectPen(gdi::Pen { gdi::PS_SOLID, 1, 0 });
    for (int32_t position : { first, second }) {
        if (position == -1)
            continue;
        const int x = SampleToViewX(position, view, project);
        off.MoveTo(x, view.top - 15);
        off.LineTo(x, view.top - 2);
    }
    // Replaces the whole strip in one copy, which removes earlier ticks; it ends one row above the
    // view.
    dc.BitBlt(view.left - 5, view.top - 18, view.width + 11, 17, off, view.left - 5, view.top - 18, gdi::SRCCOPY);
}

void DrawRulerPositionTicks(ProjektInfo* project, int32_t first, int32_t second)
{
    ProjektWindowDC dc(project);
    if (dc)
        DrawRulerPositionTicks(*dc.get(), project, first, second);
}

void ShowObjectEdgeFeedback(ProjektInfo* project, SampleInfo* track, PlayListEntry* object, int kind, bool show)
{
    if (!project || !object || kind < kEdgeVolume || kind > kEdgeWholeObject)
        return;
    const int32_t flags = SourceFlags(object);
    const bool still = flags & (kSamplePicture | kSampleTitle);
    // Samples in a millisecond, rounded down: 44 at a rate of 44100.
    const int32_t millisecond = project->rate / 1000;
    // The project time and the source position the monitor shows, and the
    // ruler ticks (-1: none).
    int32_t time = object->start;
    int32_t source = object->sourceStart;
    int32_t tick = -1;
    int32_t secondTick = -1;
    bool frame = true;
    switch (kind) {
    case kEdgeVolume:
    case kEdgeStart:
        tick = object->start;
        break;
    case kEdgeEnd:
        // One millisecond back, so that the frame still belongs to the object: an end of 88200 at
        // 44100 gives 88157.
        time = object->end - millisecond + 1;
        source = object->sourceEnd - millisecond + 1;
        tick = object->end;
        break;
    // The fade edges set no tick, so the ruler is left untouched for them.
    case kEdgeFadeIn:
        time = object->start + object->fadeIn;
        source = object->sourceStart + object->fadeIn;
        break;
    case kEdgeFadeOut:
        time = object->end - object->fadeOut;
        source = object->sourceEnd - object->fadeOut;
        break;
    default: // the whole object
        frame = show;
        tick = object->start;
        secondTick = object->end;
        // A title is shown at the middle of its length, past a possible fade-in: 4000 samples long
        // from source 0 gives 2000.
        if (flags & kSampleTitle)
            source = object->sourceStart + (object->end - object->start) / 2;
        break;
    }
    if (frame) {
        // A title dragged as a whole is the exception among stills: it shows its own frame, not
        // the project's.
        if (still && !(kind == kEdgeWholeObject && (flags & kSampleTitle)))
            Video().RenderVideoFrame(project, time);
        else
            Video().ShowObjectFrameInMonitor(object, source);
    }
    if (tick != -1 && !IsStoryboardTrack(track, project))
        DrawRulerPositionTicks(project, tick, secondTick);
}

} // namespace vistrel
