// The program's main road, offscreen: start Vistrel, drop photos and a piece
// of music from the file manager onto the storyboard, see the monitor show
// the photos, save the slideshow, quit, and start again with the file: in a
// fresh process the slideshow is as it was. The fresh start is checked twice:
// the real program started with the file ends cleanly without asking for a
// source, and a second test process starts the program the same way (the
// file as its argument) and reports what it found, with a screenshot.

#include "audio/ArrangementMixer.h"
#include "audio/MixUnit.h"
#include "audio/ObjectRendering.h"
#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "audio/ProjectOutput.h"
#include "editing/ArrangementQueries.h"
#include "controls/tests/SkinTestSupport.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/VideoService.h"
#include "platform/sound/SoundDevices.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestPaths.h"
#include "platform/tests/FileText.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/TransportWnd.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/documents/OpenFiles.h"
#include "shell/app/Rud4App.h"
#include "shell/mainframe/ScreenMetrics.h"
#include "shell/mainframe/SplashWnd.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/ProjectObjects.h"
#include "video/FrameRenderer.h"
#include "video/GraphicBuffers.h"
#include "video/monitor/VideoMonitor.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using vistrel::testing::DropFiles;
using vistrel::testing::OfflineMix;
using vistrel::testing::SoxSamples;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgramInProcess;

// The environment that makes the second process's test run, and where it
// writes what it found.
constexpr const char* kStartFileVariable = "VISTREL_MAIN_ROAD_FILE";
constexpr const char* kReportVariable = "VISTREL_MAIN_ROAD_REPORT";
// The file the second and third processes' file sound device writes.
constexpr const char* kPlayedVariable = "VISTREL_MAIN_ROAD_PLAYED";

using vistrel::testing::DescribeObjects;
using vistrel::testing::ReadText;

// Pixels of `image` inside `area` for which `match` holds.
int CountPixels(const QImage& image, const QRect& area, const std::function<bool(const QColor&)>& match)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += match(image.pixelColor(x, y));
    return count;
}

// The start of the music object (the one whose name begins with "Waves").
int32_t MusicStart(vistrel::ProjektInfo* project)
{
    for (int t = 0; t < project->trackCount; ++t)
        for (vistrel::ListNode* n = vistrel::FirstNode(&vistrel::TrackAt(project, t)->playList); n;
             n = vistrel::NextNode(n)) {
            const vistrel::PlayListEntry* e = vistrel::AsEntry(n);
            if (!(e->flags & vistrel::kEntryAutoMarker) && std::string(e->name).rfind("Waves", 0) == 0)
                return e->start;
        }
    return -1;
}

// The time of the last frame the play display rendered.
int32_t LastPlayedTime(vistrel::ProjektInfo* project)
{
    const int32_t frame = vistrel::ThePlaybackState().lastFrameIndex;
    return int32_t(std::ceil(double(frame) * project->rate / vistrel::Video().ProgramFrameRate()));
}

// The monitor, as it paints now, shows the frame the renderer composes for
// the slideshow at `time`: its video area and the renderer's frame differ by
// little (mean difference of the colour channels, 0 to 255).
void ExpectMonitorShowsFrameAt(vistrel::ProjektInfo* project, int32_t time, const std::string& how)
{
    SCOPED_TRACE(how + ": the monitor at " + std::to_string(time));
    vistrel::CGraphics* monitor = vistrel::VideoMonitor();
    ASSERT_NE(monitor, nullptr);
    QCoreApplication::processEvents();
    const QImage shown = monitor->grab().toImage();
    const win::RECT area = monitor->VideoArea();
    const QPoint origin = QPoint(area.left, area.top)
        + QPoint(monitor->NonClientMargins().left(), monitor->NonClientMargins().top());
    vistrel::CGraphicBuffers renderer;
    renderer.Resize(area.right - area.left, area.bottom - area.top);
    const QImage expected = vistrel::FrameToQImage(vistrel::ComposeFrame(
        project, time, nullptr, { 0, 0, area.right - area.left, area.bottom - area.top }, renderer.Buffers(), nullptr));
    ASSERT_FALSE(expected.isNull());
    ASSERT_TRUE(shown.rect().contains(QRect(origin, expected.size())));
    double sum = 0.0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const QColor a = shown.pixelColor(origin + QPoint(x, y));
            const QColor b = expected.pixelColor(x, y);
            sum += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        }
    EXPECT_LT(sum / (3.0 * expected.width() * expected.height()), 4.0);
}

