// Single sources in the monitor: a picture fitted into the frame on black,
// and a selected video object previewed by command 33321, advanced by the
// preview's timer, stopped by the same command again, by its end or by
// Escape.

#include "platform/testing/Deadline.h"
#include "platform/testing/TestPaths.h"
#include "video/tests/MonitorPreviewFixture.h"

#include "imaging/VideoProjects.h"

#include "engine/services/ExplorerService.h"

#include <QDir>
#include <QElapsedTimer>

namespace vistrel {
namespace {

    using MediaPreviewInMonitor = MonitorPreviewTest;

    // The picture is put up once and no timer runs for it, so the pixels can be checked straight
    // after the call, without waiting for events.
    TEST_F(MediaPreviewInMonitor, AWidePictureIsFittedOnBlackUntilAFrameIsRendered)
    {
        std::string const path = (dir / "wide.png").string();
        // PNG24 keeps ImageMagick from writing a palette or grey file for a picture of a single
        // colour, so the file holds plain 24-bit pixels.
        ASSERT_EQ(testing::RunProgram({ "convert", "-size", "160x40", "xc:rgb(0,160,0)", "-depth", "8", "-type",
                      "TrueColor", "PNG24:" + path }),
            0);
        ProjektInfo* picture = LoadMediaFile(path, show, false, 0);
        ASSERT_NE(picture, nullptr);
        PreviewMediaInMonitor(picture, 0, nullptr);
        QImage const shown = monitor->MediaPicture();
        ASSERT_EQ(shown.size(), QSize(360, 288));
        EXPECT_FALSE(monitor->MediaPlaying());
        // 160 x 40 in 360 x 288: 360 x 90, centred.
        EXPECT_EQ(qGreen(shown.pixel(180, 144)), 160);
        // The width sets the scale: 360 / 160 = 2.25 is less than 288 / 40 = 7.2. The picture
        // therefore reaches both sides, and column 5 is green.
        EXPECT_EQ(qGreen(shown.pixel(5, 144)), 160);
        EXPECT_EQ(shown.pixel(180, 10), qRgb(0, 0, 0));
        EXPECT_EQ(shown.pixel(180, 280), qRgb(0, 0, 0));
        // The 90 rows lie 45 to each side of row 144, from row 99 on. Row 104 is still picture and
        // row 94 is already black.
        EXPECT_EQ(qGreen(shown.pixel(180, 144 - 40)), 160);
        EXPECT_EQ(shown.pixel(180, 144 - 50), qRgb(0, 0, 0));
        QApplication::processEvents();
        QDir().mkpath(VISTREL_SCREENSHOT_DIR);
        EXPECT_TRUE(monitor->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/media_preview_picture.png"));
        // The slideshow's next frame takes the area back.
        Picture("rgb(200,0,0)", 0, kPreviewSecond);
        // Nothing is playing, so this frame clears the still picture. While a video preview runs,
        // the same call leaves the area alone.
        Video().RenderVideoFrame(show, 0);
        EXPECT_TRUE(monitor->MediaPicture().isNull());
    }

    class VideoPreview : public MonitorPreviewTest {
    protected:
        void SetUp() override
        {
            MonitorPreviewTest::SetUp();
            clip = (dir / "testsrc.avi").string();
            // 50 frames at 25 a second make a clip of 2 s, the 2000 ms between start and end that
            // the timer test expects. The pattern changes with time, so pictures taken at
            // different moments can be told apart.
            ASSERT_EQ(testing::RunProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "testsrc=size=320x240:rate=25", "-frames:v", "50", "-c:v", "rawvideo", "-pix_fmt",
                          "bgr24", clip, "-nostdin" }),
                0);
            ProjektInfo* source = CreateVideoProject(clip, show);
            ASSERT_NE(source, nullptr);
            video = InsertProjektAt(source, clip.c_str(), 0, 0, show, 0, 0, 0);
            ASSERT_NE(video, nullptr);
            // PreviewSelectedObject is given only the slideshow, so this flag is what makes it
            // pick the object.
            video->flags |= kEntrySelected;
        }
        std::string clip;
        PlayListEntry* video = nullptr;
    };

