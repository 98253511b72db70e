#pragma once
// The range clipboard's commands: Copy, Cut and Paste of the marked range
// over all tracks, Overwrite of a wave project's range with the clipboard,
// and the copy, cut and paste of a slideshow's selected objects. The
// material goes through the hidden clipboard project of the project's kind
// (ClipboardProjekts.h); markers and stored ranges travel with it.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;
struct SampleInfo;

/// Largest length a paste may give a project, in frames.
constexpr double kMaxPastedLength = 1073741824.0;

/// Copies the marked range of every track into a new clipboard; the project
/// does not change. 1 after a copy, else 0.
int32_t CopyRange(ProjektInfo* project);
/// Moves the marked range into a new clipboard and deletes it from the
/// project (DeleteRange). The clipboard, or null.
ProjektInfo* CutRange(ProjektInfo* project);
/// The work of CutRange: the material of [from, to) goes into `clipboard`,
/// then the range is deleted from `project`.
void CutRangeInto(ProjektInfo* clipboard, ProjektInfo* project, int32_t from, int32_t to);
/// Inserts the clipboard `count` times at the range start, moving later
/// material; the range becomes the pasted material. A count below 1 is
/// refused with a notice. 1 after a paste, else 0.
int32_t PasteRange(ProjektInfo* project, int32_t count);
/// One track of a paste: `count` copies of the clipboard track at `at`.
void PasteClipTrack(ProjektInfo* project, ProjektInfo* clipboard, SampleInfo* track,
    SampleInfo* clipboardTrack, int32_t at, int32_t clipboardLength, int32_t count);
/// Writes the wave clipboard over the project from the range start on; the
/// length stays. No undo copy. 1 after writing, else 0.
int32_t OverwriteRange(ProjektInfo* project);

/// Copies the selected objects of a slideshow into a new clipboard, shifted
/// to start at 0. 1 after a copy, else 0.
int32_t CopySelectedObjects(ProjektInfo* project);
/// Moves the selected objects of a slideshow into a new clipboard. 1 after
/// a cut, else 0.
int32_t CutSelectedObjects(ProjektInfo* project);
/// Lays copies of the slideshow clipboard's objects over the slideshow at
/// the range start without moving anything. 1 after a paste, else 0.
int32_t PasteObjects(ProjektInfo* project);

} // namespace vistrel
