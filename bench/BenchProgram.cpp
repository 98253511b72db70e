/*
 * Runs the application inside a benchmark process and drives it with synthetic Qt events.
 * RunProgramForBench starts the message loop, and a timer polling in that loop hands the active
 * slideshow to the caller's function; the functions that send events need the live widgets of that
 * moment. Drops, ruler drags and transport clicks are sent synchronously, so each has been handled
 * before its result is read. Picture lengths, cross-fades and curves go straight to the editing
 * functions instead. Playback is followed through the shared playback state and play clock, while
 * events are pumped.
 */
#include "BenchProgram.h"

#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "audio/ProjectOutput.h"
#include "editing/Markers.h"
#include "editing/RangeEditing.h"
#include "editing/Rud4Doc.h"
#include "editing/RubberCurveEditing.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "explorer/frame/InputFrameWnd.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/AppListView.h"
#include "explorer/list/FileListModel.h"
#include "shell/app/Rud4App.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/TransportWnd.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/ScreenMetrics.h"
#include "shell/mainframe/SplashWnd.h"
#include "video/monitor/VideoMonitor.h"
#include "video/transitions/TransitionCommands.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace vistrel::bench {

namespace {

    QApplication& Application()
    {
        // QApplication keeps references to argc and argv, so they must live as long as it does;
        // hence statics, not locals.
        static int argc = 1;
        static char name[] = "vistrel_bench";
        static char* argv[] = { name, nullptr };
        if (!QCoreApplication::instance()) {
            // Offscreen, on the screens a job may have given it, or on the X
            // server a job names (a run under Xvfb, as the road runs).
            QString const platform = qEnvironmentVariable("QT_QPA_PLATFORM");
            // The platform plugin is chosen when the QApplication is constructed, so the variable
            // has to be set before that. An "offscreen:..." value with options passes the prefix
            // test and is kept; an unset variable or another platform is replaced.
            if (!platform.startsWith("offscreen") && platform != "xcb")
                qputenv("QT_QPA_PLATFORM", "offscreen");
            // Kept to the end of the process: the program's statics outlive
            // the benchmarks and may still speak to it.
            new QApplication(argc, argv);
        }
        return *qobject_cast<QApplication*>(QCoreApplication::instance());
    }

} // namespace

std::string BenchDataFolder()
{
    const char* given = std::getenv("VISTREL_BENCH_DATA");
    // An empty variable counts as not set. Creating a folder that already exists is no error, so
    // repeated calls give the same path.
    std::filesystem::path const folder
        = given && *given ? std::filesystem::path(given) : std::filesystem::temp_directory_path() / "vistrel-bench";
    std::filesystem::create_directories(folder);
    return folder.string();
}

bool RunProgramForBench(const std::function<void(ProjektInfo*)>& look)
{
    // Set before the application object is constructed, so that it finds its folder from the
    // start. A home the caller has already given is left alone.
    if (!std::getenv("VISTREL_HOME")) {
        std::filesystem::path const home = std::filesystem::path(BenchDataFolder()) / "home";
        std::filesystem::create_directories(home);
        setenv("VISTREL_HOME", home.c_str(), 1);
    }
    QApplication& app = Application();
    ScreenInfo screen;
    screen.width = 1280;
    screen.height = 800;
    screen.workArea = { 0, 0, 1280, 800 };
    screen.bitsPerPixel = 32;
    // The pointer is to a local, so it is taken back with nullptr after the run, before `screen`
    // goes out of scope.
    SetScreenInfoForTests(&screen);
    CSplashWnd::ResetForTests();
    shell::CRud4App application;
    bool looked = false;
    QTimer poll;
    // An interval of 0 fires on each turn of the event loop. The timer is started before Run, so
    // it can also fire in an earlier loop; the LoopRunning test lets those turns pass.
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!application.LoopRunning())
            return;
        // Stopped before `look` is called: `look` may pump events itself, and a timer still
        // running would then enter this lambda a second time.
        poll.stop();
        CMainFrame* frame = GetMainFrame();
        if (!frame)
            return;
        // Records that the main frame was reached; it does not depend on there being an active
        // slideshow.
        looked = true;
        frame->setGeometry(0, 0, 1280, 800);
        ProjektInfo* project = GetActiveProjekt();
        if (project) {
            look(project);
            // The slideshow is not saved: the window closes without asking.
            project->changeCounter = 0;
        }
        frame->close();
    });
    poll.start();
    application.Run(app, {});
    SetScreenInfoForTests(nullptr);
    return looked;
}

bool DropOnArranger(ProjektInfo* project, const std::vector<std::string>& paths)
{
    auto* view = static_cast<QWidget*>(project->view);
    if (!view)
        return false;
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : paths)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
    data.setUrls(urls);
    QPoint const centre = view->rect().center();
    // A drop is offered to a view only after it has accepted the drag entering it, so the enter
    // event goes first and a refusal ends here. Both events only point to `data`, which has to
    // outlive them.
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &drop);
    return drop.isAccepted();
}

