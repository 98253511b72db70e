#include "video/monitor/MonitorResize.h"

#include "engine/core/Messages.h"
#include "platform/ui/Requesters.h"
#include "video/monitor/MonitorGeometry.h"
#include "video/monitor/VideoMonitor.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>

namespace vistrel {

namespace {

    bool s_resizing = false;

    constexpr long kMessageFrameTooLarge = 2055;

} // namespace

bool MonitorResizing() { return s_resizing; }

bool ResizeMonitorToFrame(int32_t width, int32_t height, bool hideWhileMoving)
{
    CGraphics* monitor = VideoMonitor();
    if (!monitor)
        return false;
    // Caption and borders are the window's non-client margins; a docked
    // monitor has none.
    QMargins const frame = monitor->NonClientMargins();
    const MonitorSkin& skin = monitor->Skin();
    win::SIZE const size = MonitorWindowSizeFor(width, height, frame.left() + frame.right(),
        frame.top() + frame.bottom(), skin.scaleX, skin.scaleY, monitor->IsFixedSize());
    const QScreen* screen = monitor->screen() ? monitor->screen() : QGuiApplication::primaryScreen();
    QSize const available = screen ? screen->size() : QSize();
    if (size.cx > available.width() || size.cy > available.height()) {
        MessageBoxId(kMessageFrameTooLarge, ui::MB_OK | ui::MB_ICONEXCLAMATION);
        return false;
    }
    s_resizing = true;
    bool const wasVisible = monitor->isVisible();
    if (hideWhileMoving && wasVisible)
        monitor->hide();
    // The caption style and the frame follow the mode (SetFixedSize and
    // SetDocked); a fixed-size monitor stands at (200, 200).
    monitor->SetMonitorCaption();
    if (monitor->IsFixedSize() && monitor->isWindow())
        monitor->move(200, 200);
    QSize const oldSize = monitor->size();
    monitor->resize(size.cx, size.cy);
    // A hidden window holds its resize back until it is shown; the frame
    // size is wanted now.
    if (monitor->testAttribute(Qt::WA_PendingResizeEvent)) {
        monitor->setAttribute(Qt::WA_PendingResizeEvent, false);
        QResizeEvent resized(monitor->size(), oldSize);
        QCoreApplication::sendEvent(monitor, &resized);
    }
    if (hideWhileMoving && wasVisible)
        monitor->show();
    if (QWidget* parent = monitor->parentWidget())
        parent->update();
    s_resizing = false;
    return MonitorFrameWidth() == width && MonitorFrameHeight() == height;
}

} // namespace vistrel
