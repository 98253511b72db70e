// The bookmark bar of the running file manager: its standard buttons, a
// link made with the folder picker from its context menu, renamed in place
// and pressed with a digit key, a link whose folder has gone disappearing
// when pressed, and the links left in the ini file after the exit.

#include "controls/dialogs/DialogRun.h"
#include "controls/dialogs/DirDialog.h"
#include "controls/dialogs/SmallDialogs.h"
#include "controls/tests/SkinTestSupport.h"
#include "explorer/frame/DirectoryView.h"
#include "explorer/frame/InputFrameWnd.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/AppListView.h"
#include "explorer/tests/EventLoopSupport.h"
#include "explorer/tree/AppTreeView.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "platform/win/Profile.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/FileManagerSupport.h"
#include "shell/tests/PopupMenuSupport.h"
#include "shell/tests/ProgramInProcess.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <filesystem>

namespace {

using vistrel::testing::ChooseFromMenu;
using vistrel::testing::FileManagerIniText;
using vistrel::testing::ProgramHome;

// Tries each height on the bar's vertical centre line until HitTestButton answers `index`, then
// sends a left press with sendEvent, so the bar has handled it by the time this returns. No
// release follows. If no height answers, the test gets a failure that does not stop it, nothing is
// pressed, and the caller goes on with the bar as it was.
void PressBarButton(vistrel::CDirectoryView* bar, int index)
{
    // The middle of button `index`: the bar's hit test answers it.
    for (int y = 0; y < bar->height(); ++y) {
        QPoint const at(bar->width() / 2, y);
        if (bar->HitTestButton(at) != index)
            continue;
        // The scan stops at the topmost row that belongs to the button, and the press goes eight
        // pixels further down: a first hit at y = 40 presses at y = 48. The button must be taller
        // than that for the press to land in it.
        QPoint const middle(at.x(), y + 8);
        QMouseEvent press(QEvent::MouseButtonPress, middle, bar->mapToGlobal(middle), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &press);
        return;
    }
    ADD_FAILURE() << "no button " << index;
}

// The steps build on each other: indexes 0 to 2 stay with the standard buttons, the picked link
// becomes 3 and the Ctrl+Q link 4. Inserting a step that adds or removes a button shifts the
// indexes used after it.
TEST(FileManagerBookmarks, ALinkMadeRenamedAndPressedByItsDigitAndAVanishedOneGoes)
{
    ProgramHome home;
    std::filesystem::path const pictures = home.Path() / "Pictures";
    std::filesystem::path const music = home.Path() / "Music";
    std::filesystem::create_directories(pictures / "Trip");
    std::filesystem::create_directories(music);
    ui::ScriptedRequesters requesters;
    // A failed ASSERT inside the lambda leaves just the lambda, and the program can still end with
    // 0. The flag is set on the lambda's last line, so it also shows that the checks were reached
    // and ran to their end.
    bool looked = false;
    EXPECT_EQ(vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame&) {
        vistrel::CInputFrameWnd* manager = vistrel::GetInputFrame(0);
        ASSERT_NE(manager, nullptr);
        vistrel::CDirectoryView* bar = manager->PaneHost()->GetBookmarkPane();
        vistrel::CAppListView* list = manager->PaneHost()->GetListPane();
        ASSERT_TRUE(bar && list);
        ASSERT_EQ(bar->Buttons().size(), 3u);
        EXPECT_EQ(bar->Buttons()[0].text, "CD-ROM");
        EXPECT_EQ(bar->Buttons()[1].text, "My Projects");
        EXPECT_EQ(bar->Buttons()[2].text, "Borders");

        // Create link: the picker goes to the pictures, the link is named.
        vistrel::CDirDialog::SetRunner([&](vistrel::CDirDialog& picker) {
            // The runner does the user's part in the picker: it types the folder and the name,
            // confirms through OnSelectFolder and hands back the dialog's own result.
            picker.FolderEdit()->setText(QString::fromStdString(pictures.string()));
            // If the name field is not found, the runner still confirms, and the missing name
            // shows up as a wrong button text below instead of a crash here.
            if (auto* name = picker.findChild<QLineEdit*>(QStringLiteral("1284")))
                name->setText(QStringLiteral("Holiday photos"));
            picker.OnSelectFolder();
            return int(picker.result());
        });
        // Four pixels above the bar's lower edge, which has to lie under the last button. The
        // rename check further down uses the same point as a place with no link.
        QPoint const below(bar->width() / 2, bar->height() - 4);
        EXPECT_TRUE(ChooseFromMenu(bar, below, "Create link"));
        // The runner holds references to locals of this test and would answer a later picker as
        // well, so it is taken out as soon as the link is made.
        vistrel::CDirDialog::SetRunner({});
        ASSERT_EQ(bar->Buttons().size(), 4u);
        EXPECT_EQ(bar->Buttons()[3].text, "Holiday photos");
        EXPECT_EQ(bar->Buttons()[3].path, pictures.string());
        EXPECT_EQ(bar->CurrentButton(), 3);
        EXPECT_EQ(list->CurrentFolder().Path(), pictures.string()) << "the new link is pressed";

        // Rename link, in place.
        vistrel::SetDialogRunner([](QDialog& dialog) {
            // A dialog without a line edit is rejected, so a different dialog turning up here is
            // cancelled and not accepted by mistake.
            auto* edit = dialog.findChild<QLineEdit*>();
            if (!edit)
                return int(QDialog::Rejected);
            edit->setText(QStringLiteral("Photos"));
            return int(QDialog::Accepted);
        });
        // A null point is (0, 0), so the loop ends once a point on button 1 has been stored. The
        // four extra pixels move it off the button's upper edge.
        QPoint projects;
        for (int y = 0; y < bar->height() && projects.isNull(); ++y)
            if (bar->HitTestButton(QPoint(bar->width() / 2, y)) == 1)
                projects = QPoint(bar->width() / 2, y + 4);
        EXPECT_TRUE(ChooseFromMenu(bar, projects, "Rename link") == false)
            << "a standard button cannot be renamed";
        // The link is made the current button before both attempts, so the point under the menu is
        // what differs between them: empty bar here, the link itself in the next one.
        PressBarButton(bar, 3);
        EXPECT_TRUE(ChooseFromMenu(bar, below, "Rename link") == false) << "nothing under the point";
        PressBarButton(bar, 3);
        // The menu over the link itself.
        QPoint linkPoint;
        for (int y = 0; y < bar->height() && linkPoint.isNull(); ++y)
            if (bar->HitTestButton(QPoint(bar->width() / 2, y)) == 3)
                linkPoint = QPoint(bar->width() / 2, y + 4);
        EXPECT_TRUE(ChooseFromMenu(bar, linkPoint, "Rename link"));
        vistrel::SetDialogRunner({});
        EXPECT_EQ(bar->Buttons()[3].text, "Photos");

        // A second link by Ctrl+Q in the list; the digit 4 presses the first link.
        list->ListFolder(vistrel::xAppPath(music.string(), 0));
        // The key goes to the list's view and not to the bar, and the new link takes the folder
        // the list shows. That is why Music is listed first.
        QKeyEvent ctrlQ(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
        QCoreApplication::sendEvent(list->ActiveView(), &ctrlQ);
        ASSERT_EQ(bar->Buttons().size(), 5u);
        // Digits count the buttons from 1, the indexes from 0, so the key 4 presses index 3. The
        // list was showing Music, so its return to Pictures comes from this press.
        QKeyEvent four(QEvent::KeyPress, Qt::Key_4, Qt::NoModifier, QStringLiteral("4"));
        QCoreApplication::sendEvent(list->ActiveView(), &four);
        EXPECT_EQ(bar->CurrentButton(), 3);
        EXPECT_EQ(list->CurrentFolder().Path(), pictures.string());

        // The music folder goes; its link goes when pressed.
        std::filesystem::remove_all(music);
        // Index 4 is the Music link. Deleting the folder did not touch the bar; the press is what
        // finds the folder missing and takes the count from five to four.
        PressBarButton(bar, 4);
        EXPECT_EQ(bar->Buttons().size(), 4u);
        looked = true;
    }), 0);
    EXPECT_TRUE(looked);
    // The ini file numbers the user's links from 0 and leaves out the standard buttons, so bar
    // index 3 is stored as number 0. The vanished link would have been number 1.
    EXPECT_EQ(FileManagerIniText("PathName_0"), pictures.string());
    EXPECT_EQ(FileManagerIniText("BtnText_0"), "Photos");
    EXPECT_EQ(FileManagerIniText("PathName_1"), "<missing>");
}

