// Files on an FTP server in the running file manager (pyftpdlib on
// loopback): a click on a.b.mp3 copies it into the folder for remote files
// under its cache name, byte for byte, after the double-click time; a
// double click during that wait puts the file into the slideshow instead
// of previewing it; a trickling download is cancelled from its progress
// window, and one that grows past its listed size is stopped.

#include "audio/PlaybackControl.h"
#include "controls/tests/SkinTestSupport.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "explorer/frame/InputFrameWnd.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/AppListView.h"
#include "explorer/list/FileListModel.h"
#include "controls/dialogs/ProgressDlg.h"
#include "explorer/FtpListing.h"
#include "explorer/tests/FloodingFtpServer.h"
#include "explorer/tests/FtpServer.h"
#include "explorer/tests/TricklingFtpServer.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/tests/FileText.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/documents/FilePreview.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/ChildCase.h"
#include "shell/tests/FileManagerSupport.h"
#include "shell/tests/ProgramInProcess.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using vistrel::testing::ProgramHome;
using vistrel::testing::MouseOnRow;

size_t ObjectCount(vistrel::ProjektInfo* project)
{
    size_t count = 0;
    for (int t = 0; t < project->trackCount; ++t)
        for (vistrel::ListNode* n = vistrel::FirstNode(&vistrel::TrackAt(project, t)->playList); n; n = vistrel::NextNode(n))
            if (!(vistrel::AsEntry(n)->flags & vistrel::kEntryAutoMarker))
                ++count;
    return count;
}

TEST(FileManagerFtp, AClickCopiesARemoteFileAndADoubleClickDuringTheWaitInsertsIt)
{
    ProgramHome home;
    vistrel::testing::TempDir served;
    std::filesystem::create_directories(served / "dir");
    ASSERT_EQ(vistrel::testing::RunProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                  "sine=frequency=440:duration=1", "-c:a", "libmp3lame", (served / "dir" / "a.b.mp3").string() }),
        0);
    ASSERT_EQ(vistrel::testing::RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16",
                  (served / "dir" / "Drums.wav").string(), "synth", "1", "sine", "220" }),
        0);
    vistrel::testing::FtpServer server(served.Path());
    ASSERT_TRUE(server.Running());
    ui::ScriptedRequesters requesters;
    bool looked = false;
    EXPECT_EQ(vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame&) {
        vistrel::CInputFrameWnd* manager = vistrel::GetInputFrame(0);
        vistrel::CAppListView* list = manager->PaneHost()->GetListPane();
        ASSERT_NE(list, nullptr);
        std::string const folder = server.Url() + "/dir";
        list->ShowPath(folder);
        ASSERT_EQ(list->CurrentFolder().Path(), folder);
        EXPECT_NE(manager->PaneHost()->GetFtpConnection(), nullptr);
        vistrel::FileListModel& model = list->Model();
        std::string const song = folder + "/a.b.mp3";
        std::string const drums = folder + "/Drums.wav";
        QModelIndex const songRow = model.IndexOfPath(song);
        QModelIndex const drumsRow = model.IndexOfPath(drums);
        ASSERT_TRUE(songRow.isValid() && drumsRow.isValid()) << model.rowCount();
        QAbstractItemView* view = list->ActiveView();

        // A click: nothing is fetched during the double-click time, then the copy.
        std::string const cache = vistrel::Settings().InternetDirectory;
        std::filesystem::path const copy
            = vistrel::CAppListView::GetLocalCopyPath(song, cache);
        EXPECT_EQ(copy.filename().string(), "127d0d0d1:" + std::to_string(std::stoi(server.Url().substr(16))) + "sdirsadb.mp3");
        MouseOnRow(view, songRow, QEvent::MouseButtonPress);
        MouseOnRow(view, songRow, QEvent::MouseButtonRelease);
        EXPECT_TRUE(list->ClickWaiting());
        EXPECT_FALSE(std::filesystem::exists(copy));
        QDeadlineTimer deadline(vistrel::testing::kStateDeadlineMs);
        while (list->ClickWaiting() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(std::filesystem::exists(copy));
        EXPECT_EQ(vistrel::testing::RunProgram({ "cmp", (served / "dir" / "a.b.mp3").string(), copy.string() }), 0);

        // A double click while the click waits: the drums go into the slideshow, unpreviewed.
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        size_t const before = ObjectCount(project);
        vistrel::ThePreviewState().lastPreviewFile.clear();
        MouseOnRow(view, drumsRow, QEvent::MouseButtonPress);
        MouseOnRow(view, drumsRow, QEvent::MouseButtonRelease);
        MouseOnRow(view, drumsRow, QEvent::MouseButtonDblClick);
        MouseOnRow(view, drumsRow, QEvent::MouseButtonRelease);
        EXPECT_TRUE(list->ClickWaiting());
        deadline = QDeadlineTimer(vistrel::testing::kStateDeadlineMs);
        while (list->ClickWaiting() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(ObjectCount(project), before + 1) << "the drums were inserted";
        EXPECT_TRUE(vistrel::ThePreviewState().lastPreviewFile.empty()) << vistrel::ThePreviewState().lastPreviewFile;
        std::string const drumsCopy = vistrel::CAppListView::GetLocalCopyPath(drums, cache);
        EXPECT_EQ(vistrel::testing::RunProgram({ "cmp", (served / "dir" / "Drums.wav").string(), drumsCopy }), 0);
        project->changeCounter = 0;
        // The preview of the song is still playing: stopped, the window closes.
        vistrel::StopPlayback();
        looked = true;
    }), 0);
    EXPECT_TRUE(looked);
}

