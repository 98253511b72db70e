// Full-screen playback from the main window, offscreen, on the file sound
// device: photos and music dropped on a new slideshow, Ctrl+H asks for the
// display mode the first time and plays the marked range on the whole
// screen with its sound (the device writes the
// offline mix of the range), and Escape ends a longer playback and gives
// the main window back. A screenshot of the full-screen window goes to the
// build folder.

#include "audio/ArrangementMixer.h"
#include "audio/MixUnit.h"
#include "audio/ObjectRendering.h"
#include "audio/PlaybackUnit.h"
#include "audio/ProjectOutput.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/tests/SkinTestSupport.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/VideoService.h"
#include "platform/sound/SoundDevices.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/services/SubsystemServices.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/NothingToSave.h"
#include "video/fullscreen/DisplayChoiceDialogs.h"
#include "video/fullscreen/FullScreenPlayer.h"
#include "video/monitor/MonitorGeometry.h"
#include "video/monitor/VideoMonitor.h"

#include <QApplication>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using vistrel::testing::DropFiles;
using vistrel::testing::OfflineMix;
using vistrel::testing::OpenFullScreenWindow;
using vistrel::testing::SoxSamples;

using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgramInProcess;

// What the test sees of the full-screen window while it plays; `act` runs
// on each look with the window.
struct Watch {
    bool shown = false;
    bool active = false;
    bool coversScreen = false;
    bool mainFrameCovered = false;
    int32_t flips = 0;
    int32_t photographed = 0;
    QImage screenshot;
    std::function<void(vistrel::FullScreenWindow&)> act;
};

// Starts full-screen playback with Ctrl+H in the main window and watches
// the window every 5 ms until the playback returns.
void PlayFullScreenWithCtrlH(vistrel::CMainFrame& frame, Watch& watch)
{
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        vistrel::FullScreenWindow* window = OpenFullScreenWindow();
        if (!window)
            return;
        watch.shown = true;
        watch.active = watch.active || QApplication::activeWindow() == window;
        watch.coversScreen = window->geometry() == window->screen()->geometry();
        watch.flips = window->Flips();
        // The screen is photographed as it is shown, each new frame up to
        // the twelfth (mid-way); on a busy machine fewer frames are shown.
        if (watch.flips >= 1 && watch.flips <= 12 && watch.flips != watch.photographed) {
            watch.screenshot = window->grab().toImage();
            watch.photographed = watch.flips;
        }
        if (watch.act)
            watch.act(*window);
    });
    look.start(5);
    frame.activateWindow();
    QApplication::setActiveWindow(&frame);
    QCoreApplication::processEvents();
    QWidget* keyboard = QApplication::focusWidget() ? QApplication::focusWidget() : &frame;
    QTest::keyClick(keyboard, Qt::Key_H, Qt::ControlModifier);
    look.stop();
    QCoreApplication::processEvents();
}

// The main window is back: visible, active, nothing plays, the monitor is
// docked where it was with the frame it had.
void ExpectMainWindowBack(vistrel::CMainFrame& frame, const QRect& monitorPlace, const QSize& monitorFrame)
{
    EXPECT_EQ(OpenFullScreenWindow(), nullptr) << "the full-screen window is closed";
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(QApplication::activeWindow(), &frame);
    EXPECT_EQ(vistrel::ThePlaybackState().playing, 0);
    EXPECT_FALSE(vistrel::Playback().PlaybackActive());
    EXPECT_FALSE(vistrel::ThePlaybackState().fullScreenPlaying);
    vistrel::CGraphics* monitor = vistrel::VideoMonitor();
    ASSERT_NE(monitor, nullptr);
    EXPECT_FALSE(monitor->IsFixedSize());
    EXPECT_TRUE(monitor->IsDocked());
    EXPECT_TRUE(monitor->isVisible());
    EXPECT_EQ(QSize(vistrel::MonitorFrameWidth(), vistrel::MonitorFrameHeight()), monitorFrame);
    EXPECT_EQ(monitor->geometry(), monitorPlace);
}

