#pragma once
// The paint pipeline of one track view: the view is drawn into the track's
// off-screen copy (background, objects from their image caches, transition
// icons of the storyboard row, the grid) and copied to the window; a repaint
// copies the off-screen copy again while size, range and redraw flag allow.
// Paints that re-enter through event processing inside a paint are dropped.
// Also the marks that ask for redraws, the slideshow track label, the
// transition icons and the label font record.
//
// Thread: the user-interface thread.

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiObjects.h"
#include "shell/arranger/ViewRegions.h"

#include <QImage>

#include <atomic>
#include <cstdint>
#include "shell/app/MessagePump.h"

#include <functional>
#include <string>

namespace vistrel {

// Paints in progress: DrawingInProgress() of shell/MessagePump.h; a paint
// that finds it non-zero draws nothing.

/// Counters of the pipeline, for tests and benchmarks.
struct TrackPaintCounters {
    int drawn = 0; ///< views drawn anew
    int copied = 0; ///< views copied from their off-screen copy
};
TrackPaintCounters& PaintCounters();

/// Paints view `viewIndex` of `track`: 1 when the inner area was drawn (and
/// at once while another paint runs), 0 for a missing project or track or a
/// view without width or height.
int DrawTrackView(ProjektInfo* project, SampleInfo* track, int32_t viewIndex, bool drawMarkers, int32_t objectFlags,
    int32_t mode);
/// Copies the off-screen copy to `dc` when it is still valid, else
/// DrawTrackView; 1 for a project.
int RepaintTrackView(gdi::DeviceContext& dc, ProjektInfo* project, SampleInfo* track, int32_t viewIndex,
    bool drawMarkers, int32_t mode);
/// Repaints every view of the visible tracks flagged for redraw, each with
/// its position line; 0 without project or window.
int RedrawDirtyTrackViews(ProjektInfo* project);
/// Sets the track's redraw flag when an object carries a bit of `mask`.
void MarkTrackDirtyIfFlagged(SampleInfo* track, uint32_t mask);
void MarkTrackDirtyIfChanged(SampleInfo* track);
/// Every object needs redrawing, the track its redraw, both change counters 1.
void MarkTrackForRedraw(SampleInfo* track);
/// The full-redraw request and MarkTrackForRedraw on every track.
void MarkProjektForRedraw(ProjektInfo* project);
/// The label of a slideshow track: "%2ld : " with its number in the
/// slideshow (counted from 1, hidden rows too) and the first object's folder
/// (or ".syn" file) name, at most 20 characters of it.
void RefreshTrackLabel(ProjektInfo* project, SampleInfo* track);

/// The picture of an object's transition (`first`: the incoming one at its
/// start); without a finder the skin's default transition picture.
using TransitionPictureFinder = std::function<QImage(ProjektInfo*, PlayListEntry*, bool first)>;
void RegisterTransitionPictureFinder(TransitionPictureFinder finder);
/// One icon into `target` (view coordinates as `view`), drawn only where it
/// meets `clip` horizontally.
void DrawTransitionIcon(const ViewRegion& view, gdi::DeviceContext& target, const win::RECT& clip,
    ProjektInfo* project, SampleInfo* track, PlayListEntry* object, bool first);
void DrawTrackTransitions(const ViewRegion& view, gdi::DeviceContext& target, const win::RECT& clip,
    ProjektInfo* project, SampleInfo* track);
void DrawObjectTransitions(const ViewRegion& view, gdi::DeviceContext& target, const win::RECT& clip,
    ProjektInfo* project, SampleInfo* track, PlayListEntry* object);

/// Draws one object's icon again in the track's view of the project's active
/// view: into the track's off-screen copy (clipped to the inner area) and
/// from there to the window, or straight into the window (clipped to the
/// view) while the track has no copy. False without a window or view.
bool RedrawTransitionIcon(PlayListEntry* object, SampleInfo* track, ProjektInfo* project, bool first);

/// Character set, precision, quality and pitch words of a filled LOGFONT.
struct LogFontRecord {
    gdi::LogFont font;
    int charSet = 1; ///< DEFAULT_CHARSET
    int outPrecision = 1; ///< OUT_STRING_PRECIS
    int clipPrecision = 2; ///< CLIP_STROKE_PRECIS
    int quality = 4; ///< ANTIALIASED_QUALITY
    int pitchAndFamily = 2 | 0x20; ///< VARIABLE_PITCH | FF_SWISS
    bool underline = false;
    bool strikeOut = false;
};
/// Height -size; style 2 bold upright, else weight 500 and italic for 1;
/// face "Arial" when empty, at most 31 characters.
void SetupLogFont(LogFontRecord& out, const std::string& face, int size, int style);

} // namespace vistrel
