// The file manager as the program starts it: beside the docked monitor,
// bookmark bar left and file list right, its state in the ini file after a
// clean exit, a folder of photos shown as thumbnails, and photos dragged
// from its list onto the storyboard.

#include "controls/tests/SkinTestSupport.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "explorer/FileListLocation.h"
#include "explorer/frame/DirectoryView.h"
#include "explorer/frame/InputFrameWnd.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/AppListView.h"
#include "explorer/list/FileListModel.h"
#include "imaging/PictureProjects.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "platform/win/Profile.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/documents/DocTemplate.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/services/SubsystemServices.h"
#include "shell/tests/FileManagerSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/Settle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QIcon>
#include <QItemSelectionModel>
#include <QListView>
#include <QMimeData>
#include <QUrl>

#include <filesystem>
#include <memory>

namespace {

using vistrel::testing::ProgramHome;

// The default "<missing>" tells a key that is absent from one that is there with an empty value.
// The buffer has room for 299 characters and the closing null.
std::string IniText(const char* section, const char* key)
{
    char buffer[300] = {};
    win::GetPrivateProfileString(section, key, "<missing>", buffer, sizeof buffer,
        vistrel::ProgramIniPath().string().c_str());
    return buffer;
}

TEST(FileManagerProgram, StandsBesideTheMonitorWithBookmarksLeftAndTheListRight)
{
    ProgramHome home;
    ui::ScriptedRequesters requesters;
    // A failed ASSERT inside the lambda leaves the lambda and not the test. The flag is set on its
    // last line, so it shows that the checks ran to their end.
    bool looked = false;
    // The call covers the program's whole life, from the start to the exit code, and the lambda
    // runs in between. What is written at the exit can therefore be checked only after it has
    // returned.
    EXPECT_EQ(vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
        // Lets waiting layout events run before any positions are read.
        QApplication::processEvents();
        vistrel::CInputFrameWnd* manager = vistrel::GetInputFrame(0);
        ASSERT_NE(manager, nullptr);
        EXPECT_TRUE(vistrel::FileManager().Exists());
        EXPECT_TRUE(manager->isVisible());
        EXPECT_EQ(vistrel::GetInputFrame(1), nullptr);
        EXPECT_EQ(vistrel::GetInputFrameIndex(manager), 0);
        vistrel::CResourceDisplay* panes = manager->PaneHost();
        ASSERT_NE(panes, nullptr);
        // qobject_cast gives null for a pane of another class, so these two lines check the kind
        // of each pane and its side at once.
        EXPECT_NE(qobject_cast<vistrel::CDirectoryView*>(panes->Pane(0)), nullptr);
        EXPECT_NE(qobject_cast<vistrel::CAppListView*>(panes->Pane(1)), nullptr);
        // Right of the docked monitor, as high as it, to the client's right edge.
        win::RECT monitor = vistrel::Monitor().CalcDockedMonitorRect();
        ASSERT_GT(monitor.right, monitor.left);
        // The monitor's rectangle counts from the client area, the manager's geometry from the
        // frame around it, so the client's position is added. With monitor.right = 400 and
        // origin.x() = 10 the manager must start at 410.
        QPoint const origin = frame.MdiClient()->pos();
        QRect const placed = manager->geometry();
        EXPECT_EQ(placed.left(), monitor.right + origin.x());
        EXPECT_EQ(placed.top(), monitor.top + origin.y());
        EXPECT_EQ(placed.height(), monitor.bottom - monitor.top);
        // Left plus width is used on purpose: QRect::right() is one less than that and would miss
        // the edge by a pixel.
        EXPECT_EQ(placed.left() + placed.width(), origin.x() + frame.MdiClient()->width());
        looked = true;
    }), 0);
    EXPECT_TRUE(looked);
    // The frame must be gone once the program has ended, or the next run in this process would
    // find an old one.
    EXPECT_EQ(vistrel::GetInputFrame(0), nullptr);
    // The panes are stored by kind: 2 stands for the bookmark bar on the left, 1 for the file list
    // on the right.
    EXPECT_EQ(IniText("Input Section 0", "LeftPane"), "2");
    EXPECT_EQ(IniText("Input Section 0", "RightPane"), "1");
    // The paths depend on the machine, so it is checked only that they were written.
    EXPECT_NE(IniText("Input Section 0", "RightPanePath"), "<missing>");
    EXPECT_NE(IniText("Input Section 0", "LeftPanePath"), "<missing>");
    // The column widths are written even though nobody changed them, unlike the folder views
    // below.
    for (const char* key : vistrel::kColumnWidthKeys)
        EXPECT_NE(IniText("Input Section 0", key), "<missing>") << key;
    // Views that stayed Large icons are not written.
    for (const char* key : vistrel::kFolderViewKeys)
        EXPECT_EQ(IniText("Input Section 0", key), "<missing>") << key;
}