bool DropFromFileManager(ProjektInfo* project, const std::vector<std::string>& paths)
{
    auto* view = project ? static_cast<QWidget*>(project->view) : nullptr;
    if (!view || paths.empty())
        return false;
    // Only the first path decides the folder: "/a/b/1.jpg" shows "/a/b". A path from another
    // folder is not found among the rows below and fails the whole drop.
    ShowFolderInFileManager(0, std::filesystem::path(paths.front()).parent_path().string());
    // Looked up afresh on each use, because the window and its list pane may appear only while
    // events are being processed.
    auto listOf = [] {
        CInputFrameWnd* manager = GetInputFrame(0);
        return manager && manager->PaneHost() ? manager->PaneHost()->GetListPane() : nullptr;
    };
    // The folder is listed while events run, so this waits up to 20 seconds for the last path to
    // appear. Running out of time is not reported here; the row check below then fails for the
    // path that is absent.
    QDeadlineTimer listed(20000);
    while (!listed.hasExpired()) {
        CAppListView* list = listOf();
        if (list && list->Model().IndexOfPath(paths.back()).isValid())
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    CAppListView* list = listOf();
    if (!list)
        return false;
    QAbstractItemView* rows = list->ActiveView();
    rows->selectionModel()->clearSelection();
    QModelIndexList selected;
    for (const std::string& path : paths) {
        QModelIndex const row = list->Model().IndexOfPath(path);
        if (!row.isValid()) {
            std::fprintf(stderr, "the file manager does not list %s (it shows %s)\n", path.c_str(),
                list->CurrentFolder().Path().c_str());
            return false;
        }
        // Select without Clear adds to the selection, so the rows of earlier paths stay selected.
        // Rows widens the selection to the full row, while `selected` keeps one index per path for
        // the drag data.
        rows->selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selected.push_back(row);
    }
    // The caller owns what mimeData returns; the pointer keeps it alive through both events.
    std::unique_ptr<QMimeData> data(list->Model().mimeData(selected));
    if (!data)
        return false;
    QPoint const at = view->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &drop);
    return enter.isAccepted() && drop.isAccepted();
}

std::vector<PlayListEntry*> PictureObjects(ProjektInfo* project)
{
    std::vector<PlayListEntry*> found;
    // Entries without a source track are passed over before its flags are read. The returned
    // pointers do not own the objects, so they are good only as long as the track keeps them.
    for (PlayListEntry* o = FirstTrackEntry(FirstTrack(project)); o; o = NextEntry(o))
        if (o->sourceTrack && (o->sourceTrack->sampleFlags & kSamplePicture))
            found.push_back(o);
    return found;
}

void SetLengthsAndCrossFades(ProjektInfo* project, int32_t pictureSamples, int32_t fadeSamples)
{
    // The lengths come first and the fade length last, once the transitions it applies to exist.
    // With three photos the loop sets a cross-fade on objects 0 and 1; with one or none it does
    // nothing, as `i + 1` avoids subtracting from an unsigned zero.
    SetAllPictureLengths(project, pictureSamples);
    std::vector<PlayListEntry*> const pictures = PictureObjects(project);
    // The menu's second item is the cross-fade; after the last photo there
    // is nothing to fade into.
    for (size_t i = 0; i + 1 < pictures.size(); ++i)
        ApplyTransitionFromMenu(project, pictures[i], 1);
    SetAllTransitionLengths(project, fadeSamples);
}

void DrawLineCurve(PlayListEntry* object, int key, int32_t from, int32_t to)
{
    ResetRubberCurve(object, key);
    // Points are placed in source time, not slideshow time. An object from 1000 to 5000 with
    // sourceStart 200 gets its points at 200 and 4200.
    AddRubberPoint(object, key, object->sourceStart, from);
    AddRubberPoint(object, key, object->sourceStart + (object->end - object->start), to);
    object->curveSwitches.SetBit(key);
}

std::vector<std::string> JpegPhotosIn(const std::string& folder)
{
    std::vector<std::string> photos;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".jpg")
            photos.push_back(entry.path().string());
    // The directory iterator gives no fixed order, so sorting makes it repeatable. The comparison
    // is by character: "10.jpg" comes before "2.jpg". The extension test is case-sensitive, so
    // ".JPG" files are left out.
    std::sort(photos.begin(), photos.end());
    return photos;
}

namespace {

    constexpr uint32_t kZoomToWholeSlideshow = 33654;

