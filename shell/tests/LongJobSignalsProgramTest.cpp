// The session ends the program while a long job runs: SIGTERM, SIGHUP or
// SIGINT arrives during a song wizard pass, a record take, an AVI export, a
// copy from an audio CD, an FTP download, the upload of a slideshow to the
// web publishing service or while a file is held in a drag out of the file
// manager. The job stops as the user's Escape stops it (undoing what it
// changed, leaving no half-made file), the windows close only after it
// has, and the program ends with 0, no sanitizer report and the saved
// slideshow as it was. Each case runs the whole program in a fresh process
// of this test program, reaching the job through its windows; the drag runs
// on a private X server (offscreen Qt holds no drag). How soon after the
// signal the program is gone is a benchmark (bench/signals, on the Release
// program): the cases here wait for the end however long a busy machine
// takes, and fail only when it does not come by the whole program's
// deadline.

#include "audio/RecordDecisionDlg.h"
#include "audio/RecordDialog.h"
#include "audio/RecordTakeWindow.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/dialogs/ProgressDlg.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/Rud4Doc.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "explorer/frame/InputFrameWnd.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/AppListView.h"
#include "explorer/list/FileListModel.h"
#include "explorer/tests/TricklingFtpServer.h"
#include "media/cd/CdDialogs.h"
#include "media/writers/AviExportDlg.h"
#include "platform/sound/SoundDevices.h"
#include "platform/sound/SoundInputDevices.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/tests/FileText.h"
#include "platform/ui/ScriptedRequesters.h"
#include "publishing/ui/UploadWizard.h"
#include "publishing/ui/UpwizSongPP.h"
#include "shell/app/Rud4App.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainMenus.h"
#include "shell/mainframe/ScreenMetrics.h"
#include "shell/mainframe/SplashWnd.h"
#include "shell/tests/ChildCase.h"
#include "shell/tests/CueDiscSupport.h"
#include "shell/tests/DiscSupport.h"
#include "shell/tests/FileBytes.h"
#include "shell/tests/FileManagerSupport.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/PrivateXServer.h"
#include "shell/tests/ProgramCommandIds.h"
#include "shell/tests/Settle.h"
#include "shell/tests/SongPoolSupport.h"
#include "shell/tests/UploadWizardSupport.h"
#include "tempo/SongWizardDlg.h"
#include "tempo/SoundPoolProvider.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDrag>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace vistrel;

// The name of the case a child runs (the signal benchmark names it too).
constexpr const char* kJobCaseVariable = "VISTREL_JOB_SIGNAL_CASE";
// The folder the test reads after the child has ended (the child's program
// folder goes with it).
constexpr const char* kCaseFolderVariable = "VISTREL_JOB_SIGNAL_FOLDER";
// Where the child notes the moment of the signal (CLOCK_MONOTONIC, in ms;
// the benchmark measures from it).
constexpr const char* kSignalledAtFile = "signalled-at.txt";
constexpr const char* kSlideshowFile = "Saved.dsq";
constexpr const char* kSlideshowCopy = "Saved.before";
// How long the song wizard may take to read its styles on a busy machine
// before the case gives up on it: a wait for the state, not a bound on its
// time.
constexpr int kJobStepWaitMs = 240000;

// The long job that runs when the signal comes.
enum class RunningJob {
    SongPass, ///< "Create a new song" in the song wizard, a song of 1800 bars
    RecordTake, ///< Record in the record window, fed from ALSA's file plugin
    Export, ///< Video as AVI of a slideshow of the two pictures, each dropped five times
    CdCopy, ///< "Copy selected track(s)..." of a 225 s track of a disc image
    FtpDownload, ///< a click on a file that trickles in from an FTP server
    HeldDrag, ///< a photo dragged out of the file list and held there
    Upload, ///< "Export to Orvel web publishing area...": the streams trickle up by FTP
};

struct JobSignalCase {
    const char* name;
    RunningJob job;
    int signal;
};

const JobSignalCase kJobSignalCases[] = {
    { "SongPass", RunningJob::SongPass, SIGTERM },
    { "SongPassHangUp", RunningJob::SongPass, SIGHUP },
    { "SongPassInterrupt", RunningJob::SongPass, SIGINT },
    { "RecordTake", RunningJob::RecordTake, SIGTERM },
    { "Export", RunningJob::Export, SIGHUP },
    { "CdCopy", RunningJob::CdCopy, SIGINT },
    { "FtpDownload", RunningJob::FtpDownload, SIGTERM },
    { "HeldDrag", RunningJob::HeldDrag, SIGINT },
    { "Upload", RunningJob::Upload, SIGHUP },
};

