// The file list's context menu in the running program: the views it
// chooses are remembered per special folder (the borders folder keeps its
// own), written to the ini file at the exit; Copy and Paste copy a photo
// into another folder and Del deletes it after the user said yes.

#include "controls/dialogs/WaveInfoDialog.h"
#include "controls/tests/SkinTestSupport.h"
#include "engine/core/ProgramSettings.h"
#include "explorer/frame/InputFrameWnd.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/AppListView.h"
#include "explorer/list/FileListModel.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/Requesters.h"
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
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <filesystem>
#include <functional>

namespace {

using vistrel::testing::ChooseFromMenu;
using vistrel::testing::ClickRow;
using vistrel::testing::FileManagerIniText;
using vistrel::testing::MakeGoldBorder;
using vistrel::testing::MakeGradientPhotos;
using vistrel::testing::ProgramHome;
using vistrel::testing::WithFileListAt;

// The point lies five pixels in from the bottom right corner of the viewport. The tests that click
// here keep at most one file in the folder on show, so no item reaches that far. The size is read
// at the moment of the call, so ask again after the view or its size has changed.
QPoint EmptyArea(QAbstractItemView* view)
{
    return QPoint(view->viewport()->width() - 5, view->viewport()->height() - 5);
}

TEST(FileManagerMenus, ViewsChosenInTheMenuAreRememberedPerSpecialFolder)
{
    ProgramHome home;
    std::filesystem::path const photos = home.Path() / "Photos";
    ASSERT_NO_FATAL_FAILURE(MakeGradientPhotos(photos, { "Beach.jpg" }));
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    ui::ScriptedRequesters requesters;
    WithFileListAt(photos, [&](vistrel::CMainFrame& frame, vistrel::CAppListView& list) {
        // The borders folder is recognised by this setting, so the test must use the program's own
        // path and not one it made up.
        std::filesystem::path const borders = vistrel::Settings().BorderDirectory;
        ASSERT_FALSE(borders.empty());
        ASSERT_NO_FATAL_FAILURE(MakeGoldBorder(borders));
        ASSERT_EQ(list.ViewMode(), vistrel::ViewLargeIcons);
        bool shot = false;
        // The function handed over last runs while the menu stands open. If the menu never came
        // up, shot would stay false, so the check below covers the menu as well as the saved
        // picture.
        EXPECT_TRUE(ChooseFromMenu(list.ActiveView(), EmptyArea(list.ActiveView()), "Details", [&](QMenu& menu) {
            // The menu over the program, for a look at it.
            QImage image = frame.grab().toImage();
            QPainter painter(&image);
            // The menu is a window of its own and is missing from the frame's grab. Its top left
            // corner goes through screen coordinates into the frame's, so the picture shows it
            // where the user sees it.
            painter.drawPixmap(frame.mapFromGlobal(menu.mapToGlobal(QPoint(0, 0))), menu.grab());
            // The painting has to end before the image is saved.
            painter.end();
            shot = image.save(QString(VISTREL_SCREENSHOT_DIR) + "/file-manager-context-menu.png");
        }));
        EXPECT_TRUE(shot);
        EXPECT_EQ(list.ViewMode(), vistrel::ViewDetails);

        // The borders folder keeps its own view: Large icons until List is chosen there.
        vistrel::ShowFolderInFileManager(0, borders.string());
        EXPECT_EQ(list.ViewMode(), vistrel::ViewLargeIcons);
        // The index is looked up after the change of folder, because it belongs to the rows now on
        // show. This time the menu is opened on a file, which shows that the views are offered
        // there too.
        QModelIndex const gold = list.Model().IndexOfPath((borders / "Gold.jpg").string());
        ASSERT_TRUE(gold.isValid());
        EXPECT_TRUE(ChooseFromMenu(list.ActiveView(), list.ActiveView()->visualRect(gold).center(), "List"));
        EXPECT_EQ(list.ViewMode(), vistrel::ViewList);
        // Going back and forth once more shows that neither choice overwrote the other: Details
        // for the photos, List for the borders.
        vistrel::ShowFolderInFileManager(0, photos.string());
        EXPECT_EQ(list.ViewMode(), vistrel::ViewDetails);
        vistrel::ShowFolderInFileManager(0, borders.string());
        EXPECT_EQ(list.ViewMode(), vistrel::ViewList);
    });
    // The file is read after the program has ended. Details, chosen in an ordinary folder, is
    // stored as 0 under the default view, and List as 2 under the borders folder's key. The AFX
    // folder was not visited, so its key is absent.
    EXPECT_EQ(FileManagerIniText("Default View"), "0");
    EXPECT_EQ(FileManagerIniText("View for Border Directory"), "2");
    EXPECT_EQ(FileManagerIniText("View for AFX Directory"), "<missing>");
}

// The main window's own view commands (List, Details, Large icons) reach
// the open file list.
TEST(FileManagerMenus, TheMainWindowsViewCommandsReachTheFileList)
{
    ProgramHome home;
    std::filesystem::path const photos = home.Path() / "Photos";
    ASSERT_NO_FATAL_FAILURE(MakeGradientPhotos(photos, { "Beach.jpg" }));
    ui::ScriptedRequesters requesters;
    WithFileListAt(photos, [&](vistrel::CMainFrame& frame, vistrel::CAppListView& list) {
        ASSERT_EQ(list.ViewMode(), vistrel::ViewLargeIcons);
        // The list starts with Large icons, so that command comes last. In this order each of the
        // three commands has to change the view, and none can pass by leaving it as it was.
        EXPECT_TRUE(frame.OnCmdMsg(33532, 0));
        EXPECT_EQ(list.ViewMode(), vistrel::ViewDetails);
        EXPECT_TRUE(frame.OnCmdMsg(33534, 0));
        EXPECT_EQ(list.ViewMode(), vistrel::ViewList);
        EXPECT_TRUE(frame.OnCmdMsg(33531, 0));
        EXPECT_EQ(list.ViewMode(), vistrel::ViewLargeIcons);
    });
    vistrel::testing::ExpectNoMessages(requesters);
}

TEST(FileManagerMenus, CopyAndPasteCopyAPhotoAndDelDeletesItAfterAYes)
{
    ProgramHome home;
    std::filesystem::path const photos = home.Path() / "Photos";
    std::filesystem::path const album = home.Path() / "Album";
    std::filesystem::create_directories(album);
    ASSERT_NO_FATAL_FAILURE(MakeGradientPhotos(photos, { "Beach.jpg" }));
    ui::ScriptedRequesters requesters;
    WithFileListAt(photos, [&](vistrel::CMainFrame&, vistrel::CAppListView& list) {
        QModelIndex const beach = list.Model().IndexOfPath((photos / "Beach.jpg").string());
        // The photo is selected first, so the refusal below cannot come from a photo that was
        // never picked.
        ClickRow(list.ActiveView(), beach);
        // No copy on the empty area.
        EXPECT_FALSE(ChooseFromMenu(list.ActiveView(), EmptyArea(list.ActiveView()), "Copy"));
        EXPECT_TRUE(ChooseFromMenu(list.ActiveView(), list.ActiveView()->visualRect(beach).center(), "Copy"));
        vistrel::ShowFolderInFileManager(0, album.string());
        // Paste takes the folder on show as its target, so the list must have moved to the album
        // before the menu is opened.
        EXPECT_TRUE(ChooseFromMenu(list.ActiveView(), EmptyArea(list.ActiveView()), "Paste"));
        ASSERT_TRUE(std::filesystem::exists(album / "Beach.jpg"));
        // cmp returns 0 only for files that are equal byte by byte. The next check makes sure that
        // the photo was copied and not moved.
        EXPECT_EQ(vistrel::testing::RunProgram({ "cmp", (photos / "Beach.jpg").string(), (album / "Beach.jpg").string() }), 0);
        EXPECT_TRUE(std::filesystem::exists(photos / "Beach.jpg"));

        // Nothing waits for the list here: the pasted file must have its row by the time the menu
        // helper returns.
        QModelIndex const copy = list.Model().IndexOfPath((album / "Beach.jpg").string());
        ASSERT_TRUE(copy.isValid());
        ClickRow(list.ActiveView(), copy);
        // The answer is queued before the key, because sendEvent returns only after the key was
        // handled, question included. No comes first, as it leaves the file and its row in place
        // for the second try.
        requesters.QueueBoxAnswer(ui::IDNO);
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(list.ActiveView(), &del);
        EXPECT_TRUE(std::filesystem::exists(album / "Beach.jpg")) << "the user said no";
        requesters.QueueBoxAnswer(ui::IDYES);
        QCoreApplication::sendEvent(list.ActiveView(), &del);
        EXPECT_FALSE(std::filesystem::exists(album / "Beach.jpg"));
        EXPECT_FALSE(list.Model().IndexOfPath((album / "Beach.jpg").string()).isValid());
    });
}

TEST(FileManagerMenus, PropertiesShowASoundsLengthAndAPhotosSize)
{
    ProgramHome home;
    std::filesystem::path const media = home.Path() / "Media";
    std::filesystem::create_directories(media);
    std::string const song = (media / "Song.wav").string();
    std::string const photo = (media / "Beach.jpg").string();
    // The tone is 1.5 seconds long, 72000 samples per channel at 48000 Hz, which the dialog has to
    // show as "1.500 sec.".
    ASSERT_EQ(vistrel::testing::RunProgram(
                  { "sox", "-n", "-r", "48000", "-c", "2", "-b", "16", song, "synth", "1.5", "sine", "440" }),
        0);
    ASSERT_NO_FATAL_FAILURE(MakeGradientPhotos(media, { "Beach.jpg" }));
    ui::ScriptedRequesters requesters;
    std::string shownLength;
    // The runner takes the place of showing the dialog: it reads the label named 930 and returns
    // at once, so nothing waits for a user.
    vistrel::SetWaveInfoRunner([&](vistrel::CWaveInfo& dialog) {
        if (auto* length = dialog.findChild<QLabel*>(QStringLiteral("930")))
            shownLength = length->text().toStdString();
        return int(QDialog::Accepted);
    });
    WithFileListAt(media, [&](vistrel::CMainFrame&, vistrel::CAppListView& list) {
        QAbstractItemView* view = list.ActiveView();
        QModelIndex const songRow = list.Model().IndexOfPath(song);
        QModelIndex const photoRow = list.Model().IndexOfPath(photo);
        ASSERT_TRUE(songRow.isValid() && photoRow.isValid());
        ClickRow(view, songRow);
        EXPECT_TRUE(ChooseFromMenu(view, view->visualRect(songRow).center(), "Properties..."));
        ClickRow(view, photoRow);
        EXPECT_TRUE(ChooseFromMenu(view, view->visualRect(photoRow).center(), "Properties..."));
    });
    // The runner holds references to this test's locals and must be taken out before they go.
    vistrel::SetWaveInfoRunner({});
    EXPECT_EQ(shownLength, "1.500 sec.");
    std::string const size = std::to_string(std::filesystem::file_size(photo));
    std::string grouped;
    // A comma goes before a digit when the count of digits left is a multiple of three. For 12345
    // that is at i = 2 with three left, giving 12,345. The test for i > 0 keeps 123456 from
    // starting with a comma.
    for (size_t i = 0; i < size.size(); ++i) {
        if (i > 0 && (size.size() - i) % 3 == 0)
            grouped += ',';
        grouped += size[i];
    }
    // The photo's properties come as a message, not as the sound's dialog. Without this flag the
    // loop would pass silently if no such message had been shown.
    bool described = false;
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.caption == "Properties") {
            described = true;
            EXPECT_NE(shown.text.find("Name: Beach.jpg"), std::string::npos) << shown.text;
            EXPECT_NE(shown.text.find("Size: " + grouped + " bytes"), std::string::npos) << shown.text;
            EXPECT_NE(shown.text.find("Type: jpg file"), std::string::npos) << shown.text;
        }
    EXPECT_TRUE(described);
}

} // namespace
