#pragma once
// What the panes of an explorer frame share to follow its skinned scroll
// bars: the thumb length of a view's own bar on a frame bar, the move of a
// view's bar to where a frame bar stands, and the left bar shown or hidden
// with its page buttons.
//
// Thread: the user-interface thread.

class QScrollBar;
class QWidget;

namespace vistrel {

class CInputFrameWnd;

/// The thumb length on a frame bar `length` pixels long for the view's bar
/// `bar`: the page's share of the whole range; the whole length when the
/// range is empty.
int FrameThumbLength(const QScrollBar& bar, int length);

/// Moves the view bar `target` of the pane `pane` to where the frame's bar
/// `index` stands; the vertical bars (1 and 3) count upwards, their maximum
/// the top. `moving` is set meanwhile, so that the pane can tell its own
/// bar's move from the user's. Nothing when the pane's frame has no such
/// bar.
void FollowFrameBar(const QWidget* pane, int index, QScrollBar& target, bool& moving);

/// Shows or hides the frame's left bar (3) and its page buttons (6 and 7).
void ShowLeftBarControls(const CInputFrameWnd& frame, bool shown);

} // namespace vistrel
