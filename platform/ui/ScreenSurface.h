#pragma once
// The screen's device context ("DISPLAY"). The display servers this program
// runs on give no program the whole screen to draw on, so the screen is a
// window of ours: frameless, above the others, covering the primary screen,
// letting mouse input through to what lies below, transparent where nothing
// was drawn. What a screen context draws stays there until the next
// drawing; the window is made on the first GetScreenDC and lives until
// ReleaseScreenSurface (at exit).
//
// Thread: the user-interface thread; needs the application object.

#include "platform/gdi/DeviceContext.h"

#include <QImage>

#include <memory>

namespace ui {

/// A device context on the screen, or null when there is no screen (no
/// application object or no primary screen). What it draws is shown when
/// the context ends.
std::unique_ptr<gdi::DeviceContext> GetScreenDC();

/// What was drawn on the screen so far (fully transparent elsewhere); a
/// null image before the first GetScreenDC.
QImage ScreenImage();

/// Closes the screen window and drops what it showed.
void ReleaseScreenSurface();

} // namespace ui
