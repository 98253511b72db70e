#pragma once
// The active curve of an object drawn over its picture in the arranger's
// timeline: the arranger's curves drawer, which hands the object's picture
// to the curve drawing of the editing (editing/RubberCurveView.h) as a view
// whose left edge is the object's start.
//
// Thread: the user-interface thread.

namespace gdi {
class DeviceContext;
}

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct ViewRegion;

/// Registers the arranger's content drawers (the curves); once, later calls
/// do nothing new.
void RegisterArrangerCurveDrawing();

/// Draws the object's active curve into its picture `dc`. `lane` is the
/// object's content region relative to the object (source times) with the
/// top and height of the track's row. Nothing in the storyboard display.
void DrawObjectCurves(
    gdi::DeviceContext& dc, const ViewRegion& lane, PlayListEntry* object, const ProjektInfo* project);

} // namespace vistrel
