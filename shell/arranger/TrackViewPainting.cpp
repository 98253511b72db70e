/*
 * Draws a track's view into an image kept in the track's draw state, then copies that image to the
 * window. RepaintTrackView reuses the image while it still fits and otherwise falls back to
 * DrawTrackView, while RedrawDirtyTrackViews starts from the redraw flags. Bits on the objects
 * raise the track's flag through the Mark functions, and DrawTrackView clears that flag again
 * unless its mode is 2. A shared count of running paints keeps a nested paint from starting.
 * Transition icons, whether for a whole track, one object or a single refresh, go through
 * DrawTransitionIcon, which takes its picture from the registered finder or the skin.
 */
#include "shell/arranger/TrackViewPainting.h"

#include "controls/BeautyDialog.h"
#include "editing/RangesTrackViews.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/TempoService.h"
#include "shell/arranger/ArrangerFlags.h"
#include "shell/arranger/ArrangerSkin.h"
#include "shell/arranger/DrawingHelpers.h"
#include "shell/arranger/ObjectDrawing.h"
#include "shell/arranger/ObjectHotSpots.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/Redraw.h"
#include "shell/arranger/Rulers.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace vistrel {

namespace {
    // Empty until RegisterTransitionPictureFinder is called; while it is empty, DrawTransitionIcon
    // uses the skin's picture.
    TransitionPictureFinder g_transitionFinder;

    // A paint in progress, counted for its whole duration.
    struct PaintGuard {
        // The destructor lowers the count on each way out of the paint, including the early return
        // without a window. A count left raised would make later paints give up at once.
        PaintGuard() { ++DrawingInProgress(); }
        ~PaintGuard() { --DrawingInProgress(); }
    };

    // The off-screen image has its own origin, so a view at (200, 50) becomes one at (0, 0) with
    // the other fields unchanged. Only the final copy to the window uses the real left and top.
    ViewRegion Relative(const ViewRegion& view)
    {
        ViewRegion r = view;
        r.left = 0;
        r.top = 0;
        return r;
    }

    // An end before the start counts as empty too, not just a length of zero.
    bool IsEmptyEntry(const PlayListEntry* o) { return o->end <= o->start; }
    // Titles laid over the slides: they take no slot and carry no icon.
    bool IsTitleEntry(const PlayListEntry* o) { return IsAttached(o); }
} // namespace

TrackPaintCounters& PaintCounters()
{
    static TrackPaintCounters counters;
    return counters;
}

int DrawTrackView(ProjektInfo* project, SampleInfo* track, int32_t viewIndex, bool drawMarkers, int32_t objectFlags,
    int32_t mode)
{
    if (!project || !track || viewIndex < 0 || viewIndex >= kTrackViewCount)
        return 0;
    const ViewRegion view = TrackViewRegion(track, viewIndex);
    if (view.height == 0 || view.width <= 0)
        return 0;
    // This test must come before the guard below, which raises the same count; the other way round
    // each paint would see itself and stop.
    if (DrawingInProgress() != 0)
        return 1;
    PaintGuard guard;
    int result = 0;
    ProjektWindowDC window(project);
    if (!window)
        return result;
    gdi::DeviceContext& dc = *window.get();
    RefreshTrackLabel(project, track);
    TrackDrawState* state = TrackStateOf(track);
    // The image is kept between paints and made anew only when the view's size differs.
    bool made = state->offscreen.width() == view.width && state->offscreen.height() == view.height;
    if (!made)
        made = CreateOffscreen(state->offscreen, view.width, view.height);
    if (made) {
        gdi::DeviceContext off(state->offscreen);
        ViewRegion whole;
        const ViewRegion relative = Relative(view);
        if (CalcViewRegion(whole, relative, nullptr, track, project, kRegionView, kRegionAbsolute, 0)) {
            DrawTrackBackground(off, project, track, whole, ViewBackgroundColor());
            ViewRegion inner;
            if (CalcViewRegion(inner, relative, nullptr, track, project, kRegionInner, kRegionAbsolute, 0)) {
                result = 1;
                // Right and bottom are left plus width and top plus height, so an inner area at 4
                // with width 100 gives a clip from 4 to 104.
                const win::RECT clip { inner.left, inner.top, inner.left + inner.width, inner.top + inner.height };
                if (project->kind == kProjektSlideshow) {
                    DrawTrackObjects(nullptr, inner, off, clip, project, track, objectFlags, mode);
                    if (IsStoryboardTrack(track, project))
                        DrawTrackTransitions(inner, off, clip, project, track);
                }
                // The grid lines go into the copy; the window gets the ruler.
                if (project->showGrid)
                    DrawTimeGrid(off, project, inner, false, objectFlags & ~kGridNoLines);
            }
        }
        // The context is still open on the image that the next call reads, so pending drawing has
        // to be finished first.
        off.Flush();
        dc.DrawImage(QRect(view.left, view.top, view.width, view.height), state->offscreen,
            QRect(0, 0, view.width, view.height));
        ++PaintCounters().drawn;
    }
    // Frame and markers go straight to the window after the copy. They are not part of the
    // off-screen image, which is why RepaintTrackView draws the markers again after copying it.
    DrawViewFrame(dc, project, view);
    if (drawMarkers)
        DrawMarkers(dc, project, 1);
    SaveViewRange(track->views[viewIndex]);
    // Mode 2 leaves the flag as it is, so a track that was flagged is drawn anew by the next
    // RepaintTrackView instead of being copied.
    if (mode != 2)
        state->redraw = false;
    return result;
}

