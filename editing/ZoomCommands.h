#pragma once
// The zoom and scroll commands of the document: which span of the timeline
// the arranger's current view shows (fixed spans in video frames or
// seconds, the whole slideshow, one sample per pixel, a number of pictures)
// and where it is scrolled to (beginning, end, neighbouring markers). The
// view operations that move and size the views are the window's
// (DocumentWindowService, ShellService::ScrollViewToPos).
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// The direction of CentreOnMarker.
enum class MarkerDirection { Previous, Next };

/// Milliseconds the current view must show so that one ruler label, or the
/// widest object label, spans `frames` video frames at the SMPTE frame rate.
/// A project whose objects have no labels is measured by its ruler label
/// alone.
double ZoomSpanForFrames(ProjektInfo* project, double frames);
/// Shows ZoomSpanForFrames of `frames` around the cursor of the current view.
void ZoomToFrames(ProjektInfo* project, double frames);
/// Shows rate x `seconds` samples (truncated) around the cursor of the
/// current view.
void ZoomToSeconds(ProjektInfo* project, double seconds, bool redraw);
/// The current view of the first track shows 0 to the project length; the
/// layout goes to every track; with `redraw` the changed views are redrawn.
void ZoomToProjektEnd(ProjektInfo* project, bool redraw);
/// The current view shows one sample per pixel from its first sample (at
/// most to the project length).
void ZoomOneSamplePerPixel(ProjektInfo* project);
/// Shows nine times (eleven on a screen smaller than the skin) the source
/// span of the first picture or video object; nothing without one or when
/// the view's object region cannot be computed.
void ZoomToPictures(ProjektInfo* project);
/// Centres the current view on the centre moved by the distance to the
/// nearest marker before (or behind) it; without one the view stays.
void CentreOnMarker(ProjektInfo* project, MarkerDirection direction);
/// Every slideshow shows its whole length with automatic "S" and "E"
/// markers at its start and end; playback is stopped first.
void OptimizeAllViews();

/// The document's handler of the zoom and scroll command ids.
void ZoomCommand(ProjektInfo* project, uint32_t id);

} // namespace vistrel
