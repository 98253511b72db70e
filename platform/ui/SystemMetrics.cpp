/*
 * Answers metric queries from fixed numbers, except for the screen size, which comes from Qt, and
 * builds caption rectangles from the same metrics.
 */
#include "platform/ui/SystemMetrics.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ui {

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXFRAME:
    case SM_CYFRAME:
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 4;
    case SM_CYCAPTION: return 24;
    case SM_CYSMCAPTION: return 18;
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        // The cast gives null for a missing application and for one without a GUI, so the screen
        // is asked for only when a GUI application exists.
        QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen()
                                                                                     : nullptr;
        if (!screen)
            return 0;
        return index == SM_CXSCREEN ? screen->geometry().width() : screen->geometry().height();
    }
    default: return 0;
    }
}

win::RECT GetCaptionRect(win::RECT& out, const QWidget& window, bool smallCaption)
{
    // Equal minimum and maximum sizes mean a fixed size.
    bool sizing = window.minimumSize() != window.maximumSize();
    int frameX = GetSystemMetrics(sizing ? SM_CXFRAME : SM_CXDLGFRAME);
    int frameY = GetSystemMetrics(sizing ? SM_CYFRAME : SM_CYDLGFRAME);
    out.left = frameX;
    // A window 300 wide with the normal caption gets left 4, right 296, top 4, bottom 28.
    out.right = window.width() - frameX;
    out.top = frameY;
    out.bottom = frameY + GetSystemMetrics(smallCaption ? SM_CYSMCAPTION : SM_CYCAPTION);
    return out;
}

}  // namespace ui