    TEST_F(VideoPreview, TheCommandStartsTheVideoAndTheTimerAdvancesIt)
    {
        Video().PreviewSelectedObject(show);
        // Held by reference, so the checks further down see what AdvanceMediaPreview has changed
        // in the state.
        MediaPreviewState& state = MonitorPreviewState();
        ASSERT_EQ(state.media, video->sourceProjekt);
        EXPECT_EQ(state.object, video);
        EXPECT_EQ(state.endMs - state.startMs, 2000);
        EXPECT_TRUE(monitor->MediaPlaying());
        QImage const first = monitor->MediaPicture();
        ASSERT_FALSE(first.isNull());
        // A rendered slideshow frame does not take the area from the video.
        Video().RenderVideoFrame(show, 0);
        EXPECT_EQ(monitor->MediaPicture(), first);
        // The time is passed in, so the test names the moment instead of waiting for it. 1000 of
        // 2000 ms is halfway, and the preview goes on.
        EXPECT_TRUE(AdvanceMediaPreview(state.startMs + 1000, false));
        QImage const second = monitor->MediaPicture();
        EXPECT_NE(second, first) << "the picture one second on is another";
        // 2100 ms is past the 2000 ms of the clip. The call that finds this returns false, and it
        // also clears the media and gives the monitor's area back.
        EXPECT_FALSE(AdvanceMediaPreview(state.startMs + 2100, false)) << "past the end time";
        EXPECT_EQ(state.media, nullptr);
        EXPECT_FALSE(monitor->MediaPlaying());
        EXPECT_TRUE(monitor->MediaPicture().isNull());
    }

    TEST_F(VideoPreview, TheCommandAgainStopsTheRunningPreviewAndAThirdStartsIt)
    {
        Video().PreviewSelectedObject(show);
        ASSERT_NE(MonitorPreviewState().media, nullptr);
        Video().PreviewSelectedObject(show);
        // Stopping works through the end time: the second command sets it to 0, and the next
        // advance, given the real clock, returns false and the monitor no longer plays.
        EXPECT_EQ(MonitorPreviewState().endMs, 0);
        EXPECT_FALSE(AdvanceMediaPreview(MediaPreviewClockMs(), false));
        EXPECT_FALSE(monitor->MediaPlaying());
        Video().PreviewSelectedObject(show);
        EXPECT_NE(MonitorPreviewState().media, nullptr);
        EXPECT_GT(MonitorPreviewState().endMs, 0);
    }

    // Until the file list runs the preview's timer, the preview's own timer
    // advances it; once the file list says it does, only its ticks do.
    class FileListTimer : public ExplorerService {
    public:
        bool AdvancesMediaPreview() override { return true; }
    };

    TEST_F(VideoPreview, WithoutTheFileListsTimerThePreviewAdvancesByItself)
    {
        Video().PreviewSelectedObject(show);
        QImage const first = monitor->MediaPicture();
        ASSERT_FALSE(first.isNull());
        // However long a busy machine takes for the preview's ticks.
        QElapsedTimer clock;
        clock.start();
        // Each pass handles events for at most 50 ms, so the deadline is looked at again even if
        // the picture never changes.
        while (monitor->MediaPicture() == first && clock.elapsed() < vistrel::testing::kStateDeadlineMs)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_NE(monitor->MediaPicture(), first);
    }

    TEST_F(VideoPreview, WithTheFileListsTimerOnlyItsTicksAdvanceThePreview)
    {
        FileListTimer timer;
        // Registered by address while the object lives on this test's stack, so it has to be taken
        // out again before the test returns.
        RegisterExplorerService(&timer);
        Video().PreviewSelectedObject(show);
        QImage const first = monitor->MediaPicture();
        QElapsedTimer clock;
        clock.start();
        // Events are handled all the while, so a timer of the preview's own would get its chance
        // to fire and change the picture.
        while (clock.elapsed() < 600)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(monitor->MediaPicture(), first);
        // Stands in for one tick of the file list's timer; the real clock is by now at least 600
        // ms on, so another picture is due.
        EXPECT_TRUE(Video().AdvanceMediaPreview());
        EXPECT_NE(monitor->MediaPicture(), first);
        // The checks after the registration are EXPECTs, which do not return early, so a failed
        // one still reaches this line. An ASSERT there could leave a dangling pointer for later
        // tests.
        RegisterExplorerService(nullptr);
    }

    TEST_F(VideoPreview, EscapeEndsThePreview)
    {
        Video().PreviewSelectedObject(show);
        ASSERT_NE(MonitorPreviewState().media, nullptr);
        // 100 ms is far from the end at 2000 ms, so only the second argument, the Escape key, can
        // end the preview here.
        EXPECT_FALSE(AdvanceMediaPreview(MonitorPreviewState().startMs + 100, true));
        EXPECT_EQ(MonitorPreviewState().media, nullptr);
    }

} // namespace
} // namespace vistrel