// The visible progress window of a download, or null.
vistrel::CProgressDlg1* ShownProgress()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = dynamic_cast<vistrel::CProgressDlg1*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Ends a test server after `seconds` from a thread of its own, unless
// disarmed first: a transfer that the program cannot stop any more (one
// held on the interface thread, a cancel that does not arrive) then fails
// on the closed connection, and the test fails instead of waiting for the
// trickle to end.
class ServerWatchdog {
public:
    ServerWatchdog(const vistrel::testing::FtpServer& server, int seconds)
        : m_pid(server.ProcessId())
        , m_thread([this, seconds] {
            std::unique_lock lock(m_lock);
            if (!m_changed.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_disarmed; })) {
                m_fired = true;
                if (m_pid > 0)
                    ::kill(pid_t(m_pid), SIGKILL);
            }
        })
    {
    }
    ~ServerWatchdog()
    {
        {
            std::lock_guard lock(m_lock);
            m_disarmed = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    bool Fired() const { return m_fired; }

private:
    qint64 const m_pid;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_disarmed = false;
    std::atomic<bool> m_fired { false };
    std::thread m_thread;
};

// A server that sends 10 bytes a second (the file would take 400 s, longer
// than the watchdog waits, which is as long as a state may take): a
// click on its file starts the download with the progress window while the
// program stays responsive (the window is found and its Cancel pressed from
// the event loop), and Cancel ends it with no local copy left.
TEST(FileManagerFtp, ATricklingDownloadIsCancelledFromTheProgressWindow)
{
    ProgramHome home;
    vistrel::testing::TempDir served;
    std::filesystem::create_directories(served / "dir");
    ASSERT_EQ(vistrel::testing::RunProgram({ "sox", "-n", "-r", "8000", "-c", "1", "-b", "8",
                  (served / "dir" / "Slow.wav").string(), "synth", "0.5", "sine", "220" }),
        0);
    vistrel::testing::TricklingFtpServer server(served.Path(), 10);
    ASSERT_TRUE(server.Running());
    ui::ScriptedRequesters requesters;
    bool looked = false;
    EXPECT_EQ(vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame&) {
        vistrel::CInputFrameWnd* manager = vistrel::GetInputFrame(0);
        vistrel::CAppListView* list = manager->PaneHost()->GetListPane();
        ASSERT_NE(list, nullptr);
        std::string const folder = server.Url() + "/dir";
        list->ShowPath(folder);
        std::string const slow = folder + "/Slow.wav";
        QModelIndex const row = list->Model().IndexOfPath(slow);
        ASSERT_TRUE(row.isValid()) << list->Model().rowCount();
        std::filesystem::path const copy
            = vistrel::CAppListView::GetLocalCopyPath(slow, vistrel::Settings().InternetDirectory);

        // Looked for from the event loop: only a download off the interface
        // thread lets it run while the file trickles in.
        bool cancelled = false;
        int barSeen = -1;
        QTimer look;
        look.setInterval(20);
        QObject::connect(&look, &QTimer::timeout, [&] {
            vistrel::CProgressDlg1* progress = ShownProgress();
            if (!progress || cancelled)
                return;
            EXPECT_NE(progress->windowTitle().indexOf(QStringLiteral("Slow.wav Downloading from FTP server")), -1)
                << progress->windowTitle().toStdString();
            EXPECT_FALSE(vistrel::GetInputFrame(0)->window()->isEnabled()) << "the frame waits while it downloads";
            barSeen = progress->Bar()->value();
            std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
            progress->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/ftp-download-progress.png");
            progress->findChild<QPushButton*>(QStringLiteral("2"))->click();
            cancelled = true;
        });
        look.start();
        ServerWatchdog const watchdog(server, vistrel::testing::kStateDeadlineMs / 1000);
        MouseOnRow(list->ActiveView(), row, QEvent::MouseButtonPress);
        MouseOnRow(list->ActiveView(), row, QEvent::MouseButtonRelease);
        // The click's wait and the whole download run inside these calls
        // (the click timer's slot returns when the transfer has ended).
        QDeadlineTimer deadline(vistrel::testing::kStateDeadlineMs);
        while ((list->ClickWaiting() || !cancelled || ShownProgress()) && !deadline.hasExpired()
            && !watchdog.Fired())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        look.stop();
        EXPECT_FALSE(watchdog.Fired()) << "the download was not cancelled; the server was stopped";
        EXPECT_TRUE(cancelled) << "no progress window was seen";
        EXPECT_GE(barSeen, 0);
        EXPECT_EQ(ShownProgress(), nullptr);
        EXPECT_FALSE(std::filesystem::exists(copy));
        EXPECT_FALSE(std::filesystem::exists(copy.string() + ".part"));
        EXPECT_TRUE(vistrel::GetInputFrame(0)->window()->isEnabled());
        EXPECT_TRUE(requesters.Shown().empty()) << requesters.Shown().front().text;
        vistrel::StopPlayback();
        looked = true;
    }), 0);
    EXPECT_TRUE(looked);
}

