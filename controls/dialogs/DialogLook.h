#pragma once
// The look of the program's plain dialogs (pickers, file dialogs, progress
// and small editing dialogs). It is the one look of every dialog of ours,
// kept in DialogSkin.h; skinned dialogs (BeautyDialog.h) have it from
// their base.
//
// Thread: the user-interface thread.

#include <initializer_list>

class QBoxLayout;
class QPushButton;
class QWidget;

namespace vistrel {

/// The OK and Cancel buttons of a dialog's bottom row.
struct DialogButtonRow {
    QPushButton* ok;
    QPushButton* cancel;
};

/// Adds the bottom row of a dialog to `layout`: the `leading` buttons at
/// the left, OK and Cancel at the right (named by their control ids "1" and
/// "2", OK the default button, none taking the default on focus). The
/// caller connects the buttons.
DialogButtonRow AddOkCancelRow(QWidget& dialog, QBoxLayout& layout, std::initializer_list<QPushButton*> leading = {});

/// Gives `dialog` and its controls the skin's palette, font and check box
/// and radio button faces.
void ApplyPlainDialogLook(QWidget& dialog);

/// The same for a skinned dialog; its base has given it the look already
/// (and the skin's panel and window colours as the program's dialog and
/// view colours while it lives), so this only gives it again.
void ApplySkinnedDialogLook(QWidget& dialog);

} // namespace vistrel
