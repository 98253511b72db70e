// A video of ffmpeg's test source on the running program's timeline: the
// picture restoration plays it in its preview (distinct frames on the
// player's clock, unrestored on the left and restored on the right), Cancel
// after changes made while it plays leaves the object as it was, Bypass
// does not survive OK; Ctrl+E opens the video's properties, whose reading
// choice is stored and shown again.

#include "controls/FarbTafelCtrl.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/DropFiles.h"
#include "editing/EffectParameters.h"
#include "editing/PlaceSources.h"
#include "editing/RangesTrackViews.h"
#include "editing/Rud4Doc.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "imaging/RestorationValues.h"
#include "media/VideoImportProperties.h"
#include "media/properties/VideoObjectProperties.h"
#include "platform/testing/Deadline.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/Redraw.h"
#include "shell/arranger/tests/ViewMouse.h"
#include "shell/arranger/tests/ViewShots.h"
#include "shell/mainframe/InterfaceMode.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/ProgramInProcess.h"
#include "video/FrameRenderer.h"
#include "video/effects/ColourControl.h"
#include "video/effects/SpatialEffects.h"
#include "video/restoration/RestorationPages.h"
#include "video/restoration/VideoCleaningDlg.h"
#include "video/restoration/Video.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace {

using namespace vistrel;
namespace fs = std::filesystem;

constexpr int kDeadlineMs = vistrel::testing::kStateDeadlineMs;
using vistrel::testing::ClickHandled;
using vistrel::testing::InsideOf;
using vistrel::testing::Shoot;

// Runs `look` with the program's new slideshow holding a four-second
// 640 x 480 video of ffmpeg's test source on its timeline, selected.
void WithVideoSlideshow(
    const std::function<void(ProjektInfo*, shell::CRud4View*, PlayListEntry*)>& look)
{
    // The clip is written below this home's path. Declared first, the home is destroyed last,
    // after the program has run and closed the file.
    vistrel::testing::ProgramHome home;
    const std::string clip = (home.Path() / "testsrc.avi").string();
    // Needs the ffmpeg program. Four seconds at 25 frames per second make 100 frames. A failed
    // assertion returns from this helper alone, so `look` is not run and the calling test ends
    // with the failure recorded.
    ASSERT_EQ(vistrel::testing::RunProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                  "testsrc=size=640x480:rate=25", "-t", "4", "-c:v", "mpeg4", "-q:v", "3", clip, "-nostdin" }),
        0);
    // Collects the requests the program shows during the run; each one found at the end fails the
    // test.
    ui::ScriptedRequesters requesters;
    // The callback can return early without an assertion, so this flag is what proves that `look`
    // was reached.
    bool looked = false;
    const int code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame&) {
        ProjektInfo* project = GetActiveProjekt();
        // Without a project, or with a view of another class, this is null; the callback then
        // returns and the check of `looked` reports it.
        auto* view = project ? dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view)) : nullptr;
        if (!view)
            return;
        InsertFileAtPosition(clip, clip.c_str(), 0, kEndMark, project, kInsertAll, true, 0, 1);
        shell::SetExpertInterface();
        // The ranges, views and drawing are brought up to date before the click further down,
        // whose point is worked out from the track and the object.
        ResetRangeAndViews(project);
        RedrawProjekt(project);
        QCoreApplication::processEvents();
        SampleInfo* track = nullptr;
        PlayListEntry* video = nullptr;
        // Both loops stop at the first object whose source track carries the video flag. Objects
        // without a source track are passed over before the flag is read.
        for (ListNode* t = FirstNode(&project->tracks); t && !video; t = NextNode(t))
            for (ListNode* n = FirstNode(&AsTrack(t)->playList); n && !video; n = NextNode(n))
                if (AsEntry(n)->sourceTrack && (AsEntry(n)->sourceTrack->sampleFlags & kSampleVideo)) {
                    track = AsTrack(t);
                    video = AsEntry(n);
                }
        if (!video) {
            ADD_FAILURE() << "the video is not on the timeline";
            return;
        }
        // This click selects the object, which the restoration command and Ctrl+E then act on.
        ClickHandled(view, InsideOf(track, video));
        looked = true;
        look(project, view, video);
        // Reached even when an assertion in `look` fails, since that returns from `look` only. The
        // test's edits are no longer counted as changes when the program ends, and the interface
        // mode is put back.
        project->changeCounter = 0;
        shell::SetSimpleInterface();
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(looked);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

