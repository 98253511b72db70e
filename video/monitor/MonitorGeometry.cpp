/*
 * Works out the monitor's margins, video area and window size from one another, and holds the one
 * frame size and margin set that the process shares. The size calculations depend on their
 * arguments alone, so they can run before a monitor exists. Only the two setters change the shared
 * values, and a new frame size goes on to picture fitting in the same call.
 */
#include "video/monitor/MonitorGeometry.h"

#include "imaging/PictureFitting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace vistrel {

namespace {

int32_t s_frameWidth = kInitialMonitorFrameWidth;
int32_t s_frameHeight = kInitialMonitorFrameHeight;
MonitorMargins s_margins = kDefaultMonitorMargins;

int32_t Scaled(int32_t value, double scale) { return int32_t(std::lround(value * scale)); }

} // namespace

MonitorMargins MonitorMarginsFor(double scaleX, double scaleY, bool fixedSize)
{
    if (fixedSize)
        return kFixedMonitorMargins;
    MonitorMargins const& d = kDefaultMonitorMargins;
    return { Scaled(d.left, scaleX), Scaled(d.right, scaleX), Scaled(d.top, scaleY), Scaled(d.bottom, scaleY) };
}

// The inverse of the window calculation at scale 1 without a window frame: a client of 362 x 290
// less the default margins (42 across, 50 down) leaves 320 x 240.
win::SIZE MonitorFrameSizeFor(int32_t clientWidth, int32_t clientHeight, const MonitorMargins& margins)
{
    return { std::max(clientWidth - margins.left - margins.right, 0),
        std::max(clientHeight - margins.top - margins.bottom, 0) };
}

win::SIZE MonitorWindowSizeFor(int32_t width, int32_t height, int32_t frameX, int32_t frameY, double scaleX,
    double scaleY, bool fixedSize)
{
    if (fixedSize) {
        MonitorMargins const& f = kFixedMonitorMargins;
        return { width + f.left + f.right + frameX, height + f.top + f.bottom + frameY };
    }
    MonitorMargins const& d = kDefaultMonitorMargins;
    return { int32_t(std::lround((width + d.left + d.right + frameX) * scaleX)),
        int32_t(std::lround((height + d.top + d.bottom + frameY) * scaleY)) };
}

win::SIZE MonitorMinimumSize(const MonitorMargins& margins)
{
    return { margins.left + margins.right + 88, margins.top + margins.bottom + 68 };
}

int32_t MonitorFrameWidth() { return s_frameWidth; }
int32_t MonitorFrameHeight() { return s_frameHeight; }

void SetMonitorFrameSize(int32_t width, int32_t height)
{
    s_frameWidth = width;
    s_frameHeight = height;
    // Picture fitting is told here, so code that wrote the two variables directly would leave it
    // with the former size.
    SetPictureFrameSize(width, height);
}

MonitorMargins CurrentMonitorMargins() { return s_margins; }
void SetCurrentMonitorMargins(const MonitorMargins& margins) { s_margins = margins; }

std::string MonitorCaption(int32_t width, int32_t height)
{
    // Two 32-bit numbers take at most 11 characters each, so the text needs no more than 34 bytes
    // with its terminator.
    char text[64];
    std::snprintf(text, sizeof text, "Video (%ld x %ld)", long(width), long(height));
    return text;
}

} // namespace vistrel
