#pragma once
// The arranger's side of the mouse tools' layout service: view regions,
// hot spots and the storyboard skin's measures for the tools of the
// editing, and the drag image with its insertion mark, which the view
// draws over its tracks while a slide or file is dragged: the skin's drag
// picture with the dragged slide in its frame (an empty frame for a file),
// while the slide's own slot shows it dimmed until the image is taken
// away. Over a timeline the drop mark shows where a dragged file will go.
//
// Thread: the user-interface thread.

#include "editing/StoryboardLayout.h"

namespace gdi {
class DeviceContext;
}

namespace vistrel {

/// Registers the arranger's layout service (once; later calls do nothing).
void RegisterArrangerStoryboardLayout();
/// The drop mark shown for `project` (the track it stands over and its
/// rectangle); false when none is shown.
bool DropMarkOf(const ProjektInfo* project, int32_t& track, win::RECT& rect);
/// Draws the drop mark, or the drag image and insertion mark, shown for
/// `project`, if any.
void DrawStoryboardDragFeedback(gdi::DeviceContext& dc, const ProjektInfo* project);
/// True while a drag image is shown for `project`.
bool HasStoryboardDragFeedback(const ProjektInfo* project);

} // namespace vistrel
