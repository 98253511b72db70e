#pragma once
// The look of the program's plain dialogs (pickers, file dialogs, progress
// and small editing dialogs): the dark surfaces, text colours and accent of
// the default skin, and its sans-serif face. Skinned dialogs with painted
// frames use BeautyDialog.h instead.
//
// Thread: the user-interface thread.

class QWidget;

namespace vistrel {

/// Gives `dialog` and its children the skin's palette and font.
void ApplyPlainDialogLook(QWidget& dialog);

/// The same for a skinned dialog (BeautyDialog.h) while it lives: its
/// painted client background and the view colour become the skin's panel
/// and window colours (the skinned dialog puts the previous ones back when
/// it goes).
void ApplySkinnedDialogLook(QWidget& dialog);

} // namespace vistrel
