#pragma once
// The arranger's side of the mouse tools' layout service: view regions,
// hot spots and the storyboard skin's measures for the tools of the
// editing, and the drag image with its insertion mark, which the view
// draws over its tracks while a slide or file is dragged: the skin's drag
// picture with the dragged slide in its frame (an empty frame for a file),
// while the slide's own slot shows it dimmed until the image is taken
// away.
//
// Thread: the user-interface thread.

#include "editing/StoryboardLayout.h"

namespace gdi {
class DeviceContext;
}

namespace vistrel {

/// Registers the arranger's layout service (once; later calls do nothing).
void RegisterArrangerStoryboardLayout();
/// Draws the drag image and insertion mark shown for `project`, if any.
void DrawStoryboardDragFeedback(gdi::DeviceContext& dc, const ProjektInfo* project);
/// True while a drag image is shown for `project`.
bool HasStoryboardDragFeedback(const ProjektInfo* project);

} // namespace vistrel