// Finds a control by its numeric id, which the dialogs use as the Qt object name. The result is
// null when no child has that name and the type T, and callers use it directly, so both must match
// the dialog.
template <typename T> T* Child(QWidget& dialog, int id) { return dialog.findChild<T*>(QString::number(id)); }

// Waits for the player's thread, then lets the user-interface thread take
// the pictures it presented.
bool WaitForPlayer(CVideo* player)
{
    // The order matters: a picture presented just before the player goes idle is taken over only
    // by the event handling afterwards. The events are handled even when the wait times out, and
    // the result then is false.
    bool const idle = player->WaitUntilIdle(kDeadlineMs);
    QCoreApplication::processEvents();
    return idle;
}

// The restored picture of the object's frame as the test makes it: the
// frame as the program's frame source gives it, through the object's
// colour control and filters.
QImage RestoredByHand(CVideo* player, PlayListEntry* object, const QImage& unrestored)
{
    // Held until the function returns, so the frame stays put while it is compared and copied and
    // the effects run under the same lock.
    win::CriticalSectionGuard guard(RenderLock());
    const PackedDIB* frame = player->GetFrameAt(player->Position());
    PackedDIB* copy = nullptr;
    // Without a frame or a copy the result is a null image, which the caller tests for.
    if (!frame || CloneFrameDIB(copy, frame) <= 0)
        return {};
    EXPECT_EQ(FrameToQImage(frame), unrestored) << "the left half is the frame as the source gives it";
    // The effects work on the copy, colour control first and then the filters, so the source's
    // frame stays unrestored. The order is part of the expected picture.
    DoColorControl(copy, nullptr, object, nullptr, player->Position());
    BlurAndSoften(copy, nullptr, object, player->Position());
    QImage image = FrameToQImage(copy);
    FreeFrameDIB(copy);
    return image;
}

