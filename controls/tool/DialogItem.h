#pragma once
// Placing a control of ours over an item of a dialog: the dialog's items are
// found by their control id (the object name is the id in decimal), and a
// control takes the item's place, geometry, layout slot and text. This is
// how the tool dialogs turn their placeholder statics into faders, buttons,
// statics, meters and charts.
//
// Thread: the user-interface thread.

class QWidget;
class QString;

namespace vistrel {

/// The child of `dialog` with the control id `id`, or null.
QWidget* FindDialogItem(const QWidget* dialog, int id);

/// The window text of an item: a label's or button's text, else the title.
QString DialogItemText(const QWidget* item);

/// Puts `control` in place of item `id` of `dialog`: same parent, geometry,
/// layout slot, visibility and enabled state; the item's text becomes the
/// control's window text (windowTitle); the object name becomes the id. The
/// item is deleted. False, `control` untouched, when there is no such item.
bool SubclassDialogItem(QWidget* control, QWidget* dialog, int id);

}  // namespace vistrel

#include <string>

namespace vistrel {

/// Sets the text of item `id` of `dialog` (WM_SETTEXT for a message window
/// of ours, the text of a label or button, else the title); nothing when
/// there is no such item.
void SetDialogItemText(QWidget* dialog, int id, const std::string& text);

}  // namespace vistrel
