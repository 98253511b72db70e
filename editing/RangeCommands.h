#pragma once
// The range commands that change a whole project between the ends of its
// marked range: Delete, Extract and Silence. A wave project's track data
// moves in place (the slideshow objects that play from it follow their
// material); a slideshow's objects are split, removed and moved. Markers,
// stored ranges and views follow every change of the length.
//
// Thread: the user-interface thread. Each command stops playback and
// changes the project under the engine lock.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// Before an edit of a slideshow: when the live project no longer equals
/// the undo copy at the undo position (the marked range, markers, stored
/// ranges or length were changed since without a copy), a copy of it is
/// taken, so that undoing the edit gives back exactly what was there.
void KeepUndoBeforeEdit(ProjektInfo* project);

/// String-table text of the progress of a range deletion, "Deleting...".
constexpr int32_t kDeletingRangeText = 1958;

/// Removes [s, e) of the marked range from every track (a slideshow's
/// protected tracks stay as they are, and then the length too) and closes
/// the gap; the length shrinks by e - s and markers, stored ranges and views
/// follow; the range becomes empty at s. Refused with a message for a wave
/// project whose range a slideshow object plays. Undo copy, redraw, change
/// counted. 1 when it deleted, else 0.
int32_t DeleteRange(ProjektInfo* project, int32_t progressText);
/// Keeps only [s, e) of the marked range (protected tracks included); the
/// length becomes e - s and the range [0, e - s]. Refused with a message
/// for a wave project whose material outside the range a slideshow object
/// plays. 1 when it extracted, else 0.
int32_t ExtractRange(ProjektInfo* project);
/// Writes silence over the marked range of every track of a wave project;
/// the slideshows playing from it are refreshed. No undo copy. 1 when it
/// silenced, else 0.
int32_t SilenceRange(ProjektInfo* project);

} // namespace vistrel
