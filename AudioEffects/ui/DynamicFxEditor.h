#pragma once
// The Dynamic Effects Editor (command 33755 "Object rubber curves"): a tool
// window beside the main window that switches an object's effect-parameter
// curves on and off, chooses the curve the arranger edits and edits it with
// a vertical slider. At most one editor is open; it shows one object of one
// project, follows the object picked in the arranger and closes with its
// object.
//
// Thread: the user-interface thread.

#include <QRect>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class QKeyEvent;
class QWidget;

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct RubberParamRow;
class CDynamicFXDlg;

/// Object flag (first flag word): an editor shows the object.
constexpr uint32_t kEntryDynamicFxShown = 0x40000000;

/// What the editor needs of the main window, given by the shell.
struct DynamicFxEditorHost {
    /// The owner of the editor; the editor does not open without one.
    std::function<QWidget*()> mainWindow;
    /// The docked video monitor in global coordinates (empty: none shown);
    /// the editor's top goes to its bottom edge.
    std::function<QRect()> monitorRect;
    /// Offers a key press to the main window's accelerators; true when the
    /// main window carried out a command for it.
    std::function<bool(QKeyEvent&)> mainWindowKey;
};

/// Installs the host (an empty one on shut-down, which closes an open
/// editor first).
void InstallDynamicFxEditorHost(DynamicFxEditorHost host);

/// Offers a key press of the editor to the main window (see the host).
bool OfferKeyToMainWindow(QKeyEvent& event);

/// Closes an open editor and opens one on `object` of `project`. Nothing
/// without a project, an object or a main window.
void OpenDynamicFxEditor(ProjektInfo* project, PlayListEntry* object);
/// Closes the open editor (its object loses kEntryDynamicFxShown).
void CloseDynamicFxEditor();
/// Closes the open editor when it shows `object` (any object for null) of
/// `project` (any project for null). The object may be on its way out: the
/// editor forgets it without touching it.
void CloseDynamicFxEditorFor(ProjektInfo* project, PlayListEntry* object);
/// Reopens an open editor on `object` when it shows another one.
void SwitchDynamicFxEditor(PlayListEntry* object);
/// The open editor, or null.
CDynamicFXDlg* OpenedDynamicFxEditor();

/// The rows of the curve-parameter table the editor lists under the class
/// `classKey`, in table order (rows without a text of their own left out).
std::vector<const RubberParamRow*> DynamicFxCurveRows(int32_t classKey);
/// The row of the curve parameter `key` the editor lists, or null.
const RubberParamRow* DynamicFxCurveRow(int32_t key);

/// Writes a drawn gesture into the object's active curve: slider positions
/// (0..65535, top = largest value) recorded at `times` (milliseconds). The
/// gesture is stretched over the whole object however long it took: its
/// points replace those of the curve from the source start to 10 samples
/// beyond the source end. A gesture of fewer than 2 samples, an object
/// without an active curve or a null project changes nothing. Gives the
/// stretch factor (0 when nothing was written).
double WriteDrawnGesture(ProjektInfo* project, PlayListEntry* object, std::span<const int32_t> positions,
    std::span<const int64_t> times);

/// The clock that times drawing gestures, in milliseconds: the steady clock,
/// or for tests a clock of their own (empty gives the steady clock back).
int64_t DynamicFxGestureTime();
void SetDynamicFxGestureClockForTests(std::function<int64_t()> clock);

} // namespace vistrel
