// Files on an FTP server in the running file manager (pyftpdlib on
// loopback): a click on a.b.mp3 copies it into the folder for remote files
// under its cache name, byte for byte, after the double-click time; a
// double click during that wait puts the file into the slideshow instead
// of previewing it.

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
#include "explorer/tests/FtpServer.h"
#include "explorer/tests/TricklingFtpServer.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/documents/FilePreview.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/ProgramInProcess.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>

namespace {

using vistrel::testing::ProgramHome;

void Mouse(QAbstractItemView* view, const QModelIndex& index, QEvent::Type type)
{
    QPoint const at = view->visualRect(index).center();
    QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &event);
}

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
        Mouse(view, songRow, QEvent::MouseButtonPress);
        Mouse(view, songRow, QEvent::MouseButtonRelease);
        EXPECT_TRUE(list->ClickWaiting());
        EXPECT_FALSE(std::filesystem::exists(copy));
        QDeadlineTimer deadline(10000);
        while (list->ClickWaiting() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(std::filesystem::exists(copy));
        EXPECT_EQ(vistrel::testing::RunProgram({ "cmp", (served / "dir" / "a.b.mp3").string(), copy.string() }), 0);

        // A double click while the click waits: the drums go into the slideshow, unpreviewed.
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        size_t const before = ObjectCount(project);
        vistrel::ThePreviewState().lastPreviewFile.clear();
        Mouse(view, drumsRow, QEvent::MouseButtonPress);
        Mouse(view, drumsRow, QEvent::MouseButtonRelease);
        Mouse(view, drumsRow, QEvent::MouseButtonDblClick);
        Mouse(view, drumsRow, QEvent::MouseButtonRelease);
        EXPECT_TRUE(list->ClickWaiting());
        deadline = QDeadlineTimer(10000);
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

// A server that sends 40 bytes a second: a click on its file starts the
// download with the progress window while the program stays responsive (the
// window is found and its Cancel pressed from the event loop), and Cancel
// ends it with no local copy left.
// A file listed at 100 bytes whose transfer goes on for 3 MB: inserting it
// stops the download once it passes the 100 bytes, says so, and keeps
// nothing of it.
} // namespace