// A file listed at 100 bytes whose transfer goes on for 3 MB: inserting it
// stops the download once it passes the 100 bytes, says so, and keeps
// nothing of it.
TEST(FileManagerFtp, ADownloadGrowingPastItsListedSizeIsStopped)
{
    ProgramHome home;
    vistrel::testing::TempDir served;
    std::filesystem::create_directories(served / "dir");
    {
        std::ofstream grows(served / "dir" / "Grows.wav", std::ios::binary);
        std::string const block(1 << 20, 'x');
        for (int i = 0; i < 3; ++i)
            grows << block;
    }
    vistrel::testing::TricklingFtpServer server(served.Path(), 0, "Grows.wav", 100);
    ASSERT_TRUE(server.Running());
    ui::ScriptedRequesters requesters;
    bool looked = false;
    EXPECT_EQ(vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame&) {
        vistrel::CInputFrameWnd* manager = vistrel::GetInputFrame(0);
        vistrel::CAppListView* list = manager->PaneHost()->GetListPane();
        ASSERT_NE(list, nullptr);
        std::string const folder = server.Url() + "/dir";
        list->ShowPath(folder);
        std::string const grows = folder + "/Grows.wav";
        QModelIndex const row = list->Model().IndexOfPath(grows);
        ASSERT_TRUE(row.isValid()) << list->Model().rowCount();
        std::filesystem::path const copy
            = vistrel::CAppListView::GetLocalCopyPath(grows, vistrel::Settings().InternetDirectory);
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        size_t const before = ObjectCount(project);
        QAbstractItemView* view = list->ActiveView();
        ServerWatchdog const watchdog(server, vistrel::testing::kStateDeadlineMs / 1000);
        MouseOnRow(view, row, QEvent::MouseButtonPress);
        MouseOnRow(view, row, QEvent::MouseButtonRelease);
        MouseOnRow(view, row, QEvent::MouseButtonDblClick);
        MouseOnRow(view, row, QEvent::MouseButtonRelease);
        // The insert, its download and its message run inside the click
        // timer's slot: once the wait is over, they are done.
        QDeadlineTimer deadline(vistrel::testing::kStateDeadlineMs);
        while (list->ClickWaiting() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_FALSE(list->ClickWaiting());
        EXPECT_FALSE(watchdog.Fired()) << "the download did not stop; the server was stopped";
        ASSERT_EQ(requesters.Shown().size(), 1u) << ObjectCount(project) - before << " objects inserted";
        EXPECT_NE(requesters.Shown()[0].text.find("grew past its size of 100 bytes"), std::string::npos)
            << requesters.Shown()[0].text;
        EXPECT_FALSE(std::filesystem::exists(copy));
        EXPECT_FALSE(std::filesystem::exists(copy.string() + ".part"));
        EXPECT_EQ(ObjectCount(project), before);
        // Whatever went wrong, the window closes without a question.
        vistrel::StopPlayback();
        project->changeCounter = 0;
        looked = true;
    }), 0);
    EXPECT_TRUE(looked);
}

