#pragma once
// The sizes of the video monitor, kept apart from its window so that they
// can be checked without one: the skin border (margins) around the video
// area, the frame size left inside a client area, and the window size a
// frame size asks for.
//
// The monitor's frame size (320 x 240 at start) and its current margins are
// process-wide: the renderer, the titles and the picture fitting read the
// frame size as the size of every preview frame.
// Thread: the user-interface thread.

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <string>

namespace vistrel {

struct MonitorMargins {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};

/// The unscaled border of the monitor skin.
constexpr MonitorMargins kDefaultMonitorMargins { 28, 14, 21, 29 };
/// The border of the fixed-size mode used around full-screen playback.
constexpr MonitorMargins kFixedMonitorMargins { 13, 14, 13, 23 };
/// The frame size at start.
constexpr int32_t kInitialMonitorFrameWidth = 320;
constexpr int32_t kInitialMonitorFrameHeight = 240;

/// The margins for the main window's skin scale: in fixed-size mode the
/// fixed ones, else each default margin times the scale of its axis,
/// rounded (half away from zero).
MonitorMargins MonitorMarginsFor(double scaleX, double scaleY, bool fixedSize);

/// The video area of a client area of `clientWidth` x `clientHeight`: the
/// client less the margins, each side at least 0.
win::SIZE MonitorFrameSizeFor(int32_t clientWidth, int32_t clientHeight, const MonitorMargins& margins);

/// The window size that gives a video area of `width` x `height`, with
/// `frameX` / `frameY` pixels of window frame (caption and borders):
/// fixed-size mode adds the fixed margins and the frame; otherwise the
/// default margins and the frame, times the scale, rounded.
win::SIZE MonitorWindowSizeFor(int32_t width, int32_t height, int32_t frameX, int32_t frameY, double scaleX,
    double scaleY, bool fixedSize);

/// The minimum tracking size of a floating monitor: (left + right + 88,
/// top + bottom + 68).
win::SIZE MonitorMinimumSize(const MonitorMargins& margins);

/// The process-wide frame size and margins.
int32_t MonitorFrameWidth();
int32_t MonitorFrameHeight();
void SetMonitorFrameSize(int32_t width, int32_t height);
MonitorMargins CurrentMonitorMargins();
void SetCurrentMonitorMargins(const MonitorMargins& margins);

/// The caption of a floating monitor: "Video (%ld x %ld)" with the frame size.
std::string MonitorCaption(int32_t width, int32_t height);

} // namespace vistrel