TEST(FullScreenPlayback, CtrlHPlaysTheRangeWithItsSoundAndEscapeGivesTheMainWindowBack)
{
    ProgramHome home;
    const std::filesystem::path media = home.Path() / "Pictures";
    std::filesystem::create_directories(media);
    const std::string beach = (media / "Beach.jpg").string();
    const std::string forest = (media / "Forest.jpg").string();
    const std::string music = (media / "Waves.wav").string();
    ASSERT_EQ(vistrel::testing::RunProgram({ "convert", "-size", "320x240", "gradient:blue-yellow", beach }), 0);
    ASSERT_EQ(vistrel::testing::RunProgram({ "convert", "-size", "320x240", "xc:red", forest }), 0);
    ASSERT_EQ(vistrel::testing::RunProgram(
                  { "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music, "synth", "6", "sine", "330", "vol", "0.5" }),
        0);
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    const std::string played = (home.Path() / "played.wav").string();
    vistrel::sound::SetSoundDevicesForTests({ vistrel::sound::FileSoundDeviceEntry(played) });
    ui::ScriptedRequesters requesters;
    // The display mode is asked for once; the dialog offers the largest
    // mode the screen can play.
    int modeQuestions = 0;
    std::string offered;
    vistrel::SetDialogRunner([&](QDialog& dialog) {
        if (!dynamic_cast<vistrel::CDisplayModeDialog*>(&dialog))
            return int(QDialog::Rejected);
        ++modeQuestions;
        dialog.show();
        auto* list = dialog.findChild<QListWidget*>(QString::number(vistrel::kDisplayChoiceList));
        if (list && list->currentItem())
            offered = list->currentItem()->text().toStdString();
        // The user takes a small mode, which renders quickly anywhere.
        if (list) {
            const auto small = list->findItems(QStringLiteral("320 x 240 x  32bit"), Qt::MatchExactly);
            if (!small.isEmpty())
                list->setCurrentItem(small.front());
        }
        dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
        return dialog.result();
    });

    const int code = RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        // The slideshow is left unsaved whatever happens here: closing asks
        // nothing.
        vistrel::testing::NothingToSave const unchanged;
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        // Nothing to see yet: the command says so and plays nothing.
        Watch empty;
        PlayFullScreenWithCtrlH(frame, empty);
        EXPECT_FALSE(empty.shown);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text,
            "You cannot play the slideshow in fullscreen mode, because it contains no video objects.");

        ASSERT_TRUE(DropFiles(*view, { beach, forest }));
        ASSERT_TRUE(DropFiles(*view, { music }));
        vistrel::CGraphics* monitor = vistrel::VideoMonitor();
        ASSERT_NE(monitor, nullptr);
        const QRect monitorPlace = monitor->geometry();
        const QSize monitorFrame(vistrel::MonitorFrameWidth(), vistrel::MonitorFrameHeight());

        // One second of the slideshow from its start.
        const int32_t to = project->rate;
        project->markedRange.start = 0;
        project->markedRange.end = to;
        std::filesystem::remove(played);
        Watch watch;
        PlayFullScreenWithCtrlH(frame, watch);
        EXPECT_EQ(requesters.Shown().size(), 1u) << requesters.Shown().back().text;
        EXPECT_EQ(modeQuestions, 1) << "the first full-screen playback asks for the display mode";
        EXPECT_EQ(offered, "720 x 576 x  32bit") << "the largest mode the screen can play";
        ASSERT_TRUE(watch.shown) << "no full-screen window was shown";
        EXPECT_TRUE(watch.active) << "the full-screen window never had the keyboard";
        EXPECT_TRUE(watch.coversScreen);
        // At most 25 frames a second: the first, then the rest as the sound
        // reaches them (a late one is skipped, never shown late). How many
        // are late depends on the machine; the pace itself is checked with
        // the settable sound clock in the player's own tests.
        EXPECT_GE(watch.flips, 1);
        EXPECT_LE(watch.flips, 26);
        EXPECT_EQ(vistrel::PlaybackUnitAt(0)->stopCause, vistrel::kStopEndReachedFullScreen);
        ExpectMainWindowBack(frame, monitorPlace, monitorFrame);
        EXPECT_EQ(project->markedRange.start, 0);
        EXPECT_EQ(project->markedRange.end, to);

        // The screen showed the beach photo, kept in proportion between black
        // bars.
        ASSERT_FALSE(watch.screenshot.isNull());
        EXPECT_TRUE(watch.screenshot.save(QString(VISTREL_SCREENSHOT_DIR) + "/fullscreen-playback.png"));
        const QImage& shot = watch.screenshot;
        const QSize fitted = QSize(320, 240).scaled(shot.size(), Qt::KeepAspectRatio);
        const QRect photo(QPoint((shot.width() - fitted.width()) / 2, (shot.height() - fitted.height()) / 2), fitted);
        ASSERT_NE(photo.size(), shot.size()) << "the screen has the frame's proportions";
        EXPECT_EQ(shot.pixelColor(2, 2), QColor(Qt::black));
        EXPECT_EQ(shot.pixelColor(shot.width() - 3, shot.height() - 3), QColor(Qt::black));
        const QColor top = shot.pixelColor(photo.center().x(), photo.top() + 5);
        const QColor bottom = shot.pixelColor(photo.center().x(), photo.bottom() - 5);
        EXPECT_GT(top.blue(), 180) << "the gradient starts blue";
        EXPECT_GT(bottom.red(), 180) << "and ends yellow";
        EXPECT_GT(bottom.green(), 180);

        // The device played the offline mix of the range (its file is
        // complete once the idle unit is closed).
        vistrel::CloseAllPlaybackUnits();
        const std::vector<int16_t> mixed = OfflineMix(project, 0, to);
        ASSERT_EQ(mixed.size(), size_t(2 * to));
        EXPECT_GT(*std::max_element(mixed.begin(), mixed.end()), 8000) << "the music is heard";
        const std::vector<int16_t> heard = SoxSamples(played);
        ASSERT_GE(heard.size(), mixed.size()) << "the device wrote " << heard.size() / 2 << " frames";
        EXPECT_TRUE(std::equal(mixed.begin(), mixed.end(), heard.begin()));

        // The whole slideshow, ended by Escape after a few frames.
        project->markedRange.end = project->length;
        std::filesystem::remove(played);
        Watch escaped;
        bool pressed = false;
        escaped.act = [&](vistrel::FullScreenWindow& window) {
            if (!pressed && window.Flips() >= 8) {
                pressed = true;
                QTest::keyClick(&window, Qt::Key_Escape);
            }
        };
        PlayFullScreenWithCtrlH(frame, escaped);
        ASSERT_TRUE(pressed);
        EXPECT_LT(escaped.flips, 25) << "the playback went on after Escape";
        EXPECT_EQ(vistrel::PlaybackUnitAt(0)->stopCause & vistrel::kStopByEscape, vistrel::kStopByEscape);
        ExpectMainWindowBack(frame, monitorPlace, monitorFrame);
        // What was heard is the start of the slideshow's mix.
        vistrel::CloseAllPlaybackUnits();
        const std::vector<int16_t> part = SoxSamples(played);
        ASSERT_GT(part.size(), size_t(2 * 4096));
        const std::vector<int16_t> whole = OfflineMix(project, 0, int32_t(part.size() / 2));
        ASSERT_EQ(whole.size(), part.size());
        EXPECT_TRUE(std::equal(whole.begin(), whole.end(), part.begin()));
        EXPECT_EQ(requesters.Shown().size(), 1u) << requesters.Shown().back().text;
        EXPECT_EQ(modeQuestions, 1) << "the stored mode is not asked for again";
    });
    vistrel::SetDialogRunner(nullptr);
    EXPECT_EQ(code, 0);
    vistrel::sound::SetSoundDevicesForTests({});
}

} // namespace
