#pragma once
// Where the main window opens: the start rectangle of the screen rules
// (ScreenMetrics.h) is its smallest and its normal size; on a screen with
// room beyond it the window opens maximised, filling the work area (one
// screen's half of a desktop spanning two) at once, so that it fills the
// screen also where no window manager maximises it (a bare X server).
//
// Thread: the user-interface thread.

#include "platform/win/WinTypes.h"

class QWidget;

namespace vistrel {

struct ScreenInfo;

/// The rectangle the main window fills on `screen`: the work area (its right
/// edge halved for a desktop more than twice as wide as high, its bottom
/// edge for one higher than wide) when that is larger than the start size in
/// either direction; else the start rectangle.
win::RECT MainWindowRectOf(const ScreenInfo& screen);
/// True when the main window opens maximised on `screen`.
bool OpensMaximised(const ScreenInfo& screen);

/// Places and shows the main window on the current screen: the start size as
/// its smallest, the start rectangle or the work area, maximised where
/// there is room beyond the start size.
void PlaceAndShowMainWindow(QWidget& frame);

} // namespace vistrel
