// The video monitor offscreen: its frame size from the client area at two
// skin scales, its caption, the requests that must not close it, a
// screenshot of a rendered slideshow frame, and the picture it shows after
// its frame size changed and another frame was rendered.

#include "platform/testing/TestPaths.h"
#include "video/monitor/MonitorGeometry.h"
#include "video/monitor/MonitorResize.h"
#include "video/monitor/VideoMonitor.h"

#include "editing/Rud4Doc.h"
#include "video/FrameRenderer.h"
#include "video/tests/RenderFixture.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace vistrel {
namespace {

    // The name becomes the suffix of the test's name, so it may hold only letters, digits and
    // underscores and must be unique.
    struct MarginCase {
        const char* name;
        double scale;
        MonitorMargins want;
    };
    const MarginCase kMargins[] = {
        { "Scale1", 1.0, { 28, 14, 21, 29 } },
        // 28, 14 (10.5 rounds up), 21 and 29 times 0.75.
        { "Scale075", 0.75, { 21, 11, 16, 22 } },
    };
    // Each margin is rounded by itself. At scale 0.75 the top margin is 15.75 and becomes 16, the
    // bottom 21.75 and becomes 22, so the rounded margins add up to 32 by 38 and not to 31.5 by
    // 37.5.
    class MonitorAtScale : public ::testing::TestWithParam<MarginCase> { };

    TEST_P(MonitorAtScale, ClientLessMarginsIsTheFrameSizeAndTheCaptionShowsIt)
    {
        const MarginCase& c = GetParam();
        MonitorMargins const m = MonitorMarginsFor(c.scale, c.scale, false);
        EXPECT_EQ(m.left, c.want.left);
        EXPECT_EQ(m.right, c.want.right);
        EXPECT_EQ(m.top, c.want.top);
        EXPECT_EQ(m.bottom, c.want.bottom);

        MonitorSkin skin = LoadMonitorSkin(c.scale);
        ASSERT_FALSE(skin.picture.isNull());
        CGraphics monitor(nullptr, skin);
        monitor.SetDocked(false);
        // These margins are part of the window size and are read after the monitor is undocked. A
        // docked monitor has none, as the sizes in the later tests show.
        QMargins const nc = monitor.NonClientMargins();
        // The size is worked backwards from a 360 x 288 frame by adding the skin margins and the
        // non-client margins on both axes.
        monitor.resize(360 + m.left + m.right + nc.left() + nc.right(), 288 + m.top + m.bottom + nc.top() + nc.bottom());
        monitor.show();
        // The resize has to be delivered before the frame size and the buffers are read.
        QApplication::processEvents();
        EXPECT_EQ(MonitorFrameWidth(), 360);
        EXPECT_EQ(MonitorFrameHeight(), 288);
        ASSERT_NE(monitor.Buffers().frame, nullptr);
        EXPECT_EQ(DIBWidth(monitor.Buffers().frame), 360);
        EXPECT_EQ(DIBHeight(monitor.Buffers().frame), 288);
        monitor.SetMonitorCaption();
        EXPECT_EQ(monitor.windowTitle().toStdString(), "Video (360 x 288)");

        // The window size a frame size asks for agrees (no frame pixels here,
        // since ours are the non-client margins).
        win::SIZE const size = MonitorWindowSizeFor(360, 288, 0, 0, c.scale, c.scale, false);
        // The margins add up to 42 across and 50 down at scale 1. At 0.75 the exact size is 301.5
        // by 253.5, so a tolerance of half a pixel accepts rounding either way.
        EXPECT_NEAR(size.cx, (360 + 42) * c.scale, 0.5);
        EXPECT_NEAR(size.cy, (288 + 50) * c.scale, 0.5);
    }
    INSTANTIATE_TEST_SUITE_P(Monitor, MonitorAtScale, ::testing::ValuesIn(kMargins),
        [](const auto& info) { return std::string(info.param.name); });