// A position of the slideshow as the transport writes it: hours, minutes,
// seconds and frames at the program's frame rate, two digits each.
std::string TimeCode(vistrel::ProjektInfo* project, int32_t position)
{
    const int fps = int(std::lround(vistrel::Video().ProgramFrameRate()));
    const int64_t seconds = position / project->rate;
    const int64_t frames = int64_t(position % project->rate) * fps / project->rate;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60),
        int(seconds % 60), int(frames));
    return text;
}

// The transport shows `position` of the slideshow: its text the time code,
// its slider the thousandths of the arrangement.
void ExpectTransportShows(vistrel::ProjektInfo* project, int32_t position, const std::string& how)
{
    SCOPED_TRACE(how + ": the transport at " + std::to_string(position));
    shell::CTransport* transport = shell::TransportWindow();
    ASSERT_NE(transport, nullptr);
    const int32_t end = vistrel::GetArrangementEnd(project);
    ASSERT_GT(end, 0);
    EXPECT_EQ(transport->PositionText().Text().toStdString(), TimeCode(project, position));
    EXPECT_EQ(transport->Slider().GetPos(), int(position * 1000.0 / end));
}

// The transport's play button looks pressed while something plays, its stop
// button once it stopped.
void ExpectTransportButtons(bool playing, const std::string& how)
{
    SCOPED_TRACE(how + (playing ? ": playing" : ": stopped"));
    shell::CTransport* transport = shell::TransportWindow();
    ASSERT_NE(transport, nullptr);
    EXPECT_EQ(transport->Button(3).LooksPressed(), playing) << "the play button";
    EXPECT_EQ(transport->Button(4).LooksPressed(), !playing) << "the stop button";
}