int64_t MonotonicMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

QWidget* ShownWindowNamed(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == name)
            return w;
    return nullptr;
}

CProgressDlg1* ShownProgressWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = dynamic_cast<CProgressDlg1*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

bool DragHeld()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->findChild<QDrag*>())
            return true;
    return false;
}

// What the job needs on disk, made in the program folder `home` before the
// program starts.
struct JobFixtures {
    fs::path home;
    std::vector<std::string> pictures;
    fs::path avi;
    fs::path voice;
    std::unique_ptr<vistrel::testing::TricklingFtpServer> ftp;
    fs::path localCopy;
    fs::path copyFolder;
    std::string music;
    std::unique_ptr<vistrel::testing::PublishingServiceStandIns> web;
    std::unique_ptr<vistrel::testing::BrowserStandIn> browser;
};

void MakeFixtures(RunningJob job, JobFixtures& f)
{
    fs::path const pictures = f.home / "Pictures";
    vistrel::testing::MakeGradientPhotos(pictures, { "Beach.jpg", "Forest.jpg" });
    f.pictures = { (pictures / "Beach.jpg").string(), (pictures / "Forest.jpg").string() };
    switch (job) {
    case RunningJob::SongPass:
        vistrel::testing::MakePool(f.home, "Basic_6B", false);
        return;
    case RunningJob::RecordTake: {
        f.voice = f.home / "voice.raw";
        ASSERT_EQ(vistrel::testing::RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed", "-t",
                      "raw", f.voice.string(), "synth", "60", "sine", "440", "vol", "0.5" }),
            0);
        fs::path const conf = f.home / "asound.conf";
        std::ofstream(conf) << "pcm.!default { type file; slave.pcm { type null }; file \""
                            << (f.home / "alsa-out.raw").string() << "\"; infile \"" << f.voice.string()
                            << "\"; format raw }\n";
        setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
        sound::SetSoundDevicesForTests({ sound::FileSoundDeviceEntry((f.home / "played.wav").string()) });
        sound::SetSoundInputDevicesForTests({ sound::AlsaSoundInputEntry("default") });
        return;
    }
    case RunningJob::Export:
        f.avi = f.home / "Holiday.avi";
        return;
    case RunningJob::CdCopy: {
        fs::path const disc = f.home / "Disc";
        fs::create_directories(disc);
        std::string const one = (disc / "one.raw").string(), two = (disc / "two.raw").string();
        ASSERT_EQ(vistrel::testing::RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-t", "raw", "-e", "signed", "-b",
                      "16", "-L", one, "synth", "225", "sine", "330", "vol", "0.2" }),
            0);
        ASSERT_EQ(vistrel::testing::RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-t", "raw", "-e", "signed", "-b",
                      "16", "-L", two, "synth", "2", "sine", "550", "vol", "0.3" }),
            0);
        vistrel::testing::WriteCueDisc(disc, { one, two }, { "00:00:00", "03:45:00" });
        return;
    }
    case RunningJob::FtpDownload: {
        fs::path const served = f.home / "Served" / "dir";
        fs::create_directories(served);
        ASSERT_EQ(vistrel::testing::RunProgram({ "sox", "-n", "-r", "8000", "-c", "1", "-b", "8",
                      (served / "Slow.wav").string(), "synth", "0.5", "sine", "220" }),
            0);
        f.ftp = std::make_unique<vistrel::testing::TricklingFtpServer>(f.home / "Served", 40);
        ASSERT_TRUE(f.ftp->Running());
        return;
    }
    case RunningJob::HeldDrag:
        return;
    case RunningJob::Upload: {
        f.music = (f.home / "Waves.wav").string();
        ASSERT_EQ(vistrel::testing::RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", f.music, "synth",
                      "3", "sine", "330", "vol", "0.5" }),
            0);
        // The service's FTP server takes what is sent at 32 KB a second:
        // the stream goes up for many seconds.
        f.web = std::make_unique<vistrel::testing::PublishingServiceStandIns>(32768);
        ASSERT_TRUE(f.web->Running()) << "/usr/bin/python3 -m pyftpdlib: scripts/setup installs python3-pyftpdlib";
        f.web->Point();
        f.browser = std::make_unique<vistrel::testing::BrowserStandIn>();
        return;
    }
    }
}

