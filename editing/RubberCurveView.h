#pragma once
// The curves of an object in a track view of a slideshow: the lane they are
// drawn in (the view's lane moved 1 pixel down and 14 pixels lower), the
// click that adds or removes a point, the hit tests of the points and the
// lines between them, and the drawing of the active curve with its handles
// and selection marks.
//
// A view is a track view record (editing/RangesTrackViews.h). A point's
// handle rectangle is where its handle was last drawn, relative to the left
// and top of the view it was drawn with: the arranger draws the curves into
// the object's own picture, with a view whose left edge is the object's
// start, so the point hit test takes a press in the track view relative to
// the object's start and the view's top.
//
// Thread: the user-interface thread. Nothing here loads a sample page;
// adding a point takes one from the curve-point pool.

#include "editing/RangesTrackViews.h"

#include <cstdint>

namespace gdi {
class DeviceContext;
}

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct RubberListEntry;

/// Width and height of a point's handle, in pixels.
constexpr int32_t kRubberHandleSize = 7;
/// The colour of every curve (COLORREF: pure red).
constexpr uint32_t kRubberCurveColor = 0x000000FF;

/// The value at pixel row `y` of the curve lane: YToValue on the lane,
/// kept between the view's bottom and top values.
int32_t CurveYToValue(const TrackView& view, int32_t y);

/// The pixel row of `value` in the curve lane: ValueToY on the lane, kept
/// between the lane's top (view top + 1) and its bottom (that + height - 14).
int32_t CurveValueToY(const TrackView& view, int32_t value);

/// The click on a curve at (x, y) of a slideshow's view: a point of the
/// key's curve (created when missing) whose pixel lies within -4..3 of the
/// click both ways is deleted, the project is redrawn and an undo copy is
/// taken; otherwise a point is added at the click's source position and
/// value (the caller redraws). Nothing for other projects.
void EditRubberPointAt(ProjektInfo* project, const TrackView& view, PlayListEntry* object, int32_t x, int32_t y,
    int32_t key);

/// The point of the object's active curve whose handle, grown by 4 pixels
/// on every side, holds (x - the object's start in `view`, y - the view's
/// top): it is selected, the selection marks are
/// brought up to date (drawn into `dc` when given) and it is returned. Null
/// when none is hit, for other projects than slideshows or without an
/// active curve.
RubberListEntry* HitRubberPoint(
    gdi::DeviceContext* dc, ProjektInfo* project, PlayListEntry* object, const TrackView& view, int32_t x, int32_t y);

/// True when (x, y) lies on the line of the object's active curve: from
/// (object start, start value) through every point to (object end, end
/// value), within 3 pixels vertically. Segments that end at a point outside
/// the view's samples are left out; the last segment is always tested.
bool HitRubberLine(PlayListEntry* object, const TrackView& view, int32_t x, int32_t y);

/// Draws the object's active curve into `dc` (slideshows only, views wider
/// and higher than 2 pixels): a handle around every visible point, whose
/// rectangle is stored in the point, the selection mark of the selected
/// ones, and the lines between them (drawn twice, one pixel apart).
void DrawRubberCurves(ProjektInfo* project, PlayListEntry* object, const TrackView& view, gdi::DeviceContext& dc);

/// One line of a curve from (time1, value1) to (time2, value2) (timeline
/// samples, levels), cut to the view's samples with the value taken along
/// the whole segment; drawn with the selected pen and again one pixel lower.
void DrawCurveSegment(gdi::DeviceContext& dc, const TrackView& view, int32_t time1, int32_t value1, int32_t time2,
    int32_t value2);

/// Brings the marks of every point of every curve of the object in line with
/// its selection: a selected point gets its mark, an unselected one loses it
/// (the second marks are paired the same way, without drawing). A mark that
/// changed on a point strictly inside the view's samples is drawn (inverted)
/// into `dc` when given, which shows or removes it.
void UpdateRubberSelectionMarks(gdi::DeviceContext* dc, PlayListEntry* object, const TrackView& view);

/// Inverts the outline of the point's handle rectangle in `dc`: drawn once
/// it shows the selection mark, drawn again it removes it.
void DrawRubberPointSelection(gdi::DeviceContext& dc, const RubberListEntry& point, const TrackView& view);

} // namespace vistrel
