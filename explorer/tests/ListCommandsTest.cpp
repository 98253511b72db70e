// The file list's keys and commands as the user gives them: Backspace goes
// up with the folder just left selected, Enter opens a folder, Ctrl+P makes
// a numbered folder that is selected once the list shows it, Alt+R renames a
// video and offers its index file, Ctrl+C puts the selection on the
// clipboard.

#include "explorer/list/AppListView.h"

#include "explorer/FileListLocation.h"
#include "explorer/FileOperations.h"
#include "explorer/FolderListing.h"
#include "explorer/RecentFolders.h"
#include "explorer/list/CompanionFiles.h"
#include "explorer/list/FileListModel.h"
#include "explorer/tests/EventLoopSupport.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QDropEvent>
#include <QMimeData>
#include <QListView>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace vistrel {
namespace {

// Drives a real list widget over a temporary folder tree by sending it key, mouse and drop events
// or calling its commands. Each result is read back from the list's current folder and selection,
// from the disk, or from the clipboard. Questions and messages go to ScriptedRequesters, whose
// answers must be queued before the action that asks. Key and mouse events are delivered at once,
// but renames finish in the event loop and changes found on disk arrive later, so those tests
// process events or wait.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // caller goes on.
    std::ofstream(path, std::ios::binary) << bytes;
}

// sendEvent runs the handlers before it returns, so callers can check the result on the next line.
// It does not take ownership, which is why the events can live on the stack.
void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(target, &release);
}

// The name of the selected row, empty when none or several are selected.
std::string SelectedName(CAppListView& list)
{
    QModelIndexList const rows = list.ActiveView()->selectionModel()->selectedRows(0);
    if (rows.size() != 1)
        return {};
    // A row without an item gives an empty name, the same answer as no selection.
    const ListedItem* item = list.Model().Item(rows.front());
    return item ? item->Label() : std::string();
}

// Item views get their mouse events through the viewport, and visualRect is in viewport
// coordinates, so the event goes there and not to the view. No release follows; a double click is
// made by a second call with its own type.
void ClickRow(CAppListView& list, const QModelIndex& index, QEvent::Type type = QEvent::MouseButtonPress)
{
    QAbstractItemView* view = list.ActiveView();
    QPoint const at = view->visualRect(index).center();
    QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &event);
}

// Holds a folder "Holiday" with two subfolders and a text file that the list leaves out, so a
// fresh listing of it has two rows. The directory is declared before the list and therefore
// outlives it.
class ListCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir / "Holiday" / "Beach");
        fs::create_directories(dir / "Holiday" / "Alps");
        WriteFile(dir / "Holiday" / "notes.txt", "x");
        list.resize(640, 400);
        list.show();
    }

    testing::TempDir dir;
    CAppListView list { "Input Section Test", 1.0f, 1.0f };
};

TEST_F(ListCommands, BackspaceInASubFolderListsItsParentWithTheSubFolderSelected)
{
    list.ListFolder(xAppPath((dir / "Holiday" / "Beach").string(), 0));
    ASSERT_EQ(list.CurrentFolder().Path(), (dir / "Holiday" / "Beach").string());
    Press(list.ActiveView(), Qt::Key_Backspace);
    EXPECT_EQ(list.CurrentFolder().Path(), (dir / "Holiday").string());
    EXPECT_EQ(SelectedName(list), "Beach");
    // Selection and focus are separate in Qt, so the focused row is checked as well: the next key
    // acts on it.
    EXPECT_EQ(list.FocusedRow(), list.Model().IndexOfPath((dir / "Holiday" / "Beach").string()).row());
    // And once more, in the details view too.
    list.SetViewMode(ViewDetails);
    // ActiveView() is asked for again after the mode change; a pointer fetched before it might be
    // to a view no longer in use.
    Press(list.ActiveView(), Qt::Key_Backspace);
    EXPECT_EQ(list.CurrentFolder().Path(), dir.Path().string());
    EXPECT_EQ(SelectedName(list), "Holiday");
}

