#pragma once
// The window metrics the program's own frames are drawn with. Our windows
// draw their borders and captions themselves, so these are our choices, not
// a window system's: a 4-pixel dialog frame, a 4-pixel sizing frame, a
// 24-pixel caption (18 for the small caption).
//
// Thread: any.

#include "platform/win/WinTypes.h"

class QWidget;

namespace ui {

constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CYSMCAPTION = 51;
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

/// The metric of `index`; 0 for one we do not define. The screen size is
/// that of the primary screen (0 without an application object).
int GetSystemMetrics(int index);

/// The caption rectangle of `window` in window coordinates (origin at its
/// top-left): inset left and right by the frame, top at the frame, as high as
/// the normal or, with `smallCaption`, the small caption. A window whose size
/// can change has the sizing frame, others the dialog frame.
win::RECT GetCaptionRect(win::RECT& out, const QWidget& window, bool smallCaption);

}  // namespace ui