// Answers the dialogs a job opens on the way, as the user does; any other
// dialog runs on its own loop, as on a screen.
void AnswerJobDialogs(RunningJob job)
{
    SetDialogRunner([job](QDialog& dialog) {
        if (auto* chooser = dynamic_cast<CSongWizStyleDlg*>(&dialog)) {
            QList<QListWidgetItem*> const items = chooser->List()->findItems("HipHop", Qt::MatchFixedString);
            if (!items.isEmpty())
                chooser->List()->setCurrentItem(items.front());
            chooser->accept();
            return chooser->result();
        }
        if (dynamic_cast<CAviExportDlg*>(&dialog)) {
            int asked = 0;
            return vistrel::testing::AnswerAviSettings(dialog, asked);
        }
        if (auto* wizard = dynamic_cast<CUploadWizard*>(&dialog)) {
            // The bandwidths as they are (DSL with pictures), a title, and
            // Finish: the upload runs inside the click.
            vistrel::testing::AnswerFirstUploadPages(*wizard);
            wizard->next();
            if (wizard->ActivePage() != wizard->Page(3)) {
                ADD_FAILURE() << "the streams were not made";
                return int(QDialog::Rejected);
            }
            QTest::keyClicks(wizard->ActivePage()->Control(kSongTitle), QStringLiteral("Waves"));
            wizard->button(QWizard::FinishButton)->click();
            return wizard->result();
        }
        if (job == RunningJob::RecordTake) {
            if (auto* audio = dialog.findChild<QAbstractButton*>(QString::number(kDecisionAudio))) {
                dialog.show();
                audio->click();
                return dialog.result();
            }
        }
        return dialog.exec();
    });
}

// Starts the job through its windows. Jobs that run inside the click (the
// song pass, the export, the copy's dialogs) return when they have ended.
void StartJob(CMainFrame& frame, RunningJob job, JobFixtures& f)
{
    ProjektInfo* project = GetActiveProjekt();
    shell::CRud4View* view = vistrel::testing::ViewOf(project);
    ASSERT_NE(view, nullptr);
    switch (job) {
    case RunningJob::SongPass: {
        // A third instrument asks for a track of its own: Shift+L adds it.
        EXPECT_TRUE(RouteMainCommand(frame, 33564, 0));
        vistrel::testing::Settle(50);
        EXPECT_TRUE(RouteMainCommand(frame, 22764, 0));
        ASSERT_TRUE(vistrel::testing::SettleUntil(
            [] {
                return OpenedSongWizard() && OpenedSongWizard()->Wizard().pool
                    && OpenedSongWizard()->Wizard().pool->GetCurrentStyle() >= 0;
            },
            kJobStepWaitMs))
            << "the song wizard chose no style";
        CSongWizardDlg* wizard = OpenedSongWizard();
        ASSERT_NE(wizard, nullptr);
        auto* length = static_cast<QLineEdit*>(wizard->Control(kSongLengthEdit));
        length->selectAll();
        QTest::keyClick(length, Qt::Key_Delete);
        QTest::keyClicks(length, QStringLiteral("999999999"));
        QTest::mouseClick(wizard->Control(kSongCreate), Qt::LeftButton);
        return;
    }
    case RunningJob::RecordTake: {
        CRud4Doc* document = FindDocumentOf(project);
        ASSERT_NE(document, nullptr);
        EXPECT_TRUE(document->OnCmdMsg(32902, 0));
        CRecordTavu* window = TheRecordTakeWindow();
        ASSERT_NE(window, nullptr) << "choosing audio opened no record window";
        window->findChild<QAbstractButton*>(QString::number(kRecRecord))->click();
        return;
    }
    case RunningJob::Export: {
        // Ten pictures: the optimised program's export still runs half a
        // second in (the signal benchmark runs this case on it).
        std::vector<std::string> pictures;
        for (int i = 0; i < 5; ++i)
            pictures.insert(pictures.end(), f.pictures.begin(), f.pictures.end());
        ASSERT_TRUE(vistrel::testing::DropFiles(*view, pictures));
        project->changeCounter = 0;
        CRud4Doc* document = FindDocumentOf(project);
        ASSERT_NE(document, nullptr);
        EXPECT_TRUE(document->OnCmdMsg(vistrel::testing::kExportAvi, 0));
        return;
    }
    case RunningJob::CdCopy:
        // The copy writes its wave file into the program's temporary folder.
        f.copyFolder = Settings().HDDirectory;
        EXPECT_TRUE(RouteMainCommand(frame, 33480, 0));
        return;
    case RunningJob::FtpDownload: {
        CAppListView* list = GetInputFrame(0)->PaneHost()->GetListPane();
        ASSERT_NE(list, nullptr);
        std::string const folder = f.ftp->Url() + "/dir";
        list->ShowPath(folder);
        std::string const slow = folder + "/Slow.wav";
        f.localCopy = CAppListView::GetLocalCopyPath(slow, Settings().InternetDirectory);
        QModelIndex const row = list->Model().IndexOfPath(slow);
        ASSERT_TRUE(row.isValid());
        vistrel::testing::MouseOnRow(list->ActiveView(), row, QEvent::MouseButtonPress);
        vistrel::testing::MouseOnRow(list->ActiveView(), row, QEvent::MouseButtonRelease);
        return;
    }
    case RunningJob::HeldDrag: {
        CAppListView* list = GetInputFrame(0)->PaneHost()->GetListPane();
        ASSERT_NE(list, nullptr);
        list->ShowPath((f.home / "Pictures").string());
        vistrel::testing::Settle(200);
        QModelIndex const row = list->Model().IndexOfPath(f.pictures.front());
        ASSERT_TRUE(row.isValid());
        QAbstractItemView* itemView = list->ActiveView();
        QWidget* port = itemView->viewport();
        QPoint const at = itemView->visualRect(row).center();
        QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, at);
        // Moved beyond the drag distance with the button down: the list
        // starts the drag, which holds until the button is let go.
        QTest::mouseMove(port, at + QPoint(QApplication::startDragDistance() + 4, 0));
        QTest::mouseMove(port, at + QPoint(3 * QApplication::startDragDistance() + 12, 6));
        return;
    }
    case RunningJob::Upload: {
        ASSERT_TRUE(vistrel::testing::DropFiles(*view, f.pictures));
        ASSERT_TRUE(vistrel::testing::DropFiles(*view, { f.music }));
        vistrel::testing::ChooseFileMenuItem(frame, QStringLiteral("Export to Orvel web publishing area..."));
        return;
    }
    }
}