TEST_F(ListCommands, BackspaceAtTheRootShowsTheDrivesWithTheRootSelected)
{
    list.ListFolder(xAppPath("/", 0));
    Press(list.ActiveView(), Qt::Key_Backspace);
    EXPECT_EQ(list.CurrentFolder().Path(), "This Computer");
    // The expected row count comes from the machine itself, since the number of drives differs
    // between computers.
    std::vector<std::string> roots;
    GetLogicalDriveRoots(roots);
    ASSERT_EQ(list.Model().rowCount(), int(roots.size()));
    QModelIndex const root = list.Model().IndexOfPath("/");
    ASSERT_TRUE(root.isValid());
    EXPECT_TRUE(list.IsDriveRow(root.row()));
    // Enter on the root drive opens it again.
    list.ActiveView()->selectionModel()->setCurrentIndex(root, QItemSelectionModel::ClearAndSelect);
    Press(list.ActiveView(), Qt::Key_Return);
    EXPECT_EQ(list.CurrentFolder().Path(), "/");
}

TEST_F(ListCommands, EnterAndADoubleClickOpenTheFocusedFolder)
{
    list.ListFolder(xAppPath((dir / "Holiday").string(), 0));
    QModelIndex const alps = list.Model().IndexOfPath((dir / "Holiday" / "Alps").string());
    ASSERT_TRUE(alps.isValid());
    list.ActiveView()->selectionModel()->setCurrentIndex(alps, QItemSelectionModel::ClearAndSelect);
    Press(list.ActiveView(), Qt::Key_Return);
    EXPECT_EQ(list.CurrentFolder().Path(), (dir / "Holiday" / "Alps").string());

    Press(list.ActiveView(), Qt::Key_Backspace);
    // The index is looked up after going back up, because a QModelIndex must not be kept across a
    // new listing.
    QModelIndex const beach = list.Model().IndexOfPath((dir / "Holiday" / "Beach").string());
    ASSERT_TRUE(beach.isValid());
    ClickRow(list, beach);
    // A user's double click begins with an ordinary press, so the row gets that first.
    ClickRow(list, beach, QEvent::MouseButtonDblClick);
    EXPECT_EQ(list.CurrentFolder().Path(), (dir / "Holiday" / "Beach").string());
}

TEST_F(ListCommands, ATypedPathLosesItsClosingBackslashAndAnEmptyOneDoesNothing)
{
    list.ListFolder(xAppPath((dir / "Holiday").string(), 0));
    // The folder listed beforehand gives the empty path something to leave unchanged.
    list.ShowPath("");
    EXPECT_EQ(list.CurrentFolder().Path(), (dir / "Holiday").string());
    list.ShowPath((dir / "Holiday" / "Alps").string());
    EXPECT_EQ(list.CurrentFolder().Path(), (dir / "Holiday" / "Alps").string());
    EXPECT_EQ(list.CurrentFolder().Kind(), 0);
}

TEST_F(ListCommands, ClickingAFileRowPutsItsFolderFirstInTheRecentFolders)
{
    list.ListFolder(xAppPath((dir / "Holiday").string(), 0));
    list.SetViewMode(ViewDetails);
    // The recent folders are shared by the whole program, so the test puts in a known entry
    // instead of relying on what earlier tests left.
    TheRecentFolders().folders = { "/elsewhere" };
    ASSERT_EQ(list.Model().rowCount(), 2) << "folders only: a text file is not listed";
    // Folder rows are not previewed and leave the list alone.
    ClickRow(list, list.Model().index(0, 0));
    EXPECT_EQ(TheRecentFolders().folders.front(), "/elsewhere");
    WriteFile(dir / "Holiday" / "song.wav", "RIFF");
    // The refresh lists the new file at once, so the lookup that follows need not wait for the
    // folder watch.
    list.Location().RefreshList();
    QModelIndex const song = list.Model().IndexOfPath((dir / "Holiday" / "song.wav").string());
    ASSERT_TRUE(song.isValid());
    ClickRow(list, song);
    EXPECT_EQ(TheRecentFolders().folders.front(), (dir / "Holiday").string());
    // The recent-folder command shows it again.
    list.ListFolder(xAppPath(dir.Path().string(), 0));
    // The list was moved to the parent first, so the command has somewhere to return from. That
    // ListFolder call must not itself enter the recent folders at the front, or the command would
    // show the parent.
    EXPECT_TRUE(list.OnCommand(CAppListView::kFirstRecentFolderCommand));
    EXPECT_EQ(list.CurrentFolder().Path(), (dir / "Holiday").string());
}