// The resident memory of this process as /proc tells it ("VmRSS" now,
// "VmHWM" its peak), in bytes; -1 when it cannot be read.
int64_t FtpTestResidentBytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::stoll(line.substr(field.size() + 1)) * 1024;
    return -1;
}

// A server that floods a folder's listing (200 MB of entries, as fast as
// it can): the folder opens with the entries the program reads, cut after
// 100000 entries (short lines) or after 16 MB (long lines), and says so;
// meanwhile the program's resident memory grows by less than 200 MB.
const char* const kFloodLineVariable = "VISTREL_TEST_FTP_FLOOD_LINE_BYTES";
const struct {
    const char* name;
    int lineBytes;
    size_t rows;
    const char* message;
} kFloodCases[] = {
    { "short lines", 60, vistrel::kMaxFtpListingEntries,
        "The folder /flood on the FTP server holds more than 100000 entries; only the first 100000 are shown." },
    { "long lines", 3000, vistrel::kMaxFtpListingBytes / 3000,
        "The listing of the folder /flood from the FTP server is longer than 16 MB; only the 5592 entries of its "
        "first 16 MB are shown." },
};

// The flooded folder opened in the running program (in a process of its
// own, see below).
void OpenAFloodedFolder(int lineBytes)
{
    auto const* flood = std::find_if(std::begin(kFloodCases), std::end(kFloodCases),
        [&](const auto& c) { return c.lineBytes == lineBytes; });
    ASSERT_NE(flood, std::end(kFloodCases)) << lineBytes;
    ProgramHome home;
    vistrel::testing::TempDir served;
    std::filesystem::create_directories(served / "flood");
    vistrel::testing::FloodingFtpServer server(served.Path(), int64_t(200) << 20, flood->lineBytes, 0,
        served / "begun");
    ASSERT_TRUE(server.Running());
    ui::ScriptedRequesters requesters;
    bool looked = false;
    EXPECT_EQ(vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame&) {
        vistrel::CAppListView* list = vistrel::testing::FileList();
        ASSERT_NE(list, nullptr);
        std::string const folder = server.Url() + "/flood";
        int64_t const before = FtpTestResidentBytes("VmRSS");
        // The peak from now on.
        std::ofstream("/proc/self/clear_refs") << "5";
        ServerWatchdog const watchdog(server, 300);
        list->ShowPath(folder);
        int64_t const peak = FtpTestResidentBytes("VmHWM");
        EXPECT_FALSE(watchdog.Fired()) << "the listing did not end; the server was stopped";
        ASSERT_GT(before, 0);
        std::cout << flood->name << ": resident " << before / (1 << 20) << " MB before the listing, at most "
                  << peak / (1 << 20) << " MB while it was read and shown" << std::endl;
        EXPECT_LT(peak - before, int64_t(200) << 20) << "the listing took more than 200 MB";
        EXPECT_EQ(list->CurrentFolder().Path(), folder);
        EXPECT_EQ(size_t(list->Model().rowCount()), flood->rows);
        EXPECT_TRUE(list->Model().IndexOfPath(folder + "/photo0000001.jpg").isValid());
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text, flood->message);
        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        list->window()->grab().save(
            QString(VISTREL_SCREENSHOT_DIR) + "/ftp-flooded-listing-" + QString::number(flood->lineBytes) + ".png");
        looked = true;
    }), 0);
    EXPECT_TRUE(looked);
}

