#pragma once
// The main window's title rich-edit control: a hidden multi-line rich-edit
// (child id 1, 298 x 225 at the top left) that title operations use as
// scratch space to load, reformat, measure and render rich text. The main
// window makes it while it is created and owns it.
// Thread: the user-interface thread.

class QWidget;

namespace vistrel {

class CRichEditCtrlEx;

constexpr int kTitleRichEditId = 1;

/// Makes the hidden title rich-edit control as a child of `frame`; null when
/// it cannot be made (the main window is then not created).
CRichEditCtrlEx* CreateTitleRichEdit(QWidget* frame);

/// The title rich-edit control of `frame`, or null.
CRichEditCtrlEx* TitleRichEdit(const QWidget* frame);

} // namespace vistrel
