#pragma once
// What the arranger shows while an object or one of its edges is dragged:
// the inverted outline of the object over its track view, ticks in the ruler
// of the first view at the dragged positions, and the frame at the dragged
// edge in the video monitor.
//
// Thread: the user-interface thread.

#include "platform/gdi/DeviceContext.h"

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// The outline of `object` in view `viewIndex` of `track`: along the bottom,
/// up the fade-out ramp, along the volume and down the fade-in ramp, each
/// pixel inverted (drawing it twice takes it away). Ramps cut by the view's
/// range end at their interpolated height. Nothing in the storyboard display.
void DrawObjectDragOutline(gdi::DeviceContext& dc, ProjektInfo* project, SampleInfo* track, int32_t viewIndex,
    const PlayListEntry* object);
/// The same on the project window.
void DrawObjectDragOutline(ProjektInfo* project, SampleInfo* track, int32_t viewIndex, const PlayListEntry* object);

/// The ruler of the first visible track's first view drawn anew with a tick
/// at `first` (and at `second` unless it is -1), from 15 to 2 pixels above
/// the view; the strip goes to `dc` (the project window in the second form).
void DrawRulerPositionTicks(gdi::DeviceContext& dc, ProjektInfo* project, int32_t first, int32_t second);
void DrawRulerPositionTicks(ProjektInfo* project, int32_t first, int32_t second);

/// Edge kinds of ShowObjectEdgeFeedback.
enum ObjectEdgeKind : int {
    kEdgeVolume = 0,
    kEdgeStart = 1,
    kEdgeEnd = 2,
    kEdgeFadeIn = 3,
    kEdgeFadeOut = 4,
    kEdgeWholeObject = 5,
};
/// The monitor frame and the ruler ticks for an edge of `object` being
/// dragged: pictures and titles show the project's frame at the edge,
/// other objects their own frame at the edge's source position. The whole
/// object (kind 5) shows a frame only with `show`. No ticks for the
/// storyboard row; kinds above 5 do nothing.
void ShowObjectEdgeFeedback(ProjektInfo* project, SampleInfo* track, PlayListEntry* object, int kind, bool show);

} // namespace vistrel