TEST(FileManagerProgram, ShowsAFolderOfPhotosAsThumbnails)
{
    ProgramHome home;
    std::filesystem::path const photos = home.Path() / "Photos";
    std::filesystem::create_directories(photos);
    // Each pair is a file name and the picture that ImageMagick's convert draws for it.
    const char* const kPictures[][2] = { { "Beach.jpg", "gradient:#2F7FE0-#F4D35E" },
        { "Forest.jpg", "gradient:#1B5E20-#A5D6A7" }, { "Sunset.jpg", "gradient:#E5484D-#F9A03F" },
        { "Harbour.jpg", "plasma:#4A9EFF-#1C1D20" }, { "Meadow.jpg", "radial-gradient:#E3B341-#3FB950" },
        { "Snow.jpg", "gradient:#FFFFFF-#9BA1A8" } };
    // The plasma picture is made from random numbers; the fixed seed gives the same one in each
    // run.
    for (const auto& picture : kPictures)
        ASSERT_EQ(vistrel::testing::RunProgram({ "convert", "-seed", "7", "-size", "320x240", picture[1],
                      (photos / picture[0]).string() }), 0);
    // A portrait photo: a red tower on blue, three quarters as wide as high.
    ASSERT_EQ(vistrel::testing::RunProgram({ "convert", "-size", "240x320", "xc:#1C3FA8", "-fill", "#E5484D", "-draw",
                  "rectangle 90,40 150,320", (photos / "Tower.jpg").string() }), 0);
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    ui::ScriptedRequesters requesters;
    int thumbnails = 0;
    EXPECT_EQ(vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
        vistrel::ShowFolderInFileManager(0, photos.string());
        vistrel::CInputFrameWnd* manager = vistrel::GetInputFrame(0);
        ASSERT_NE(manager, nullptr);
        vistrel::CAppListView* list = manager->PaneHost()->GetListPane();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->CurrentFolder().Path(), photos.string());
        // Thumbnails are finished after the folder is already on show. Without this wait the rows
        // could still carry the type pictures, and the count would come out too low.
        vistrel::testing::SettleUntil([&] { return list->Model().PendingThumbnails() == 0; }, vistrel::testing::kStateDeadlineMs);
        QApplication::processEvents();
        vistrel::FileListModel& model = list->Model();
        // The six pictures of the table and the tower.
        ASSERT_EQ(model.rowCount(), 7);
        for (int row = 0; row < model.rowCount(); ++row) {
            QModelIndex const index = model.index(row, 0);
            QIcon const icon = model.data(index, Qt::DecorationRole).value<QIcon>();
            // A thumbnail covers its cell's middle from the top edge down;
            // the type pictures leave the cell's edges transparent.
            QImage const image = icon.pixmap(model.Cell()).toImage();
            // The upright photo passes this test as well: it fills the full height of its cell,
            // and the middle column runs through it.
            if (!image.isNull() && image.pixelColor(image.width() / 2, 0).alpha() == 255)
                ++thumbnails;
            if (model.data(index, Qt::UserRole).toString().endsWith("Tower.jpg")) {
                // The portrait photo keeps its shape: 27 of the cell's 48
                // columns in the middle, the list showing through left and
                // right of it, the tower upright in the photo's middle.
                ASSERT_EQ(image.size(), QSize(48, 36));
                // True where the picture is fully transparent, so that the list's own background
                // is seen there.
                auto fill = [&](int x, int y) { return qAlpha(image.pixel(x, y)) == 0; };
                // The limits leave room for the small shifts of colour that JPEG and the scaling
                // bring. The tower's red has 229 red and 77 blue, the sky 28 red and 168 blue, so
                // both stand well clear of them.
                auto red = [&](int x, int y) { return qRed(image.pixel(x, y)) > 160 && qBlue(image.pixel(x, y)) < 120; };
                auto blue = [&](int x, int y) { return qBlue(image.pixel(x, y)) > 120 && qRed(image.pixel(x, y)) < 80; };
                // A photo of 240 by 320 scaled to 36 rows is 27 columns wide, which leaves about
                // ten and a half columns on either side. Columns 8 and 39 are thus just outside
                // the photo, 12 and 34 just inside.
                for (int y : { 2, 18, 33 }) {
                    EXPECT_TRUE(fill(2, y) && fill(8, y) && fill(39, y) && fill(45, y)) << "beside the photo, row " << y;
                    EXPECT_TRUE(blue(12, y) && blue(34, y)) << "the photo's sky, row " << y;
                }
                // The tower spans 90 to 150 of 240 columns and starts at row 40 of 320. Scaled,
                // that is about column 21 to 27 from row 4.5 down, so column 23 meets the tower at
                // rows 20 and 33 and the sky at row 2.
                EXPECT_TRUE(red(23, 20) && red(23, 33)) << "the tower";
                EXPECT_TRUE(blue(23, 2)) << "the sky over the tower";
            }
        }
        EXPECT_EQ(static_cast<vistrel::CFileManager*>(manager)->PathDisplayText(), photos.string());
        EXPECT_TRUE(frame.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/file-manager-photos.png"));
    }), 0);
    // Counted outside the lambda, the number also shows that the loop over the rows was reached.
    EXPECT_EQ(thumbnails, 7);
}

