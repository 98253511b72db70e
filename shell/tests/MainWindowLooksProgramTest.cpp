// What a user sees of the main window, in the whole program: on a large
// screen it opens filling the screen's work area; the tool bar's buttons
// have tool tips; the tool bar names the slideshow by the name it was saved
// under; the AVI export offers the monitor's own frame size; the monitor
// shows nothing once the last slideshow is closed; the status field holds
// the text that says nothing is heard.

#include "controls/tests/SkinTestSupport.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/VideoService.h"
#include "media/writers/AviExportDlg.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/sound/SoundDevices.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/tests/NothingToSave.h"
#include "video/monitor/MonitorGeometry.h"
#include "video/monitor/VideoMonitor.h"
#include "engine/projects/Projects.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainToolBar.h"
#include "shell/mainframe/ScreenMetrics.h"
#include "shell/mainframe/StatusBar.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"

#include <QGuiApplication>
#include <QScreen>
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace vistrel;
using vistrel::testing::PopupChooser;
using vistrel::testing::ProgramHome;

namespace fs = std::filesystem;

using vistrel::testing::NothingToSave;

// The panel is taken off the bottom only: ScreenWithPanel(1920, 1080, 30) gives a work area from
// (0, 0) to (1920, 1050), while width and height keep the full screen size.
ScreenInfo ScreenWithPanel(int width, int height, int panel)
{
    ScreenInfo screen;
    screen.width = width;
    screen.height = height;
    screen.workArea = { 0, 0, width, height - panel };
    return screen;
}

TEST(MainWindowLooks, OnALargeScreenTheWindowFillsTheWorkArea)
{
    ProgramHome home;
    // Window is the geometry wanted after start. The flag maximised is only half of the condition,
    // since the check at the end of the loop also asks whether the simulated screen matches the
    // real one.
    struct Case {
        ScreenInfo screen;
        QRect window;
        bool maximised;
    };
    // In both cases the window has to cover the whole work area, 1080 - 30 = 1050 and 768 - 30 =
    // 738 pixels high, but only the larger screen may end up maximised.
    for (const Case& c : { Case { ScreenWithPanel(1920, 1080, 30), QRect(0, 0, 1920, 1050), true },
                           Case { ScreenWithPanel(1024, 768, 30), QRect(0, 0, 1024, 738), false } }) {
        SCOPED_TRACE(std::to_string(c.screen.width) + " x " + std::to_string(c.screen.height));
        QRect placed;
        bool maximised = false;
        // The frame is at hand only inside the callback, so its state is copied out and compared
        // after the run. If the callback were not reached, placed would stay a null rectangle and
        // fail the comparison.
        const int code = vistrel::testing::RunProgramInProcessAsPlaced(c.screen, {}, [&](CMainFrame& frame) {
        NothingToSave const nothingToSave;
            placed = frame.geometry();
            maximised = frame.isMaximized();
            if (ProjektInfo* project = GetActiveProjekt())
                project->changeCounter = 0;
        });
        EXPECT_EQ(code, 0);
        EXPECT_EQ(placed, c.window);
        // Maximised as well where the screen is the window system's own.
        QScreen* own = QGuiApplication::primaryScreen();
        // The simulated size says nothing about the real display. On a 1920 x 1080 primary screen
        // the first case must be maximised, on a 1280 x 1024 one it must not; with no primary
        // screen the answer is false.
        bool const ownScreen = own && own->geometry().size() == QSize(c.screen.width, c.screen.height);
        EXPECT_EQ(maximised, c.maximised && ownScreen);
    }
}

