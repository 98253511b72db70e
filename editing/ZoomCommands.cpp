/*
 * Turns a command id into a new visible range or scroll position for the arranger. For the fixed
 * zooms a frame count becomes milliseconds, then seconds, then samples, and the window service
 * shows that many samples at the cursor. Two zooms set the range themselves: they write it into
 * the first track's view record, copy it to the tracks and then redraw, and that order matters
 * because the first track serves as the master. Scrolling computes at most a target position and
 * leaves the movement to the shell or the window service.
 */
#include "editing/ZoomCommands.h"

#include "editing/DocumentCommands.h"
#include "editing/DocumentWindowService.h"
#include "editing/Markers.h"
#include "editing/RangesTrackViews.h"
#include "editing/TimeFormats.h"
#include "engine/core/EngineState.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/AudioService.h"
#include "engine/services/ShellService.h"
#include "engine/services/VideoService.h"

#include <algorithm>
#include <vector>

namespace vistrel {

namespace {

    // The stored view number serves as an index into a track's view records, so it is forced into
    // 0 to kTrackViewCount - 1; a stored -1 reads as view 0. Needs a project.
    int32_t CurrentView(const ProjektInfo* project)
    {
        return std::clamp(project->currentView, 0, int32_t(kTrackViewCount) - 1);
    }

    // The view record `view` of the project's first track, or null.
    int32_t* FirstTrackView(const ProjektInfo* project, int32_t view)
    {
        SampleInfo* track = FirstTrack(project);
        // The result points at the track's own values, so a write through it changes the view
        // itself. Callers must handle null, which stands for a project without tracks.
        return track ? track->views[view] : nullptr;
    }

