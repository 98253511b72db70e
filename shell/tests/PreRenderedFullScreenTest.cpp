// The pre-rendered full-screen show from the main window, offscreen, on the
// file sound device: photos and music dropped on a new slideshow, the range
// marked from zero to the arrangement's end, then the command "Plays the
// active slideshow fullscreen via DirectDraw". The own-format writer asks
// for its settings, the slideshow's scenes are rendered into own-format
// pieces with the sound mixed beside them, the display mode is asked for
// the first time, and the pieces play full screen: the first frame waits
// for Space, the run plays with the mix as its sound and starts again at
// its end, and Escape ends it and gives the main window back. Nothing of
// the rendering is left in the temporary folder. A screenshot goes to the
// build folder.

#include "audio/PlaybackUnit.h"
#include "audio/ProjectOutput.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/ArrangementQueries.h"
#include "editing/Rud4Doc.h"
#include "engine/projects/ProjektInfo.h"
#include "media/writers/AviExportDlg.h"
#include "platform/sound/SoundDevices.h"
#include "platform/WorkFolders.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/NothingToSave.h"
#include "video/fullscreen/DisplayChoiceDialogs.h"
#include "video/fullscreen/FullScreenPlayer.h"
#include "video/fullscreen/FullScreenWindow.h"
#include "video/monitor/VideoMonitor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vistrel::testing::DropFiles;
using vistrel::testing::OfflineMix;
using vistrel::testing::OpenFullScreenWindow;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;
using vistrel::testing::SoxSamples;

constexpr uint32_t kPlayPreRenderedFullScreen = 33612;
constexpr uint32_t kStartToZero = 33310;
constexpr uint32_t kEndToArrangementEnd = 33316;