    // `button` is the one that changed, `held` the buttons down after the event: a press has left
    // in both, a release holds none, and a move has no changed button. Pending events are then
    // processed, so that follow-up work is done before the next step.
    void SendMouse(QWidget* view, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(at), view->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &event);
        QCoreApplication::processEvents();
    }

    void SendKey(QWidget* to, Qt::Key key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &release);
        QCoreApplication::processEvents();
    }

    // A point in the ruler band above the timeline's first view at `t`.
    QPoint RulerPoint(ProjektInfo* project, int32_t t)
    {
        // Worked out anew for each point, because the sample-to-pixel mapping depends on the
        // current zoom and scroll position.
        ViewRegion const view = TrackViewRegion(TrackAt(project, project->firstVisibleTrack[0]), 0);
        return { SampleToViewX(t, view, project), view.top - 6 };
    }

    // A click on the transport's button `index`, as the mouse gives it.
    bool ClickTransport(int index)
    {
        shell::CTransport* transport = shell::TransportWindow();
        if (!transport)
            return false;
        QWidget* button = &transport->Button(index);
        QPoint const middle = button->rect().center();
        SendMouse(button, QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton);
        SendMouse(button, QEvent::MouseButtonRelease, middle, Qt::LeftButton, Qt::NoButton);
        return true;
    }

} // namespace

bool MarkRangeOnRuler(ProjektInfo* project, int32_t from, int32_t to)
{
    auto* view = project ? static_cast<QWidget*>(project->view) : nullptr;
    if (!view)
        return false;
    // Remembered before the Tab key switches the layout, so that the same key can switch it back
    // at the end.
    bool const storyboard = IsStoryboardLayout(project);
    view->setFocus();
    if (storyboard)
        SendKey(view, Qt::Key_Tab);
    // The whole slideshow in the view, the end marker with it: the zoom
    // menu's "Zoom to show entire slideshow" (the right button on the
    // start marker opens it).
    if (CRud4Doc* document = FindDocumentOf(project))
        document->OnCmdMsg(kZoomToWholeSlideshow, 0);
    // A click on the ruler puts the start marker there; the end marker's
    // handle (left of its line) is dragged to `to`.
    QPoint const click = RulerPoint(project, from);
    SendMouse(view, QEvent::MouseButtonPress, click, Qt::LeftButton, Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, click, Qt::LeftButton, Qt::NoButton);
    const PlayListEntry* end = FindCursorEntry(project, "E");
    if (end) {
        // The end marker's position is read only after the zoom and the click, so that the grab
        // point matches what the view now shows.
        QPoint const grab = RulerPoint(project, end->start) + QPoint(-5, 0);
        QPoint const target = RulerPoint(project, to) + QPoint(1, 0);
        SendMouse(view, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
        // Four moves with the button held, the last one on the target. For a distance of 200
        // pixels they lie 50, 100, 150 and 200 from the grab point; each is reckoned from the
        // start, so rounding does not add up.
        for (int i = 1; i <= 4; ++i)
            SendMouse(view, QEvent::MouseMove, grab + (target - grab) * i / 4, Qt::NoButton, Qt::LeftButton);
        SendMouse(view, QEvent::MouseButtonRelease, target, Qt::LeftButton, Qt::NoButton);
    }
    if (storyboard)
        SendKey(view, Qt::Key_Tab);
    // The release puts the markers on the grid of frames.
    int32_t const frame = project->rate / 10;
    return std::abs(project->markedRange.start - from) <= frame && std::abs(project->markedRange.end - to) <= frame;
}

bool PlayFiveSecondsThroughTheTransport(ProjektInfo* project)
{
    if (!MarkRangeOnRuler(project, 0, 5 * project->rate)) {
        std::fprintf(stderr, "the range [0, 5 s) could not be marked on the ruler (it is [%d, %d))\n",
            project->markedRange.start, project->markedRange.end);
        return false;
    }
    // Taken from the marked range rather than from five times the rate, since the snap to frames
    // may have made it slightly shorter or longer.
    int32_t const length = project->markedRange.end - project->markedRange.start;
    // The transport plays the range looped; the user stops it once the
    // range has played through.
    if (!ClickTransport(shell::kTransportPlayButton))
        return false;
    // ClickTransport has processed the events of the click by now. If playback did not start, the
    // loop below ends at once and the result is false.
    bool const started = ThePlaybackState().playing != 0;
    QDeadlineTimer deadline(60000);
    // Ends when playback stops by itself, when the range has been played, or after a minute.
    // Events must be pumped here, or the program could not go on working while it plays.
    while (ThePlaybackState().playing && ThePlayClock().playedSamples < length && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ClickTransport(shell::kTransportStopButton);
    QDeadlineTimer stopped(60000);
    while (ThePlaybackState().playing && !stopped.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Judged after the stop, by the samples played, so a run cut off by the deadline counts as
    // failed.
    return started && ThePlayClock().playedSamples >= length;
}

} // namespace vistrel::bench
