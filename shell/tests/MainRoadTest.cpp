// The program's main road, offscreen: start Vistrel, drop photos and a piece
// of music from the file manager onto the storyboard, see the monitor show
// the photos, save the slideshow, quit, and start again with the file: in a
// fresh process the slideshow is as it was. The fresh start is checked twice:
// the real program started with the file ends cleanly without asking for a
// source, and a second test process starts the program the same way (the
// file as its argument) and reports what it found, with a screenshot.

#include "controls/tests/SkinTestSupport.h"
#include "engine/core/Lists.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/VideoService.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/ArrangerView.h"
#include "shell/MainFrm.h"
#include "shell/Rud4App.h"
#include "shell/ScreenMetrics.h"
#include "shell/SplashWnd.h"
#include "video/monitor/VideoMonitor.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using vistrel::testing::ProgramHome;

// The environment that makes the second process's test run, and where it
// writes what it found.
constexpr const char* kStartFileVariable = "VISTREL_MAIN_ROAD_FILE";
constexpr const char* kReportVariable = "VISTREL_MAIN_ROAD_REPORT";

// One line per object of the slideshow, in track and start order: the track,
// start, end and name; what a user checks of the storyboard and timeline.
std::string DescribeObjects(vistrel::ProjektInfo* project)
{
    std::ostringstream text;
    for (int t = 0; t < project->trackCount; ++t)
        for (vistrel::ListNode* n = vistrel::FirstNode(&vistrel::TrackAt(project, t)->playList); n;
             n = vistrel::NextNode(n)) {
            const vistrel::PlayListEntry* e = vistrel::AsEntry(n);
            if (e->flags & vistrel::kEntryAutoMarker)
                continue;
            text << t << ' ' << e->start << ' ' << e->end << ' ' << e->name << '\n';
        }
    return text.str();
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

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

bool IsBeachYellow(const QColor& c) { return c.red() > 200 && c.green() > 200 && c.blue() < 70; }
bool IsForestRed(const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }

// Runs the program as start-up does with `arguments`, calls `look` once its
// message loop runs, and closes its main window after. The program's exit
// code.
int RunProgramInProcess(const QStringList& arguments, const std::function<void(vistrel::CMainFrame&)>& look)
{
    vistrel::ScreenInfo screen;
    screen.width = 1280;
    screen.height = 800;
    screen.workArea = { 0, 0, 1280, 800 };
    screen.bitsPerPixel = 32;
    vistrel::SetScreenInfoForTests(&screen);
    vistrel::CSplashWnd::ResetForTests();
    shell::CRud4App application;
    bool looked = false;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!application.LoopRunning())
            return;
        poll.stop();
        vistrel::CMainFrame* frame = vistrel::GetMainFrame();
        if (!frame)
            return;
        looked = true;
        frame->setGeometry(0, 0, 1280, 800);
        look(*frame);
        frame->close();
    });
    poll.start();
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const int code = application.Run(*app, arguments);
    vistrel::SetScreenInfoForTests(nullptr);
    EXPECT_TRUE(looked);
    return code;
}

// Drops `paths` onto the middle of the project's arranger view as a file
// manager does: a drag entering, then the drop.
bool DropFiles(shell::CRud4View& view, const std::vector<std::string>& paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : paths)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
    data.setUrls(urls);
    const QPoint centre = view.rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &drop);
    return drop.isAccepted();
}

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
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("VISTREL_HOME", home.Path().c_str(), 1);
        for (const auto& [name, value] : environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
            ::dup2(fd, 2);
        if (!terminate)
            ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        std::vector<char*> argv { const_cast<char*>(program.c_str()) };
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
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
    {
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
            EXPECT_GT(CountPixels(shown, monitor->geometry(), IsBeachYellow), 500);
            EXPECT_EQ(CountPixels(shown, monitor->geometry(), IsForestRed), 0);
            vistrel::Video().RenderVideoFrame(
                project, int32_t((std::get<1>(objects[1]) + std::get<2>(objects[1])) / 2));
            shown = frame.grab().toImage();
            EXPECT_GT(CountPixels(shown, monitor->geometry(), IsForestRed), 2000);
            EXPECT_EQ(CountPixels(shown, monitor->geometry(), IsBeachYellow), 0);
            EXPECT_TRUE(shown.save(QString(VISTREL_SCREENSHOT_DIR) + "/main-road-dropped.png"));

            ASSERT_EQ(vistrel::SaveProjektFile(project, dsq, 1, 0), 1);
            project->changeCounter = 0;
        });
        EXPECT_EQ(code, 0);
        for (const ui::ShownRequest& shown : requesters.Shown())
            ADD_FAILURE() << "shown: " << shown.text;
    }
    ASSERT_FALSE(before.empty());

    // The real program started with the file finds every source: nothing
    // is asked, and it ends cleanly when the session ends it.
    const std::filesystem::path programErrors = home.Path() / "program-errors.txt";
    EXPECT_EQ(RunFreshProcess(VISTREL_EXE, { dsq }, {}, programErrors, true), 0);
    const std::string errors = ReadFile(programErrors);
    EXPECT_EQ(errors.find("no one to answer"), std::string::npos) << errors;

    // A second process starts the program the same way and reports the
    // slideshow it shows.
    const std::filesystem::path report = home.Path() / "report.txt";
    const std::filesystem::path childErrors = home.Path() / "child-errors.txt";
    EXPECT_EQ(RunFreshProcess(TestProgram(),
                  { "--gtest_also_run_disabled_tests",
                      "--gtest_filter=MainRoad.DISABLED_StartedWithTheFileShowsItsSlideshow" },
                  { { kStartFileVariable, dsq }, { kReportVariable, report.string() } }, childErrors, false),
        0)
        << ReadFile(childErrors);
    EXPECT_EQ(ReadFile(report), before);
}

// Run by the test above in a fresh process: the program started with the
// slideshow file shows it; what it holds goes to the report file, and the
// main window to a screenshot.
TEST(MainRoad, DISABLED_StartedWithTheFileShowsItsSlideshow)
{
    const char* file = std::getenv(kStartFileVariable);
    const char* reportPath = std::getenv(kReportVariable);
    ASSERT_NE(file, nullptr);
    ASSERT_NE(reportPath, nullptr);
    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({ QString::fromUtf8(file) }, [&](vistrel::CMainFrame& frame) {
        shell::CRud4App* app = shell::GetRud4App();
        vistrel::ProjektInfo* project = app ? app->CommandLineProjekt() : nullptr;
        ASSERT_NE(project, nullptr);
        EXPECT_EQ(project, vistrel::GetActiveProjekt());
        std::ofstream(reportPath) << DescribeObjects(project);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        EXPECT_NE(view, nullptr) << "the slideshow has its window";
        const QImage image = frame.grab().toImage();
        // The storyboard shows the beach and the forest.
        EXPECT_GT(CountPixels(image, image.rect(), IsBeachYellow), 300);
        EXPECT_GT(CountPixels(image, image.rect(), IsForestRed), 300);
        EXPECT_TRUE(image.save(QString(VISTREL_SCREENSHOT_DIR) + "/started-with-slideshow.png"));
    });
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