// The steps of the copy's dialogs, taken as they show: the disc image in
// the drive list, then the long track in the track list.
void DriveCopyDialogs(int& step)
{
    QWidget* drives = ShownWindowNamed("CdDriveList");
    QWidget* tracks = ShownWindowNamed("CdTrackList");
    if (step == 0 && drives && !tracks) {
        auto* list = drives->findChild<QListWidget*>();
        if (!list || list->count() < 1)
            return;
        list->setCurrentRow(list->count() - 1);
        if (auto* button = drives->findChild<QPushButton*>("Track list..."))
            QTimer::singleShot(0, button, &QPushButton::click);
        step = 1;
    } else if (step == 1 && tracks) {
        auto* list = tracks->findChild<QTreeWidget*>("CdTracks");
        if (!list || list->topLevelItemCount() < 1)
            return;
        list->topLevelItem(0)->setSelected(true);
        if (auto* button = tracks->findChild<QPushButton*>("Copy selected track(s)..."))
            QTimer::singleShot(0, button, &QPushButton::click);
        step = 2;
    }
}

// True once the job has been running for a while.
bool JobUnderWay(RunningJob job, const JobFixtures& f, int64_t& since)
{
    bool running = false;
    switch (job) {
    case RunningJob::SongPass:
        running = OpenedSongWizard() && OpenedSongWizard()->Wizard().generating
            && OpenedSongWizard()->Wizard().placedInPass >= 4;
        break;
    case RunningJob::RecordTake:
        running = TheRecordTakeWindow() && TheRecordTakeWindow()->Recorder().Recording();
        break;
    case RunningJob::Export:
        running = ShownProgressWindow() && ShownProgressWindow()->Bar()->value() > 2;
        break;
    case RunningJob::CdCopy:
        running = ShownWindowNamed("CdCopyWindow") != nullptr;
        break;
    case RunningJob::FtpDownload:
        running = ShownProgressWindow() != nullptr;
        break;
    case RunningJob::HeldDrag:
        running = DragHeld();
        break;
    case RunningJob::Upload:
        // The stream's file is open on the server, and nothing is
        // registered yet.
        running = !vistrel::testing::FilesIn(f.web->ftpRoot.Path()).empty() && f.web->RequestsTo("/customer?").empty();
        break;
    }
    if (!running) {
        since = -1;
        return false;
    }
    if (since < 0)
        since = MonotonicMs();
    // Half a second into the job, as a session ending at any moment finds it.
    return MonotonicMs() - since >= 500;
}

