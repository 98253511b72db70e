#pragma once
// The storyboard's insertion mark drawn on a device context.
//
// Thread: the user-interface thread.

#include "editing/StoryboardLayout.h"
#include "platform/gdi/DeviceContext.h"

namespace vistrel {

/// The red mark: a triangle pointing down at the top, a line broken over the
/// gap band and a triangle pointing up at the bottom.
void DrawInsertionMark(gdi::DeviceContext& dc, const InsertionMark& mark);

} // namespace vistrel
