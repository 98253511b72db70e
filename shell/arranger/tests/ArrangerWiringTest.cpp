// The arranger in the running program: a slideshow saved and loaded again
// in the running program is shown by the arranger view, whose track views are drawn by
// the arrangement drawing; a screenshot of the main window for a person to
// look at.

#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "audio/ProjectOutput.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/DropFiles.h"
#include "editing/EditingServices.h"
#include "editing/PlaceSources.h"
#include "editing/Rud4Doc.h"
#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "engine/core/Lists.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/wave/SoundImport.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/AudioService.h"
#include "engine/services/PicturesService.h"
#include "imaging/ImagingServices.h"
#include "platform/sound/SoundDevices.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/documents/DocTemplate.h"
#include "shell/mainframe/InterfaceMode.h"
#include "editing/RangesTrackViews.h"
#include "shell/mainframe/MainFrameTransport.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/services/SubsystemServices.h"
#include "shell/documents/OpenFiles.h"
#include "shell/app/Rud4App.h"
#include "shell/arranger/TrackViewPainting.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProjectObjects.h"
#include "shell/tests/Settle.h"
#include "video/monitor/VideoMonitor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using vistrel::testing::ProgramHome;
using vistrel::testing::CountObjects;

// Fills `show` with two pictures on the storyboard row and a sound on the
// second track and saves it as `path`; the number of objects it holds, -1
// when a file could not be made or saved.
int FillAndSaveSlideshow(vistrel::ProjektInfo* show, const std::filesystem::path& dir, const std::string& path)
{
    using namespace vistrel;
    std::string const beach = (dir / "Beach.jpg").string();
    std::string const forest = (dir / "Forest.jpg").string();
    std::string const sound = (dir / "Waves.wav").string();
    if (vistrel::testing::RunProgram({ "convert", "-size", "320x240", "gradient:blue-yellow", beach }) != 0
        || vistrel::testing::RunProgram({ "convert", "-size", "320x240", "radial-gradient:orange-navy", forest }) != 0
        || vistrel::testing::RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", sound, "synth", "6",
               "sine", "330", "vol", "0.5" })
            != 0)
        return -1;
    InsertFileAtPosition(beach, beach.c_str(), 0, kEndMark, show, kInsertAll, true, 0, 1);
    InsertFileAtPosition(forest, forest.c_str(), 0, kEndMark, show, kInsertAll, true, 0, 1);
    InsertFileAtPosition(sound, sound.c_str(), 1, 0, show, kInsertAll, true, 0, 1);
    if (SaveProjektFile(show, path, 1, 0) != 1)
        return -1;
    show->changeCounter = 0;
    return CountObjects(show);
}