// Notes a window asked to close while the song wizard's pass still runs:
// the windows close only once the job the signal stopped has ended, since
// closing the main window under the pass would free the slideshow it
// fills. The pass itself closes no window, so any close then comes from
// the session's ending.
class ClosedDuringThePass : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow() && OpenedSongWizard()
            && OpenedSongWizard()->Wizard().generating)
            closed << static_cast<QWidget*>(watched)->windowTitle() + " (" + watched->metaObject()->className() + ")";
        return false;
    }
    QStringList closed;
};

// Run in a fresh process by the test below: the program runs with its
// dialogs on their own loops; the slideshow is saved, the job started
// through its windows, and once it runs the process sends itself the
// case's signal. The case passes when the program's loop ends with 0.
void StopTheJobAndEndInAChild()
{
    std::string const named = std::getenv(kJobCaseVariable);
    auto const found = std::find_if(std::begin(kJobSignalCases), std::end(kJobSignalCases),
        [&](const JobSignalCase& c) { return named == c.name; });
    ASSERT_NE(found, std::end(kJobSignalCases)) << "no case " << named;
    const JobSignalCase& signalCase = *found;
    JobFixtures fixtures;
    fixtures.home = std::getenv("VISTREL_HOME");
    fs::path const caseFolder = std::getenv(kCaseFolderVariable);
    ASSERT_NO_FATAL_FAILURE(MakeFixtures(signalCase.job, fixtures));

    ScreenInfo screen;
    screen.width = 1280;
    screen.height = 800;
    screen.workArea = { 0, 0, 1280, 800 };
    screen.bitsPerPixel = 32;
    SetScreenInfoForTests(&screen);
    CSplashWnd::ResetForTests();
    ui::ScriptedRequesters requesters;
    fs::path const saved = caseFolder / kSlideshowFile;
    requesters.QueueFileDialogAnswer({ true, { saved.string() }, 0 });
    if (signalCase.job == RunningJob::Export)
        requesters.QueueFileDialogAnswer({ true, { fixtures.avi.string() }, 0 });
    AnswerJobDialogs(signalCase.job);

    shell::CRud4App application;
    bool started = false;
    bool signalled = false;
    int copyStep = 0;
    int64_t runningSince = -1;
    QTimer start;
    start.setInterval(10);
    QObject::connect(&start, &QTimer::timeout, [&] {
        CMainFrame* frame = GetMainFrame();
        if (!application.LoopRunning() || !frame)
            return;
        start.stop();
        frame->setWindowState(Qt::WindowNoState);
        frame->setGeometry(0, 0, 1280, 800);
        // A private X server without a window manager never activates it:
        // a moment's look, and the case goes on either way.
        vistrel::testing::SettleUntil([&] { return frame->window()->isActiveWindow(); }, 5000);
        // The slideshow the user works on, saved under a name of its own.
        vistrel::testing::ChooseFromToolMenu(*frame, 0, { "Save slideshow as..." });
        vistrel::testing::Settle();
        std::error_code error;
        fs::copy_file(saved, caseFolder / kSlideshowCopy, error);
        EXPECT_FALSE(error) << "the slideshow was not saved: " << error.message();
        started = true;
        StartJob(*frame, signalCase.job, fixtures);
    });
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!started || signalled)
            return;
        if (signalCase.job == RunningJob::CdCopy)
            DriveCopyDialogs(copyStep);
        if (!JobUnderWay(signalCase.job, fixtures, runningSince))
            return;
        signalled = true;
        std::ofstream(caseFolder / kSignalledAtFile) << MonotonicMs();
        ::kill(::getpid(), signalCase.signal);
    });
    start.start();
    watch.start();
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ClosedDuringThePass closedDuringThePass;
    app->installEventFilter(&closedDuringThePass);
    int const code = application.Run(*app, {});
    app->removeEventFilter(&closedDuringThePass);
    start.stop();
    watch.stop();
    SetDialogRunner({});
    SetScreenInfoForTests(nullptr);
    sound::SetSoundInputDevicesForTests({});
    sound::SetSoundDevicesForTests({});
    EXPECT_TRUE(signalled) << "the job never ran for " << signalCase.name;
    EXPECT_TRUE(closedDuringThePass.closed.isEmpty())
        << "asked to close while the song pass still ran: " << closedDuringThePass.closed.join(", ").toStdString();
    EXPECT_EQ(code, 0);
    EXPECT_NE(vistrel::testing::ReadText(fixtures.home / "vistrel.ini").find("NormalAbort=1"), std::string::npos);
    // The stopped job left nothing half made.
    if (!fixtures.avi.empty()) {
        EXPECT_FALSE(fs::exists(fixtures.avi)) << "the stopped export left its file";
    }
    if (!fixtures.localCopy.empty()) {
        EXPECT_FALSE(fs::exists(fixtures.localCopy)) << "the stopped download left its file";
    }
    if (!fixtures.copyFolder.empty()) {
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(fixtures.copyFolder, error))
            EXPECT_NE(entry.path().filename().string().rfind("CDTracks", 0), 0u)
                << "the stopped copy left its wave file " << entry.path();
    }
    if (fixtures.web) {
        EXPECT_TRUE(vistrel::testing::FilesIn(fixtures.web->ftpRoot.Path()).empty())
            << "the stopped upload left its part on the server";
        EXPECT_TRUE(fixtures.web->RequestsTo("/register?").empty()) << "a clip that did not go up was registered";
        // A stopped upload is no failure to tell of.
        for (const ui::ShownRequest& shown : requesters.Shown())
            if (shown.kind != ui::RequestKind::FileDialog)
                ADD_FAILURE() << "shown: " << shown.text;
    }
}