    // A client area of 30 x 40 is smaller than margins of 42 by 50, and the result must be zero on
    // both axes instead of -12 and -10.
    TEST(Monitor, ClientSmallerThanTheMarginsGivesFrameSizeZeroAndKeepsTheBuffers)
    {
        EXPECT_EQ(MonitorFrameSizeFor(30, 40, kDefaultMonitorMargins), (win::SIZE { 0, 0 }));
        CGraphics monitor(nullptr, MonitorSkin {});
        monitor.SetDocked(true);
        // Docked, 402 x 338 less the margins leaves the 360 x 288 frame whose buffer is remembered
        // next.
        monitor.resize(402, 338);
        monitor.show();
        QApplication::processEvents();
        const PackedDIB* before = monitor.Buffers().frame;
        ASSERT_NE(before, nullptr);
        monitor.resize(30, 40);
        QApplication::processEvents();
        // The same pointer and the old width show that the buffer was neither replaced nor shrunk,
        // so the renderer still has a frame to draw into.
        EXPECT_EQ(monitor.Buffers().frame, before);
        EXPECT_EQ(DIBWidth(monitor.Buffers().frame), 360);
    }

    // Each way of closing is tried on the same open window, and visibility is checked after each,
    // so a failure points to the request that caused it.
    TEST(Monitor, EscapeEnterAndCloseRequestsLeaveItOpen)
    {
        CGraphics monitor(nullptr, MonitorSkin {});
        monitor.SetDocked(false);
        monitor.resize(420, 360);
        monitor.show();
        QApplication::processEvents();
        ASSERT_TRUE(monitor.isVisible());
        for (int key : { Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter }) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(&monitor, &press);
            EXPECT_TRUE(monitor.isVisible()) << key;
        }
        monitor.sendMessage(ui::WM_CLOSE);
        EXPECT_TRUE(monitor.isVisible());
        // In Qt, close returns false when the widget refuses the close event, so this checks the
        // refusal itself besides the visibility.
        EXPECT_FALSE(monitor.close());
        EXPECT_TRUE(monitor.isVisible());
        EXPECT_EQ(VideoMonitor(), &monitor);
    }

    // The inner block ends the monitor's life before the last two checks. They require its
    // destructor to withdraw both the global pointer and the display target, or later rendering
    // would reach a destroyed object.
    TEST(Monitor, IsTheRenderersTargetOnlyWhileItExists)
    {
        {
            CGraphics monitor(nullptr, MonitorSkin {});
            DisplayTarget const target = Targets().GetDisplayTarget();
            EXPECT_EQ(target.kind, kTargetMonitor);
            EXPECT_EQ(target.buffers, &monitor);
        }
        EXPECT_EQ(VideoMonitor(), nullptr);
        EXPECT_EQ(Targets().GetDisplayTarget().kind, kTargetNone);
    }

    class MonitorScreenshot : public testing::RenderFixture { };

    TEST_F(MonitorScreenshot, ShowsTheRenderedFrameOfAPhotoSlideshow)
    {
        // Running the converter first stops the test with a clear message instead of a failure
        // while the picture is made.
        ASSERT_EQ(testing::RunProgram({ "convert", "-version" }), 0)
            << "ImageMagick's convert is missing: scripts/setup installs it";
        AddPicture(0, PictureProject("rose:", 70, 46), 0, 44100);
        MonitorSkin skin = LoadMonitorSkin(1.0);
        ASSERT_FALSE(skin.picture.isNull());
        CGraphics monitor(nullptr, skin);
        monitor.SetDocked(true);
        // The window takes the skin's own size, so the skin needs no stretching and the frame is
        // the skin width less 42.
        monitor.resize(skin.picture.size());
        monitor.show();
        QApplication::processEvents();
        ASSERT_EQ(MonitorFrameWidth(), skin.picture.width() - 42);
        // The monitor is the display target while it exists, so rendering position 0 also supplies
        // its picture. The events that follow let it repaint before the grab.
        ASSERT_NE(RenderVideoFrame(Slideshow().Project(), 0), nullptr);
        QApplication::processEvents();

        QImage const shot = monitor.grab().toImage();
        QDir().mkpath(VISTREL_SCREENSHOT_DIR);
        ASSERT_TRUE(shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/video_monitor.png"));
        win::RECT const area = monitor.VideoArea();
        // The rose is red in the middle of the video area; the skin border
        // stays the panel colour.
        QColor const middle = shot.pixelColor((area.left + area.right) / 2, (area.top + area.bottom) / 2);
        EXPECT_GT(middle.red(), middle.blue() + 30);
        // Point (4, 4) lies within the left and top margins at scale 1, so the video can't cover
        // it.
        QColor const border = shot.pixelColor(4, 4);
        EXPECT_EQ(border, QColor(0x25, 0x27, 0x2B));
    }

    // The monitor shown at one frame size, then given a larger one (as full
    // screen does) and a frame of another picture: the window shows the
    // skin stretched over its new client area and, in the video area, the
    // new frame pixel for pixel.
    TEST_F(MonitorScreenshot, AfterItsSizeChangedShowsTheSkinAndTheNewFrameAtTheNewSize)
    {
        AddPicture(0, PictureProject("rose:", 70, 46), 0, 44100);
        // The rose fills the first second and the plain blue picture the next, so the position
        // alone decides which one is rendered.
        AddPicture(0, PictureProject("xc:#2050D0", 320, 240), 44100, 88200);
        MonitorSkin skin = LoadMonitorSkin(1.0);
        ASSERT_FALSE(skin.picture.isNull());
        CGraphics monitor(nullptr, skin);
        monitor.SetDocked(true);
        monitor.resize(skin.picture.size());
        monitor.show();
        QApplication::processEvents();
        ASSERT_NE(RenderVideoFrame(Slideshow().Project(), 0), nullptr);
        QApplication::processEvents();
        // This grab paints the monitor once at its first size, so the later image must replace
        // content that was already drawn.
        monitor.grab();

        ASSERT_TRUE(ResizeMonitorToFrame(640, 360, false));
        QApplication::processEvents();
        // Sample 66150 is the middle of the blue picture's range from 44100 to 88200.
        const PackedDIB* frame = RenderVideoFrame(Slideshow().Project(), 44100 + 22050);
        ASSERT_NE(frame, nullptr);
        QApplication::processEvents();
        // Both images are brought to one pixel format, so whole pixel values can be compared
        // directly.
        QImage const shot = monitor.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QImage const rendered = FrameToQImage(frame).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(rendered.size(), QSize(640, 360));

        QMargins const nc = monitor.NonClientMargins();
        win::RECT const client = monitor.GetClientRect();
        QRect const clientArea(nc.left(), nc.top(), client.right, client.bottom);
        // The part of the skin that is stretched is at most 402 pixels wide, the margins plus a
        // 360-pixel frame. The limit to the picture's width matters because QImage::copy fills
        // anything outside the image with empty pixels.
        QImage const stretched = skin.picture.copy(0, 0, std::min(28 + 14 + 360, skin.picture.width()), skin.picture.height())
                                     .scaled(clientArea.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                     .convertToFormat(QImage::Format_RGB32);
        win::RECT const area = monitor.VideoArea();
        // The video area is given relative to the client area while the grab covers the whole
        // widget, so the non-client margins are added.
        QRect const video(nc.left() + area.left, nc.top() + area.top, 640, 360);
        int skinDiffers = 0, frameDiffers = 0, skinPixels = 0;
        // The bottom and right of a QRect are the last pixels inside it, hence the inclusive
        // comparisons.
        for (int y = clientArea.top(); y <= clientArea.bottom(); ++y)
            for (int x = clientArea.left(); x <= clientArea.right(); ++x) {
                QRgb const seen = shot.pixel(x, y);
                if (video.contains(x, y)) {
                    frameDiffers += seen != rendered.pixel(x - video.left(), y - video.top()) ? 1 : 0;
                } else {
                    // Counting the skin pixels guards against a pass with nothing compared, should
                    // the video cover the whole client area.
                    ++skinPixels;
                    skinDiffers += seen != stretched.pixel(x - clientArea.left(), y - clientArea.top()) ? 1 : 0;
                }
            }
        QDir().mkpath(VISTREL_SCREENSHOT_DIR);
        shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/video_monitor_resized.png");
        EXPECT_GT(skinPixels, 1000) << "no skin around the video area";
        EXPECT_EQ(skinDiffers, 0) << "of " << skinPixels << " skin pixels";
        EXPECT_EQ(frameDiffers, 0) << "of the frame's pixels";
        EXPECT_EQ(shot.pixelColor(video.center()), QColor(0x20, 0x50, 0xD0)) << "the second picture";
    }

} // namespace
} // namespace vistrel
