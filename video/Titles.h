#pragma once
// The entry points of the titles that other parts of the program call:
// loading a title object's text and settings from its file, and rendering
// every title again for a new frame size.
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;

/// Gives `object` (whose source is a title project) a new title record
/// filled from the project's title file by its kind and renders it at the
/// monitor's size. A title preset (".tpt") brings text, placement, key
/// colour, layout and effects and the result is that of the rendering; an
/// object-preset title (".tfx") gives 0; a rich-text file (".ttl", ".rtf")
/// becomes the title's text (a file that cannot be read or is damaged
/// leaves the record without text, with a message for a damaged one), the
/// object is switched to a white background and the result is the object's
/// new video flag word. Any other file leaves the record without text, also
/// on white.
int32_t LoadTitleFile(PlayListEntry* object);

/// Renders again every title of every open slideshow whose rendered size
/// differs from `frameWidth` x `frameHeight` (0 or less: the monitor's),
/// and takes an undo copy of each slideshow. When the height is at least
/// the width (half-width formats such as 352 x 576) a title is rendered at
/// twice the width and halved.
void RerenderTitles(int32_t frameWidth, int32_t frameHeight);

} // namespace vistrel
