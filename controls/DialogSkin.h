#pragma once
// The look of every dialog of ours, from the default skin: the dark panel
// and window surfaces, text and muted text, the accent for what is selected,
// the sans-serif face, and check boxes and radio buttons whose unticked
// boxes stand out on the dark panels. The skinned dialog base
// (BeautyDialog.h) gives it to its dialogs; plain dialogs take it through
// dialogs/DialogLook.h.
//
// Thread: the user-interface thread.

#include "platform/win/WinTypes.h"

class QWidget;

namespace vistrel {

/// Surface colours of the dialogs (COLORREF): the client background and
/// the background of edit fields, lists and views.
constexpr win::COLORREF kDialogPanelColor = win::RGB(0x25, 0x27, 0x2B);
constexpr win::COLORREF kDialogViewColor = win::RGB(0x1C, 0x1D, 0x20);
/// The caption and frame drawn when no frame pictures are lent, its outline
/// and its title.
constexpr win::COLORREF kDialogCaptionColor = win::RGB(0x30, 0x33, 0x38);
constexpr win::COLORREF kDialogLineColor = win::RGB(0x3B, 0x3F, 0x45);
constexpr win::COLORREF kDialogTextColor = win::RGB(0xE8, 0xE9, 0xEB);

/// Gives `dialog` and all its controls, present and later, the palette,
/// the font and the check box and radio button faces of the skin.
void ApplyDialogSkin(QWidget& dialog);

}  // namespace vistrel