int RepaintTrackView(gdi::DeviceContext& dc, ProjektInfo* project, SampleInfo* track, int32_t viewIndex,
    bool drawMarkers, int32_t mode)
{
    if (!project)
        return 0;
    if (!track || viewIndex < 0 || viewIndex >= kTrackViewCount)
        return 1;
    const ViewRegion view = TrackViewRegion(track, viewIndex);
    const int32_t* words = track->views[viewIndex];
    TrackDrawState* state = TrackStateOf(track);
    // Has to run before the validity test, because it can raise the redraw flag that the test
    // reads.
    MarkTrackDirtyIfChanged(track);
    const bool valid = !state->offscreen.isNull() && state->offscreen.width() == view.width
        && state->offscreen.height() == view.height && words[kViewFirstSample] == words[kViewPreviousFirstSample]
        && words[kViewRightSample] == words[kViewPreviousRightSample] && !state->redraw;
    if (!valid) {
        // DrawTrackView fetches its own window context, so `dc` is not used on this path. Its
        // result is dropped, and the caller gets 1 either way.
        DrawTrackView(project, track, viewIndex, drawMarkers, 0, mode);
        return 1;
    }
    if (DrawingInProgress() != 0)
        return 1;
    dc.DrawImage(QRect(view.left, view.top, view.width, view.height), state->offscreen,
        QRect(0, 0, view.width, view.height));
    ++PaintCounters().copied;
    if (drawMarkers)
        DrawMarkers(dc, project, mode);
    return 1;
}

int RedrawDirtyTrackViews(ProjektInfo* project)
{
    if (!project || HasNoProjektWindow(project))
        return 0;
    // trackSpan[0] serves as the end index, not as a count: with a first track of 2 and a span of
    // 5, tracks 2, 3 and 4 are visited.
    for (int32_t t = project->firstVisibleTrack[0]; t < project->trackSpan[0]; ++t) {
        SampleInfo* track = TrackAt(project, t);
        if (!track)
            continue;
        // Only kEntryNeedsRedraw counts here; an object with just kEntryDrawChanged raises the
        // flag through MarkTrackDirtyIfChanged instead.
        MarkTrackDirtyIfFlagged(track, kEntryNeedsRedraw);
        // Tested once per track, ahead of the view loop. The first DrawTrackView with mode 1
        // clears state->redraw, so a test inside the loop could skip the remaining views.
        if (!IsTrackFlaggedForRedraw(track))
            continue;
        // A view count of 0 still draws one view, and a count of 5 stops at three. Markers are
        // requested only with the first visible track of view j, so they are not repeated for each
        // track.
        for (int32_t j = 0; j < std::clamp(project->viewCount, 1, 3); ++j) {
            DrawTrackView(project, track, j, t == project->firstVisibleTrack[j], 0, 1);
            ProjektWindowDC dc(project);
            // The line is drawn on the window after the view, since the copied image would cover
            // it.
            if (dc)
                DrawPositionLine(*dc.get(), project, track, j, project->markedRange.start, false, PositionLineColor());
        }
    }
    return 1;
}

void MarkTrackDirtyIfFlagged(SampleInfo* track, uint32_t mask)
{
    // A track already flagged needs no walk through its objects, and otherwise the first match
    // ends the walk. The object bits stay set here, so they can raise the flag again after a paint
    // has cleared it.
    if (!track || IsTrackFlaggedForRedraw(track))
        return;
    for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o))
        if (o->flags & mask) {
            SetTrackRedrawFlag(track, true);
            return;
        }
}

void MarkTrackDirtyIfChanged(SampleInfo* track) { MarkTrackDirtyIfFlagged(track, kEntryNeedsRedraw | kEntryDrawChanged); }

