/*
 * Brings a project's arranger window up to date, from a full repaint down to one strip of one
 * view. A full repaint either runs at once or, while a hold is alive, queues the project until the
 * last hold ends. Narrower calls draw straight to the window or go through a track's off-screen
 * image, which is reused while its size, sample range and redraw flag still fit the view. The hold
 * counter and the queue are plain statics without a lock, so everything here has to run on one
 * thread.
 */
#include "shell/arranger/Redraw.h"

#include "editing/RangesTrackViews.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/VideoService.h"
#include "shell/arranger/ArrangerFlags.h"
#include "shell/arranger/DrawingHelpers.h"
#include "shell/arranger/ObjectDrawing.h"
#include "shell/arranger/ObjectFrame.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/Rulers.h"
#include "shell/arranger/TrackViewPainting.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vistrel {

namespace {
    // Keeps the loops below within one to three views whatever the project stores: a count of 0
    // still draws view 0, and a count of 5 stops after view 2.
    int32_t ViewCount(const ProjektInfo* p) { return std::clamp(p->viewCount, 1, 3); }

    // A counter rather than a flag, so holds can nest: an inner hold that ends leaves the outer
    // one in force.
    int s_redrawHolds = 0;
    // Raw pointers that are not owned. A project may be closed while it waits here, so each one
    // goes through StillOpen before it is used.
    std::vector<ProjektInfo*> s_heldProjekts;

    // Whether `project` is still one of the engine's projects.
    bool StillOpen(const ProjektInfo* project)
    {
        const EngineInfo* engine = Engine();
        if (!engine)
            return false;
        // Compares addresses without reading through `project`, so a pointer to a project that has
        // already been freed can be tested. It relies on the list node sitting at the very start
        // of ProjektInfo.
        for (const ListHeader* list : { &engine->slideshows, &engine->waveProjekts })
            for (ListNode* n = FirstNode(const_cast<ListHeader*>(list)); n; n = NextNode(n))
                if (reinterpret_cast<const ProjektInfo*>(n) == project)
                    return true;
        return false;
    }
} // namespace

HeldRedraws::HeldRedraws() { ++s_redrawHolds; }

HeldRedraws::~HeldRedraws()
{
    // With two nested holds the inner end takes the counter from 2 to 1 and returns here; the
    // outer end reaches 0 and paints.
    if (--s_redrawHolds > 0)
        return;
    // The queue is emptied into a local first, so the repaints below walk a list that nothing else
    // can change. The counter is already 0, so RedrawProjekt paints instead of queueing again.
    std::vector<ProjektInfo*> const held = std::move(s_heldProjekts);
    // A moved-from vector has no guaranteed content, so it is cleared explicitly before the next
    // hold uses it.
    s_heldProjekts.clear();
    for (ProjektInfo* project : held)
        if (StillOpen(project))
            RedrawProjekt(project);
}

ProjektInfo* RedrawProjekt(ProjektInfo* project)
{
    if (!project || project->trackCount <= 0)
        return nullptr;
    if (HasNoProjektWindow(project))
        return project; // nothing to paint: the redraw flags stay for the first paint
    // Runs before the hold test, so empty entries go at the time of the call even when the paint
    // itself is put off.
    RemoveEmptyEntries(project);
    if (s_redrawHolds > 0) {
        // Queued once however often it is asked for: ten edits under one hold end in a single
        // repaint.
        if (std::find(s_heldProjekts.begin(), s_heldProjekts.end(), project) == s_heldProjekts.end())
            s_heldProjekts.push_back(project);
        return project;
    }
    // Flags all tracks, also those scrolled out of view, although the loop below draws just the
    // visible ones.
    for (int32_t t = 0; t < project->trackCount; ++t)
        SetTrackRedrawFlag(TrackAt(project, t), true);
    // `trackSpan` is an exclusive end index and not a count: a first track of 2 with a span of 5
    // draws tracks 2, 3 and 4. The first visible track alone is drawn with markers.
    for (int32_t t = project->firstVisibleTrack[0]; t < project->trackSpan[0]; ++t)
        for (int32_t j = 0; j < ViewCount(project); ++j)
            DrawTrackView(project, TrackAt(project, t), j, t == project->firstVisibleTrack[0], 0, 1);
    RedrawMarkers(project);
    {
        ProjektWindowDC dc(project);
        if (dc)
            DrawViewRulers(*dc.get(), project);
    }
    // Comes after the views and rulers, which would otherwise paint over the cursor line.
    DrawCursorInViews(project, project->markedRange.start, -1);
    UpdateDocumentTitle(project);
    Video().RenderVideoFrame(project, project->markedRange.start);
    return project;
}