TEST(MainWindowLooks, TheToolButtonsHaveToolTipsAndTheBarNamesTheSavedSlideshow)
{
    ProgramHome home;
    ui::ScriptedRequesters requesters;
    // A failing ASSERT inside this callback returns from the lambda only, so the exit code below
    // is still checked.
    const int code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame& frame) {
        NothingToSave const nothingToSave;
        MainToolBar* bar = dynamic_cast<MainToolBar*>(frame.ToolBar());
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(bar->ButtonCount(), 9);
        for (int i = 0; i < bar->ButtonCount(); ++i) {
            SCOPED_TRACE(i);
            QWidget* button = bar->Button(i);
            ASSERT_NE(button, nullptr);
            // A hidden button passes without a check, because a user cannot hover over it.
            if (!button->isVisible())
                continue;
            QToolTip::hideText();
            const QPoint at = button->rect().center();
            // The event is sent directly instead of waiting for a real hover. sendEvent returns
            // after the button has handled it, so the text can be read at once.
            QHelpEvent hover(QEvent::ToolTip, at, button->mapToGlobal(at));
            QCoreApplication::sendEvent(button, &hover);
            EXPECT_FALSE(QToolTip::text().isEmpty()) << "no tool tip";
        }
        QToolTip::hideText();

        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        // Searching backwards from position 0 can match only at the start, so this tests a prefix:
        // "Project: New 2" would pass as well.
        EXPECT_EQ(bar->ProjectName().rfind("Project: New", 0), 0u) << bar->ProjectName();
        const fs::path shows = home.Path() / "Slideshows";
        fs::create_directories(shows);
        // The answer is queued before the menu is used, so it is ready when the save command asks
        // for a file. It carries no extension, yet the file looked for below is Holiday.DSQ, and
        // the bar must show the name without it.
        requesters.QueueFileDialogAnswer({ true, { (shows / "Holiday").string() }, 0 });
        const QRect file = bar->ButtonScreenRect(0);
        // Looking up the widget at the screen position sends the click to whatever really lies
        // there, so a button covered by something else would not be pressed unnoticed.
        QWidget* under = QApplication::widgetAt(file.center());
        ASSERT_NE(under, nullptr);
        PopupChooser chooser({ "Save slideshow as..." });
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFromGlobal(file.center()));
        QCoreApplication::processEvents();
        ASSERT_TRUE(chooser.Chosen()) << chooser.Seen().join("\n").toStdString();
        ASSERT_TRUE(fs::exists(shows / "Holiday.DSQ"));
        EXPECT_EQ(bar->ProjectName(), "Project: Holiday");
        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        EXPECT_TRUE(frame.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/main-window-saved-as.png"));
    });
    EXPECT_EQ(code, 0);
}

TEST(MainWindowLooks, TheAviExportOffersTheMonitorsFrameSize)
{
    ProgramHome home;
    const fs::path photo = home.Path() / "beach.jpg";
    // A failure here ends the whole test before the program is started, as this ASSERT stands in
    // the test body and not in the callback.
    ASSERT_EQ(vistrel::testing::RunProgram(
                  { "convert", "-size", "640x480", "gradient:#2F7FE0-#F4D35E", photo.string() }),
        0);
    ui::ScriptedRequesters requesters;
    vistrel::testing::DialogAnswers answers;
    const int code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame& frame) {
        NothingToSave const nothingToSave;
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(vistrel::testing::DropFiles(*view, { photo.string() }));
        QCoreApplication::processEvents();
        const int width = MonitorFrameWidth(), height = MonitorFrameHeight();
        ASSERT_GT(width, 0);
        // At exactly 320 x 240 a label with that fixed text would pass too, so the comparison
        // would prove nothing.
        ASSERT_NE(QSize(width, height), QSize(320, 240)) << "the monitor shows another size than the old default";
        QString offered;
        bool monitorChosen = false;
        // This lambda returns an int, which rules out ASSERT with its plain return; hence EXPECT
        // followed by an if. The values are copied out because they are checked after the dialog
        // has been rejected, which also keeps an export from starting.
        answers.Add([&](QDialog& dialog) {
            auto* settings = dynamic_cast<CAviExportDlg*>(&dialog);
            EXPECT_NE(settings, nullptr) << dialog.windowTitle().toStdString();
            if (settings) {
                offered = static_cast<QLabel*>(settings->Control(kMonitorSizeLabel))->text();
                monitorChosen = static_cast<QAbstractButton*>(settings->Control(kSizeMonitor))->isChecked();
            }
            return int(QDialog::Rejected);
        });
        const QRect file = frame.ToolBar()->ButtonScreenRect(0);
        QWidget* under = QApplication::widgetAt(file.center());
        ASSERT_NE(under, nullptr);
        PopupChooser chooser({ "Video as AVI..." });
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFromGlobal(file.center()));
        QCoreApplication::processEvents();
        ASSERT_TRUE(chooser.Chosen()) << chooser.Seen().join("\n").toStdString();
        EXPECT_TRUE(monitorChosen);
        EXPECT_EQ(offered, QStringLiteral("( %1 x %2 )").arg(width).arg(height));

        // Closing the last slideshow takes its picture off the monitor.
        CGraphics* monitor = VideoMonitor();
        ASSERT_NE(monitor, nullptr);
        // Counts the pixels of the video area with a grey value above 24 of 255, so near-black
        // counts as empty. The grab covers the whole widget, so the area is shifted by the left
        // and top margins: with margins of 2 and an area at (0, 0), reading starts at (2, 2).
        const auto brightPixels = [&] {
            QCoreApplication::processEvents();
            const QImage shown = monitor->grab().toImage();
            const win::RECT area = monitor->VideoArea();
            const QPoint origin = QPoint(area.left, area.top)
                + QPoint(monitor->NonClientMargins().left(), monitor->NonClientMargins().top());
            int bright = 0;
            for (int y = 0; y < area.bottom - area.top; ++y)
                for (int x = 0; x < area.right - area.left; ++x)
                    bright += qGray(shown.pixel(origin + QPoint(x, y))) > 24;
            return bright;
        };
        // Without this bright picture first, the zero expected after closing would also come from
        // a monitor that had never shown anything.
        Video().RenderVideoFrame(project, 0);
        EXPECT_GT(brightPixels(), 100) << "the monitor shows the photo";
        // Reset before the removal and not at the end, because the project must not be touched
        // once its slideshow is gone.
        project->changeCounter = 0;
        PopupChooser remove({ "Remove slideshow..." });
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFromGlobal(file.center()));
        QCoreApplication::processEvents();
        ASSERT_TRUE(remove.Chosen()) << remove.Seen().join("\n").toStdString();
        QCoreApplication::processEvents();
        EXPECT_EQ(FirstNode(&Engine()->slideshows), nullptr);
        EXPECT_EQ(brightPixels(), 0) << "the monitor still shows the closed slideshow";
        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        EXPECT_TRUE(frame.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/main-window-last-slideshow-closed.png"));
    });
    EXPECT_EQ(code, 0);
}