void MarkTrackForRedraw(SampleInfo* track)
{
    if (!track)
        return;
    for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o))
        o->flags |= kEntryNeedsRedraw;
    SetTrackRedrawFlag(track, true);
    track->redrawCounter = 1;
    track->contentsChangedCounter = 1;
}

void MarkProjektForRedraw(ProjektInfo* project)
{
    if (!project)
        return;
    DrawStateOf(project).fullRedraw = true;
    // Goes over all tracks, not just the visible ones; a null from TrackAt is ignored by
    // MarkTrackForRedraw.
    for (int32_t t = 0; t < project->trackCount; ++t)
        MarkTrackForRedraw(TrackAt(project, t));
}

namespace {
    // The text a label shows of a first object's source: a ".syn" file's
    // name without extension, else the name of the folder holding it.
    std::string PathDisplayName(const std::string& path)
    {
        // "shows/Summer/a.jpg" gives "Summer" and "shows/Intro.SYN" gives "Intro". A bare "a.jpg"
        // has no parent folder and gives an empty text.
        const std::filesystem::path p(path);
        std::string ext = p.extension().string();
        // The unsigned char parameter matters: std::tolower is undefined for negative values,
        // which a plain char above 127 can have.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (ext == ".syn")
            return p.stem().string();
        return p.parent_path().filename().string();
    }

} // namespace

void RefreshTrackLabel(ProjektInfo* project, SampleInfo* track)
{
    if (!project || !track || project->kind != kProjektSlideshow || HasNoProjektWindow(project))
        return;
    // The label numbers the track by its place in the slideshow, as a new
    // track is numbered, whichever rows the display shows: the storyboard
    // and the timeline (which hides a row) give the file the same label,
    // and no two tracks carry one number.
    const int32_t number = GetTrackNum(project, track);
    if (number == -1)
        return;
    const PlayListEntry* first = FirstObject(track);
    if (!first) {
        SetTrackIndex(track, number, false);
        return;
    }
    const std::string text = PathDisplayName(Tempo().GetObjectName(first)).substr(0, 259);
    // strstr finds an empty text in any label, so without the first test an empty name would
    // return here and leave the old label standing.
    if (!text.empty() && std::strstr(track->label, text.c_str()))
        return;
    // The number is written first and the name appended behind it, so the length must be measured
    // after this call. For track 3 the label " 3 : " has 5 characters, and "Summer" is copied from
    // offset 5 into the space that remains.
    SetTrackIndex(track, number, false);
    const std::string shown = text.substr(0, 20);
    const size_t used = std::strlen(track->label);
    CopyStringN(track->label + used, shown.c_str(), sizeof track->label - used);
}

void RegisterTransitionPictureFinder(TransitionPictureFinder finder) { g_transitionFinder = std::move(finder); }

void DrawTransitionIcon(const ViewRegion& view, gdi::DeviceContext& target, const win::RECT& clip,
    ProjektInfo* project, SampleInfo* track, PlayListEntry* object, bool first)
{
    if (!object || (IsEmptyEntry(object) && IsTitleEntry(object)))
        return;
    ViewRegion region;
    // The region is taken unclipped, so an object partly out of view keeps its full width; the
    // shift for `first` below depends on that width.
    if (!CalcViewRegion(region, view, object, track, project, kRegionObject, kRegionAbsolute, kRegionUnclipped))
        return;
    ObjectHotSpots hs;
    CalcObjectHotSpots(hs, object, region, view, track, project);
    win::RECT icon = hs.rect[kHotTransition];
    if (!IsRectSet(icon))
        return;
    // The incoming icon has no hot spot of its own; it is the object's transition spot moved left
    // by the object's width. With a width of 120, a spot at 500 moves to 380.
    if (first) {
        icon.left -= region.width;
        icon.right -= region.width;
    }
    // An icon well outside the clip is not looked for: finding a
    // transition's picture reads its files, and a long slideshow has most
    // of its transitions out of view.
    const ArrangerDrawSkin* skin = GetArrangerDrawSkin();
    // A generous guess at the picture's width, as the real one is known only after the finder has
    // run. With an icon 20 wide and a skin picture 40 wide the reach is 80: at clip.left 0 an icon
    // at -90 is dropped, while one at -70 goes on.
    const int reach = std::max(64, 2 * std::max<int>(icon.right - icon.left, skin ? skin->transition.width() : 0));
    if (icon.left >= clip.right || icon.left + reach <= clip.left)
        return;
    // A registered finder has the last word: when it returns a null picture no icon is drawn, and
    // the skin's picture does not step in.
    QImage picture;
    if (g_transitionFinder)
        picture = g_transitionFinder(project, object, first);
    else if (skin)
        picture = skin->transition;
    if (picture.isNull())
        return;
    // Repeats the test with the picture's true width. A picture 48 wide at -60 ends at -12 and is
    // dropped here, although the reach let it pass.
    const int right = icon.left + picture.width();
    if (icon.left >= clip.right || right <= clip.left)
        return;
    DrawKeyedPicture(target, icon.left, icon.top, picture, kKeyColour);
}