class FloodedFolderChild : public ::testing::Test {
    void TestBody() override { OpenAFloodedFolder(std::atoi(std::getenv(kFloodLineVariable))); }
};
const bool kFloodedFolderChildRegistered = [] {
    if (!std::getenv(kFloodLineVariable))
        return false;
    ::testing::RegisterTest("FileManagerFtpChild", "FloodedFolder", nullptr, nullptr, __FILE__, __LINE__,
        [] { return new FloodedFolderChild; });
    return true;
}();

// Each flood in a process of its own, whose resident memory is the
// program's: AddressSanitizer keeps freed memory aside (256 MB of it by
// default) to catch its use, which a program without the sanitizer does
// not; there it keeps 16 MB.
TEST(FileManagerFtp, AFloodedListingIsCutAndSaysSoWithinBoundedMemory)
{
    for (const auto& flood : kFloodCases) {
        SCOPED_TRACE(flood.name);
        vistrel::testing::TempDir scratch;
        std::filesystem::path const errors = scratch / "errors.txt";
        int const code = vistrel::testing::RunChildCase("FileManagerFtpChild.*",
            { { kFloodLineVariable, std::to_string(flood.lineBytes) },
                { "ASAN_OPTIONS", vistrel::testing::LenientStringSanitizerOptions() + ":quarantine_size_mb=16" } },
            errors, std::chrono::seconds(300));
        EXPECT_EQ(code, 0) << vistrel::testing::ReadText(errors);
    }
}

// A server whose listing never ends (2000 bytes a second): while the
// program waits for it with the wait cursor, Escape ends the listing; the
// folder shown before stays, nothing is said, and the window goes on (the
// same server's next folder opens, its row takes a click).
TEST(FileManagerFtp, EscapeEndsAListingThatNeverEnds)
{
    ProgramHome home;
    vistrel::testing::TempDir served;
    std::filesystem::create_directories(served / "flood");
    std::filesystem::create_directories(served / "dir");
    std::filesystem::create_directories(served / "more" / "sub");
    std::ofstream(served / "dir" / "Song.wav") << "RIFF";
    vistrel::testing::FloodingFtpServer server(served.Path(), 0, 60, 2000, served / "begun");
    ASSERT_TRUE(server.Running());
    ui::ScriptedRequesters requesters;
    bool looked = false;
    EXPECT_EQ(vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame&) {
        vistrel::CAppListView* list = vistrel::testing::FileList();
        ASSERT_NE(list, nullptr);
        std::string const dir = server.Url() + "/dir";
        list->ShowPath(dir);
        ASSERT_EQ(list->CurrentFolder().Path(), dir);

        // Escape, pressed once the flood has begun and the program waits
        // for it (looked for from the event loop, which runs meanwhile).
        using Clock = std::chrono::steady_clock;
        std::optional<Clock::time_point> pressed;
        QTimer look;
        look.setInterval(20);
        QObject::connect(&look, &QTimer::timeout, [&] {
            QCursor const* cursor = QApplication::overrideCursor();
            if (pressed || !cursor || cursor->shape() != Qt::WaitCursor || !std::filesystem::exists(served / "begun"))
                return;
            pressed = Clock::now();
            QTest::keyClick(list->ActiveView(), Qt::Key_Escape);
        });
        look.start();
        ServerWatchdog const watchdog(server, 120);
        list->ShowPath(server.Url() + "/flood");
        Clock::time_point const ended = Clock::now();
        look.stop();
        EXPECT_FALSE(watchdog.Fired()) << "Escape did not end the listing; the server was stopped";
        ASSERT_TRUE(pressed) << "the program did not wait for the listing with the wait cursor";
        std::cout << "Escape ended the listing in "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(ended - *pressed).count() << " ms"
                  << std::endl;
        EXPECT_EQ(list->CurrentFolder().Path(), dir) << "the folder shown before stays";
        EXPECT_TRUE(requesters.Shown().empty()) << requesters.Shown().front().text;

        std::string const more = server.Url() + "/more";
        list->ShowPath(more);
        ASSERT_EQ(list->CurrentFolder().Path(), more);
        QModelIndex const sub = list->Model().IndexOfPath(more + "/sub");
        ASSERT_TRUE(sub.isValid()) << list->Model().rowCount();
        vistrel::testing::ClickRow(list->ActiveView(), sub);
        EXPECT_TRUE(list->ActiveView()->selectionModel()->isSelected(sub));
        looked = true;
    }), 0);
    EXPECT_TRUE(looked);
}

} // namespace
