#pragma once
// Giving the video monitor's video area an exact frame size: full-screen
// playback asks for the display's size before it starts and gives the
// monitor 360 x 288 back afterwards; video capture asks for its frame size.
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

/// Sizes the monitor's window so that its video area is `width` x `height`
/// (the margins of its mode at the skin scale, and its caption and borders
/// when floating or in fixed-size mode). A window that would not fit on the
/// screen is refused with message 2055 and nothing changes. In fixed-size
/// mode the window goes to (200, 200) of the screen; otherwise it keeps its
/// place. With `hideWhileMoving` it is hidden while it changes. True when
/// the frame size is now exactly `width` x `height`; false without a
/// monitor.
bool ResizeMonitorToFrame(int32_t width, int32_t height, bool hideWhileMoving);

/// True while ResizeMonitorToFrame changes the window (the arrangement area
/// repaints then).
bool MonitorResizing();

} // namespace vistrel