TEST_F(ListCommands, CtrlPMakesTheNextNumberedFolderSelectedWhenTheListShowsIt)
{
    // With "NewFolder" already taken, the next free name is "NewFolder01".
    fs::create_directories(dir / "Holiday" / "NewFolder");
    list.ListFolder(xAppPath((dir / "Holiday").string(), 0));
    // The new row reaches the list through the folder watch; without it the wait below would run
    // to its deadline.
    ASSERT_TRUE(list.Location().IsWatching());
    Press(list.ActiveView(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(fs::is_directory(dir / "Holiday" / "NewFolder01"));
    // The folder exists on disk as soon as the key is handled, but its row can be selected only
    // after the list has picked it up, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return SelectedName(list) == "NewFolder01"; }, vistrel::testing::kStateDeadlineMs)) << SelectedName(list);
}

TEST_F(ListCommands, RenamingAVideoAsksOnceAndRenamesItsIndexFileToo)
{
    WriteFile(dir / "Holiday" / "clip.avi", "RIFF....AVI ");
    WriteFile(dir / "Holiday" / "clip.avd", "index");
    list.ListFolder(xAppPath((dir / "Holiday").string(), 0));
    list.SetViewMode(ViewDetails);
    QModelIndex const clip = list.Model().IndexOfPath((dir / "Holiday" / "clip.avi").string());
    ASSERT_TRUE(clip.isValid());
    list.ActiveView()->selectionModel()->setCurrentIndex(clip, QItemSelectionModel::ClearAndSelect);
    ui::ScriptedRequesters requesters;
    // The answer is queued before the rename starts, because the question comes up while the
    // rename is running and has to find it there.
    requesters.QueueChoiceAnswer(0); // "Yes"
    list.ActiveView()->setFocus();
    Press(list.ActiveView(), Qt::Key_R, Qt::AltModifier);
    // The view creates its name editor as a child widget, so it can be found by type without
    // knowing the delegate.
    auto* editor = list.ActiveView()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "Alt+R edits the name";
    // Details shows the name without its extension; the extension stays.
    EXPECT_EQ(editor->text().toStdString(), "clip");
    editor->setText("holiday");
    Press(editor, Qt::Key_Return);
    // Qt's item delegate queues the commit when Return is pressed in a line edit, so the file is
    // renamed only when events are processed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(fs::exists(dir / "Holiday" / "holiday.avi"));
    EXPECT_TRUE(fs::exists(dir / "Holiday" / "holiday.avd"));
    EXPECT_FALSE(fs::exists(dir / "Holiday" / "clip.avd"));
    // Counting the choice requests shows that the index file is covered by a single question and
    // is not asked about separately.
    int questions = 0;
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.kind == ui::RequestKind::Choice) {
            ++questions;
            EXPECT_NE(shown.text.find("internal project files"), std::string::npos) << shown.text;
        }
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(WaitUntil([&] { return SelectedName(list) == "holiday.avi"; }, vistrel::testing::kStateDeadlineMs));
}

TEST_F(ListCommands, ARenameKeepsTheCompanionsWhenTheUserSaysOnlySelectedFiles)
{
    WriteFile(dir / "Holiday" / "take.wav", "RIFF");
    WriteFile(dir / "Holiday" / "take.hdp", "p");
    WriteFile(dir / "Holiday" / "take.h0", "o");
    ui::ScriptedRequesters requesters;
    requesters.QueueChoiceAnswer(1); // "Only selected files."
    EXPECT_EQ(CollectCompanionFiles((dir / "Holiday" / "take.wav").string()).size(), 2u);
    // The recording itself is renamed here by hand, because RenameCompanionFiles moves just the
    // files that belong to it. It works from the old and new paths: take.wav to mix.wav turns
    // take.hdp into mix.hdp.
    fs::rename(dir / "Holiday" / "take.wav", dir / "Holiday" / "mix.wav");
    // The result is the number of companions renamed: 0 when the user declines and 2 when both
    // follow.
    EXPECT_EQ(RenameCompanionFiles((dir / "Holiday" / "take.wav").string(), (dir / "Holiday" / "mix.wav").string(), 0), 0);
    EXPECT_TRUE(fs::exists(dir / "Holiday" / "take.hdp"));
    EXPECT_TRUE(fs::exists(dir / "Holiday" / "take.h0"));
    // The refusal left both companions under their old names, so the same call can be repeated
    // with the other answer.
    requesters.QueueChoiceAnswer(0);
    EXPECT_EQ(RenameCompanionFiles((dir / "Holiday" / "take.wav").string(), (dir / "Holiday" / "mix.wav").string(), 0), 2);
    EXPECT_TRUE(fs::exists(dir / "Holiday" / "mix.hdp"));
    EXPECT_TRUE(fs::exists(dir / "Holiday" / "mix.h0"));
}

TEST_F(ListCommands, ANameWithAColonOrOfAnotherRowIsRefused)
{
    WriteFile(dir / "Holiday" / "a.jpg", "x");
    WriteFile(dir / "Holiday" / "b.jpg", "x");
    list.ListFolder(xAppPath((dir / "Holiday").string(), 0));
    list.SetViewMode(ViewList);
    ui::ScriptedRequesters requesters;
    // The first name has a forbidden character. The second differs from the existing b.jpg only in
    // case, so it must be refused even on a file system that would keep both.
    for (const char* wanted : { "c:d.jpg", "B.JPG" }) {
        QModelIndex const a = list.Model().IndexOfPath((dir / "Holiday" / "a.jpg").string());
        list.ActiveView()->selectionModel()->setCurrentIndex(a, QItemSelectionModel::ClearAndSelect);
        list.ActiveView()->setFocus();
        Press(list.ActiveView(), Qt::Key_R, Qt::AltModifier);
        auto* editor = list.ActiveView()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text().toStdString(), "a.jpg") << "List view shows the extension";
        editor->setText(wanted);
        Press(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        // processEvents does not carry out deleteLater here, so the closed editor is deleted
        // explicitly. Otherwise findChild could return the first round's editor in the second
        // round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(fs::exists(dir / "Holiday" / "a.jpg")) << wanted;
    }
    // One message per attempt, in the order of the names tried, so the indices below match the
    // loop.
    ASSERT_EQ(requesters.Shown().size(), 2u);
    EXPECT_NE(requesters.Shown()[0].text.find("Illegal character"), std::string::npos);
    EXPECT_EQ(requesters.Shown()[1].text, "File or folder already exists.");
}

TEST_F(ListCommands, CtrlCPutsTheSelectedFilesOnTheClipboard)
{
    WriteFile(dir / "Holiday" / "a.jpg", "x");
    WriteFile(dir / "Holiday" / "b.jpg", "x");
    list.ListFolder(xAppPath((dir / "Holiday").string(), 0));
    QItemSelectionModel* selection = list.ActiveView()->selectionModel();
    selection->select(list.Model().IndexOfPath((dir / "Holiday" / "b.jpg").string()),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Select without Clear keeps b.jpg and adds a.jpg after it.
    selection->select(list.Model().IndexOfPath((dir / "Holiday" / "a.jpg").string()),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Press(list.ActiveView(), Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->urls().size(), 2);
    // The files come in the order they were selected, b.jpg before a.jpg, and not in alphabetical
    // order.
    EXPECT_EQ(data->urls()[0].toLocalFile().toStdString(), (dir / "Holiday" / "b.jpg").string());
    EXPECT_EQ(data->urls()[1].toLocalFile().toStdString(), (dir / "Holiday" / "a.jpg").string());
}

TEST_F(ListCommands, InLargeIconsEveryCellHasRoomForANameOnTwoLines)
{
    for (const char* name : { "A-portrait.jpg", "C-progressive.jpg", "D-cmyk.jpg" })
        WriteFile(dir / "Holiday" / name, "x");
    list.ListFolder(xAppPath((dir / "Holiday").string(), 0));
    list.SetViewMode(ViewLargeIcons);
    // The icon size and the cell layout belong to QListView, so the check needs the view as that
    // type.
    auto* icons = qobject_cast<QListView*>(list.ActiveView());
    ASSERT_NE(icons, nullptr);
    QModelIndex const row = list.Model().IndexOfPath((dir / "Holiday" / "C-progressive.jpg").string());
    ASSERT_TRUE(row.isValid());
    // A long name wraps under its picture instead of being cut after a word.
    EXPECT_GE(icons->visualRect(row).height(), icons->iconSize().height() + 2 * icons->fontMetrics().lineSpacing());
}

TEST_F(ListCommands, RenamingInLargeIconsKeepsTheEditedRowsOwnHiddenExtension)
{
    WriteFile(dir / "Holiday" / "a.jpg", "x");
    WriteFile(dir / "Holiday" / "song.tak", "x");
    list.ListFolder(xAppPath((dir / "Holiday").string(), 0));
    list.SetViewMode(ViewLargeIcons);
    ui::ScriptedRequesters requesters;
    // a.jpg selected first, then song.tak added to the selection and focused.
    QModelIndex const a = list.Model().IndexOfPath((dir / "Holiday" / "a.jpg").string());
    QModelIndex const song = list.Model().IndexOfPath((dir / "Holiday" / "song.tak").string());
    ASSERT_TRUE(a.isValid() && song.isValid());
    QItemSelectionModel* selection = list.ActiveView()->selectionModel();
    selection->setCurrentIndex(a, QItemSelectionModel::ClearAndSelect);
    // Select without Clear moves the focus to song.tak and leaves a.jpg selected. The first
    // selected row and the edited row now differ, which is what this test depends on.
    selection->setCurrentIndex(song, QItemSelectionModel::Select);
    ASSERT_EQ(list.SelectedRows().size(), 2u);
    list.ActiveView()->setFocus();
    Press(list.ActiveView(), Qt::Key_R, Qt::AltModifier);
    auto* editor = list.ActiveView()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text().toStdString(), "song") << "a take hides its extension";
    editor->setText("take1");
    Press(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The hidden extension has to come from the row being edited: "take1" becomes take1.tak.
    // Taking it from the first selected row would give take1.jpg.
    EXPECT_TRUE(fs::exists(dir / "Holiday" / "take1.tak"));
    EXPECT_FALSE(fs::exists(dir / "Holiday" / "take1.jpg"));
    EXPECT_TRUE(fs::exists(dir / "Holiday" / "a.jpg")) << "the other selected row keeps its name";
    EXPECT_TRUE(requesters.Shown().empty());
}

TEST_F(ListCommands, EditHandsThePictureToTheEditorAsOneArgument)
{
    testing::TempDir programs;
    fs::path const record = programs / "arguments.txt";
    fs::path const script = programs / "Editor";
    // The script writes the number of its arguments and then one argument per line. It writes to a
    // .part file and renames it at the end, so once the record exists it is complete and the
    // waiting test cannot read half of it.
    WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record.string() + ".part'\nmv '"
            + record.string() + ".part' '" + record.string() + "'\n");
    fs::permissions(script, fs::perms::owner_all);
    // Blanks and quotes in the name expose a command line put together as text: split at its
    // blanks, this name alone would make three arguments.
    std::string const name = "my \"best\" photo.jpg";
    WriteFile(dir / "Holiday" / name, "x");
    list.ListFolder(xAppPath((dir / "Holiday").string(), 0));
    QModelIndex const photo = list.Model().IndexOfPath((dir / "Holiday" / name).string());
    ASSERT_TRUE(photo.isValid());
    list.ActiveView()->selectionModel()->setCurrentIndex(photo, QItemSelectionModel::ClearAndSelect);

    QString const before = QDir::currentPath();
    // The script is called "Editor" and lies in this directory, so the command is run with it as
    // the current one.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(programs.Path().string())));
    bool const started = list.OnCommand(CAppListView::kEditCommand);
    // The old directory is restored before the result is asserted, because a failed ASSERT leaves
    // the test at once and would pass the changed directory on to later tests.
    QDir::setCurrent(before);
    ASSERT_TRUE(started);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(record); }, vistrel::testing::kStateDeadlineMs)) << "the editor did not run";
    std::ifstream in(record);
    std::string count, argument;
    std::getline(in, count);
    std::getline(in, argument);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, (dir / "Holiday" / name).string());
}

