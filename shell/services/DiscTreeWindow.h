#pragma once
// The disc-authoring library's movie tree window, which follows the main
// window when the user drags it by its tool bar.
//
// Thread: the user-interface thread.

class QWidget;

namespace vistrel {

/// The first top-level window whose title is "DVD Movie Tree" (compared
/// without regard to case); null when there is none. Until the disc-authoring
/// library exists nothing opens such a window, so this finds none.
QWidget* FindDiscTreeWindow();

}  // namespace vistrel
