// The clipping tool of the video monitor driven by mouse events offscreen:
// the band drawn while dragging, the clipping it gives on release in the
// free and the proportional mode, the clamp to the video area, the refusal
// of a band narrower than 4 pixels, Ctrl keeping the tool, and the double
// click taking the clipping away.

#include "platform/testing/TestPaths.h"
#include "video/PictureClipping.h"
#include "video/VideoFields.h"
#include "video/monitor/MonitorGeometry.h"
#include "video/monitor/VideoMonitor.h"

#include "editing/Rud4Doc.h"
#include "video/tests/RenderFixture.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace vistrel {
namespace {

    class ClippingTool : public testing::RenderFixture {
    protected:
        void SetUp() override
        {
            RenderFixture::SetUp();
            PictureClippingMode = kClippingModeNone;
            object = AddPicture(0, PictureProject("rose:", 320, 240), 0, 44100);
            object->flags |= kEntrySelected;
            CurrentProjekt = Slideshow().Project();
            monitor = std::make_unique<CGraphics>(nullptr, LoadMonitorSkin(1.0));
            monitor->SetDocked(true);
            // A video area of 320 x 240 inside the margins 28, 14, 21, 29.
            monitor->resize(320 + 42, 240 + 50);
            monitor->show();
            QApplication::processEvents();
            ASSERT_EQ(MonitorFrameWidth(), 320);
            ASSERT_EQ(MonitorFrameHeight(), 240);
            ASSERT_NE(RenderVideoFrame(Slideshow().Project(), 0), nullptr);
            QApplication::processEvents();
        }
        void TearDown() override
        {
            monitor.reset();
            CurrentProjekt = nullptr;
            PictureClippingMode = kClippingModeNone;
            SetMonitorFrameSize(kInitialMonitorFrameWidth, kInitialMonitorFrameHeight);
            RenderFixture::TearDown();
        }

        void Mouse(QEvent::Type type, QPoint client, Qt::MouseButtons buttons,
            Qt::KeyboardModifiers modifiers = Qt::NoModifier)
        {
            Qt::MouseButton const button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(
                type, QPointF(client), QPointF(monitor->mapToGlobal(client)), button, buttons, modifiers);
            QApplication::sendEvent(monitor.get(), &event);
        }