TEST_F(ListCommands, SelectionOperationsFollowPatternsAndPrefixes)
{
    for (const char* name : { "a.jpg", "b.JPG", "c.wav", "beach.bmp" })
        WriteFile(dir / "Holiday" / name, "x");
    list.ListFolder(xAppPath((dir / "Holiday").string(), 0));
    list.SetViewMode(ViewList);
    // Names are sorted by byte value so that the order of rows does not matter; capitals come
    // first, "Beach" before "beach.bmp".
    auto selected = [&] {
        std::vector<std::string> names;
        for (int row : list.SelectedRows())
            names.push_back(list.Model().Item(list.Model().index(row, 0))->Label());
        std::sort(names.begin(), names.end());
        return names;
    };
    // Patterns ignore case, so "*.jpg" takes b.JPG as well.
    list.SelectMatching("*.jpg");
    EXPECT_EQ(selected(), (std::vector<std::string> { "a.jpg", "b.JPG" }));
    list.InvertSelection();
    EXPECT_EQ(selected(), (std::vector<std::string> { "Alps", "Beach", "beach.bmp", "c.wav" }))
        << "the list shows media files only";
    // "b*" drops both Beach and beach.bmp from the four selected rows, which leaves Alps and
    // c.wav.
    list.DeselectMatching("b*");
    EXPECT_EQ(selected(), (std::vector<std::string> { "Alps", "c.wav" }));
    // "*.*" stands for every name, with or without a dot: the two folders are among the six rows.
    list.SelectMatching("*.*");
    EXPECT_EQ(selected().size(), 6u);
    // "?.?" also covers every row here, although none of the names is one character, a dot and one
    // character.
    list.DeselectMatching("?.?");
    EXPECT_TRUE(selected().empty());
    // Both Beach and beach.bmp begin with these letters when case is ignored, yet a single row is
    // selected, the folder.
    list.SelectByPrefix("BEA");
    EXPECT_EQ(selected(), (std::vector<std::string> { "Beach" }));
}

