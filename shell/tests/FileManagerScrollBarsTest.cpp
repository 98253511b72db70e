// The file manager's skinned scroll bars in the running program: the file
// list's own bars stay hidden, the frame's right bar (and in List view its
// bottom bar) show where the rows stand; dragging a bar, clicking its page
// buttons and the wheel move the rows, and moving the rows by keys moves
// the bar. The folder tree in the left pane drives the left bar the same
// way.

#include "controls/QV_Fader.h"
#include "controls/tests/SkinTestSupport.h"
#include "controls/QV_UniButton.h"
#include "explorer/frame/DirectoryView.h"
#include "explorer/frame/InputFrameWnd.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/AppListView.h"
#include "explorer/tree/AppTreeView.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "platform/win/Profile.h"
#include "shell/arranger/tests/ViewMouse.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/FileManagerSupport.h"
#include "shell/tests/ProgramInProcess.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QListView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeView>
#include <QWheelEvent>

#include <cstdio>
#include <filesystem>

namespace {

using vistrel::testing::ExpectNoMessages;
using vistrel::testing::PressKey;
using vistrel::testing::ProgramHome;
using vistrel::testing::WithFileListAt;

// A folder of `count` sub-folders ("Album 001" ...).
std::filesystem::path MakeLongFolder(const std::filesystem::path& folder, int count)
{
    for (int i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Album %03d", i);
        std::filesystem::create_directories(folder / name);
    }
    return folder;
}

void HandlePendingEvents()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

using vistrel::testing::LeftButtonMouse;

// The user grabs the thumb of `bar` and drags it by `dy` pixels.
void DragThumb(vistrel::QV_Fader* bar, int dx, int dy)
{
    win::RECT const t = bar->ThumbRect();
    QPoint const from((t.left + t.right) / 2, (t.top + t.bottom) / 2);
    LeftButtonMouse(bar, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        LeftButtonMouse(bar, QEvent::MouseMove, from + QPoint(dx * step / 4, dy * step / 4), Qt::LeftButton);
    LeftButtonMouse(bar, QEvent::MouseButtonRelease, from + QPoint(dx, dy), Qt::NoButton);
    HandlePendingEvents();
}

void ClickUniButton(vistrel::QV_UniButton* button)
{
    QPoint const centre(button->width() / 2, button->height() / 2);
    LeftButtonMouse(button, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    LeftButtonMouse(button, QEvent::MouseButtonRelease, centre, Qt::NoButton);
    HandlePendingEvents();
}

void WheelOn(QWidget* target, int delta)
{
    QPoint const at(target->width() / 2, target->height() / 2);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
    HandlePendingEvents();
}

int FirstVisibleRow(QAbstractItemView* view) { return view->indexAt(QPoint(4, 4)).row(); }

TEST(FileManagerScrollBars, TheRightBarFollowsAndMovesTheDetailsRows)
{
    ProgramHome home;
    std::filesystem::path const albums = MakeLongFolder(home.Path() / "Albums", 150);
    ui::ScriptedRequesters requesters;
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    WithFileListAt(albums, [&](vistrel::CMainFrame& frame, vistrel::CAppListView& list) {
        vistrel::CInputFrameWnd* manager = vistrel::GetInputFrame(0);
        ASSERT_TRUE(manager->HasScrollControls());
        list.OnCommand(vistrel::CAppListView::kDetailsCommand);
        HandlePendingEvents();
        QTreeView* rows = list.DetailsView();
        ASSERT_EQ(list.ActiveView(), rows);
        EXPECT_FALSE(rows->verticalScrollBar()->isVisible()) << "the list's own bar stays hidden";
        vistrel::QV_Fader* bar = manager->ScrollBar(1);
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->isVisible());
        EXPECT_GE(bar->width(), 9);
        // The bar lies on the right edge, beside the list.
        QRect const listArea(list.mapTo(manager, QPoint(0, 0)), list.size());
        EXPECT_GE(bar->geometry().left(), listArea.right());
        EXPECT_LE(bar->geometry().right(), manager->width());

        // The range is what the rows can scroll; the top is the bar's maximum.
        int const range = rows->verticalScrollBar()->maximum();
        ASSERT_GT(range, 100);
        EXPECT_EQ(bar->GetRangeMax(), range);
        EXPECT_EQ(bar->GetPos(), range);
        EXPECT_EQ(FirstVisibleRow(rows), 0);
        int const thumb = bar->ThumbRect().bottom - bar->ThumbRect().top;
        EXPECT_LT(thumb, bar->height() / 2) << "a short thumb for a long list";
        EXPECT_TRUE(frame.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/file-manager-scroll-bars.png"));

        // Dragging the thumb down scrolls the rows down, as far as the bar says.
        DragThumb(bar, 0, 60);
        EXPECT_LT(bar->GetPos(), range);
        EXPECT_GT(FirstVisibleRow(rows), 0);
        EXPECT_EQ(FirstVisibleRow(rows), range - bar->GetPos());

        // The down button steps one row, the up button one back.
        int const before = FirstVisibleRow(rows);
        ClickUniButton(manager->PageButton(3));
        EXPECT_EQ(FirstVisibleRow(rows), before + 1);
        ClickUniButton(manager->PageButton(2));
        ClickUniButton(manager->PageButton(2));
        EXPECT_EQ(FirstVisibleRow(rows), before - 1);

        // The wheel makes three steps.
        WheelOn(rows->viewport(), -120);
        EXPECT_EQ(FirstVisibleRow(rows), before + 2);
        EXPECT_EQ(bar->GetPos(), range - (before + 2));

        // Keys move the rows, and the bar goes with them: back to the top
        // by the up button, then the arrow key walks down the rows.
        for (int i = 0; i < range; ++i)
            manager->PageStep(vistrel::kFirstPageCommand + 2);
        HandlePendingEvents();
        ASSERT_EQ(FirstVisibleRow(rows), 0);
        rows->setCurrentIndex(rows->model()->index(0, 0));
        for (int i = 0; i < 80; ++i)
            PressKey(rows, Qt::Key_Down);
        HandlePendingEvents();
        EXPECT_GT(FirstVisibleRow(rows), 0);
        EXPECT_EQ(bar->GetPos(), range - FirstVisibleRow(rows));
    });
    ExpectNoMessages(requesters);
}

TEST(FileManagerScrollBars, InListViewTheBottomBarMovesTheColumns)
{
    ProgramHome home;
    std::filesystem::path const albums = MakeLongFolder(home.Path() / "Albums", 300);
    ui::ScriptedRequesters requesters;
    WithFileListAt(albums, [&](vistrel::CMainFrame&, vistrel::CAppListView& list) {
        vistrel::CInputFrameWnd* manager = vistrel::GetInputFrame(0);
        list.OnCommand(vistrel::CAppListView::kListCommand);
        HandlePendingEvents();
        QListView* rows = list.IconView();
        ASSERT_EQ(list.ActiveView(), rows);
        vistrel::QV_Fader* bar = manager->ScrollBar(0);
        ASSERT_NE(bar, nullptr);
        int const range = rows->horizontalScrollBar()->maximum();
        ASSERT_GT(range, 0);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_TRUE(manager->PageButton(0)->isVisible() && manager->PageButton(1)->isVisible());
        EXPECT_EQ(bar->GetRangeMax(), range);
        EXPECT_EQ(bar->GetPos(), 0);
        EXPECT_EQ(manager->ScrollBar(1)->GetRangeMax(), 0) << "List view does not scroll vertically";
        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        EXPECT_TRUE(manager->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/file-manager-list-view-scroll-bar.png"));

        // A click on the right button moves the columns one step.
        ClickUniButton(manager->PageButton(1));
        EXPECT_EQ(rows->horizontalScrollBar()->value(), 1);
        // Dragging the thumb to the right end shows the last columns.
        DragThumb(bar, bar->width(), 0);
        EXPECT_EQ(bar->GetPos(), range);
        EXPECT_EQ(rows->horizontalScrollBar()->value(), range);
        // The wheel towards the user goes back three steps.
        WheelOn(rows->viewport(), 120);
        EXPECT_EQ(rows->horizontalScrollBar()->value(), range - 3);
        EXPECT_EQ(bar->GetPos(), range - 3);

        // Details view has no horizontal bar.
        list.OnCommand(vistrel::CAppListView::kDetailsCommand);
        HandlePendingEvents();
        EXPECT_FALSE(bar->isVisible());
        EXPECT_FALSE(manager->PageButton(0)->isVisible());
    });
    ExpectNoMessages(requesters);
}

TEST(FileManagerScrollBars, TheFolderTreeDrivesTheLeftBar)
{
    ProgramHome home;
    std::filesystem::path const albums = MakeLongFolder(home.Path() / "Albums", 120);
    std::string const ini = vistrel::ProgramIniPath().string();
    ASSERT_TRUE(win::WritePrivateProfileString("Input Section 0", "LeftPane", "0", ini.c_str()));
    ASSERT_TRUE(win::WritePrivateProfileString("Input Section 0", "RightPanePath", albums.string().c_str(), ini.c_str()));
    ui::ScriptedRequesters requesters;
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    bool looked = false;
    EXPECT_EQ(vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
        vistrel::CInputFrameWnd* manager = vistrel::GetInputFrame(0);
        vistrel::CAppTreeView* tree = manager->PaneHost()->GetTreePane();
        ASSERT_NE(tree, nullptr);
        // The user opens the albums folder: far more folders than fit.
        tree->currentItem()->setExpanded(true);
        HandlePendingEvents();
        EXPECT_FALSE(tree->verticalScrollBar()->isVisible());
        vistrel::QV_Fader* bar = manager->ScrollBar(3);
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_GE(bar->width(), 9);
        EXPECT_LE(bar->geometry().right(), tree->mapTo(manager, QPoint(0, 0)).x());
        int const range = tree->verticalScrollBar()->maximum();
        ASSERT_GT(range, 50);
        EXPECT_EQ(bar->GetRangeMax(), range);
        // The tree shows its selected folder: the bar stands where the rows do.
        int const shown = tree->verticalScrollBar()->value();
        EXPECT_EQ(bar->GetPos(), range - shown);

        // The wheel over the tree steps the left bar three times, the tree
        // follows. (Other programs may add folders beside the home folder
        // meanwhile: the range is read again where it is compared.)
        auto rows = [&] { return tree->verticalScrollBar()->maximum(); };
        tree->verticalScrollBar()->setValue(0);
        HandlePendingEvents();
        EXPECT_EQ(bar->GetPos(), rows()) << "the rows moved: the bar followed";
        WheelOn(tree->viewport(), -120);
        EXPECT_EQ(tree->verticalScrollBar()->value(), 3);
        EXPECT_EQ(bar->GetPos(), rows() - 3);
        WheelOn(tree->viewport(), 120);
        EXPECT_EQ(tree->verticalScrollBar()->value(), 0);

        // Dragging the left bar's thumb down scrolls the tree.
        DragThumb(bar, 0, 80);
        EXPECT_GT(tree->verticalScrollBar()->value(), 0);
        EXPECT_EQ(tree->verticalScrollBar()->value(), rows() - bar->GetPos());
        // Its down button steps one folder.
        int const before = tree->verticalScrollBar()->value();
        ClickUniButton(manager->PageButton(7));
        EXPECT_EQ(tree->verticalScrollBar()->value(), before + 1);
        EXPECT_TRUE(frame.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/file-manager-tree-scroll-bar.png"));
        looked = true;
    }), 0);
    EXPECT_TRUE(looked);
    ExpectNoMessages(requesters);
}

TEST(FileManagerScrollBars, ABookmarkBarTallerThanItsPaneShowsTheLeftBar)
{
    ProgramHome home;
    std::filesystem::path const albums = MakeLongFolder(home.Path() / "Albums", 30);
    std::string const ini = vistrel::ProgramIniPath().string();
    for (int i = 0; i < 30; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Album %03d", i + 1);
        std::string const key = std::to_string(i);
        ASSERT_TRUE(win::WritePrivateProfileString("Input Section 0", ("PathName_" + key).c_str(),
            (albums / name).string().c_str(), ini.c_str()));
        ASSERT_TRUE(win::WritePrivateProfileString("Input Section 0", ("BtnText_" + key).c_str(), name, ini.c_str()));
    }
    ui::ScriptedRequesters requesters;
    bool looked = false;
    EXPECT_EQ(vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame&) {
        HandlePendingEvents();
        vistrel::CInputFrameWnd* manager = vistrel::GetInputFrame(0);
        vistrel::CDirectoryView* bookmarks = manager->PaneHost()->GetBookmarkPane();
        ASSERT_NE(bookmarks, nullptr);
        ASSERT_GE(bookmarks->Buttons().size(), 30u);
        vistrel::QV_Fader* bar = manager->ScrollBar(3);
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible() && manager->PageButton(6)->isVisible() && manager->PageButton(7)->isVisible());
        int const range = bar->GetRangeMax();
        ASSERT_GT(range, 0);
        EXPECT_EQ(bar->GetPos(), range - bookmarks->ScrollOffset());
        // The wheel scrolls the buttons by three steps of the bar.
        int const step = bar->GetPageSize();
        WheelOn(bookmarks, -120);
        EXPECT_EQ(bookmarks->ScrollOffset(), std::min(range, 3 * step));
        EXPECT_EQ(bar->GetPos(), range - bookmarks->ScrollOffset());
        // Dragging the thumb to the bottom shows the last buttons.
        DragThumb(bar, 0, bar->height());
        EXPECT_EQ(bar->GetPos(), 0);
        EXPECT_EQ(bookmarks->ScrollOffset(), range);
        looked = true;
    }), 0);
    EXPECT_TRUE(looked);
    ExpectNoMessages(requesters);
}

TEST(FileManagerScrollBars, ABookmarkBarThatFitsItsPaneHidesTheLeftBar)
{
    ProgramHome home;
    ui::ScriptedRequesters requesters;
    bool looked = false;
    EXPECT_EQ(vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame&) {
        HandlePendingEvents();
        vistrel::CInputFrameWnd* manager = vistrel::GetInputFrame(0);
        vistrel::CDirectoryView* bookmarks = manager->PaneHost()->GetBookmarkPane();
        ASSERT_NE(bookmarks, nullptr);
        ASSERT_FALSE(bookmarks->Buttons().empty()) << "the shipped links";
        vistrel::QV_Fader* bar = manager->ScrollBar(3);
        ASSERT_NE(bar, nullptr);
        EXPECT_FALSE(bar->isVisible()) << "nothing to scroll";
        EXPECT_FALSE(manager->PageButton(6)->isVisible());
        EXPECT_FALSE(manager->PageButton(7)->isVisible());
        looked = true;
    }), 0);
    EXPECT_TRUE(looked);
    ExpectNoMessages(requesters);
}
} // namespace