TEST(MainWindowLooks, TheNullDeviceTextFitsTheStatusField)
{
    ProgramHome home;
    const fs::path music = home.Path() / "Waves.wav";
    ASSERT_EQ(vistrel::testing::RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music.string(),
                  "synth", "4", "sine", "330", "vol", "0.5" }),
        0);
    // Has to come before the program starts. With the null device as the only entry, the result
    // does not depend on the sound hardware of the machine.
    vistrel::sound::SetSoundDevicesForTests({ vistrel::sound::NullSoundDeviceEntry() });
    ui::ScriptedRequesters requesters;
    const int code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame& frame) {
        NothingToSave const nothingToSave;
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(vistrel::testing::DropFiles(*view, { music.string() }));
        MainToolBar* bar = dynamic_cast<MainToolBar*>(frame.ToolBar());
        ASSERT_NE(bar, nullptr);
        frame.activateWindow();
        QApplication::setActiveWindow(&frame);
        view->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(view, Qt::Key_Space);
        QCoreApplication::processEvents();
        // The text is copied between the two presses of the space bar, so the checks below do not
        // depend on what the second press does to the bar.
        const std::string text = bar->StatusText();
        QTest::keyClick(view, Qt::Key_Space);
        QCoreApplication::processEvents();
        // Done before the next ASSERT, so the counter is back at 0 even if that one leaves the
        // callback early.
        project->changeCounter = 0;
        ASSERT_EQ(text.rfind("No sound card", 0), 0u) << text;
        // Only the face name comes from the bar. Height 12 and medium weight are written here, so
        // the measurement holds only while the bar draws with the same values.
        gdi::LogFont font;
        font.height = 12;
        font.weight = gdi::FW_MEDIUM;
        font.faceName = bar->StatusFaceName();
        gdi::MemoryDC dc(16, 16);
        dc.SelectFont(gdi::MakeFont(font));
        const QRect field = bar->StatusRect();
        // The inset is taken off on both sides: a field 100 wide with an inset of 4 leaves 92 for
        // the text, and exactly 92 still fits.
        EXPECT_LE(dc.GetTextExtent(text).cx, field.width() - 2 * kStatusInset)
            << "\"" << text << "\" is cut in the status field";
        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        // Shows the copied text again for the picture, as the second key press came after it was
        // read.
        bar->ShowStatusText(text);
        EXPECT_TRUE(frame.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/main-window-null-device-status.png"));
    });
    EXPECT_EQ(code, 0);
    // Clears the test's device list so it does not carry over into later tests. A failed ASSERT in
    // the callback does not skip this, since it leaves only the lambda.
    vistrel::sound::SetSoundDevicesForTests({});
}

} // namespace