TEST(VideoRestorationProgram, ThePreviewPlaysTheVideoBeforeAndAfterAndCancelLeavesItAsItWas)
{
    WithVideoSlideshow([](ProjektInfo* project, shell::CRud4View*, PlayListEntry* object) {
        CRud4Doc* document = FindDocumentOf(project);
        ASSERT_NE(document, nullptr);
        // A copy of the whole entry, taken before the dialog touches it, to compare with after
        // Cancel.
        const PlayListEntry before = *object;
        // Fixes the preview's clock, in milliseconds, so that the frame shown depends on the
        // test's ticks and not on how fast the machine is.
        SetPreviewClockForTests(100000);
        int opened = 0;
        // Takes the place of the dialog's own modal loop: the command below creates the dialog and
        // this function plays the user, its return value being the dialog's result.
        SetDialogRunner([&](QDialog& dialog) {
            ++opened;
            auto* restoration = dynamic_cast<CVideoCleaningDlg*>(&dialog);
            if (!restoration) {
                ADD_FAILURE() << "not the restoration";
                // The cast keeps all the returns of the lambda the same type, int, as the deduced
                // return type requires.
                return int(QDialog::Rejected);
            }
            dialog.show();
            QCoreApplication::processEvents();
            CVideo* player = restoration->Player();
            if (!player) {
                ADD_FAILURE() << "no preview player";
                return int(QDialog::Rejected);
            }
            EXPECT_EQ(player->Mode(), kVideoModeBeforeAfter);
            // 640 x 480: 360 x 270 in the preview.
            EXPECT_EQ(restoration->PreviewRect().right - restoration->PreviewRect().left, 360);
            EXPECT_EQ(restoration->PreviewRect().bottom - restoration->PreviewRect().top, 270);

            // Play: one second of the player's clock in 40 ms ticks.
            QTest::mouseClick(Child<QPushButton>(dialog, kRestorationPlay), Qt::LeftButton);
            EXPECT_TRUE(player->IsPlaying());
            std::set<QByteArray> distinct;
            // 25 ticks of 40 ms are one second, and at 25 frames per second each tick is due one
            // new frame. The limit of 20 below allows five repeats.
            for (int tick = 1; tick <= 25; ++tick) {
                // The clock is moved before the tick is posted, and the wait follows, because the
                // player works on its own thread and reads the time there.
                SetPreviewClockForTests(100000 + 40 * tick);
                player->PostTick();
                EXPECT_TRUE(WaitForPlayer(player));
                const QImage& shown = restoration->PreviewImage();
                distinct.insert(QCryptographicHash::hash(
                    QByteArray(reinterpret_cast<const char*>(shown.constBits()), int(shown.sizeInBytes())),
                    QCryptographicHash::Sha1));
            }
            EXPECT_GE(distinct.size(), 20u) << "distinct frames presented within one second";

            // While it plays: brightness up, a tint, sharper.
            auto* brightness = Child<QSlider>(dialog, kBrightnessFader);
            brightness->setFocus();
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(brightness, Qt::Key_PageUp);
            // The chart lies on another page. The page is opened and its events handled first, so
            // that the chart has its real size when the click position is taken from it.
            restoration->Tabs()->setCurrentIndex(1);
            QCoreApplication::processEvents();
            auto* chart = Child<CFarbTafelCtrl>(dialog, kColourTable);
            QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(chart->width() * 3 / 4, chart->height() / 4));
            restoration->Tabs()->setCurrentIndex(2);
            QCoreApplication::processEvents();
            auto* sharpness = Child<QSlider>(dialog, kSharpnessFader);
            sharpness->setFocus();
            QTest::keyClick(sharpness, Qt::Key_PageUp);
            // The settings reach the object while the dialog is still open, so Cancel has to undo
            // them and not merely drop them.
            EXPECT_TRUE(IsObjectEffectOn(object, kRestoreBrightness));
            EXPECT_TRUE(IsObjectEffectOn(object, kRestoreTintStrength));
            EXPECT_TRUE(IsObjectEffectOn(object, kRestoreSharpening));
            restoration->Tabs()->setCurrentIndex(0);

            // One more tick, 1040 ms after the start, so that the picture compared below is drawn
            // with the new settings.
            SetPreviewClockForTests(100000 + 40 * 26);
            player->PostTick();
            EXPECT_TRUE(WaitForPlayer(player));
            const QImage shown = restoration->PreviewImage();
            // The image keeps the video's full size; only the rectangle it is shown in is 360 x
            // 270.
            EXPECT_EQ(shown.size(), QSize(640, 480));
            const QImage unrestored = shown.copy(0, 0, 320, 480);
            QImage frame;
            {
                // The lock covers just the reading of the player's picture and is released at the
                // end of the block.
                win::CriticalSectionGuard guard(RenderLock());
                frame = FrameToQImage(player->GetBeforePicture());
            }
            // The clock stands still and the player is idle, so its position is still that of the
            // picture shown.
            const QImage restored = RestoredByHand(player, object, frame);
            // An EXPECT, since the fatal assertions of the test library need a function returning
            // void. The loop below therefore tests for the null image itself.
            EXPECT_FALSE(restored.isNull());
            for (int y : { 10, 240, 470 }) {
                if (restored.isNull())
                    break;
                // The split is at 640 / 2: column 319 is the last unrestored one and column 320
                // the first restored one.
                for (int x : { 5, 160, 319 })
                    EXPECT_EQ(shown.pixel(x, y), frame.pixel(x, y)) << "unrestored at " << x << "," << y;
                for (int x : { 320, 480, 634 })
                    EXPECT_EQ(shown.pixel(x, y), restored.pixel(x, y)) << "restored at " << x << "," << y;
            }
            Shoot(dialog, "picture-restoration-video.png");
            // Button 2 is Cancel and button 1, used further down, is OK, as in the standard
            // Windows dialog ids.
            QTest::mouseClick(Child<QPushButton>(dialog, 2), Qt::LeftButton);
            return dialog.result();
        });
        // The runner is called within this command, so when it returns the dialog is over and
        // `opened` is set.
        document->OnCmdMsg(33641, 0);
        // The runner refers to local variables, so it is removed before the assertion below can
        // leave the function.
        SetDialogRunner({});
        SetPreviewClockForTests(std::nullopt);
        ASSERT_EQ(opened, 1);
        EXPECT_EQ(CurrentPreviewPlayer(), nullptr) << "the player ended with the dialog";
        // Compared byte by byte: Cancel has to bring back the exact values and not only switch the
        // effects off.
        EXPECT_EQ(std::memcmp(object->effectParameters, before.effectParameters, sizeof before.effectParameters), 0)
            << "the 84 values";
        EXPECT_TRUE(object->effectSwitches.Equals(before.effectSwitches));
        EXPECT_TRUE(object->curveSwitches.Equals(before.curveSwitches));
        EXPECT_EQ(object->pictureFlags, before.pictureFlags);

        // With Bypass checked, OK keeps the remembered switches on.
        SetDialogRunner([&](QDialog& dialog) {
            auto* brightness = Child<QSlider>(dialog, kBrightnessFader);
            // Moving the slider switches brightness on in the object; the click on Bypass then
            // switches it off there, as checked next, while the dialog remembers it.
            brightness->setValue(70);
            Child<QCheckBox>(dialog, kRestorationBypass)->click();
            EXPECT_FALSE(IsObjectEffectOn(object, kRestoreBrightness));
            QTest::mouseClick(Child<QPushButton>(dialog, 1), Qt::LeftButton);
            return dialog.result();
        });
        document->OnCmdMsg(33641, 0);
        SetDialogRunner({});
        // After OK the switch is on again and the value is the one that slider position 70
        // converts to, so Bypass affected neither.
        EXPECT_TRUE(IsObjectEffectOn(object, kRestoreBrightness));
        EXPECT_EQ(object->effectParameters[kRestoreBrightness], RestorationParameter(kRestoreBrightness, 70));
    });
}