class LongJobSignalsChildRun : public ::testing::Test {
    void TestBody() override { StopTheJobAndEndInAChild(); }
};
const bool kLongJobSignalsChildRunRegistered = [] {
    if (!std::getenv(kJobCaseVariable))
        return false;
    ::testing::RegisterTest("LongJobSignalsChild", "TheJobStopsAndTheProgramEnds", nullptr, nullptr, __FILE__,
        __LINE__, [] { return new LongJobSignalsChildRun; });
    return true;
}();

class LongJobSignals : public ::testing::TestWithParam<size_t> { };

TEST_P(LongJobSignals, StopTheJobAndEndLeavingTheFilesAsTheyWere)
{
    const JobSignalCase& signalCase = kJobSignalCases[GetParam()];
    SCOPED_TRACE(signalCase.name);
    vistrel::testing::TempDir home;
    std::vector<std::pair<std::string, std::string>> set { { "VISTREL_HOME", home.Path().string() },
        { kCaseFolderVariable, home.Path().string() }, { kJobCaseVariable, signalCase.name } };
    std::optional<vistrel::testing::PrivateXServer> display;
    if (signalCase.job == RunningJob::HeldDrag) {
        display.emplace();
        ASSERT_TRUE(display->Running()) << "Xvfb did not start";
        set.push_back({ "VISTREL_TEST_QPA_PLATFORM", "xcb" });
        set.push_back({ "DISPLAY", display->Name() });
    }
    if (signalCase.job == RunningJob::HeldDrag || signalCase.job == RunningJob::FtpDownload
        || signalCase.job == RunningJob::Upload)
        set.push_back({ "ASAN_OPTIONS", vistrel::testing::LenientStringSanitizerOptions() });
    fs::path const errors = home.Path() / "errors.txt";
    int const code
        = vistrel::testing::RunChildCase("LongJobSignalsChild.*", set, errors, vistrel::testing::kWholeProgramDeadline);
    std::string const said = vistrel::testing::ReadText(errors);
    EXPECT_EQ(code, 0) << said;
    for (const char* report : { "Sanitizer", "runtime error" })
        EXPECT_EQ(said.find(report), std::string::npos) << said;

    std::string const signalledAt = vistrel::testing::ReadText(home.Path() / kSignalledAtFile);
    ASSERT_FALSE(signalledAt.empty()) << "no signal was sent\n" << said;
    std::string const before = vistrel::testing::ReadText(home.Path() / kSlideshowCopy);
    EXPECT_FALSE(before.empty());
    EXPECT_TRUE(vistrel::testing::ReadText(home.Path() / kSlideshowFile) == before) << "the saved slideshow was written over";
}

INSTANTIATE_TEST_SUITE_P(RunningJob, LongJobSignals, ::testing::Range(size_t(0), std::size(kJobSignalCases)),
    [](const ::testing::TestParamInfo<size_t>& info) { return std::string(kJobSignalCases[info.param].name); });

} // namespace
