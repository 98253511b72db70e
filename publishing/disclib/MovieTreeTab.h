#pragma once
// The disc library's edit tab: the disc's movies with their chapters (name
// and menu text), the disc type, and the buttons that make the disc image
// and burn it. It lives in the program's host window.
//
// Thread: the user-interface thread.

#include <cstdint>

class QWidget;

namespace qldisc {

/// Shows the tab for `disc` in `host` (made on first use).
void ShowMovieTree(QWidget* host, int32_t disc);
/// Hides the tab; true when the user changed the disc since it was shown.
bool HideMovieTree();
/// Shows the disc's movies and chapters afresh (when the tab exists).
void RefreshMovieTree();
/// The disc is gone: the tab forgets it.
void ForgetDiscInTree(int32_t disc);
/// Destroys the tab.
void CloseMovieTree();

} // namespace qldisc