TEST(VideoRestorationProgram, CtrlEOpensTheVideosPropertiesAndItsChoiceComesBack)
{
    WithVideoSlideshow([](ProjektInfo*, shell::CRud4View* view, PlayListEntry* object) {
        int opened = 0;
        // Starts at a value that differs from the expected choice, so a dialog that was never read
        // cannot pass.
        int shown = -1;
        // One runner serves both openings: the first picks another choice, the second only looks,
        // and both end with OK.
        SetDialogRunner([&](QDialog& dialog) {
            ++opened;
            auto* properties = dynamic_cast<CVideoObjectProperties*>(&dialog);
            if (!properties) {
                ADD_FAILURE() << "not the video properties: " << dialog.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            EXPECT_TRUE(properties->Recognised());
            EXPECT_TRUE(properties->Info().startsWith("Length ")) << properties->Info().toStdString();
            // Only the two ends of the text are checked; the length between them is left open.
            EXPECT_TRUE(properties->Info().endsWith(", 25.000 frames/s, Internal AVI Import, 640 x 480"))
                << properties->Info().toStdString();
            // Read before the click below, so at the second opening it holds what the first one
            // stored.
            shown = properties->Option1();
            if (opened == 1) {
                dialog.show();
                QCoreApplication::processEvents();
                Shoot(dialog, "video-properties.png");
                Child<QRadioButton>(dialog, 1265)->click();
            }
            QTest::mouseClick(Child<QPushButton>(dialog, 1), Qt::LeftButton);
            return dialog.result();
        });
        QTest::keyClick(view, Qt::Key_E, Qt::ControlModifier);
        // The choice is kept with the source project and not with the timeline object, so the
        // record is looked up there.
        auto* record = static_cast<VideoImportProperties*>(object->sourceProjekt->importProperties);
        if (opened != 1 || !record) {
            // The runner is removed first because FAIL returns at once, and its local variables
            // end with the function.
            SetDialogRunner({});
            FAIL() << "Ctrl+E opened the video's properties " << opened << " times";
        }
        // The mask keeps the low four bits; the test says nothing about the higher ones.
        EXPECT_EQ(record->sourceClass & 0xF, 4) << "choice 3: bit 2 alone among bits 0-3";
        QTest::keyClick(view, Qt::Key_E, Qt::ControlModifier);
        SetDialogRunner({});
        ASSERT_EQ(opened, 2);
        EXPECT_EQ(shown, 3) << "the choice is shown again";
    });
}

} // namespace