void PaintProjektViews(gdi::DeviceContext& dc, ProjektInfo* project, int32_t mode)
{
    if (!project || project->trackCount <= 0)
        return;
    RemoveEmptyEntries(project);
    // A reference, so that clearing `fullRedraw` further down changes the project's stored state
    // and not a copy.
    ProjektDrawState& state = DrawStateOf(project);
    for (int32_t i = 0; i < ViewCount(project); ++i)
        for (int32_t t = project->firstVisibleTrack[i]; t < project->trackSpan[i]; ++t) {
            SampleInfo* track = TrackAt(project, t);
            const bool markers = t == project->firstVisibleTrack[i];
            // A full redraw draws the view anew without using `dc`; the other branch paints into
            // the caller's context.
            if (state.fullRedraw)
                DrawTrackView(project, track, i, markers, 0, mode);
            else
                RepaintTrackView(dc, project, track, i, markers, mode);
        }
    RedrawMarkers(project);
    DrawViewRulers(dc, project);
    UpdateDocumentTitle(project);
    // Cleared after the loops because the flag is read again for each track of each view; clearing
    // it earlier would leave the remaining tracks on the cheaper path.
    state.fullRedraw = false;
    DrawCursorInViews(project, project->markedRange.start, -1);
}

void RedrawTrack(ProjektInfo* project, SampleInfo* track)
{
    if (!project || !track)
        return;
    // The markers argument is false, so the rulers above the views are left as they are.
    for (int32_t j = 0; j < ViewCount(project); ++j)
        DrawTrackView(project, track, j, false, 0, 1);
}

void RedrawMarkers(ProjektInfo* project)
{
    if (!project || (project->kind != kProjektWave && project->kind != kProjektSlideshow))
        return;
    // RedrawViewRuler opens a window context of its own for each view; DrawMarkers below does the
    // same work in a context the caller already has.
    for (int32_t j = 0; j < ViewCount(project); ++j)
        RedrawViewRuler(project, j, 1);
}

void DrawMarkers(gdi::DeviceContext& dc, ProjektInfo* project, int32_t mode)
{
    if (!project || (project->kind != kProjektWave && project->kind != kProjektSlideshow))
        return;
    for (int32_t j = 0; j < ViewCount(project); ++j)
        DrawViewRuler(dc, project, j, 0, mode);
}

void RedrawViewBars(ProjektInfo* project)
{
    ProjektWindowDC dc(project);
    if (!dc)
        return;
    DrawViewRulers(*dc.get(), project);
    // DrawViewRulers paints the buttons of slideshows itself, so this loop covers the other kinds
    // and no button is drawn twice.
    if (project->kind != kProjektSlideshow) {
        ProjektDrawState& state = DrawStateOf(project);
        for (int32_t k = 0; k < ViewCount(project); ++k)
            for (const RulerButton& b : state.buttons[k])
                DrawRulerButton(*dc.get(), b);
    }
}

void RedrawOverviewBar(ProjektInfo* project, SampleInfo* track, int32_t viewIndex, const ViewRegion& bar,
    bool suppress)
{
    ProjektWindowDC dc(project);
    if (dc)
        DrawOverviewBar(*dc.get(), project, TrackViewRegion(track, viewIndex), bar, suppress);
}

void RedrawRulerButton(ProjektInfo* project, const RulerButton& button)
{
    ProjektWindowDC dc(project);
    if (dc)
        DrawRulerButton(*dc.get(), button);
}

void CopyViewStripFromOffscreen(gdi::DeviceContext& dc, ProjektInfo* project, SampleInfo* track, int32_t viewIndex,
    int left, int right, int top, int bottom)
{
    if (!project || !track || viewIndex < 0 || viewIndex >= kTrackViewCount)
        return;
    const ViewRegion view = TrackViewRegion(track, viewIndex);
    const TrackDrawState* state = TrackStateOf(track);
    const int32_t* words = track->views[viewIndex];
    // The image may be reused while it has the view's exact size, was drawn for the same first and
    // right sample, and no redraw is pending. A scroll or zoom changes a sample word and so fails
    // the test.
    const bool valid = !state->offscreen.isNull() && state->offscreen.width() == view.width
        && state->offscreen.height() == view.height && words[kViewFirstSample] == words[kViewPreviousFirstSample]
        && words[kViewRightSample] == words[kViewPreviousRightSample] && !state->redraw;
    if (valid) {
        // The target is in window pixels, while source columns count from the view's left edge:
        // with the view at 40 and a strip from 100 to 130, columns 60 to 89 of the image are
        // copied.
        dc.DrawImage(QRect(left, top, right - left, bottom - top), state->offscreen,
            QRect(left - view.left, 0, right - left, bottom - top));
        return;
    }
    const bool first = GetTrackNum(project, track) == project->firstVisibleTrack[0];
    RepaintTrackView(dc, project, track, viewIndex, first, 1);
    if (first)
        DrawOverviewBar(dc, project, TrackViewRegion(track, 0), DrawStateOf(project).overviewBar[0], false);
}

void RedrawViewStrip(ProjektInfo* project, SampleInfo* track, int32_t viewIndex, int left, int right, int top,
    int bottom)
{
    ProjektWindowDC dc(project);
    if (dc)
        CopyViewStripFromOffscreen(*dc.get(), project, track, viewIndex, left, right, top, bottom);
}

