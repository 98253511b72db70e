#pragma once
// The end of a drag out of the file list over a slideshow's view: the
// dragged rows become objects of the slideshow (a dropped slideshow file
// opens instead). On the timeline they follow one another on the track
// under the drop from the time under it, on the storyboard row from the
// slot under it; two or more pictures become one group. The whole drop is
// one undo copy.
//
// Thread: the user-interface thread.

#include <QPoint>

class QDropEvent;
class QMimeData;
class QWidget;

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

class CAppListView;
class IMouseHandler;
struct ProjektInfo;

/// The file list a drop comes from: the list whose view started the drag,
/// else (a drag delivered without its source) the first file manager's
/// list when the drop carries the list's own format; null for a drop from
/// another program.
CAppListView* ListOfDrop(const QDropEvent& drop);

/// The files of the list's drag `dragged`, in the list's order, as the drag
/// carries them (whatever the list shows now: it may have been filled again
/// while the drag went on); the selected rows' files for a drag without the
/// list's data.
std::vector<std::string> DraggedPaths(CAppListView& list, const QMimeData* dragged);

/// The first of the dragged files; empty without one.
std::string FirstDraggedPath(CAppListView& list, const QMimeData* dragged);

/// Probes the dragged file `path` and leaves its length in samples as the
/// probed length: a picture lasts the default picture length of
/// `project`, a WAVE file its sample frames. The length.
int64_t ProbeDraggedFile(const ProjektInfo* project, const std::string& path);

/// Where a file dropped on `track` at `position` goes when `track` is the
/// storyboard row (`position` a slot index there): a picture or video into
/// that slot; a title onto the title track at the time of the slot; music
/// and any other sound onto its track from 0, with the pictures. Any other
/// track and position stay as they are.
void StoryboardDropTarget(
    const ProjektInfo* project, const std::string& file, int32_t& track, int32_t& position);

/// Drops the dragged files of `list` (`DraggedPaths`) at `at` (in `window`'s
/// coordinates) on `project`, the slideshow shown in `window`. Files are
/// taken in list order; a folder ending the selection adds the pictures of
/// that folder, sorted by name ignoring case. Remote rows are placed from
/// their local copies under their remote names. Nothing without a dragged
/// file. `window` gets the input focus afterwards.
///
/// On the timeline the files go from the drop position at `at` (a little
/// before the pointer, snapped to the grid) onto the track under it, or
/// the track `tool` (the drag's file tool, may be null) chose; on the
/// storyboard row from the slot under `at`.
void DropItems(CAppListView& list, const QMimeData* dragged, ProjektInfo* project, QWidget* window, QPoint at,
    IMouseHandler* tool = nullptr);

} // namespace vistrel
