// Videos in the running file manager show a frame as their thumbnail: the
// one in the middle of a short clip, the one at 1 s of a longer one; the
// length their streams gave goes to their rows.

#include "controls/tests/SkinTestSupport.h"
#include "explorer/frame/InputFrameWnd.h"
#include "explorer/FileListLocation.h"
#include "explorer/FolderListing.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/AppListView.h"
#include "explorer/list/FileListModel.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/Settle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QIcon>

#include <filesystem>

namespace {

using vistrel::testing::ProgramHome;

// A clip of red, orange and blue parts of `seconds` (whole 25 fps frames).
void MakeClip(const std::filesystem::path& path, double first, double second, double third)
{
    auto part = [](const char* colour, double d) {
        return std::string("color=") + colour + ":s=160x120:r=25:d=" + std::to_string(d);
    };
    ASSERT_EQ(vistrel::testing::RunProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", part("red", first),
                  "-f", "lavfi", "-i", part("orange", second), "-f", "lavfi", "-i", part("blue", third),
                  "-filter_complex", "concat=n=3:v=1:a=0", "-c:v", "mjpeg", "-q:v", "2", path.string() }),
        0);
}

// The duration of the video stream of `path` as ffprobe reads it, in whole
// milliseconds.
int FfprobeMs(const std::filesystem::path& path)
{
    std::string out;
    EXPECT_EQ(vistrel::testing::RunProgram({ "ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                  "stream=duration", "-of", "csv=p=0", path.string() },
                  &out),
        0);
    return int(std::stod(out) * 1000 + 1e-6);
}

TEST(FileManagerVideoThumbnails, AVideoShowsItsFrameAtTheMiddleOrAtOneSecond)
{
    ASSERT_TRUE(vistrel::testing::HaveProgram("ffmpeg"));
    ProgramHome home;
    std::filesystem::path const videos = home.Path() / "Videos";
    std::filesystem::create_directories(videos);
    MakeClip(videos / "Short.avi", 0.52, 0.48, 0.52); // 1.52 s: 760 ms is orange
    MakeClip(videos / "Long.avi", 0.8, 0.4, 2.8);     // 4 s: 1000 ms is orange, the middle blue
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    ui::ScriptedRequesters requesters;
    int orange = 0;
    EXPECT_EQ(vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
        vistrel::ShowFolderInFileManager(0, videos.string());
        vistrel::CAppListView* list = vistrel::GetInputFrame(0)->PaneHost()->GetListPane();
        ASSERT_NE(list, nullptr);
        vistrel::FileListModel& model = list->Model();
        ASSERT_EQ(model.rowCount(), 2);
        vistrel::testing::SettleUntil([&] { return model.PendingThumbnails() == 0; }, vistrel::testing::kStateDeadlineMs);
        QApplication::processEvents();
        for (int row = 0; row < model.rowCount(); ++row) {
            QImage const image
                = model.data(model.index(row, 0), Qt::DecorationRole).value<QIcon>().pixmap(model.Cell()).toImage();
            ASSERT_FALSE(image.isNull());
            QColor const middle = image.pixelColor(image.width() / 2, image.height() / 2);
            if (middle.red() > 220 && middle.green() > 140 && middle.green() < 200 && middle.blue() < 60)
                ++orange;
            else
                ADD_FAILURE() << model.data(model.index(row, 0), Qt::DisplayRole).toString().toStdString() << " shows "
                              << middle.name().toStdString();
            const vistrel::ListedItem* item = model.Item(model.index(row, 0));
            EXPECT_EQ(item->Length(), -FfprobeMs(item->GetPath())) << item->GetFileName();
        }
        // A refresh makes new rows; the kept thumbnails bring their
        // lengths along at once.
        list->Location().RefreshList();
        ASSERT_EQ(model.rowCount(), 2);
        EXPECT_EQ(model.PendingThumbnails(), 0);
        for (int row = 0; row < model.rowCount(); ++row) {
            const vistrel::ListedItem* item = model.Item(model.index(row, 0));
            EXPECT_EQ(item->Length(), -FfprobeMs(item->GetPath())) << item->GetFileName() << " after a refresh";
        }
        EXPECT_TRUE(frame.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/file-manager-videos.png"));
    }), 0);
    EXPECT_EQ(orange, 2);
}

} // namespace
