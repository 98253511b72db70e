// The floating monitor's mouse handling offscreen: its caption's close
// button hides it only when the button is released over it, and its skin
// outside the video area drags the window.

#include "platform/testing/TestPaths.h"
#include "video/monitor/VideoMonitor.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace vistrel {
namespace {

    class FloatingMonitor : public ::testing::Test {
    protected:
        void SetUp() override
        {
            monitor = std::make_unique<CGraphics>(nullptr, LoadMonitorSkin(1.0));
            monitor->SetDocked(false);
            monitor->resize(420, 360);
            monitor->move(100, 100);
            monitor->show();
            QApplication::processEvents();
        }

        /// A mouse event at `point` in window coordinates.
        void Mouse(QEvent::Type type, QPoint point, Qt::MouseButtons buttons)
        {
            // Qt names no button for a move; what is held down travels in `buttons`. A release is
            // the reverse: it names the left button, while `buttons` no longer contains it.
            Qt::MouseButton const button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            // The screen position is worked out from where the window is at this moment, so the
            // same `point` means another place on the screen once the window has moved.
            QMouseEvent event(
                type, QPointF(point), QPointF(monitor->mapToGlobal(point)), button, buttons, Qt::NoModifier);
            // sendEvent delivers before it returns and does not take ownership, so the event can
            // live on the stack and the tests can check the result at once.
            QApplication::sendEvent(monitor.get(), &event);
        }

        std::unique_ptr<CGraphics> monitor;
    };

    TEST_F(FloatingMonitor, CloseButtonHidesOnReleaseOverIt)
    {
        QPoint const close = monitor->CloseButtonRect().center();
        ASSERT_FALSE(monitor->CloseButtonRect().isEmpty());
        Mouse(QEvent::MouseButtonPress, close, Qt::LeftButton);
        // The press only arms the button and takes the mouse capture; the window stays visible
        // until the release.
        EXPECT_TRUE(monitor->ClosePressed());
        EXPECT_TRUE(monitor->HasCapture());
        EXPECT_TRUE(monitor->isVisible());
        QApplication::processEvents();
        // The caption names the frame size the window now has.
        EXPECT_EQ(
            monitor->windowTitle().toStdString(), MonitorCaption(MonitorFrameWidth(), MonitorFrameHeight()));
        // Makes sure the resize in SetUp really changed the frame width; otherwise a caption still
        // showing the initial size would pass the check above.
        EXPECT_NE(MonitorFrameWidth(), kInitialMonitorFrameWidth);
        QDir().mkpath(VISTREL_SCREENSHOT_DIR);
        EXPECT_TRUE(
            monitor->grab().toImage().save(QString(VISTREL_SCREENSHOT_DIR) + "/video_monitor_floating.png"));
        Mouse(QEvent::MouseButtonRelease, close, Qt::NoButton);
        EXPECT_FALSE(monitor->ClosePressed());
        EXPECT_FALSE(monitor->HasCapture());
        EXPECT_FALSE(monitor->isVisible());
    }

    TEST_F(FloatingMonitor, LeavingTheCloseButtonBeforeReleaseKeepsTheMonitor)
    {
        QPoint const close = monitor->CloseButtonRect().center();
        Mouse(QEvent::MouseButtonPress, close, Qt::LeftButton);
        ASSERT_TRUE(monitor->ClosePressed());
        // 60 pixels to the left is off the button. The move itself disarms it and gives up the
        // capture, so the release that follows finds nothing to close.
        Mouse(QEvent::MouseMove, close - QPoint(60, 0), Qt::LeftButton);
        EXPECT_FALSE(monitor->ClosePressed());
        EXPECT_FALSE(monitor->HasCapture());
        Mouse(QEvent::MouseButtonRelease, close - QPoint(60, 0), Qt::NoButton);
        EXPECT_TRUE(monitor->isVisible());
    }

    TEST_F(FloatingMonitor, SkinOutsideTheVideoAreaDragsTheWindow)
    {
        // Read back instead of taken as (100, 100), so the check depends only on the distance
        // moved.
        QPoint const start = monitor->pos();
        // The left skin border, below the caption.
        QPoint const grip = monitor->ClientToWindow(QPoint(5, 100));
        Mouse(QEvent::MouseButtonPress, grip, Qt::LeftButton);
        // A press on the skin must not start the band.
        EXPECT_FALSE(monitor->BandActive());
        Mouse(QEvent::MouseMove, grip + QPoint(30, 20), Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, grip + QPoint(30, 20), Qt::NoButton);
        // Press and move are (30, 20) apart and the window ends exactly that far from its start,
        // so the release at the same window point adds no second step.
        EXPECT_EQ(monitor->pos(), start + QPoint(30, 20));
        // A docked monitor stays where the main window put it.
        monitor->SetDocked(true);
        // A known place to start from: if the docked window followed the mouse, it would end at
        // (30, 20) instead.
        monitor->move(0, 0);
        monitor->show();
        QApplication::processEvents();
        // The grip is worked out anew after docking, not carried over from the floating window.
        QPoint const docked = monitor->ClientToWindow(QPoint(5, 100));
        Mouse(QEvent::MouseButtonPress, docked, Qt::LeftButton);
        Mouse(QEvent::MouseMove, docked + QPoint(30, 20), Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, docked + QPoint(30, 20), Qt::NoButton);
        EXPECT_EQ(monitor->pos(), QPoint(0, 0));
    }

} // namespace
} // namespace vistrel