TEST(ArrangerInTheProgram, OpenedSlideshowIsDrawnByTheArrangerView)
{
    ProgramHome home;
    std::string const dsq = (home.Path() / "Holiday.dsq").string();

    ui::ScriptedRequesters requesters;
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);

    const int code = vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame& mainFrame) {
        vistrel::CMainFrame* frame = &mainFrame;
        // The new slideshow of the start is filled and saved, and the file
        // is loaded as a second slideshow, which finds its sources among
        // the open projects.
        EXPECT_EQ(FillAndSaveSlideshow(vistrel::GetActiveProjekt(), home.Path(), dsq), 3);
        vistrel::ProjektInfo* project = shell::OpenSlideshow(dsq);
        EXPECT_NE(project, nullptr);
        EXPECT_EQ(project, vistrel::GetActiveProjekt());
        EXPECT_NE(project, nullptr);
        if (project) {
            EXPECT_EQ(CountObjects(project), 3);
            auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
            EXPECT_NE(view, nullptr) << "the project window shows the arranger view";
            vistrel::PaintCounters() = {};
            QImage const image = frame->grab().toImage();
            EXPECT_GT(vistrel::PaintCounters().drawn + vistrel::PaintCounters().copied, 0)
                << "the track views were painted";
            // The storyboard row shows the two pictures: the beach's yellow
            // and the forest's orange, colours nothing else on the screen has.
            int yellow = 0, orange = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    QColor const c = image.pixelColor(x, y);
                    if (c.red() > 220 && c.green() > 220 && c.blue() < 60)
                        ++yellow;
                    if (c.red() > 220 && c.green() > 100 && c.green() < 190 && c.blue() < 60)
                        ++orange;
                }
            EXPECT_GT(yellow, 300);
            EXPECT_GT(orange, 20);
            // The video monitor is docked above the project windows.
            vistrel::CGraphics* monitor = vistrel::VideoMonitor();
            EXPECT_NE(monitor, nullptr);
            if (monitor) {
                EXPECT_TRUE(monitor->IsDocked());
                EXPECT_TRUE(monitor->isVisible());
                EXPECT_EQ(monitor->parentWidget(), frame);
                EXPECT_GT(monitor->height(), 0);
                auto* child = frame->MdiClient()->ActiveChild();
                EXPECT_EQ(frame->MdiClient()->mapTo(frame, child->geometry().topLeft()).y(),
                    monitor->geometry().bottom() + 1 + vistrel::MainTransportHeight(frame))
                    << "the project window starts below the monitor and the transport";
                // The monitor shows the frame at the cursor: the beach's
                // gradient from blue to yellow.
                QImage const shown = image.copy(monitor->geometry());
                int blue = 0, beachYellow = 0;
                for (int y = 0; y < shown.height(); ++y)
                    for (int x = 0; x < shown.width(); ++x) {
                        QColor const c = shown.pixelColor(x, y);
                        if (c.blue() > 180 && c.red() < 80 && c.green() < 80)
                            ++blue;
                        if (c.red() > 180 && c.green() > 180 && c.blue() < 80)
                            ++beachYellow;
                    }
                EXPECT_GT(blue, 200) << "the monitor shows the first picture";
                EXPECT_GT(beachYellow, 200) << "the monitor shows the first picture";
            }
            // The project area names the active slideshow.
            EXPECT_NE(frame->ToolBar()->ProjectName().find("Holiday"), std::string::npos)
                << frame->ToolBar()->ProjectName();
            // The view's title box names the slideshow after "Active slideshow:".
            EXPECT_EQ(view ? view->TitleStatic().Text().toStdString() : std::string(), "Holiday");
            EXPECT_EQ(frame->StatusText(), "") << "the progress of the loading has ended";
            // The program starts in the simple interface: the storyboard,
            // and the "Tools" button in place of the edit buttons.
            EXPECT_NE(vistrel::Settings().Flags2 & shell::kFlags2SimpleInterface, 0);
            EXPECT_EQ(project->displayType, 1);
            if (view) {
                EXPECT_TRUE(view->HeaderControl(33819)->isVisible()) << "tools";
                EXPECT_FALSE(view->HeaderControl(32968)->isVisible()) << "undo";
            }
            EXPECT_TRUE(image.save(QString(VISTREL_SCREENSHOT_DIR) + "/main-window-slideshow.png"));
            frame->setGeometry(0, 0, 1920, 1040);
            QCoreApplication::processEvents();
            EXPECT_TRUE(frame->grab().toImage().save(
                QString(VISTREL_SCREENSHOT_DIR) + "/main-window-slideshow-1920x1080.png"));
            // The expert interface shows the timeline, where the sound has
            // its track below the pictures.
            frame->setGeometry(0, 0, 1280, 800);
            shell::SetExpertInterface();
            QCoreApplication::processEvents();
            EXPECT_EQ(project->displayType, 0);
            vistrel::SampleInfo* soundTrack = vistrel::TrackAt(project, 1);
            EXPECT_NE(soundTrack, nullptr);
            if (soundTrack) {
                EXPECT_GT(soundTrack->views[0][vistrel::kViewHeight], 0);
            }
            EXPECT_TRUE(frame->grab().toImage().save(
                QString(VISTREL_SCREENSHOT_DIR) + "/main-window-timeline.png"));
            shell::SetSimpleInterface();
            QCoreApplication::processEvents();
            // An object named by its id is drawn anew: more is drawn than
            // for an id no object has.
            QCoreApplication::processEvents();
            vistrel::ListNode* first = vistrel::FirstNode(&vistrel::TrackAt(project, 0)->playList);
            if (first) {
                vistrel::RedrawDirtyTrackViews(project);
                vistrel::PaintCounters() = {};
                frame->OnObjectChanged(-12345);
                int const unknown = vistrel::PaintCounters().drawn;
                vistrel::PaintCounters() = {};
                frame->OnObjectChanged(vistrel::AsEntry(first)->objectId);
                EXPECT_GT(vistrel::PaintCounters().drawn, unknown);
                EXPECT_FALSE(vistrel::ObjectChangeInProgress());
            }
        }
    });
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

