/*
 * Lays out a project's track views in a dialog's frame and draws them. The layout functions write
 * pixel rectangles into the tracks' views and ruler places into the project's draw state, then
 * pass one view after another to a drawer. The drawers finish by saving the view's range, and
 * RedrawMovedViews later compares against it and reuses the stored rectangles, so a layout has to
 * come before it. The slideshow overview stands apart: it takes the view's rectangle as it finds
 * it and uses the arranger's own object drawing.
 */
#include "shell/arranger/DialogDrawing.h"

#include "controls/BeautyDialog.h"
#include "editing/RangesTrackViews.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "shell/arranger/ArrangerFlags.h"
#include "shell/arranger/ObjectDrawing.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/Redraw.h"
#include "shell/arranger/Rulers.h"
#include "shell/arranger/ViewRegions.h"

#include <algorithm>

namespace vistrel {

namespace {
    // Borrowed, not owned. A hook may also be left empty, and calling an empty std::function
    // throws, so both the pointer and the hook are tested before a call.
    const AudioToolDrawing* g_tools = nullptr;

    // RGB(120, 125, 135) behind the overview layout's views.
    constexpr win::COLORREF kOverviewBackground = 0x877D78;

    bool BpmFinderRunning() { return g_tools && g_tools->bpmFinderRunning && g_tools->bpmFinderRunning(); }
    bool LoopFinderOpen() { return g_tools && g_tools->loopFinderOpen && g_tools->loopFinderOpen(); }

    // Keeps the loops inside the track's view array, and draws one view even when the project's
    // count is 0.
    int32_t ViewCount(const ProjektInfo* project) { return std::clamp(project->viewCount, 1, kTrackViewCount); }

    // Touches just the pixel rectangle; the sample range and value bounds stay, so a new layout
    // does not change the zoom.
    void SetViewRect(SampleInfo* track, int32_t j, int left, int top, int width, int height)
    {
        TrackView& v = track->views[j];
        v[kViewLeft] = left;
        v[kViewTop] = top;
        v[kViewWidth] = width;
        v[kViewHeight] = height;
    }

    // The time ruler of view j; the second ruler is hidden.
    void SetRulers(ProjektInfo* project, int32_t j, const RulerRect& time)
    {
        ProjektDrawState& state = DrawStateOf(project);
        state.rulers[j][0] = time;
        state.rulers[j][1] = RulerRect {};
    }

    // Whole pixels: a frame 201 high with 2 tracks gives rows of 100. A project without tracks
    // gives 0 instead of a division by zero.
    int RowHeight(const ProjektInfo* project, const win::RECT& frame)
    {
        return project->trackCount > 0 ? (frame.bottom - frame.top) / project->trackCount : 0;
    }

    // A wave project shows its own samples in the view.
    void DrawWaveContent(gdi::DeviceContext& dc, ProjektInfo* project, SampleInfo* track, const ViewRegion& view)
    {
        if (project->kind != kProjektWave)
            return;
        ViewRegion inner;
        // The track itself serves as the source of the samples and no object is passed. Nothing is
        // drawn when no inner region can be calculated.
        if (CalcViewRegion(inner, view, nullptr, track, project, kRegionInner, kRegionAbsolute, 0))
            DrawObjectContent(dc, project, track, inner, nullptr, WaveContentColor(), false, DisplayFlags(project),
                project);
    }

    // The order matters: the background would cover the samples, and the grid has to lie over
    // both. The range is saved last, so that RedrawMovedViews compares with what was drawn.
    void DrawDialogTrackView(gdi::DeviceContext& dc, ProjektInfo* project, SampleInfo* track, int32_t j)
    {
        const ViewRegion view = TrackViewRegion(track, j);
        DrawTrackBackground(dc, project, track, view, ViewBackgroundColor());
        DrawWaveContent(dc, project, track, view);
        DrawViewFrame(dc, project, view);
        DrawTimeGrid(dc, project, view, false, 0);
        SaveViewRange(track->views[j]);
    }