// The temporary folder of the program is the test's own while it lives.
class OwnTempFolder {
public:
    explicit OwnTempFolder(const fs::path& path)
        : m_path(path)
    {
        fs::create_directories(path);
        if (const char* old = std::getenv("TMPDIR"))
            m_old = old;
        setenv("TMPDIR", path.c_str(), 1);
    }
    ~OwnTempFolder()
    {
        if (m_old)
            setenv("TMPDIR", m_old->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    const fs::path& Path() const { return m_path; }
    // What is in it.
    std::vector<fs::path> Entries() const
    {
        std::vector<fs::path> found;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_path))
            found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    fs::path m_path;
    std::optional<std::string> m_old;
};

TEST(PreRenderedFullScreen, TheChangedScenesAreRenderedAndPlayFullScreenWithTheMixUntilEscape)
{
    ProgramHome home;
    const fs::path media = home.Path() / "Pictures";
    fs::create_directories(media);
    const std::string beach = (media / "Beach.jpg").string();
    const std::string forest = (media / "Forest.jpg").string();
    const std::string music = (media / "Waves.wav").string();
    ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", "gradient:blue-yellow", beach }), 0);
    ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", "xc:red", forest }), 0);
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music, "synth", "3", "sine", "330",
                  "vol", "0.5" }),
        0);
    fs::create_directories(VISTREL_SCREENSHOT_DIR);
    const std::string played = (home.Path() / "played.wav").string();
    vistrel::sound::SetSoundDevicesForTests({ vistrel::sound::FileSoundDeviceEntry(played) });
    OwnTempFolder temp(home.Path() / "tmp");
    ASSERT_EQ(fs::temp_directory_path(), home.Path() / "tmp");

    ui::ScriptedRequesters requesters;
    // The writer's settings: 320 x 240, 25 frames a second, whole frames;
    // the display mode: the one offered first.
    int settingsAsked = 0;
    int modeAsked = 0;
    vistrel::SetDialogRunner([&](QDialog& shown) {
        QPointer<QWidget> const owner = QApplication::activeWindow();
        shown.show();
        if (auto* dialog = dynamic_cast<vistrel::CAviExportDlg*>(&shown)) {
            ++settingsAsked;
            auto click = [&](int id) { static_cast<QAbstractButton*>(dialog->Control(id))->click(); };
            click(vistrel::kSize320);
            click(vistrel::kRate25);
            click(vistrel::kFrames);
            click(1);
        } else if (dynamic_cast<vistrel::CDisplayModeDialog*>(&shown)) {
            ++modeAsked;
            shown.findChild<QPushButton*>(QStringLiteral("1"))->click();
        } else {
            ADD_FAILURE() << "an unexpected dialog: " << shown.windowTitle().toStdString();
            shown.reject();
        }
        int const result = shown.isVisible() ? int(QDialog::Rejected) : shown.result();
        // The window manager gives the keyboard back to the window the
        // dialog came up over; the offscreen screen has none to do it.
        shown.hide();
        QApplication::processEvents();
        if (owner) {
            owner->activateWindow();
            QApplication::setActiveWindow(owner);
        }
        return result;
    });

    const int code = RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        vistrel::testing::NothingToSave const unchanged;
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { beach, forest }));
        ASSERT_TRUE(DropFiles(*view, { music }));
        vistrel::CRud4Doc* document = vistrel::FindDocumentOf(project);
        ASSERT_NE(document, nullptr);
        EXPECT_TRUE(document->OnCmdMsg(kStartToZero, 0));
        EXPECT_TRUE(document->OnCmdMsg(kEndToArrangementEnd, 0));
        const int32_t end = vistrel::GetArrangementEnd(project);
        ASSERT_GT(end, 0);
        ASSERT_EQ(project->markedRange.start, 0);
        ASSERT_EQ(project->markedRange.end, end);

        // Watched every 5 ms while the command runs: Space once the first
        // frame waited half a second, Escape when the run came round to the
        // first frame again.
        bool shown = false;
        std::vector<fs::path> tempUsed;
        bool coversScreen = false;
        int32_t spaceFlips = 0;
        int32_t runFlips = 0;
        bool sawPlaying = false;
        bool beachSeen = false;
        bool forestSeen = false;
        bool escaped = false;
        bool gaveUp = false;
        QImage screenshot;
        QElapsedTimer since;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            vistrel::FullScreenWindow* window = OpenFullScreenWindow();
            if (!window || escaped)
                return;
            if (!shown) {
                shown = true;
                since.start();
            }
            coversScreen = window->geometry() == window->screen()->geometry();
            // The pieces and the mix are there while they play.
            if (tempUsed.empty())
                tempUsed = temp.Entries();
            if (since.elapsed() > vistrel::testing::kStateDeadlineMs) {
                gaveUp = escaped = true;
                QTest::keyClick(window, Qt::Key_Escape);
                return;
            }
            if (!spaceFlips) {
                if (window->Flips() >= 1 && since.elapsed() >= 500) {
                    spaceFlips = window->Flips();
                    QTest::keyClick(window, Qt::Key_Space);
                }
                return;
            }
            // The frame shown: the beach photo first, the forest after it.
            const QColor top = window->Shown().pixelColor(window->Shown().width() / 2, 10);
            if (top.red() > 200 && top.green() < 60 && top.blue() < 60)
                forestSeen = true;
            else if (!forestSeen && top.blue() > 180 && top.red() < 80)
                beachSeen = true;
            if (screenshot.isNull() && window->Flips() >= spaceFlips + 12)
                screenshot = window->grab().toImage();
            sawPlaying = sawPlaying || vistrel::ThePlaybackState().playing != 0;
            if (sawPlaying && !vistrel::ThePlaybackState().playing && window->Flips() > spaceFlips + 1) {
                runFlips = window->Flips() - spaceFlips - 1;
                escaped = true;
                QTest::keyClick(window, Qt::Key_Escape);
            }
        });
        look.start(5);
        // Until the show begins, the window manager's part: a window that
        // closes gives the keyboard back to the main window (the offscreen
        // screen has no window manager to do it).
        QTimer windowManager;
        QObject::connect(&windowManager, &QTimer::timeout, [&] {
            if (!shown && !QApplication::activeWindow() && !QApplication::activeModalWidget()) {
                frame.activateWindow();
                QApplication::setActiveWindow(&frame);
            }
        });
        windowManager.start(1);
        frame.activateWindow();
        QApplication::setActiveWindow(&frame);
        QCoreApplication::processEvents();
        std::filesystem::remove(played);
        EXPECT_TRUE(document->OnCmdMsg(kPlayPreRenderedFullScreen, 0));
        look.stop();
        windowManager.stop();
        QCoreApplication::processEvents();

        // The private folder of the run held the rendered piece (the photos
        // are all changed scenes) and the mix, with what the preview of the
        // mix keeps beside it, and the stamp that marks the folder as the
        // program's own.
        ASSERT_FALSE(tempUsed.empty());
        const fs::path folder = tempUsed.front();
        EXPECT_EQ(folder.parent_path(), temp.Path());
        std::vector<std::string> names;
        for (const fs::path& entry : tempUsed)
            if (entry.parent_path() == folder)
                names.push_back(entry.filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names,
            (std::vector<std::string> { std::string(vistrel::kWorkFolderStampName), "tmp0.avi", "tmpwave.H0", "tmpwave.wav" }));
        EXPECT_EQ(settingsAsked, 1) << "the own-format writer asked for its settings";
        EXPECT_EQ(modeAsked, 1) << "the first full-screen show asks for the display mode";
        ASSERT_TRUE(shown) << "no full-screen window was shown";
        EXPECT_TRUE(coversScreen);
        EXPECT_FALSE(gaveUp) << "the show was still running at the deadline";
        EXPECT_EQ(spaceFlips, 1) << "the first frame waited for Space";
        ASSERT_TRUE(escaped) << "the run did not come to its end";
        // 25 frames a second over the whole show; late ones are skipped, so
        // how many a busy machine shows is the benchmark's business: never
        // more than the show has.
        const int32_t frames = end / (project->rate / 25);
        EXPECT_LE(runFlips, frames + 1);
        EXPECT_TRUE(beachSeen) << "the beach photo was shown";
        EXPECT_TRUE(forestSeen) << "the forest photo was shown after it";

        // The main window is back; nothing plays.
        EXPECT_EQ(OpenFullScreenWindow(), nullptr);
        EXPECT_EQ(QApplication::activeWindow(), &frame);
        EXPECT_EQ(vistrel::ThePlaybackState().playing, 0);
        EXPECT_FALSE(vistrel::ThePlaybackState().fullScreenPlaying);
        EXPECT_EQ(vistrel::PlaybackUnitAt(0)->stopCause & vistrel::kStopByEscape, vistrel::kStopByEscape);
        vistrel::CGraphics* monitor = vistrel::VideoMonitor();
        ASSERT_NE(monitor, nullptr);
        EXPECT_FALSE(monitor->IsFixedSize());
        EXPECT_TRUE(monitor->isVisible());

        // The beach photo, through its own-format piece, fills the screen
        // between black bars: blue at its top, yellow at its bottom.
        ASSERT_FALSE(screenshot.isNull());
        EXPECT_TRUE(screenshot.save(QString(VISTREL_SCREENSHOT_DIR) + "/prerendered-fullscreen.png"));
        const QSize fitted = QSize(320, 240).scaled(screenshot.size(), Qt::KeepAspectRatio);
        const QRect photo(QPoint((screenshot.width() - fitted.width()) / 2, (screenshot.height() - fitted.height()) / 2),
            fitted);
        const QColor top = screenshot.pixelColor(photo.center().x(), photo.top() + 5);
        const QColor bottom = screenshot.pixelColor(photo.center().x(), photo.bottom() - 5);
        EXPECT_GT(top.blue(), 180) << "the gradient starts blue";
        EXPECT_LT(top.red(), 80);
        EXPECT_GT(bottom.red(), 180) << "and ends yellow";
        EXPECT_GT(bottom.green(), 180);

        // The device played the slideshow's mix from its start.
        vistrel::CloseAllPlaybackUnits();
        const std::vector<int16_t> heard = SoxSamples(played);
        ASSERT_GE(heard.size(), size_t(2 * end) * 9 / 10) << "the device wrote " << heard.size() / 2 << " frames";
        const int32_t compared = std::min<int32_t>(end, int32_t(heard.size() / 2));
        const std::vector<int16_t> mixed = OfflineMix(project, 0, compared);
        ASSERT_EQ(mixed.size(), size_t(2 * compared));
        EXPECT_GT(*std::max_element(mixed.begin(), mixed.end()), 8000) << "the music is heard";
        EXPECT_TRUE(std::equal(mixed.begin(), mixed.end(), heard.begin()));
    });
    vistrel::SetDialogRunner(nullptr);
    EXPECT_EQ(code, 0);
    vistrel::sound::SetSoundDevicesForTests({});
    EXPECT_EQ(temp.Entries(), std::vector<fs::path> {}) << "the rendered pieces and the mix are gone";
    for (const ui::ShownRequest& request : requesters.Shown())
        ADD_FAILURE() << "shown: " << request.text;
}

} // namespace