void RedrawSelectionChanges(ProjektInfo* project)
{
    if (!project)
        return;
    // Walks all tracks and not just the visible ones, so the drawn flags of objects out of view
    // stay in step too.
    for (int32_t t = 0; t < project->trackCount; ++t) {
        SampleInfo* track = TrackAt(project, t);
        for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o)) {
            bool changed = false;
            // `kEntryDrawnSelected` remembers how the object was last shown. Comparing it with the
            // present selection finds the objects that changed, and updating it at once makes a
            // second call a no-op.
            const bool selected = IsObjectSelected(o);
            if (selected && !(o->flags & kEntryDrawnSelected)) {
                o->flags |= kEntryDrawnSelected;
                changed = true;
            } else if (!selected && (o->flags & kEntryDrawnSelected)) {
                o->flags &= ~kEntryDrawnSelected;
                changed = true;
            }
            // The highlight flag is brought in step here, but it leaves `changed` alone, so a
            // change of highlight by itself draws nothing.
            if ((o->flags & kEntryHighlighted) && !(o->flags & kEntryDrawnHighlighted))
                o->flags |= kEntryDrawnHighlighted;
            else if (!(o->flags & kEntryHighlighted))
                o->flags &= ~kEntryDrawnHighlighted;
            if (!changed)
                continue;
            for (int32_t k = 0; k < ViewCount(project); ++k) {
                if (!IsEntryInView(o, TrackViewRegion(track, k)))
                    continue;
                // The track is scrolled out of this view, so the object is marked instead of
                // drawn.
                if (t < project->firstVisibleTrack[k] || t >= project->trackSpan[k])
                    o->flags |= kEntryDrawChanged;
                else
                    RedrawObjectInView(project, track, o, k);
            }
        }
    }
}

// Draws one object into the track's off-screen image and then copies that image to the window, so
// the image and the window keep showing the same thing.
void RedrawObjectInView(ProjektInfo* project, SampleInfo* track, PlayListEntry* object, int32_t viewIndex)
{
    if (!project || !track || !object)
        return;
    const ViewRegion view = TrackViewRegion(track, viewIndex);
    if (view.height <= 0 || IsAttached(object))
        return;
    TrackDrawState* state = TrackStateOf(track);
    // Without an image there is nothing to draw the object into, so the whole view is drawn.
    if (state->offscreen.isNull()) {
        DrawTrackView(project, track, viewIndex, false, 0, 1);
    } else {
        ProjektWindowDC window(project);
        if (!window)
            return;
        // The image has its origin at the view's corner, so regions inside it are worked out as if
        // the view stood at 0, 0.
        ViewRegion relative = view;
        relative.left = relative.top = 0;
        ViewRegion inner;
        if (CalcViewRegion(inner, relative, nullptr, track, project, kRegionInner, kRegionAbsolute, 0)) {
            gdi::DeviceContext off(state->offscreen);
            const win::RECT clip { inner.left, inner.top, inner.left + inner.width, inner.top + inner.height };
            ViewRegion region;
            if (IsStoryboardTrack(track, project)) {
                if (CalcViewRegion(region, inner, object, track, project, kRegionObject, kRegionAbsolute,
                        kRegionUnclipped)) {
                    DrawStoryboardSlide(off, region, object, project, track);
                    DrawObjectTransitions(inner, off, clip, project, track, object);
                }
            } else if (CalcViewRegion(region, inner, object, track, project, kRegionObject, kRegionAbsolute, 0)) {
                DrawTimelineObjectFrame(off, project, track, region, object, inner);
            }
            // Drawing through the context may still be pending; it has to reach the image before
            // the image is copied.
            off.Flush();
            BlitViewFromOffscreen(*window.get(), state->offscreen, view.left, view.top, view.width, view.height);
        }
    }
    object->flags |= kEntryDrawChanged;
}

std::string DocumentTitleOf(const ProjektInfo* project)
{
    if (!project)
        return {};
    // The 32 spare bytes leave room for the rate and " Hz" behind a long name; snprintf cuts off
    // whatever still does not fit.
    char text[kProjektPathBytes + 32];
    if (project->kind == kProjektWave)
        std::snprintf(text, sizeof text, "%s %ld Hz", project->name, long(project->rate));
    else if (project->kind == kProjektSlideshow)
        std::snprintf(text, sizeof text, "%s", project->name);
    else
        std::snprintf(text, sizeof text, " %s ", project->name);
    return text;
}

void UpdateDocumentTitle(ProjektInfo* project)
{
    if (!project)
        return;
    const std::string title = DocumentTitleOf(project);
    // The stored title is updated even for a project without a window; the window's own title
    // follows only if there is one.
    CopyStringN(project->titleText, title.c_str(), sizeof project->titleText);
    if (ProjektWindows* windows = GetProjektWindows(); windows && !HasNoProjektWindow(project))
        windows->SetTitle(project, title);
}

} // namespace vistrel