// Plays one second of the music, started by `start` as a user starts it, on
// the file device that writes `played`: the device wrote the offline mix of
// the same range first. Played once, silence follows and playback ends by
// itself; played looped, the slideshow plays on as a whole until `stop`
// ends it. The slideshow stays in the storyboard the whole time.
void ExpectPlaysTheOfflineMix(vistrel::ProjektInfo* project, const std::string& played,
    const std::function<void()>& start, const std::string& how, const std::function<void()>& stop = {})
{
    SCOPED_TRACE(how);
    ASSERT_EQ(vistrel::Settings().PlayDevice, 0);
    const int32_t layout = project->arrangerMode;
    const int32_t from = MusicStart(project);
    ASSERT_GE(from, 0);
    const int32_t to = from + project->rate;
    project->markedRange.start = from;
    project->markedRange.end = to;
    if (!stop)
        project->playbackWord |= vistrel::kPlayFlagOnce;
    std::filesystem::remove(played);

    // What the transport shows while it plays: the position moves on.
    std::set<std::string> texts;
    std::set<int> sliders;
    const auto watch = [&texts, &sliders] {
        if (shell::CTransport* transport = shell::TransportWindow()) {
            texts.insert(transport->PositionText().Text().toStdString());
            sliders.insert(transport->Slider().GetPos());
        }
    };
    start();
    EXPECT_EQ(vistrel::ThePlaybackState().playing, 1) << "nothing plays";
    ExpectTransportButtons(true, how);
    // What is checked after the range when it plays on.
    const int32_t more = project->rate / 5;
    if (stop) {
        // The user stops it once the device has played the range and what
        // follows (a loaded machine may take far longer than the sound
        // lasts; the bound only stops a hung run).
        const QDeadlineTimer bound(vistrel::testing::kStateDeadlineMs);
        while (vistrel::ThePlaybackState().playing && vistrel::ThePlayClock().playedSamples < (to - from) + more
            && !bound.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            watch();
        }
        EXPECT_EQ(vistrel::ThePlaybackState().playing, 1) << "the playback ended by itself";
        stop();
    }
    const QDeadlineTimer bound(vistrel::testing::kStateDeadlineMs);
    while (vistrel::ThePlaybackState().playing && !bound.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        watch();
    }
    EXPECT_EQ(vistrel::ThePlaybackState().playing, 0);
    EXPECT_GE(texts.size(), 2u) << "the position text stood still while playing";
    EXPECT_GE(sliders.size(), 2u) << "the slider stood still while playing";
    ExpectTransportButtons(false, how);
    // A stop returns the transport to the start marker.
    if (stop)
        ExpectTransportShows(project, project->markedRange.start, how + ", stopped");
    // The monitor shows the frame where the playback left the cursor.
    ExpectMonitorShowsFrameAt(project, stop ? project->markedRange.start : LastPlayedTime(project), how);
    vistrel::StopPlayback();
    vistrel::CloseAllPlaybackUnits();
    project->playbackWord &= ~vistrel::kPlayFlagOnce;
    EXPECT_EQ(project->arrangerMode, layout);

    const std::vector<int16_t> mixed = OfflineMix(project, from, to);
    vistrel::ReleaseMixReadPointers();
    ASSERT_EQ(mixed.size(), size_t(2 * project->rate));
    int peak = 0;
    for (int16_t v : mixed)
        peak = std::max(peak, std::abs(int(v)));
    EXPECT_GT(peak, 8000) << "the music is heard";
    const std::vector<int16_t> heard = SoxSamples(played);
    ASSERT_GE(heard.size(), mixed.size()) << "the device wrote " << heard.size() / 2 << " frames";
    EXPECT_TRUE(std::equal(mixed.begin(), mixed.end(), heard.begin()));
    const auto rest = heard.begin() + std::ptrdiff_t(mixed.size());
    if (!stop) {
        EXPECT_TRUE(std::all_of(rest, heard.end(), [](int16_t v) { return v == 0; }));
        return;
    }
    // Looped from the transport: a slideshow plays as a whole while its
    // play flags say so, as they do from its making, so the sound goes on
    // past the marked range's end (the whole slideshow is the loop) exactly
    // as the offline mix has it there.
    EXPECT_EQ(project->playbackWord & vistrel::kPlayFlagWhole, vistrel::kPlayFlagWhole);
    ASSERT_GE(heard.end() - rest, 2 * more) << "the playback stopped at the range's end";
    const std::vector<int16_t> after = OfflineMix(project, to, to + more);
    vistrel::ReleaseMixReadPointers();
    ASSERT_EQ(after.size(), size_t(2 * more));
    EXPECT_TRUE(std::equal(after.begin(), after.end(), rest)) << "the sound after the range's end is not the slideshow's";
}

// Presses `key` as the keyboard does: the press and the release go to
// `window`.
void KeyClick(QWidget* window, Qt::Key key)
{
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window, key);
}