    void DrawOverviewTrackView(gdi::DeviceContext& dc, ProjektInfo* project, SampleInfo* track, int32_t j, bool markers)
    {
        const ViewRegion view = TrackViewRegion(track, j);
        DrawTrackBackground(dc, project, track, view, kOverviewBackground);
        DrawWaveContent(dc, project, track, view);
        if (BpmFinderRunning()) {
            // A running BPM finder implies that g_tools is set, so just the hook needs a test. Its
            // beat grid takes the place of the time grid; without the hook the view has neither.
            if (g_tools->beatGrid)
                g_tools->beatGrid(dc, project, view, markers);
        } else {
            DrawTimeGrid(dc, project, view, false, 0);
        }
        DrawViewFrame(dc, project, view);
        SaveViewRange(track->views[j]);
    }

    void DrawGaterTrackView(gdi::DeviceContext& dc, ProjektInfo* project, SampleInfo* track, int32_t j, int32_t bars)
    {
        const ViewRegion view = TrackViewRegion(track, j);
        DrawGaterBackground(dc, view, bars);
        DrawWaveContent(dc, project, track, view);
        DrawViewFrame(dc, project, view);
        DrawTimeGrid(dc, project, view, false, 0);
        SaveViewRange(track->views[j]);
    }

    // Every visible track of view 0's range in every view.
    template <typename Visit> void ForEachDialogView(ProjektInfo* project, Visit visit)
    {
        // View 0 decides the rows for all views, and trackSpan is the end of the range, not its
        // last row. Numbers without a track are skipped.
        for (int32_t i = project->firstVisibleTrack[0]; i < project->trackSpan[0]; ++i)
            if (SampleInfo* track = TrackAt(project, i))
                for (int32_t j = 0; j < ViewCount(project); ++j)
                    visit(track, i, j);
    }
} // namespace

void RegisterAudioToolDrawing(const AudioToolDrawing* hooks) { g_tools = hooks; }

void DrawProjektInDialog(ProjektInfo* project, gdi::DeviceContext& dialog, const win::RECT& frame)
{
    const int width = frame.right - frame.left;
    if (!project) {
        const int half = (frame.bottom - frame.top) / 2;
        // A frame 200 high gives two boxes of 100, the second starting 105 below the frame's top.
        for (int n = 0; n < 2; ++n) {
            ViewRegion empty;
            empty.left = frame.left;
            empty.top = frame.top + n * (half + 5);
            empty.width = width;
            empty.height = half;
            DrawSunkenViewFrame(dialog, empty);
        }
        return;
    }
    const int h = RowHeight(project, frame);
    ForEachDialogView(project, [&](SampleInfo* track, int32_t i, int32_t j) {
        SetViewRect(track, j, frame.left, frame.top + i * (h + 5), width, h);
        // The rulers belong to the view, not to the track, so each row overwrites the place set by
        // the row before. After the loop the ruler lies 10 pixels below the last row drawn.
        SetRulers(project, j, RulerRect { frame.left + 1, frame.top + i * (h + 5) + h + 10, std::max(width - 4, 10), 10 });
        DrawDialogTrackView(dialog, project, track, j);
    });
    // Drawn after the loop, since the rows' backgrounds would otherwise paint over the markers.
    DrawMarkers(dialog, project, 1);
    DrawViewRulers(dialog, project);
}

void DrawProjektOverview(ProjektInfo* project, gdi::DeviceContext& dialog, const win::RECT& frame)
{
    if (!project)
        return;
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const int h = RowHeight(project, frame);
    // Leaves room for 15 pixels above the rows and the gap of 4 between two: with a frame 200 high
    // and 2 tracks the rows lie at 15 and 119 and end at 219, in a bitmap 221 high.
    gdi::MemoryDC off(width + 1, height + (project->trackCount == 2 ? 21 : 18));
    ForEachDialogView(project, [&](SampleInfo* track, int32_t i, int32_t j) {
        // For the drawing the view lies in the bitmap's coordinates, which start at 0 whatever the
        // frame's place.
        SetViewRect(track, j, 0, 15 + i * (h + 4), width, h);
        SetRulers(project, j, RulerRect { frame.left + 1, frame.bottom + 10, std::max(width - 4, 10), 10 });
        DrawOverviewTrackView(off, project, track, j, i == project->firstVisibleTrack[j]);
        // Back to dialog coordinates once the view is drawn: the markers below and a later
        // RedrawMovedViews draw straight into the dialog and read this rectangle.
        SetViewRect(track, j, frame.left, frame.top + i * (h + 5), width, h);
    });
    const QImage& bitmap = off.Bitmap();
    // The 15 pixels taken off here match the offset of the first row in the bitmap, so that row
    // lands exactly at the frame's top.
    dialog.BitBlt(frame.left, frame.top - 15, bitmap.width(), bitmap.height(), off, 0, 0, gdi::SRCCOPY);
    if (!BpmFinderRunning()) {
        DrawMarkers(dialog, project, 1);
        DrawViewRulers(dialog, project);
    }
}

void DrawGaterProjekt(ProjektInfo* project, int32_t start, int32_t end, gdi::DeviceContext& dialog,
    const win::RECT& frame, int32_t bars)
{
    if (!project)
        return;
    const int width = frame.right - frame.left;
    const int h = RowHeight(project, frame);
    ForEachDialogView(project, [&](SampleInfo* track, int32_t i, int32_t j) {
        SetViewRect(track, j, frame.left, frame.top + i * (h + 5), width, h);
        // Unlike the other layouts this one also sets the sample range, in each view. An end of
        // 50000 in a project 44100 long becomes 44100.
        track->views[j][kViewFirstSample] = start;
        track->views[j][kViewRightSample] = std::min(project->length, end);
        SetRulers(project, j, RulerRect { frame.left + 1, frame.top + i * (h + 5) + h + 10, width - 4, 0 });
        DrawGaterTrackView(dialog, project, track, j, bars);
    });
}

int RedrawMovedViews(gdi::DeviceContext& dialog, ProjektInfo* project)
{
    if (!project)
        return 0;
    bool valuesMoved = false;
    bool rangeMoved = false;
    ForEachDialogView(project, [&](SampleInfo* track, int32_t i, int32_t j) {
        const TrackView& v = track->views[j];
        // Both flags are assigned afresh for each view, not collected, so the result tells about
        // the last visit alone. With no view to visit they stay false and the result is 0.
        valuesMoved = v[kViewTopValue] != v[kViewPreviousTopValue] || v[kViewBottomValue] != v[kViewPreviousBottomValue];
        rangeMoved = v[kViewFirstSample] != v[kViewPreviousFirstSample]
            || v[kViewRightSample] != v[kViewPreviousRightSample];
        if (!valuesMoved && !rangeMoved)
            return;
        // While one of the two tools is active its views have the overview look, so they must be
        // redrawn with the same drawer. The drawing goes directly to the dialog here, without the
        // bitmap.
        if (BpmFinderRunning() || LoopFinderOpen())
            DrawOverviewTrackView(dialog, project, track, j, i == project->firstVisibleTrack[j]);
        else
            DrawDialogTrackView(dialog, project, track, j);
    });
    return valuesMoved || rangeMoved ? 1 : 0;
}

int DrawSlideshowOverviewTrack(gdi::DeviceContext& dc, ProjektInfo* project, SampleInfo* track, int32_t viewIndex)
{
    if (!project || !track || project->kind != kProjektSlideshow)
        return 0;
    const ViewRegion view = TrackViewRegion(track, viewIndex);
    if (view.height == 0)
        return 0;
    // The project is switched to display type 0 for the drawing and set back before returning. An
    // early return added in between would leave the project in the wrong display.
    const int32_t displayType = project->displayType;
    project->displayType = 0;
    FillTrackBackground(dc, project, track, view);
    const win::RECT clip { view.left, view.top, view.left + view.width, view.top + view.height };
    DrawTrackObjects(nullptr, view, dc, clip, project, track, kDrawOverview, 1);
    SetTrackRedrawFlag(track, false);
    project->displayType = displayType;
    return 1;
}

} // namespace vistrel
