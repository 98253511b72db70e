#pragma once
// What a double click on an object of the timeline opens: a title object
// its title editor, a visual effect the settings of its effect plug-in, a
// photo or video the picture restoration. (The double click on an object's volume handle and its
// curve points belongs to the object mouse handling, ObjectMouse.h, which
// the view asks first.)
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// Opens the editor of the object under the point of the timeline (not in
/// the storyboard, and only in the object mouse modes): the title editor
/// for a title, the plug-in's settings for a visual effect, the picture
/// restoration for an object whose source is exactly a video or exactly a
/// picture. True when an editor was opened.
bool OpenObjectEditorAtPoint(ProjektInfo* project, int32_t x, int32_t y);

} // namespace vistrel
