// Fifty photos selected in the file manager with a click on the first and
// Shift+End, most of them out of view, dragged from the last row onto the
// storyboard of a fresh program: every one of them becomes a slide, in the
// list's order, whatever the list shows when the drop comes; a dragged file
// that cannot go in is named in a message.

#include "controls/tests/SkinTestSupport.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "explorer/FileListLocation.h"
#include "explorer/list/AppListView.h"
#include "explorer/list/FileListModel.h"
#include "platform/testing/Deadline.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/FileManagerSupport.h"
#include "shell/tests/NothingToSave.h"
#include "shell/tests/Settle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMimeData>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace vistrel::testing;

constexpr int kLongSelection = 50;

// `count` photos "Photo01.jpg"... in `folder`: one made by ImageMagick, the
// others copies of it under their own names.
std::vector<std::string> MakeManyPhotos(const fs::path& folder, int count)
{
    fs::create_directories(folder);
    std::vector<std::string> photos;
    for (int i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Photo%02d.jpg", i);
        photos.push_back((folder / name).string());
        if (i == 1)
            EXPECT_EQ(RunProgram({ "convert", "-size", "320x240", "gradient:#2F7FE0-#F4D35E", photos.back() }), 0);
        else
            fs::copy_file(photos.front(), photos.back());
    }
    return photos;
}

// The names of the slides of the storyboard row, in order.
std::vector<std::string> SlideNamesOf(vistrel::ProjektInfo* project)
{
    std::vector<std::string> names;
    for (vistrel::PlayListEntry* e : TrackObjects(StoryboardRow(project)))
        names.push_back(e->name);
    return names;
}

// The list's drag of its selection, begun on the last selected row: what
// the view hands the drag.
std::unique_ptr<QMimeData> DragOfSelection(vistrel::CAppListView& list)
{
    QAbstractItemView* view = list.ActiveView();
    return std::unique_ptr<QMimeData>(view->model()->mimeData(view->selectionModel()->selectedIndexes()));
}

bool DropOn(QWidget* target, QMimeData* data)
{
    QPoint const at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return enter.isAccepted() && drop.isAccepted();
}

// Selects every row from the first with a click and Shift+End, as a hand
// does; the list shows only some of them.
void SelectAllWithShiftEnd(vistrel::CAppListView& list, int rows)
{
    ASSERT_TRUE(SettleUntil([&] { return list.Model().rowCount() == rows; }, vistrel::testing::kStateDeadlineMs));
    QAbstractItemView* view = list.ActiveView();
    ClickRow(view, list.Model().index(0, 0));
    list.StopAllPreviews();
    PressKey(view, Qt::Key_End, Qt::ShiftModifier);
    QApplication::processEvents();
    QModelIndex const last = list.Model().index(rows - 1, 0);
    EXPECT_FALSE(view->viewport()->rect().contains(view->visualRect(list.Model().index(rows / 2, 0))))
        << "the middle of the selection is out of view";
    EXPECT_TRUE(view->viewport()->rect().intersects(view->visualRect(last))) << "the last row is in view";
    EXPECT_EQ(list.SelectedPaths().size(), size_t(rows)) << "Shift+End selects to the last row";
}

TEST(FileManagerLongSelection, FiftyPhotosSelectedWithShiftEndAllBecomeSlides)
{
    ProgramHome home;
    fs::path const folder = home.Path() / "Holiday";
    std::vector<std::string> const photos = MakeManyPhotos(folder, kLongSelection);
    std::vector<std::string> expected;
    for (const std::string& photo : photos)
        expected.push_back(fs::path(photo).filename().string());
    ui::ScriptedRequesters requesters;
    WithFileListAt(folder, [&](vistrel::CMainFrame&, vistrel::CAppListView& list) {
        NothingToSave forget;
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        ASSERT_NO_FATAL_FAILURE(SelectAllWithShiftEnd(list, kLongSelection));
        std::unique_ptr<QMimeData> drag = DragOfSelection(list);
        ASSERT_NE(drag, nullptr);
        ASSERT_TRUE(DropOn(ArrangerOf(project), drag.get()));
        EXPECT_EQ(SlideNamesOf(project), expected);
    });
    ExpectNoMessages(requesters);
}

// While the photos are dragged the list changes under the drag: a file
// comes into the folder and the list is filled again, then it shows
// another folder; a photo that can no longer be read cannot go in. Every
// other dragged photo still goes in, and a message names the one that did
// not.
TEST(FileManagerLongSelection, ADropTakesEveryDraggedFileAndNamesThoseItCannotTake)
{
    ProgramHome home;
    fs::path const folder = home.Path() / "Holiday";
    std::vector<std::string> const photos = MakeManyPhotos(folder, kLongSelection);
    ui::ScriptedRequesters requesters;
    WithFileListAt(folder, [&](vistrel::CMainFrame&, vistrel::CAppListView& list) {
        NothingToSave forget;
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        ASSERT_NO_FATAL_FAILURE(SelectAllWithShiftEnd(list, kLongSelection));
        std::unique_ptr<QMimeData> drag = DragOfSelection(list);
        ASSERT_NE(drag, nullptr);

        // The folder changes under the drag: a photo is replaced by a file
        // that is no picture, another one comes in, and the list is filled
        // again from the folder's first rows on.
        { std::ofstream(photos[30], std::ios::trunc) << "no picture"; }
        fs::copy_file(photos[0], folder / "Photo51.jpg");
        list.Location().RefreshList();
        fs::create_directories(home.Path() / "Elsewhere");
        vistrel::ShowFolderInFileManager(0, (home.Path() / "Elsewhere").string());
        ASSERT_TRUE(SettleUntil([&] { return list.Model().rowCount() == 0; }, vistrel::testing::kStateDeadlineMs));
        ASSERT_TRUE(DropOn(ArrangerOf(project), drag.get()));
        std::vector<std::string> expected;
        for (size_t i = 0; i < photos.size(); ++i)
            if (i != 30)
                expected.push_back(fs::path(photos[i]).filename().string());
        EXPECT_EQ(SlideNamesOf(project), expected);
    });
    bool named = false;
    for (const ui::ShownRequest& shown : requesters.Shown())
        named = named || shown.text.find("Photo31.jpg") != std::string::npos;
    EXPECT_TRUE(named) << "a message names the photo that did not go in (" << requesters.Shown().size()
                       << " shown)";
}

} // namespace