TEST(FileManagerProgram, PhotosDraggedFromTheListLandOnTheStoryboardInListOrder)
{
    ProgramHome home;
    std::filesystem::path const photos = home.Path() / "Photos";
    std::filesystem::create_directories(photos);
    // Forest.jpg is left out of the drag, so a drop that took the whole folder would be noticed.
    const char* const kPictures[][2] = { { "Beach.jpg", "gradient:#2F7FE0-#F4D35E" },
        { "Forest.jpg", "gradient:#1B5E20-#A5D6A7" }, { "Meadow.jpg", "radial-gradient:#E3B341-#3FB950" } };
    for (const auto& picture : kPictures)
        ASSERT_EQ(vistrel::testing::RunProgram(
                      { "convert", "-size", "320x240", picture[1], (photos / picture[0]).string() }),
            0);
    ui::ScriptedRequesters requesters;
    bool dropped = false;
    EXPECT_EQ(vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame&) {
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr) << "the start gives a new slideshow";
        shell::CRud4View* arranger = vistrel::testing::ArrangerOf(project);
        ASSERT_NE(arranger, nullptr);
        vistrel::ShowFolderInFileManager(0, photos.string());
        vistrel::CInputFrameWnd* manager = vistrel::GetInputFrame(0);
        ASSERT_NE(manager, nullptr);
        vistrel::CAppListView* list = manager->PaneHost()->GetListPane();
        ASSERT_NE(list, nullptr);
        vistrel::FileListModel& model = list->Model();
        // The rows are there as soon as the folder is on show; names and paths do not have to wait
        // for thumbnails.
        ASSERT_EQ(model.rowCount(), 3);

        // The user clicks the meadow, then Ctrl-clicks the beach.
        QAbstractItemView* view = list->ActiveView();
        QModelIndex const beach = model.IndexOfPath((photos / "Beach.jpg").string());
        QModelIndex const meadow = model.IndexOfPath((photos / "Meadow.jpg").string());
        ASSERT_TRUE(beach.isValid() && meadow.isValid());
        EXPECT_TRUE(view->dragEnabled());
        EXPECT_TRUE(model.flags(beach) & Qt::ItemIsDragEnabled);
        // The selection is made against the order of the list, meadow before beach. Only so can
        // the checks below tell the list's order from the order of the clicks.
        view->selectionModel()->select(meadow, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view->selectionModel()->select(beach, QItemSelectionModel::Select | QItemSelectionModel::Rows);

        // What the view's drag would carry: the list's data for the selection.
        EXPECT_TRUE(model.mimeTypes().contains(QStringLiteral("text/uri-list")));
        // The test owns this data, and the three events below just point to it, so it has to
        // outlive the drop.
        std::unique_ptr<QMimeData> data(model.mimeData(view->selectionModel()->selectedIndexes()));
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(data->urls().size(), 2);
        EXPECT_EQ(data->urls()[0].toLocalFile().toStdString(), (photos / "Beach.jpg").string());
        EXPECT_EQ(data->urls()[1].toLocalFile().toStdString(), (photos / "Meadow.jpg").string());

        // Dragged over the storyboard row and dropped there.
        vistrel::SampleInfo* storyboard = vistrel::testing::StoryboardRow(project);
        ASSERT_NE(storyboard, nullptr);
        vistrel::ViewRegion const region = vistrel::TrackViewRegion(storyboard, 0);
        // In a region without width or height the middle would fall on its edge, and the drop
        // would test nothing.
        ASSERT_GT(region.width, 0);
        ASSERT_GT(region.height, 0);
        QPoint const over(region.left + region.width / 2, region.top + region.height / 2);
        // Enter, move and drop are sent in the order of a real drag, and the first two must be
        // accepted before the next one follows.
        QDragEnterEvent enter(over, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(arranger, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDragMoveEvent move(over, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(arranger, &move);
        ASSERT_TRUE(move.isAccepted());
        QDropEvent drop(QPointF(over), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(arranger, &drop);
        EXPECT_TRUE(drop.isAccepted());

        // Two picture objects on the storyboard, the beach first.
        std::vector<const vistrel::PlayListEntry*> placed;
        // The play list also holds automatic markers, which are not objects the user placed. They
        // are skipped, or the count of two would not hold.
        for (vistrel::ListNode* n = vistrel::FirstNode(&storyboard->playList); n; n = vistrel::NextNode(n)) {
            const vistrel::PlayListEntry* entry = vistrel::AsEntry(n);
            if (!(entry->flags & vistrel::kEntryAutoMarker))
                placed.push_back(entry);
        }
        ASSERT_EQ(placed.size(), 2u);
        // rfind with position 0 looks at the start of the name alone, so this is a test for the
        // prefix. Whatever follows "Beach" in the name is left open.
        EXPECT_EQ(std::string(placed[0]->name).rfind("Beach", 0), 0u) << placed[0]->name;
        EXPECT_EQ(std::string(placed[1]->name).rfind("Meadow", 0), 0u) << placed[1]->name;
        for (const vistrel::PlayListEntry* entry : placed)
            EXPECT_TRUE(vistrel::IsPictureProjekt(entry->sourceProjekt)) << entry->name;
        // The end of one object is the start of the next, so there is neither a gap nor an overlap
        // between the slides.
        EXPECT_EQ(placed[1]->start, placed[0]->end) << "the second follows the first";
        dropped = true;
        // The slideshow is left without asking to save it (unanswered, the
        // question would keep the program open).
        project->changeCounter = 0;
    }), 0);
    EXPECT_TRUE(dropped);
}

} // namespace
