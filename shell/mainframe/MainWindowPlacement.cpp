#include "shell/mainframe/MainWindowPlacement.h"

#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/ScreenMetrics.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vistrel {

namespace {

    // The work area of one screen of the desktop, as the start rectangle
    // takes it.
    win::RECT OneScreenWorkArea(const ScreenInfo& screen)
    {
        win::RECT work = screen.workArea;
        if (work.right - work.left > 2 * (work.bottom - work.top))
            work.right /= 2;
        else if (work.bottom - work.top > work.right - work.left)
            work.bottom /= 2;
        return work;
    }

} // namespace

bool OpensMaximised(const ScreenInfo& screen)
{
    win::RECT start;
    int width = 0, height = 0;
    StartWindowRectOf(screen, start, width, height);
    win::RECT const work = OneScreenWorkArea(screen);
    return work.right - work.left > width || work.bottom - work.top > height;
}

win::RECT MainWindowRectOf(const ScreenInfo& screen)
{
    win::RECT start;
    int width = 0, height = 0;
    StartWindowRectOf(screen, start, width, height);
    return OpensMaximised(screen) ? OneScreenWorkArea(screen) : start;
}

void PlaceAndShowMainWindow(QWidget& frame)
{
    ScreenInfo const screen = CurrentScreenInfo();
    win::RECT start;
    int width = 0, height = 0;
    StartWindowRectOf(screen, start, width, height);
    if (auto* main = dynamic_cast<CMainFrame*>(&frame))
        main->SetMinTrackSize(QSize(width, height));
    win::RECT const rect = MainWindowRectOf(screen);
    frame.setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    // Maximised only on the window system's own screen: on another (a screen
    // given from outside) the window system would size it to its own screen.
    QScreen* own = QGuiApplication::primaryScreen();
    bool const ownScreen = own && own->geometry().width() == screen.width && own->geometry().height() == screen.height;
    if (OpensMaximised(screen) && ownScreen)
        frame.setWindowState(frame.windowState() | Qt::WindowMaximized);
    frame.show();
}

} // namespace vistrel
