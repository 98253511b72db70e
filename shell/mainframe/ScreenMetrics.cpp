#include "shell/mainframe/ScreenMetrics.h"

#include "engine/core/Messages.h"
#include "platform/ui/Requesters.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <optional>

namespace vistrel {

namespace {
std::optional<ScreenInfo> s_testScreen;
}

ScreenInfo CurrentScreenInfo()
{
    if (s_testScreen)
        return *s_testScreen;
    ScreenInfo info;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect const whole = screen->geometry();
        QRect const work = screen->availableGeometry();
        info.width = whole.width();
        info.height = whole.height();
        info.workArea = { work.left(), work.top(), work.left() + work.width(), work.top() + work.height() };
        info.bitsPerPixel = screen->depth();
    }
    return info;
}

void SetScreenInfoForTests(const ScreenInfo* info)
{
    if (info)
        s_testScreen = *info;
    else
        s_testScreen.reset();
}

double ScreenScaleOf(int width, int height)
{
    double const factor = width > 2 * height ? width / 2048.0 : width / 1024.0;
    return std::min(factor, 1.0);
}

void GetScreenScale(double& x, double& y)
{
    ScreenInfo const screen = CurrentScreenInfo();
    x = y = ScreenScaleOf(screen.width, screen.height);
}

bool IsSmallScreen()
{
    double x = 1.0, y = 1.0;
    GetScreenScale(x, y);
    return x < 1.0;
}

ScreenCheck CheckScreenOf(int width, int height, int bitsPerPixel)
{
    if (width > 2 * height)
        width /= 2;
    else if (height > width)
        height /= 2;
    if (width < 800 || height < 600)
        return ScreenCheck::TooSmall;
    if (bitsPerPixel < 16)
        return ScreenCheck::TooFewColours;
    return ScreenCheck::Ok;
}

bool CheckScreenSize(int bitsPerPixel)
{
    ScreenInfo const screen = CurrentScreenInfo();
    switch (CheckScreenOf(screen.width, screen.height, bitsPerPixel)) {
    case ScreenCheck::TooSmall:
        MessageBoxId(2240, ui::MB_OK);
        return false;
    case ScreenCheck::TooFewColours:
        MessageBoxId(2241, ui::MB_OK);
        return false;
    case ScreenCheck::Ok:
        break;
    }
    return true;
}

void StartWindowRectOf(const ScreenInfo& screen, win::RECT& rect, int& width, int& height)
{
    win::RECT work = screen.workArea;
    if (work.right - work.left > 2 * (work.bottom - work.top))
        work.right /= 2;
    else if (work.bottom - work.top > work.right - work.left)
        work.bottom /= 2;
    int x = 0, y = 0;
    if (ScreenScaleOf(screen.width, screen.height) < 1.0) {
        width = 800;
        height = 576;
    } else {
        width = 1024;
        height = 738;
        // Measured from the screen's origin, not from the work area's corner.
        x = std::max(0, (work.right - work.left) / 2 - 512);
        y = std::max(0, (work.bottom - work.top) / 2 - 369);
    }
    rect = { x, y, x + width, y + height };
}

void GetStartWindowRect(win::RECT& rect, int& width, int& height)
{
    StartWindowRectOf(CurrentScreenInfo(), rect, width, height);
}

}  // namespace vistrel