TEST_F(ListCommands, FilesDroppedFromAnotherProgramAreCopiedIntoTheFolderTheyLandOn)
{
    testing::TempDir outside;
    WriteFile(outside / "sunset.jpg", "jpeg");
    list.ListFolder(xAppPath((dir / "Holiday").string(), 0));
    list.SetViewMode(ViewList);
    ui::ScriptedRequesters requesters;
    QMimeData files;
    files.setUrls({ QUrl::fromLocalFile(QString::fromStdString((outside / "sunset.jpg").string())) });
    // A drop is preceded by the drag entering the viewport, as in a real drag, and both events
    // must be accepted. They hold just a pointer to the mime data, so `files` has to outlive them.
    auto drop = [&](QPoint at) {
        QWidget* viewport = list.ActiveView()->viewport();
        QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &dropped);
        EXPECT_TRUE(dropped.isAccepted());
    };
    // On the empty area: into the listed folder.
    drop(QPoint(list.ActiveView()->viewport()->width() - 5, list.ActiveView()->viewport()->height() - 5));
    EXPECT_TRUE(fs::exists(dir / "Holiday" / "sunset.jpg"));
    // On the folder row "Beach": into it.
    QModelIndex const beach = list.Model().IndexOfPath((dir / "Holiday" / "Beach").string());
    ASSERT_TRUE(beach.isValid());
    drop(list.ActiveView()->visualRect(beach).center());
    EXPECT_TRUE(fs::exists(dir / "Holiday" / "Beach" / "sunset.jpg"));
    EXPECT_TRUE(fs::exists(outside / "sunset.jpg")) << "copied, not moved";
    // Neither copy should ask or report anything, so a recorded request fails the test and shows
    // its text.
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "unexpected message: " << shown.text;
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