void DrawTrackTransitions(const ViewRegion& view, gdi::DeviceContext& target, const win::RECT& clip,
    ProjektInfo* project, SampleInfo* track)
{
    PlayListEntry* o = FirstObject(track);
    while (o && (IsEmptyEntry(o) || IsTitleEntry(o)))
        o = NextObject(o);
    if (!o)
        return;
    // The first slide gets an icon at its start, and the loop then begins with that same slide for
    // the icon that follows it. Three slides therefore lead to four calls.
    DrawTransitionIcon(view, target, clip, project, track, o, true);
    for (; o; o = NextObject(o))
        if (!IsEmptyEntry(o) && !IsTitleEntry(o))
            DrawTransitionIcon(view, target, clip, project, track, o, false);
}

void DrawObjectTransitions(const ViewRegion& view, gdi::DeviceContext& target, const win::RECT& clip,
    ProjektInfo* project, SampleInfo* track, PlayListEntry* object)
{
    if (!object || (IsEmptyEntry(object) && IsTitleEntry(object)))
        return;
    PlayListEntry* firstVisible = FirstObject(track);
    while (firstVisible && !IsObjectInView(view, firstVisible, track, project))
        firstVisible = NextObject(firstVisible);
    // The icon in front of an object normally belongs to the slide before it, so that one is drawn
    // again, passing over empty entries and titles. The first object in view gets its incoming
    // icon instead.
    if (firstVisible == object) {
        DrawTransitionIcon(view, target, clip, project, track, object, true);
    } else {
        PlayListEntry* previous = PrevObject(object);
        while (previous && (IsEmptyEntry(previous) || IsTitleEntry(previous)))
            previous = PrevObject(previous);
        if (previous)
            DrawTransitionIcon(view, target, clip, project, track, previous, false);
    }
    DrawTransitionIcon(view, target, clip, project, track, object, false);
}

bool RedrawTransitionIcon(PlayListEntry* object, SampleInfo* track, ProjektInfo* project, bool first)
{
    if (!object || !track || !project)
        return false;
    ProjektWindowDC window(project);
    if (!window)
        return false;
    // Keeps an out-of-range current view from being used as an index into the track's views.
    const int32_t active = std::clamp(project->currentView, 0, kTrackViewCount - 1);
    const ViewRegion view = TrackViewRegion(track, active);
    if (view.width <= 0 || view.height <= 0)
        return false;
    TrackDrawState* state = TrackStateOf(track);
    if (state->offscreen.isNull() || state->offscreen.width() != view.width
        || state->offscreen.height() != view.height) {
        // Without a fitting image the icon is drawn in window coordinates, so the unshifted view
        // is used for both position and clip.
        const win::RECT clip { view.left, view.top, view.left + view.width, view.top + view.height };
        DrawTransitionIcon(view, *window.get(), clip, project, track, object, first);
        return true;
    }
    const ViewRegion relative = Relative(view);
    ViewRegion inner;
    if (!CalcViewRegion(inner, relative, nullptr, track, project, kRegionInner, kRegionAbsolute, 0))
        return false;
    {
        // The inner block closes this context before the image is copied to the window below.
        gdi::DeviceContext off(state->offscreen);
        const win::RECT clip { inner.left, inner.top, inner.left + inner.width, inner.top + inner.height };
        DrawTransitionIcon(inner, off, clip, project, track, object, first);
    }
    BlitViewFromOffscreen(*window.get(), state->offscreen, view.left, view.top, view.width, view.height);
    // True means the copy was made, even when DrawTransitionIcon found nothing to draw.
    return true;
}

void SetupLogFont(LogFontRecord& out, const std::string& face, int size, int style)
{
    // Resetting the whole record first gives a reused one its defaults back, such as no underline
    // and no strike-out.
    out = LogFontRecord {};
    // In a LOGFONT a negative height asks for the character height, while a positive one would ask
    // for the cell height including internal leading.
    out.font.height = -size;
    out.font.width = 0;
    out.font.weight = style == 2 ? gdi::FW_BOLD : gdi::FW_MEDIUM;
    out.font.italic = style == 1;
    out.font.faceName = face.empty() ? std::string("Arial") : face.substr(0, 31);
}

} // namespace vistrel