// Plays the slideshow as it is shown, in the storyboard, the ways a user
// starts and stops it: Space in the monitor and Space in the storyboard with
// the keyboard there (each once, to the range's end), Space in the
// storyboard again (looped, until Space), and the transport's play button
// (looped, until its stop button). Before each stop the user drags the
// transport's slider onto the second photo: the start marker, the cursor,
// moves there while the first photo plays, and the stop shows the cursor's
// frame.
void ExpectStoryboardPlays(vistrel::CMainFrame& frame, vistrel::ProjektInfo* project, const std::string& played)
{
    EXPECT_GE(project->arrangerMode, 2) << "the slideshow shows its storyboard";
    auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
    ASSERT_NE(view, nullptr);
    vistrel::CGraphics* monitor = vistrel::VideoMonitor();
    ASSERT_NE(monitor, nullptr);
    shell::CTransport* transport = shell::TransportWindow();
    ASSERT_NE(transport, nullptr) << "start-up shows the transport";
    ASSERT_TRUE(transport->isVisible());
    // The slider dragged to `value` (0 to 1000 over the arrangement) and let
    // go there.
    const auto drag = [transport](int value) {
        transport->sendMessage(vistrel::UM_FADER_HCHANGED, shell::kTransportSliderId, value);
        transport->sendMessage(vistrel::UM_FADER_DRAGEND, shell::kTransportSliderId, value);
    };
    // Three quarters of the arrangement lie inside the second photo.
    constexpr int kOnSecondPhoto = 750;

    ExpectPlaysTheOfflineMix(
        project, played, [monitor] { KeyClick(monitor, Qt::Key_Space); }, "Space in the monitor");

    // The main window comes to the front: the keyboard is in the active
    // project window's view.
    frame.activateWindow();
    QApplication::setActiveWindow(&frame);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), view) << "the storyboard has the keyboard";
    ExpectPlaysTheOfflineMix(
        project, played, [] { KeyClick(QApplication::focusWidget(), Qt::Key_Space); }, "Space in the storyboard");
    ExpectPlaysTheOfflineMix(
        project, played, [] { KeyClick(QApplication::focusWidget(), Qt::Key_Space); },
        "Space in the storyboard, looped",
        [&] {
            drag(kOnSecondPhoto);
            KeyClick(QApplication::focusWidget(), Qt::Key_Space);
        });

    // The transport's slider at its start puts the start marker where the
    // music begins: the looped range runs from there.
    ASSERT_EQ(MusicStart(project), 0);
    vistrel::QV_UniButton& play = transport->Button(3);
    vistrel::QV_UniButton& stop = transport->Button(4);
    ASSERT_TRUE(play.isVisible());
    ASSERT_TRUE(stop.isVisible());
    ExpectPlaysTheOfflineMix(
        project, played,
        [&] {
            drag(0);
            ASSERT_EQ(MusicStart(project), project->markedRange.start);
            QTest::mouseClick(&play, Qt::LeftButton, {}, play.rect().center());
        },
        "the transport's play",
        [&] {
            drag(kOnSecondPhoto);
            QTest::mouseClick(&stop, Qt::LeftButton, {}, stop.rect().center());
        });
    // Back to the start, where the slideshow is saved: the transport follows
    // the start marker there.
    drag(0);
    EXPECT_EQ(project->markedRange.start, 0);
    ExpectTransportShows(project, 0, "the slider dragged back to the start");
    ExpectTransportButtons(false, "the slider dragged back to the start");
}

// How far the picture shown in `area` of `screen` lies from the picture
// file: the shown picture is the box around the area's strongly coloured
// pixels (the monitor's frame and letterbox are grey and black, both test
// pictures are coloured to their edges), the file is scaled to its size,
// and the result is
// the mean difference of the colour channels (0 to 255); 255 when nothing
// is shown.
double DifferenceFromPicture(const QImage& screen, const QRect& area, const std::string& path)
{
    const QRect inside = area.intersected(screen.rect());
    QRect shown;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = screen.pixelColor(x, y);
            const int high = std::max({ c.red(), c.green(), c.blue() });
            const int low = std::min({ c.red(), c.green(), c.blue() });
            if (high - low > 80)
                shown |= QRect(x, y, 1, 1);
        }
    // The edge rows and columns of the shown picture may be blended.
    shown.adjust(2, 2, -2, -2);
    if (shown.width() < 16 || shown.height() < 16)
        return 255.0;
    const QImage picture
        = QImage(QString::fromStdString(path))
              .scaled(shown.width() + 4, shown.height() + 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
              .copy(2, 2, shown.width(), shown.height());
    double sum = 0.0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor a = screen.pixelColor(shown.left() + x, shown.top() + y);
            const QColor b = picture.pixelColor(x, y);
            sum += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
                + std::abs(a.blue() - b.blue());
        }
    return sum / (3.0 * shown.width() * shown.height());
}

bool IsBeachYellow(const QColor& c) { return c.red() > 200 && c.green() > 200 && c.blue() < 70; }
bool IsForestRed(const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }

// Starts `program` with `arguments` in a fresh process, offscreen, with its
// own home folder and its standard error in `errors`; the process is asked
// to end (SIGTERM, taken once its main window is up, after the file given
// was opened) when `terminate` is set. Gives the exit status, -1 when it did
// not exit normally.
int RunFreshProcess(const std::string& program, const std::vector<std::string>& arguments,
    const std::vector<std::pair<std::string, std::string>>& environment, const std::filesystem::path& errors,
    bool terminate)
{
    vistrel::testing::TempDir home;
    sigset_t term, before;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    if (::pthread_sigmask(SIG_BLOCK, &term, &before) != 0)
        return -1;
    // A fresh process runs the case it is given whatever shard of the suite
    // started it.
    std::vector<std::pair<std::string, std::string>> set { { "QT_QPA_PLATFORM", "offscreen" },
        { "VISTREL_HOME", home.Path().string() } };
    set.insert(set.end(), environment.begin(), environment.end());
    std::vector<std::string> argv { program };
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const vistrel::testing::ExecArguments exec(argv, set, { "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX" });
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
            ::dup2(fd, 2);
        if (!terminate)
            ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        ::execve(exec.File(), exec.Argv(), exec.Envp());
        ::_exit(127);
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (pid < 0)
        return -1;
    if (terminate)
        ::kill(pid, SIGTERM);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::string TestProgram()
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

TEST(MainRoad, DroppedPhotosAndMusicAreSavedAndComeBackInAFreshProcess)
{
    ProgramHome home;
    const std::filesystem::path media = home.Path() / "Pictures";
    std::filesystem::create_directories(media);
    const std::string beach = (media / "Beach.jpg").string();
    const std::string forest = (media / "Forest.jpg").string();
    const std::string music = (media / "Waves.wav").string();
    ASSERT_EQ(
        vistrel::testing::RunProgram({ "convert", "-size", "320x240", "gradient:blue-yellow", beach }), 0);
    ASSERT_EQ(vistrel::testing::RunProgram({ "convert", "-size", "320x240", "xc:red", forest }), 0);
    ASSERT_EQ(vistrel::testing::RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music,
                  "synth", "6", "sine", "330", "vol", "0.5" }),
        0);
    const std::filesystem::path shows = home.Path() / "Slideshows";
    std::filesystem::create_directories(shows);
    const std::string dsq = (shows / "Holiday.dsq").string();
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);

    std::string before;
    const std::string played = (home.Path() / "played.wav").string();
    {
        // The program plays on the file device: its one sound device.
        vistrel::sound::SetSoundDevicesForTests({ vistrel::sound::FileSoundDeviceEntry(played) });
        ui::ScriptedRequesters requesters;
        const int code = RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
            vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
            ASSERT_NE(project, nullptr) << "the start gives a new slideshow";
            auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
            ASSERT_NE(view, nullptr);
            EXPECT_TRUE(DropFiles(*view, { beach, forest }));
            EXPECT_TRUE(DropFiles(*view, { music }));
            before = DescribeObjects(project);

            // The photos lie on the storyboard track in the order dropped,
            // each for a while; the music lasts its 6 seconds.
            std::istringstream lines(before);
            std::vector<std::tuple<int, int64_t, int64_t, std::string>> objects;
            int track = 0;
            int64_t start = 0, end = 0;
            std::string name;
            while (lines >> track >> start >> end >> name)
                objects.emplace_back(track, start, end, name);
            ASSERT_EQ(objects.size(), 3u) << before;
            EXPECT_EQ(std::get<3>(objects[0]).rfind("Beach", 0), 0u) << std::get<3>(objects[0]);
            EXPECT_EQ(std::get<3>(objects[1]).rfind("Forest", 0), 0u) << std::get<3>(objects[1]);
            EXPECT_EQ(std::get<0>(objects[0]), std::get<0>(objects[1]));
            EXPECT_EQ(std::get<1>(objects[0]), 0);
            EXPECT_EQ(std::get<1>(objects[1]), std::get<2>(objects[0])) << "the second follows the first";
            EXPECT_GT(std::get<2>(objects[0]), 0);
            EXPECT_EQ(std::get<2>(objects[1]) - std::get<1>(objects[1]), std::get<2>(objects[0]));
            EXPECT_EQ(std::get<3>(objects[2]).rfind("Waves", 0), 0u) << std::get<3>(objects[2]);
            EXPECT_NE(std::get<0>(objects[2]), std::get<0>(objects[0])) << "the music has a track of its own";
            EXPECT_EQ(std::get<2>(objects[2]) - std::get<1>(objects[2]), int64_t(6) * project->rate);

            // The monitor shows the photo under the cursor: the beach at the
            // start, the forest's red inside the second object.
            vistrel::CGraphics* monitor = vistrel::VideoMonitor();
            ASSERT_NE(monitor, nullptr);
            vistrel::Video().RenderVideoFrame(project, 0);
            QImage shown = frame.grab().toImage();
            EXPECT_LT(DifferenceFromPicture(shown, monitor->geometry(), beach), 12.0);
            EXPECT_EQ(CountPixels(shown, monitor->geometry(), IsForestRed), 0);
            vistrel::Video().RenderVideoFrame(
                project, int32_t((std::get<1>(objects[1]) + std::get<2>(objects[1])) / 2));
            shown = frame.grab().toImage();
            EXPECT_LT(DifferenceFromPicture(shown, monitor->geometry(), forest), 12.0);
            EXPECT_GT(DifferenceFromPicture(shown, monitor->geometry(), beach), 40.0);
            EXPECT_TRUE(shown.save(QString(VISTREL_SCREENSHOT_DIR) + "/main-road-dropped.png"));

            // A new slideshow plays as it is shown, from the storyboard.
            EXPECT_EQ(project->arrangerMode, 3);
            ExpectStoryboardPlays(frame, project, played);

            // The transport lies below the monitor, finished: its buttons,
            // the cut button, the position label, slider and text.
            shell::CTransport* transport = shell::TransportWindow();
            ASSERT_NE(transport, nullptr);
            EXPECT_EQ(transport->geometry().left(), monitor->geometry().left());
            EXPECT_EQ(transport->geometry().top(), monitor->geometry().bottom() + 1);
            EXPECT_EQ(transport->ControlCount(), 4);
            // The project window lies below the transport, uncovered.
            auto* projectWindow = static_cast<QWidget*>(project->frameWindow);
            ASSERT_NE(projectWindow, nullptr);
            EXPECT_EQ(projectWindow->mapTo(&frame, QPoint(0, 0)).y(), transport->geometry().bottom() + 1);
            QCoreApplication::processEvents();
            EXPECT_TRUE(transport->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/main-road-transport.png"));
            EXPECT_TRUE(frame.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/main-road-with-transport.png"));

            ASSERT_EQ(vistrel::SaveProjektFile(project, dsq, 1, 0), 1);
            project->changeCounter = 0;
        });
        EXPECT_EQ(code, 0);
        vistrel::sound::SetSoundDevicesForTests({});
        for (const ui::ShownRequest& shown : requesters.Shown())
            ADD_FAILURE() << "shown: " << shown.text;
    }
    ASSERT_FALSE(before.empty());

    // The real program started with the file finds every source: nothing
    // is asked, and it ends cleanly when the session ends it.
    const std::filesystem::path programErrors = home.Path() / "program-errors.txt";
    EXPECT_EQ(RunFreshProcess(VISTREL_EXE, { dsq }, {}, programErrors, true), 0);
    const std::string errors = ReadText(programErrors);
    EXPECT_EQ(errors.find("no one to answer"), std::string::npos) << errors;

    // A second process starts the program the same way and reports the
    // slideshow it shows.
    const std::filesystem::path report = home.Path() / "report.txt";
    const std::filesystem::path childErrors = home.Path() / "child-errors.txt";
    EXPECT_EQ(RunFreshProcess(TestProgram(),
                  { "--gtest_filter=MainRoadChild.StartedWithTheFileShowsItsSlideshow" },
                  { { kStartFileVariable, dsq }, { kReportVariable, report.string() },
                      { kPlayedVariable, (home.Path() / "played-started.wav").string() } },
                  childErrors, false),
        0)
        << ReadText(childErrors);
    EXPECT_EQ(ReadText(report), before);

    // A third process starts the program without a file and opens the
    // slideshow through File > Open.
    const std::filesystem::path openErrors = home.Path() / "open-errors.txt";
    EXPECT_EQ(RunFreshProcess(TestProgram(), { "--gtest_filter=MainRoadChild.OpenedLaterShowsItsSlideshow" },
                  { { kStartFileVariable, dsq }, { kPlayedVariable, (home.Path() / "played-opened.wav").string() } },
                  openErrors, false),
        0)
        << ReadText(openErrors);
}