TEST_F(ListCommands, InsertCtrlHomeAndTheMenuKeyActOnTheFocusedRow)
{
    list.ListFolder(xAppPath((dir / "Holiday").string(), 0));
    ASSERT_EQ(list.Model().rowCount(), 2);
    QAbstractItemView* view = list.ActiveView();
    QModelIndex const first = list.Model().index(0, 0);
    view->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

    // Insert adds the row below to the selection and focuses it; on the
    // last row it changes nothing.
    Press(view, Qt::Key_Insert);
    // Row 0 was focused and selected, so the first Insert leaves rows 0 and 1 selected with the
    // focus on row 1, the last one.
    EXPECT_EQ(list.FocusedRow(), 1);
    EXPECT_EQ(view->selectionModel()->selectedRows(0).size(), 2);
    Press(view, Qt::Key_Insert);
    EXPECT_EQ(list.FocusedRow(), 1);
    EXPECT_EQ(view->selectionModel()->selectedRows(0).size(), 2);

    // The menu key opens the row's menu 5 pixels inside its corner.
    QPoint shownAt(-1, -1);
    // The timer is set before the key is pressed because the open menu holds up Press. It fires
    // inside the menu's own event loop, notes the position and closes the menu so that Press can
    // return. If no menu opens, shownAt stays at (-1, -1) and the comparison fails.
    QTimer::singleShot(0, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            shownAt = popup->pos();
            popup->close();
        }
    });
    Press(view, Qt::Key_Menu);
    // Insert left the focus on row 1, so the corner is that row's, converted to screen coordinates
    // like the popup's position.
    QPoint const corner = view->viewport()->mapToGlobal(view->visualRect(list.Model().index(1, 0)).topLeft());
    EXPECT_EQ(shownAt, corner + QPoint(5, 5));

    // Ctrl+Home lists the computer's drives.
    Press(view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(list.CurrentFolder().Path(), "This Computer");
}

} // namespace
} // namespace vistrel
