// The transition preview in the monitor, through the loaded test plug-ins:
// over the skin's dummy pictures (16 frames for a plug-in file "WAVE.VFX",
// 26 for any other) and over the pictures around a transition object (25
// frames a second of it); command 33321 on a selected effect object plays
// it; the frames the monitor paints are the plug-in's mix.

#include "platform/testing/TestPaths.h"
#include "video/tests/MonitorPreviewFixture.h"
#include "video/transitions/TransitionPreview.h"
#include "video/tests/SampleTimes.h"

#include <QDir>

namespace vistrel {
namespace {

    using vistrel::testing::kSecond;
    using TransitionPreviewInMonitor = MonitorPreviewTest;

    // Without a track the preview runs over the dummy pictures. The test counts the frames for
    // both file names and checks the two ends of the fade.
    TEST_F(TransitionPreviewInMonitor, DummyModeDrawsSixteenFramesForWaveAndTwentySixForOthers)
    {
        for (auto [file, frames] : { std::pair { "WAVE.VFX", 16 }, std::pair { "CrossFade.vfx", 26 } }) {
            SCOPED_TRACE(file);
            // A fresh recorder for each file starts with no frames. It has to exist before the
            // preview call, which does its painting before it returns.
            PaintRecorder paints(*monitor);
            EXPECT_EQ(PreviewTransitionInMonitor(PlugInProject(file), nullptr), frames);
            // Fatal on a mismatch, since front() and back() below need at least one frame.
            ASSERT_EQ(int(paints.frames.size()), frames);
            // The cross-fade runs from dummy A to dummy B over the steps.
            QImage const a(QString::fromStdString((ProgramFolder() / "Bitmaps" / "Dummy_A.bmp").string()));
            QImage const b(QString::fromStdString((ProgramFolder() / "Bitmaps" / "Dummy_B.bmp").string()));
            ASSERT_FALSE(a.isNull());
            QImage const first = paints.frames.front(), last = paints.frames.back();
            // The dummies are scaled to the frame's size so that the middle pixel is the same spot
            // in both.
            QImage const scaledA = a.scaled(first.size()), scaledB = b.scaled(last.size());
            EXPECT_NEAR(qRed(Middle(first)), qRed(Middle(scaledA)), 12);
            EXPECT_NEAR(qBlue(Middle(last)), qBlue(Middle(scaledB)), 12);
            // The picture is saved for the 26-frame run alone, with frame 10 showing both dummies
            // mixed.
            if (frames == 26) {
                monitor->ShowMediaPicture(paints.frames[10], false);
                QApplication::processEvents();
                // QPixmap's save does not create missing folders, so the folder is made first.
                QDir().mkpath(VISTREL_SCREENSHOT_DIR);
                EXPECT_TRUE(
                    monitor->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/transition_preview_dummies.png"));
            }
        }
    }

    TEST_F(TransitionPreviewInMonitor, ATwoSecondTransitionObjectPreviewsItsNeighboursInFiftyOneFrames)
    {
        PlayListEntry* a = Picture("rgb(200,0,0)", 0, 5 * kSecond);
        Picture("rgb(0,0,100)", 5 * kSecond, 10 * kSecond);
        // Both pictures are in place before the transition is applied, because it needs a
        // following picture to lead to.
        PlayListEntry* attached = ApplyPlugIn(a, "CrossFade.vfx", 2 * kSecond);
        ASSERT_NE(attached, nullptr);
        ASSERT_EQ(attached->end - attached->start, 2 * kSecond);
        // The call below is given a project and a track but not the object, so the object to
        // preview has to be set beforehand.
        PreviewObject() = attached;
        PaintRecorder paints(*monitor);
        // Two seconds at 25 frames each make 50 steps, and counting both ends gives 51 frames.
        EXPECT_EQ(PreviewTransitionInMonitor(attached->sourceProjekt, FindTrackOfEntry(attached)), 51);
        ASSERT_EQ(paints.frames.size(), 51u);
        // Red at the start, blue at the end, half of each in the middle.
        QRgb const first = Middle(paints.frames.front());
        // Frame 25 of 0 to 50 is exactly halfway: red falls from 200 to 100 and blue rises from 0
        // to 50.
        QRgb const middle = Middle(paints.frames[25]);
        QRgb const last = Middle(paints.frames.back());
        EXPECT_NEAR(qRed(first), 200, 3);
        EXPECT_NEAR(qBlue(first), 0, 3);
        EXPECT_NEAR(qRed(middle), 100, 4);
        EXPECT_NEAR(qBlue(middle), 50, 4);
        EXPECT_NEAR(qRed(last), 0, 3);
        EXPECT_NEAR(qBlue(last), 100, 3);

        // The monitor showing the middle frame.
        monitor->ShowMediaPicture(paints.frames[25], false);
        // Lets the monitor handle its pending events before it is grabbed.
        QApplication::processEvents();
        QDir().mkpath(VISTREL_SCREENSHOT_DIR);
        ASSERT_TRUE(monitor->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/transition_preview.png"));
    }

    TEST_F(TransitionPreviewInMonitor, AResultInTheLayerShowsPictureB)
    {
        PlayListEntry* a = Picture("rgb(200,0,0)", 0, 5 * kSecond);
        Picture("rgb(0,0,100)", 5 * kSecond, 10 * kSecond);
        PlayListEntry* attached = ApplyPlugIn(a, "ResultInB.vfx", kSecond);
        ASSERT_NE(attached, nullptr);
        PreviewObject() = attached;
        PaintRecorder paints(*monitor);
        EXPECT_EQ(PreviewTransitionInMonitor(attached->sourceProjekt, FindTrackOfEntry(attached)), 26);
        // With no frames the loop below would check nothing and pass.
        ASSERT_FALSE(paints.frames.empty());
        for (const QImage& frame : paints.frames) {
            // Picture B's colour is expected from the first frame to the last, with no trace of
            // A's red, so this plug-in's result is not a gradual mix.
            EXPECT_NEAR(qBlue(Middle(frame)), 100, 2);
            EXPECT_EQ(qRed(Middle(frame)), 0);
        }
    }

    TEST_F(TransitionPreviewInMonitor, PreviewCommandOnASelectedEffectObjectPlaysIt)
    {
        PlayListEntry* a = Picture("rgb(200,0,0)", 0, 5 * kSecond);
        Picture("rgb(0,0,100)", 5 * kSecond, 10 * kSecond);
        PlayListEntry* attached = ApplyPlugIn(a, "CrossFade.vfx", kSecond);
        ASSERT_NE(attached, nullptr);
        attached->flags |= kEntrySelected;
        PaintRecorder paints(*monitor);
        // The test sets the selection flag but not PreviewObject(). The command has to find the
        // selected object and store it there itself.
        Video().PreviewSelectedObject(show);
        EXPECT_EQ(PreviewObject(), attached);
        // One second gives 25 steps and so 26 frames.
        EXPECT_EQ(paints.frames.size(), 26u);
    }

    TEST_F(TransitionPreviewInMonitor, NothingWithoutAMonitor)
    {
        ProjektInfo* plugIn = PlugInProject("CrossFade.vfx");
        // Destroys the monitor after the project has been loaded; the preview then reports 0
        // frames.
        monitor.reset();
        EXPECT_EQ(PreviewTransitionInMonitor(plugIn, nullptr), 0);
    }

} // namespace
} // namespace vistrel