TEST(FileManagerBookmarks, WithTheFolderTreeOnTheLeftTreeAndListFollowEachOther)
{
    ProgramHome home;
    std::filesystem::path const pictures = home.Path() / "Pictures";
    std::filesystem::create_directories(pictures / "Trip");
    std::filesystem::create_directories(pictures / "Alps");
    std::string const ini = vistrel::ProgramIniPath().string();
    // Both values must be in the ini file before the program starts. With LeftPane at 0 the left
    // side holds the folder tree and there is no bookmark pane; RightPanePath sets the folder the
    // list opens with.
    ASSERT_TRUE(win::WritePrivateProfileString("Input Section 0", "LeftPane", "0", ini.c_str()));
    ASSERT_TRUE(win::WritePrivateProfileString("Input Section 0", "RightPanePath", pictures.string().c_str(), ini.c_str()));
    ui::ScriptedRequesters requesters;
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    bool looked = false;
    EXPECT_EQ(vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
        vistrel::CResourceDisplay* panes = vistrel::GetInputFrame(0)->PaneHost();
        vistrel::CAppTreeView* tree = panes->GetTreePane();
        vistrel::CAppListView* list = panes->GetListPane();
        ASSERT_TRUE(tree && list);
        EXPECT_EQ(panes->GetBookmarkPane(), nullptr);
        EXPECT_EQ(list->CurrentFolder().Path(), pictures.string());
        EXPECT_EQ(tree->GetCurrentLocation().Path(), pictures.string()) << "the tree opens down to the list's folder";

        // The user opens Pictures by its branch mark and clicks Trip: the list shows it.
        // The tree lays its items out on its next pass of the event loop; the
        // user sees them laid out.
        tree->scrollToItem(tree->currentItem());
        EXPECT_TRUE(vistrel::WaitUntil(
            [&] {
                // The rectangle is empty until the item has been laid out, and its centre must
                // also be inside the viewport, because the clicks below are computed from it.
                QRect const laidOut = tree->visualItemRect(tree->currentItem());
                return !laidOut.isEmpty() && tree->viewport()->rect().contains(laidOut.center());
            },
            vistrel::testing::kStateDeadlineMs))
            << "the tree never laid its items out";
        QRect const mark = tree->visualItemRect(tree->currentItem());
        // The branch mark lies in the indentation to the left of the item's rectangle. With a left
        // edge of 40 and an indentation of 20, the press goes to x = 30.
        QPoint const branch(mark.left() - tree->indentation() / 2, mark.center().y());
        QMouseEvent open(QEvent::MouseButtonPress, branch, tree->viewport()->mapToGlobal(branch), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &open);
        EXPECT_TRUE(tree->currentItem()->isExpanded());
        // Pictures has two subfolders, so Trip is looked up by its text and the test does not
        // depend on how the tree sorts them.
        QTreeWidgetItem* trip = nullptr;
        for (int i = 0; i < tree->currentItem()->childCount(); ++i)
            if (tree->currentItem()->child(i)->text(0) == QStringLiteral("Trip"))
                trip = tree->currentItem()->child(i);
        ASSERT_NE(trip, nullptr);
        // Taken after the branch was opened, since a child of a closed item has no rectangle to
        // click.
        QRect const r = tree->visualItemRect(trip);
        QMouseEvent press(QEvent::MouseButtonPress, r.center(), tree->viewport()->mapToGlobal(r.center()),
            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &press);
        // The list follows once the selection settled (250 ms after the
        // click; a loaded machine may take much longer to get there).
        EXPECT_TRUE(vistrel::WaitUntil([&] { return !tree->SelectionPending(); }, vistrel::testing::kStateDeadlineMs));
        EXPECT_EQ(list->CurrentFolder().Path(), (pictures / "Trip").string());
        EXPECT_TRUE(frame.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/file-manager-folder-tree.png"));

        // Backspace in the list: the tree follows up.
        QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        // In this direction there is no wait: the tree must already stand on Pictures when the key
        // has been handled.
        QCoreApplication::sendEvent(list->ActiveView(), &back);
        EXPECT_EQ(list->CurrentFolder().Path(), pictures.string());
        EXPECT_EQ(tree->GetCurrentLocation().Path(), pictures.string());
        looked = true;
    }), 0);
    EXPECT_TRUE(looked);
    // The test never wrote LeftPanePath, so its value comes from the program. It is the folder the
    // tree stood on last, not Trip, which it passed through.
    EXPECT_EQ(FileManagerIniText("LeftPane"), "0");
    EXPECT_EQ(FileManagerIniText("LeftPanePath"), pictures.string());
}

} // namespace
