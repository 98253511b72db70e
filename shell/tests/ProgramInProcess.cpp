#include "shell/tests/ProgramInProcess.h"

#include "platform/testing/Deadline.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/app/Rud4App.h"
#include "shell/mainframe/ScreenMetrics.h"
#include "shell/mainframe/SplashWnd.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace vistrel::testing {

int RunProgramInProcess(const QStringList& arguments, const std::function<void(CMainFrame&)>& look)
{
    ScreenInfo screen;
    screen.width = 1280;
    screen.height = 800;
    screen.workArea = { 0, 0, 1280, 800 };
    screen.bitsPerPixel = 32;
    return RunProgramInProcess(screen, arguments, look);
}

namespace {

int RunInProcess(const ScreenInfo& screen, const QStringList& arguments, const std::function<void(CMainFrame&)>& look,
               bool place)
{
    SetScreenInfoForTests(&screen);
    CSplashWnd::ResetForTests();
    shell::CRud4App application;
    bool looked = false;
    // Start-up may let events through before the loop runs; the look waits
    // for the loop.
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!application.LoopRunning())
            return;
        poll.stop();
        CMainFrame* frame = GetMainFrame();
        if (!frame)
            return;
        looked = true;
        if (place) {
            // A window maximised by start-up would take the test screen's
            // size back from the work area given here.
            frame->setWindowState(Qt::WindowNoState);
            win::RECT const work = screen.workArea;
            frame->setGeometry(work.left, work.top, work.right - work.left, work.bottom - work.top);
        }
        // A user works in the window once it is active: a key held before
        // would be taken as let go when the window takes the focus.
        QDeadlineTimer const activation(vistrel::testing::kStateDeadlineMs);
        while (!frame->window()->isActiveWindow() && !activation.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        look(*frame);
        // A window that refuses to close (a question left open, playback
        // still running) fails the test at once instead of leaving the
        // program up until the run's time limit.
        if (!frame->close()) {
            ADD_FAILURE() << "the main window refused to close";
            QCoreApplication::exit(1);
        }
    });
    poll.start();
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const int code = application.Run(*app, arguments);
    SetScreenInfoForTests(nullptr);
    EXPECT_TRUE(looked);
    return code;
}

} // namespace

int RunProgramInProcess(const ScreenInfo& screen, const QStringList& arguments,
                        const std::function<void(CMainFrame&)>& look)
{
    return RunInProcess(screen, arguments, look, true);
}

int RunProgramInProcessAsPlaced(const ScreenInfo& screen, const QStringList& arguments,
                                const std::function<void(CMainFrame&)>& look)
{
    return RunInProcess(screen, arguments, look, false);
}

} // namespace vistrel::testing
