#pragma once
// The look of the program's plain dialogs (pickers, file dialogs, progress
// and small editing dialogs). It is the one look of every dialog of ours,
// kept in DialogSkin.h; skinned dialogs (BeautyDialog.h) have it from
// their base.
//
// Thread: the user-interface thread.

class QWidget;

namespace vistrel {

/// Gives `dialog` and its controls the skin's palette, font and check box
/// and radio button faces.
void ApplyPlainDialogLook(QWidget& dialog);

/// The same for a skinned dialog; its base has given it the look already
/// (and the skin's panel and window colours as the program's dialog and
/// view colours while it lives), so this only gives it again.
void ApplySkinnedDialogLook(QWidget& dialog);

} // namespace vistrel