        /// Presses at `from`, moves to `to` and releases there (client
        /// coordinates of the monitor).
        void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers atRelease = Qt::NoModifier)
        {
            Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
            Mouse(QEvent::MouseMove, to, Qt::LeftButton);
            Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton, atRelease);
        }

        /// A point of the video area, `x` and `y` into it.
        static QPoint InArea(int x, int y) { return QPoint(28 + x, 21 + y); }

        PlayListEntry* object = nullptr;
        std::unique_ptr<CGraphics> monitor;
    };

    struct DragCase {
        const char* name;
        int mode;
        QPoint from; ///< in the video area
        QPoint to;
        ClippingRect want;
    };
    const DragCase kDrags[] = {
        { "Free", kClippingModeFree, { 40, 30 }, { 200, 130 }, { 40, 30, 160, 100 } },
        { "FreeBackwards", kClippingModeFree, { 200, 130 }, { 40, 30 }, { 40, 30, 160, 100 } },
        // The band keeps the frame's 4 : 3 whatever the vertical position.
        { "Proportional", kClippingModeProportional, { 40, 30 }, { 200, 40 }, { 40, 30, 160, 120 } },
        { "ProportionalBelow", kClippingModeProportional, { 40, 30 }, { 120, 230 }, { 40, 30, 80, 60 } },
        // The corner stays inside the video area.
        { "ClampedToTheArea", kClippingModeFree, { 100, 50 }, { 900, 700 }, { 100, 50, 220, 190 } },
    };
    class ClippingDrag : public ClippingTool, public ::testing::WithParamInterface<DragCase> { };

    TEST_P(ClippingDrag, ClipsTheSelectedObjectAndEndsTheMode)
    {
        const DragCase& c = GetParam();
        PictureClippingMode = c.mode;
        Drag(InArea(c.from.x(), c.from.y()), InArea(c.to.x(), c.to.y()));
        EXPECT_FALSE(monitor->BandActive());
        EXPECT_FALSE(monitor->HasCapture());
        ClippingRect const got = GetObjectClipping(*object);
        EXPECT_EQ(got.x, c.want.x);
        EXPECT_EQ(got.y, c.want.y);
        EXPECT_EQ(got.width, c.want.width);
        EXPECT_EQ(got.height, c.want.height);
        EXPECT_TRUE(SwitchOn(*object, kParamWidth));
        EXPECT_EQ(PictureClippingMode, kClippingModeNone);
    }
    INSTANTIATE_TEST_SUITE_P(Monitor, ClippingDrag, ::testing::ValuesIn(kDrags),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(ClippingTool, BandIsDrawnInvertedWhileDraggingAndGoesOnRelease)
    {
        PictureClippingMode = kClippingModeFree;
        QImage const before = monitor->grab().toImage();
        QPoint const from = InArea(40, 30);
        QPoint const to = InArea(200, 130);
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        EXPECT_TRUE(monitor->BandActive());
        EXPECT_TRUE(monitor->HasCapture());
        Mouse(QEvent::MouseMove, to, Qt::LeftButton);
        QApplication::processEvents();
        QImage const during = monitor->grab().toImage();
        QDir().mkpath(VISTREL_SCREENSHOT_DIR);
        ASSERT_TRUE(during.save(QString(VISTREL_SCREENSHOT_DIR) + "/video_monitor_clipping_band.png"));
        // Each edge of the band is the frame inverted; inside it the frame
        // stays as it was.
        for (QPoint p :
            { QPoint(120, from.y()), QPoint(120, to.y()), QPoint(from.x(), 80), QPoint(to.x(), 80) }) {
            QRgb const was = before.pixel(p);
            QRgb const is = during.pixel(p);
            EXPECT_EQ(qRed(is), 255 - qRed(was)) << p.x() << "," << p.y();
            EXPECT_EQ(qGreen(is), 255 - qGreen(was)) << p.x() << "," << p.y();
            EXPECT_EQ(qBlue(is), 255 - qBlue(was)) << p.x() << "," << p.y();
        }
        EXPECT_EQ(during.pixel(120, 80), before.pixel(120, 80));
        Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
        QApplication::processEvents();
        QImage const after = monitor->grab().toImage();
        // The frame is rendered again with the clipping: the band is gone
        // and the picture is zoomed, so only the border keeps its pixels.
        EXPECT_EQ(after.pixel(2, 2), before.pixel(2, 2));
        EXPECT_FALSE(monitor->BandActive());
        ClippingRect const selection = monitor->Selection();
        EXPECT_EQ(selection.x, 40);
        EXPECT_EQ(selection.width, 160);
    }

    TEST_F(ClippingTool, BandNarrowerThanFourPixelsChangesNothing)
    {
        PictureClippingMode = kClippingModeFree;
        ClippingRect const before = GetObjectClipping(*object);
        int32_t const widthParameter = object->effectParameters[kParamWidth];
        Drag(InArea(50, 50), InArea(53, 150));
        ClippingRect const after = GetObjectClipping(*object);
        EXPECT_EQ(after.width, before.width);
        EXPECT_EQ(after.height, before.height);
        EXPECT_EQ(object->effectParameters[kParamWidth], widthParameter);
        EXPECT_FALSE(SwitchOn(*object, kParamWidth));
    }

    TEST_F(ClippingTool, CtrlKeepsTheToolForTheNextDrag)
    {
        PictureClippingMode = kClippingModeProportional;
        Drag(InArea(0, 0), InArea(160, 0), Qt::ControlModifier);
        EXPECT_EQ(PictureClippingMode, kClippingModeProportional);
        EXPECT_EQ(GetObjectClipping(*object).height, 120);
        Drag(InArea(80, 60), InArea(240, 60));
        EXPECT_EQ(PictureClippingMode, kClippingModeNone);
        EXPECT_EQ(GetObjectClipping(*object).x, 80);
    }

    TEST_F(ClippingTool, WithoutAModeTheBandClipsNothing)
    {
        Drag(InArea(40, 30), InArea(200, 130));
        EXPECT_FALSE(monitor->BandActive());
        EXPECT_FALSE(monitor->HasCapture());
        EXPECT_FALSE(SwitchOn(*object, kParamWidth));
        // A press outside the video area starts no band.
        PictureClippingMode = kClippingModeFree;
        Mouse(QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
        EXPECT_FALSE(monitor->BandActive());
        Mouse(QEvent::MouseButtonRelease, QPoint(5, 5), Qt::NoButton);
        EXPECT_EQ(PictureClippingMode, kClippingModeFree);
    }

    TEST_F(ClippingTool, DoubleClickTakesTheClippingAway)
    {
        OnClippingCommand(object, Slideshow().Project(), 0); // "Zoom * 2"
        ASSERT_TRUE(SwitchOn(*object, kParamWidth));
        PictureClippingMode = kClippingModeFree;
        QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(InArea(10, 10)),
            QPointF(monitor->mapToGlobal(InArea(10, 10))), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(monitor.get(), &click);
        for (int key : { kParamWidth, kParamHeight, kParamXPos, kParamYPos, kParamZoom }) {
            EXPECT_FALSE(SwitchOn(*object, key)) << key;
            EXPECT_EQ(object->effectParameters[key], 0) << key;
        }
        EXPECT_EQ(PictureClippingMode, kClippingModeNone);
    }

} // namespace
} // namespace vistrel
