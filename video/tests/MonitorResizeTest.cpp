// Giving the monitor's video area an exact frame size, and refusing a
// window larger than the screen.

#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"
#include "video/monitor/MonitorGeometry.h"
#include "video/monitor/MonitorResize.h"
#include "video/monitor/VideoMonitor.h"

#include <QApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace vistrel {
namespace {

    TEST(MonitorResize, NoMonitorNothingToResize)
    {
        // The resize goes to the current monitor, not to one passed in, so this case needs every
        // earlier test to have destroyed its own.
        ASSERT_EQ(VideoMonitor(), nullptr);
        EXPECT_FALSE(ResizeMonitorToFrame(360, 288, false));
    }

    struct ResizeCase {
        const char* name;
        double scale;
        bool docked;
        bool fixedSize;
        bool hide;
    };
    // Names become part of the test names, so they must be unique and made of letters, digits or
    // underscores.
    const ResizeCase kResizes[] = {
        { "DockedAtScale1", 1.0, true, false, false },
        { "FloatingAtScale1HiddenWhileMoving", 1.0, false, false, true },
        { "FixedSize", 1.0, false, true, true },
        { "DockedAtScale075", 0.75, true, false, false },
    };
    class MonitorResizeTo : public ::testing::TestWithParam<ResizeCase> { };

    TEST_P(MonitorResizeTo, VideoAreaTakesTheFrameSizeAsked)
    {
        const ResizeCase& c = GetParam();
        ui::ScriptedRequesters requesters;
        CGraphics monitor(nullptr, LoadMonitorSkin(c.scale));
        monitor.SetDocked(c.docked);
        monitor.SetFixedSize(c.fixedSize);
        // At scale 1 this is a frame of 360 x 288, different from the 352 x 240 asked for below,
        // so the sizes cannot match without a real resize.
        monitor.resize(402, 338);
        monitor.show();
        QApplication::processEvents();
        bool const exact = ResizeMonitorToFrame(352, 240, c.hide);
        QApplication::processEvents();
        EXPECT_TRUE(monitor.isVisible());
        // The resizing mark must be gone again once the call and its events are done.
        EXPECT_FALSE(MonitorResizing());
        if (c.scale == 1.0) {
            EXPECT_TRUE(exact);
            EXPECT_EQ(MonitorFrameWidth(), 352);
            EXPECT_EQ(MonitorFrameHeight(), 240);
        } else {
            // The whole window, frame and margins, is scaled with the skin:
            // (352 + 42) x 0.75 = 295.5 rounds to 296, less 21 + 11; (240 +
            // 50) x 0.75 = 217.5 rounds to 218, less 16 + 22. Not the size
            // asked for, and said so.
            EXPECT_FALSE(exact);
            EXPECT_EQ(MonitorFrameWidth(), 264);
            EXPECT_EQ(MonitorFrameHeight(), 180);
        }
        ASSERT_NE(monitor.Buffers().frame, nullptr);
        // The frame buffer has to follow the new size; a buffer of the old width would no longer
        // fit the video area.
        EXPECT_EQ(DIBWidth(monitor.Buffers().frame), MonitorFrameWidth());
        if (c.fixedSize) {
            // The fixed-size window is also moved, to (200, 200); for the other cases no position
            // is checked.
            EXPECT_EQ(monitor.pos(), QPoint(200, 200));
        }
        // Even the inexact size at scale 0.75 is reported by the return value alone, without a
        // message box.
        EXPECT_TRUE(requesters.Shown().empty());
    }
    INSTANTIATE_TEST_SUITE_P(Monitor, MonitorResizeTo, ::testing::ValuesIn(kResizes),
        [](const auto& info) { return std::string(info.param.name); });

    TEST(MonitorResize, HiddenMonitorTakesTheFrameSizeAtOnce)
    {
        CGraphics monitor(nullptr, LoadMonitorSkin(1.0));
        monitor.SetDocked(true);
        // The monitor is never shown and no events are handled, so the new frame size has to be in
        // place when the call returns.
        EXPECT_TRUE(ResizeMonitorToFrame(320, 200, false));
        EXPECT_EQ(MonitorFrameWidth(), 320);
        EXPECT_EQ(MonitorFrameHeight(), 200);
    }

    TEST(MonitorResize, WindowLargerThanTheScreenIsRefusedWithMessage2055)
    {
        ui::ScriptedRequesters requesters;
        // The answer must be queued before the call, because the refusal puts up its message box
        // while ResizeMonitorToFrame runs.
        requesters.QueueBoxAnswer(ui::IDOK);
        CGraphics monitor(nullptr, LoadMonitorSkin(1.0));
        monitor.SetDocked(false);
        monitor.SetFixedSize(true);
        monitor.resize(402, 338);
        monitor.show();
        QApplication::processEvents();
        int32_t const before = MonitorFrameWidth();
        QSize const screen = monitor.screen()->size();
        // A frame as high as the screen leaves no room for margins and caption.
        EXPECT_FALSE(ResizeMonitorToFrame(360, screen.height(), false));
        // An ASSERT, because the next check reads the first entry, which must exist.
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_NE(requesters.Shown()[0].text.find("cannot be played back in fullscreen"), std::string::npos)
            << requesters.Shown()[0].text;
        // A refusal leaves everything as it was: neither the frame nor the window may have
        // changed, not even for a moment that is later undone only in part.
        EXPECT_EQ(MonitorFrameWidth(), before);
        EXPECT_EQ(monitor.size(), QSize(402, 338));
    }

} // namespace
} // namespace vistrel
