#pragma once
// The monitor as the renderer tests show it: docked, with a video area of
// 360 x 288, shown and painted once.

#include "video/monitor/VideoMonitor.h"

#include <QApplication>

#include <memory>

namespace vistrel::testing {

inline std::unique_ptr<CGraphics> ShowDockedMonitor()
{
    auto monitor = std::make_unique<CGraphics>(nullptr, MonitorSkin {});
    monitor->SetDocked(true);
    monitor->resize(402, 338);
    monitor->show();
    QApplication::processEvents();
    return monitor;
}

} // namespace vistrel::testing
