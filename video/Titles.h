#pragma once
// The entry points of the titles: loading a title object's text from its
// file and rendering every title again for a new frame size.
//
// Titles (their records, files, editor and rendering) are not part of the
// program yet. Until they are, these entry points do the one thing that is
// safe for their callers: nothing. No title is loaded and no title picture
// is made; the callers then go on as with a title that gave no picture.
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;

/// Gives `object` (whose source is a title project) the title of its file and
/// renders it. For now: loads nothing, leaves `object` as it is and returns 0
/// (no picture made).
int32_t LoadTitleFile(PlayListEntry* object);

/// Renders again every title of every open slideshow that was rendered for
/// another frame size than `frameWidth` x `frameHeight` (0 or less: the
/// monitor's). For now: there are no rendered titles, so nothing happens.
void RerenderTitles(int32_t frameWidth, int32_t frameHeight);

} // namespace vistrel