    // The SMPTE frame rate truncated to whole frames: 29.97 gives 29.
    int32_t WholeFrameRate() { return int32_t(Video().SmpteFrameRate()); }

} // namespace

// Scales the duration of the frames by how many labels fit across the view. At 25 frames per
// second, 5 frames last 200 ms; with a view 1000 pixels wide and a label of 80 pixels the result
// is 200 * 1000 / 80 - 1 = 2499 ms. The ruler label's width depends on the position it prints,
// which depends on the span, so a first guess is made to find a representative position. Needs a
// project.
double ZoomSpanForFrames(ProjektInfo* project, double frames)
{
    const double ms = 1000.0 / Video().SmpteFrameRate() * frames;
    const int32_t* v = FirstTrackView(project, 0);
    if (!v)
        return ms;
    const double w = v[kViewWidth];
    const int32_t b = DocumentWindows().WidestObjectLabel(project);
    const int32_t first = v[kViewFirstSample];
    const int32_t last = v[kViewRightSample];
    // Half the difference is added to the start, since first + last could overflow 32 bits late in
    // a long project. The "S" marker replaces this centre only when it exists and lies inside the
    // shown range.
    int32_t centre = first + (last - first) / 2;
    const int32_t start = GetCursorEntryPos(project, "S");
    if (start >= first && start <= last && FindCursorEntry(project, "S"))
        centre = start;
    // Without object labels the ruler label alone sets the span: the first
    // guess then takes a label of one pixel.
    const double span0 = w / std::max(b, 1) * ms;
    // This is the right end of the guessed span around the centre, where the printed time is
    // largest. The appended "0" reserves one more digit so that neighbouring labels do not touch.
    const auto position = int32_t(ProjektMsToSamples(project, span0) * 0.5 + centre);
    const std::string text = FormatPosition(*project, position, 0, false) + "0";
    const int32_t t = DocumentWindows().TextWidth(project, text);
    const int32_t label = std::max(b, t);
    // Without a measurable label there is nothing to divide by, so one pixel per label is assumed.
    if (label <= 0)
        return ms * w - 1.0;
    return ms * w / label - 1.0;
}

void ZoomToSeconds(ProjektInfo* project, double seconds, bool)
{
    if (!project)
        return;
    DocumentWindows().ShowSpanAtCursor(project, int32_t(project->rate * seconds));
}

void ZoomToFrames(ProjektInfo* project, double frames)
{
    if (!project)
        return;
    // The null test above has to come first because the span calculation dereferences the project.
    // The factor 0.001 turns its milliseconds into the seconds expected here.
    ZoomToSeconds(project, ZoomSpanForFrames(project, frames) * 0.001, true);
}

void ZoomToProjektEnd(ProjektInfo* project, bool redraw)
{
    if (!project)
        return;
    const int32_t view = CurrentView(project);
    int32_t* v = FirstTrackView(project, view);
    if (!v)
        return;
    v[kViewFirstSample] = 0;
    // Only the first track's record is changed here; the copy below carries it to the tracks and
    // must precede the redraw, or they would be drawn with different ranges.
    v[kViewRightSample] = GetProjektLength(project);
    CopyViewLayoutToTracks(project, view);
    if (redraw)
        RedrawChangedViews(project, true, true);
}

void ZoomOneSamplePerPixel(ProjektInfo* project)
{
    if (!project)
        return;
    const int32_t view = CurrentView(project);
    int32_t* v = FirstTrackView(project, view);
    if (!v)
        return;
    // As many samples are shown as the view has pixels. From sample 5000 at width 800 the right
    // edge is 5800, but in a project 5300 samples long it stops at 5300, which leaves fewer
    // samples than pixels.
    v[kViewRightSample] = std::min(v[kViewFirstSample] + v[kViewWidth], GetProjektLength(project));
    CopyViewLayoutToTracks(project, view);
    RedrawChangedViews(project, true, true);
}

void ZoomToPictures(ProjektInfo* project)
{
    const PlayListEntry* picture = FindFirstVideoOrPictureEntry(project);
    if (!picture || !DocumentWindows().CanCalcViewRegion(project))
        return;
    const int32_t pictures = DocumentWindows().ScreenScale() < 1.0 ? 11 : 9;
    // The source span is in samples and is widened to double before multiplying. At 48000 samples
    // per second a picture of 5 s has 240000 samples; nine of them make 2160000, which is 45 s.
    const double span = double(picture->sourceEnd - picture->sourceStart) * pictures;
    ZoomToSeconds(project, ProjektSamplesToMs(project, span) * 0.001, true);
}

// Relies on the marker list being in position order, so the first hit of each walk is the nearest
// one. With markers at 100, 400 and 900 and the centre at 500, Previous walks back from the end to
// 400 and Next walks forward to 900. The comparisons are strict, so a view already centred on a
// marker moves on to its neighbour.
void CentreOnMarker(ProjektInfo* project, MarkerDirection direction)
{
    if (!project)
        return;
    const int32_t view = CurrentView(project);
    const int32_t* v = FirstTrackView(project, view);
    if (!v)
        return;
    const int32_t c = v[kViewFirstSample] + (v[kViewRightSample] - v[kViewFirstSample]) / 2;
    int32_t target = c;
    if (direction == MarkerDirection::Previous) {
        for (ListNode* n = NodeAtIndex(&project->markers, project->markerCount, project->markerCount - 1); n;
             n = PrevNode(n))
            if (AsEntry(n)->start < c) {
                target = AsEntry(n)->start;
                break;
            }
    } else {
        for (ListNode* n = FirstNode(&project->markers); n; n = NextNode(n))
            if (AsEntry(n)->start > c) {
                target = AsEntry(n)->start;
                break;
            }
    }
    Shell().ScrollViewToPos(project, view, target, kScrollToCentre, 0, true);
}

void OptimizeAllViews()
{
    if (Audio().IsPlaying())
        Audio().StopPlayback();
    EngineInfo* engine = Engine();
    if (!engine)
        return;
    std::vector<ProjektInfo*> slideshows;
    // The slideshows are gathered first, so the calls below do not run while the engine's list is
    // being walked.
    for (ListNode* n = FirstNode(&engine->slideshows); n; n = NextNode(n))
        slideshows.push_back(AsProjekt(n));
    for (ProjektInfo* slideshow : slideshows) {
        DocumentWindows().ZoomToWholeProjekt(slideshow);
        SetCursorEntryFlags(slideshow, "S", kEntryAutoMarker);
        SetCursorEntryFlags(slideshow, "E", kEntryAutoMarker);
        // Runs after both markers have received the automatic flag, so the length update already
        // finds them in that state.
        UpdateProjektLength(slideshow, true);
        // Raises a counter of 0 to 1 but leaves a higher one, so redraws already requested are not
        // lost.
        for (ListNode* t = FirstNode(&slideshow->tracks); t; t = NextNode(t))
            AsTrack(t)->redrawCounter = std::max(AsTrack(t)->redrawCounter, 1);
        DocumentWindows().RedrawProjektWindow(slideshow);
    }
}

void ZoomCommand(ProjektInfo* project, uint32_t id)
{
    DocumentWindowService& windows = DocumentWindows();
    // The longer zooms count in whole frames: at 29.97 the rate is 29, so command 33638 spans 29
    // frames and 33461 spans 290.
    const int32_t rate = WholeFrameRate();
    switch (id) {
    case 33655:
        ZoomToFrames(project, 1);
        break;
    case 33637:
        ZoomToFrames(project, 5);
        break;
    case 33638:
        ZoomToFrames(project, rate);
        break;
    case 33461:
        ZoomToFrames(project, rate * 10.0);
        break;
    case 33462:
        ZoomToFrames(project, rate * 60.0);
        break;
    case 33463:
        ZoomToFrames(project, rate * 600.0);
        break;
    case 33465:
    case 32773:
        windows.ShowSelection(project);
        break;
    case 33654:
        ZoomToProjektEnd(project, true);
        break;
    case 33656:
        ZoomToPictures(project);
        break;
    case 33079:
        // When help mode was active, the command only ends it and the views stay as they are.
        if (!windows.LeaveHelpMode())
            OptimizeAllViews();
        break;
    case 32775:
        windows.ZoomToWholeProjekt(project);
        break;
    case 32772:
        windows.ZoomInView(project);
        break;
    case 32774:
        windows.ZoomOutView(project);
        break;
    case 32771:
        ZoomOneSamplePerPixel(project);
        break;
    case 32769:
        windows.ScrollPageLeft(project);
        break;
    case 32777:
        windows.ScrollPageRight(project);
        break;
    case 32768:
        Shell().ScrollViewToPos(project, CurrentView(project), -1, kScrollToLeft, 0, true);
        break;
    case 32778:
        Shell().ScrollViewToPos(project, CurrentView(project), project->length, kScrollToRight, 0, true);
        break;
    case 32770:
        windows.ScrollByPercent(project, -50, 0);
        break;
    case 32776:
        windows.ScrollByPercent(project, 50, 1);
        break;
    case 32976:
        // The edge scrolls go ahead only when RequireSlideshow accepts the project.
        if (RequireSlideshow(project))
            windows.ScrollToPrevObjectEdge(project);
        break;
    case 32977:
        if (RequireSlideshow(project))
            windows.ScrollToNextObjectEdge(project);
        break;
    case 32978:
        CentreOnMarker(project, MarkerDirection::Previous);
        break;
    case 32979:
        CentreOnMarker(project, MarkerDirection::Next);
        break;
    case 33643:
    case 33644: {
        // The view is centred on the marker; without it on 0.
        const char* name = id == 33643 ? "S" : "E";
        const int32_t position = FindCursorEntry(project, name) ? GetCursorEntryPos(project, name) : 0;
        Shell().ScrollViewToPos(project, CurrentView(project), position, kScrollToCentre, 0, true);
        break;
    }
    default:
        break;
    }
}

} // namespace vistrel
