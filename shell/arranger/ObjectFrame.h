#pragma once
// The frame of a timeline object drawn over its content: the label strip
// with the label text, the edges, the volume line, the edge, fade and
// volume handles, the menu button and the effect icon; the fade lines; and
// the label of a storyboard slide.
//
// Coordinates are those of the object region handed over (normally relative
// to the object's own image); the view is the track view the object lies in.
// Thread: the user-interface thread.

#include "platform/gdi/DeviceContext.h"
#include "shell/arranger/ObjectHotSpots.h"
#include "shell/arranger/ViewRegions.h"

#include <string>

namespace vistrel {

/// Object frame colours.
constexpr win::COLORREF kSelectionColour = 0x3EACFE;
constexpr win::COLORREF kMenuButtonFill = 0x9F540F;
constexpr win::COLORREF kMenuButtonLine = 0xF2C89E;

/// Frame, handles and label of a timeline object; records in bit 0x2 of the
/// object's flags whether it was drawn selected.
void DrawTimelineObjectFrame(gdi::DeviceContext& dc, const ProjektInfo* project, const SampleInfo* track,
    const ViewRegion& region, PlayListEntry* object, const ViewRegion& view);
/// The label text (timeline) or the label and duration (storyboard row).
void DrawObjectLabel(gdi::DeviceContext& dc, const ProjektInfo* project, const SampleInfo* track,
    const ViewRegion& region, const PlayListEntry* object, const ObjectHotSpots* hotSpots);
/// The text of an object's label for the project's display type.
std::string ObjectLabelText(const ProjektInfo* project, const PlayListEntry* object);
/// The fade-in and fade-out lines (track display flag 0x1000); with
/// `neighbour` only the fade-out line of a crossfaded neighbour.
void DrawFadeLines(gdi::DeviceContext& dc, const ProjektInfo* project, const SampleInfo* track,
    const ViewRegion& region, const PlayListEntry* object, const ViewRegion& view, bool neighbour);

} // namespace vistrel