// The transport's play control reaches the playback units, and the main
// window's 20 ms timer runs while something plays: at rest it is stopped,
// Space in the monitor plays the slideshow and starts it, and the play's
// end, which its ticks find, ends the playback and stops it again.
TEST(PlaybackInTheProgram, PlayControlAndTheTimerWhilePlaying)
{
    ProgramHome home;
    std::string const beach = (home.Path() / "Beach.jpg").string();
    ASSERT_EQ(vistrel::testing::RunProgram({ "convert", "-size", "160x120", "gradient:blue-yellow", beach }), 0);
    vistrel::sound::SetSoundDevicesForTests({ vistrel::sound::NullSoundDeviceEntry() });
    ui::ScriptedRequesters requesters;
    const int code = vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
        frame.SetStatusText("Ready");
        EXPECT_FALSE(vistrel::Audio().StartPlayback(nullptr, false)) << "no project, nothing plays";
        EXPECT_EQ(frame.StatusText(), "Ready") << "playback is there: no word of its absence";
        EXPECT_FALSE(vistrel::Playback().PlaybackActive());
        EXPECT_FALSE(frame.TimerRunning()) << "the fresh program's timer runs at rest";

        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(vistrel::testing::DropFiles(*view, { beach }));
        vistrel::testing::Settle();
        EXPECT_FALSE(frame.TimerRunning()) << "the timer runs with a slideshow at rest";

        // Half a second from the start, once.
        project->markedRange.start = 0;
        project->markedRange.end = project->rate / 2;
        project->playbackWord |= vistrel::kPlayFlagOnce;
        vistrel::CGraphics* monitor = vistrel::VideoMonitor();
        ASSERT_NE(monitor, nullptr);
        QTest::keyClick(monitor, Qt::Key_Space);
        ASSERT_TRUE(vistrel::Playback().PlaybackActive()) << "Space in the monitor plays nothing";
        EXPECT_TRUE(vistrel::Audio().IsPlaying());
        EXPECT_TRUE(frame.TimerRunning()) << "playing without the play display";
        QDeadlineTimer bound(vistrel::testing::kStateDeadlineMs);
        while (vistrel::Playback().PlaybackActive() && !bound.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(vistrel::Playback().PlaybackActive()) << "the play's end did not end the playback";
        EXPECT_EQ(vistrel::PlaybackUnitAt(0)->drawnCursor, vistrel::PlaybackUnitAt(0)->cursor)
            << "the last cursor was not drawn";
        // The timer stops itself at its next tick after the playback.
        EXPECT_TRUE(vistrel::testing::SettleUntil([&] { return !frame.TimerRunning(); },
            vistrel::testing::kStateDeadlineMs))
            << "the timer runs on after the playback";
        vistrel::StopPlayback();
        vistrel::CloseAllPlaybackUnits();
        project->playbackWord &= ~vistrel::kPlayFlagOnce;
        project->changeCounter = 0;
    });
    vistrel::sound::SetSoundDevicesForTests({});
    EXPECT_EQ(code, 0);
}

// Picture files dropped on the arranger view become objects of its project.
TEST(ArrangerInTheProgram, DroppedFilesArePlacedOnTheProject)
{
    ProgramHome home;
    std::string const beach = (home.Path() / "Beach.jpg").string();
    std::string const forest = (home.Path() / "Forest.jpg").string();
    ASSERT_EQ(vistrel::testing::RunProgram({ "convert", "-size", "160x120", "gradient:blue-yellow", beach }), 0);
    ASSERT_EQ(vistrel::testing::RunProgram({ "convert", "-size", "160x120", "gradient:red-green", forest }), 0);
    ui::ScriptedRequesters requesters;
    int before = -1, after = -1;
    bool accepted = false;
    const int code = vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame&) {
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        auto* view = project ? dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view)) : nullptr;
        if (!view)
            return;
        before = CountObjects(project);
        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile(QString::fromStdString(beach)),
            QUrl::fromLocalFile(QString::fromStdString(forest)) });
        QPoint const centre = view->rect().center();
        QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &enter);
        accepted = enter.isAccepted();
        QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &drop);
        after = CountObjects(project);
        project->changeCounter = 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(accepted) << "the view takes file drags";
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after, 2);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

}  // namespace