// Run by the test above in a fresh process: the program started with the
// slideshow file shows it; what it holds goes to the report file, and the
// main window to a screenshot. It plays from the storyboard on the file
// sound device.
void StartedWithTheFileShowsItsSlideshow()
{
    const char* file = std::getenv(kStartFileVariable);
    const char* reportPath = std::getenv(kReportVariable);
    const char* played = std::getenv(kPlayedVariable);
    ASSERT_NE(file, nullptr);
    ASSERT_NE(reportPath, nullptr);
    ASSERT_NE(played, nullptr);
    vistrel::sound::SetSoundDevicesForTests({ vistrel::sound::FileSoundDeviceEntry(played) });
    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({ QString::fromUtf8(file) }, [&](vistrel::CMainFrame& frame) {
        shell::CRud4App* app = shell::GetRud4App();
        vistrel::ProjektInfo* project = app ? app->CommandLineProjekt() : nullptr;
        ASSERT_NE(project, nullptr);
        EXPECT_EQ(project, vistrel::GetActiveProjekt());
        std::ofstream(reportPath) << DescribeObjects(project);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        EXPECT_NE(view, nullptr) << "the slideshow has its window";
        // What start-up left to the running program is done first.
        QCoreApplication::processEvents();
        const QImage image = frame.grab().toImage();
        // The storyboard shows the beach and the forest, the monitor the
        // beach at the cursor.
        EXPECT_GT(CountPixels(image, image.rect(), IsBeachYellow), 300);
        EXPECT_GT(CountPixels(image, image.rect(), IsForestRed), 300);
        vistrel::CGraphics* monitor = vistrel::VideoMonitor();
        ASSERT_NE(monitor, nullptr);
        EXPECT_GT(CountPixels(image, monitor->geometry(), IsBeachYellow), 3000);
        EXPECT_TRUE(image.save(QString(VISTREL_SCREENSHOT_DIR) + "/started-with-slideshow.png"));
        ExpectStoryboardPlays(frame, project, played);
    });
    EXPECT_EQ(code, 0);
    vistrel::sound::SetSoundDevicesForTests({});
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

// Run by MainRoad's end-to-end test in a fresh process: the program started
// without a file opens the slideshow through File > Open, and its monitor
// shows the picture at the cursor. It plays as the one started with the file.
void OpenedLaterShowsItsSlideshow()
{
    const char* file = std::getenv(kStartFileVariable);
    const char* played = std::getenv(kPlayedVariable);
    ASSERT_NE(file, nullptr);
    ASSERT_NE(played, nullptr);
    vistrel::sound::SetSoundDevicesForTests({ vistrel::sound::FileSoundDeviceEntry(played) });
    ui::ScriptedRequesters requesters;
    requesters.QueueFileDialogAnswer({ true, { file }, 0 });
    const int code = RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
        vistrel::ProjektInfo* project = shell::OpenSlideshowCommand(0);
        ASSERT_NE(project, nullptr);
        EXPECT_EQ(project, vistrel::GetActiveProjekt());
        QCoreApplication::processEvents();
        const QImage image = frame.grab().toImage();
        vistrel::CGraphics* monitor = vistrel::VideoMonitor();
        ASSERT_NE(monitor, nullptr);
        EXPECT_GT(CountPixels(image, monitor->geometry(), IsBeachYellow), 3000);
        EXPECT_EQ(CountPixels(image, monitor->geometry(), IsForestRed), 0);
        EXPECT_TRUE(image.save(QString(VISTREL_SCREENSHOT_DIR) + "/opened-later-slideshow.png"));
        ExpectStoryboardPlays(frame, project, played);
    });
    EXPECT_EQ(code, 0);
    vistrel::sound::SetSoundDevicesForTests({});
    EXPECT_EQ(requesters.PendingAnswers(), 0u) << "the file dialog was shown";
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.kind != ui::RequestKind::FileDialog)
            ADD_FAILURE() << "shown: " << shown.text;
}

// One case of the fresh processes.
class ChildRun : public ::testing::Test {
public:
    explicit ChildRun(void (*body)()) : m_body(body) { }
    void TestBody() override { m_body(); }

private:
    void (*m_body)();
};

// The fresh processes' cases exist only in the processes the end-to-end
// test starts, which find its file in their environment.
const bool kChildCasesRegistered = [] {
    if (!std::getenv(kStartFileVariable))
        return false;
    ::testing::RegisterTest("MainRoadChild", "StartedWithTheFileShowsItsSlideshow", nullptr, nullptr, __FILE__,
        __LINE__, [] { return new ChildRun(StartedWithTheFileShowsItsSlideshow); });
    ::testing::RegisterTest("MainRoadChild", "OpenedLaterShowsItsSlideshow", nullptr, nullptr, __FILE__, __LINE__,
        [] { return new ChildRun(OpenedLaterShowsItsSlideshow); });
    return true;
}();

} // namespace
