// The folder tree: it opens down to a folder and selects it, a folder the
// user clicks becomes its location once the selection settled, a node
// opened again shows the folders as they are now, the nodes follow folders
// made and removed from outside, Ctrl/Shift+digit open and close levels,
// and a label is edited only by the Rename command.

#include "explorer/tree/AppTreeView.h"

#include "explorer/tests/EventLoopSupport.h"
#include "explorer/tree/TreeNode.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace vistrel {
namespace {

// Keeps the order of the children, so comparing the list checks the sorting as well as the names.
// A placeholder child would appear in it too.
QStringList ChildNames(QTreeWidgetItem* item)
{
    QStringList names;
    for (int i = 0; i < item->childCount(); ++i)
        names << item->child(i)->text(0);
    return names;
}

// Sends a press and a release straight to the viewport, where Qt's item views take their mouse
// input. Both are handled before this returns. The item is scrolled into view first, so that its
// rectangle lies where a click can reach it. A failed assertion leaves only this helper; the
// calling test goes on.
void Click(CAppTreeView& tree, QTreeWidgetItem* item)
{
    tree.scrollToItem(item);
    QRect const r = tree.visualItemRect(item);
    ASSERT_FALSE(r.isEmpty());
    QMouseEvent press(QEvent::MouseButtonPress, r.center(), tree.viewport()->mapToGlobal(r.center()), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, r.center(), tree.viewport()->mapToGlobal(r.center()),
        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &release);
}

void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(target, &release);
}

// Waits (until the deadline of a state) until a selection of the user became the location.
bool Settled(CAppTreeView& tree)
{
    // Polls the pending flag instead of sleeping for a fixed time, so a slow machine only takes
    // longer. Callers assert the result, since going on after a timeout would check an unfinished
    // selection.
    return WaitUntil([&] { return !tree.SelectionPending(); }, vistrel::testing::kStateDeadlineMs);
}

// Finds a direct child by its exact label. A null parent gives null, so calls can be nested
// without a check in between, as in Child(Child(top, "A"), "A1").
xTreeNode* Child(QTreeWidgetItem* item, const char* name)
{
    for (int i = 0; item && i < item->childCount(); ++i)
        if (item->child(i)->text(0) == QLatin1String(name))
            return xTreeNode::Of(item->child(i));
    return nullptr;
}

// True for a node whose subfolders are not listed yet: its flag is set and its one child is the
// dummy that gives it an expand button. Flag and child are both checked, so a node where the two
// disagree fails.
bool HasPlaceholder(QTreeWidgetItem* item)
{
    xTreeNode* node = xTreeNode::Of(item);
    return node && node->Placeholder() && node->childCount() == 1
        && node->child(0)->text(0) == QLatin1String(xTreeNode::kPlaceholderText);
}

TEST(AppTreeView, OpensDownToAFolderAndAClickedFolderBecomesTheLocation)
{
    // Declared before the tree and so destroyed after it: the directory object outlives the widget
    // that shows its folders.
    testing::TempDir dir;
    fs::create_directories(dir / "Pictures" / "Trip");
    fs::create_directories(dir / "Pictures" / "alps");
    fs::create_directories(dir / "Pictures" / ".cache");
    fs::create_directories(dir / "Music");
    CAppTreeView tree;
    tree.resize(300, 400);
    tree.show();
    int changes = 0;
    QObject::connect(&tree, &CAppTreeView::LocationChanged, [&] { ++changes; });

    // Opening the levels and selecting the folder is finished when the call returns, so the checks
    // below need no waiting.
    tree.SelectLocation(xAppPath((dir / "Pictures" / "Trip").string(), 0));
    EXPECT_EQ(tree.GetCurrentLocation().Path(), (dir / "Pictures" / "Trip").string());
    QTreeWidgetItem* trip = tree.currentItem();
    ASSERT_NE(trip, nullptr);
    EXPECT_EQ(trip->text(0), QStringLiteral("Trip"));
    // Its siblings by name ignoring case, hidden folders left out.
    EXPECT_EQ(ChildNames(trip->parent()), QStringList({ "alps", "Trip" }));
    EXPECT_EQ(changes, 0) << "a location given to the tree is not announced back";

    // The user clicks Trip's siblings one after the other: once the
    // selection settled, the last one is the one location change.
    QTreeWidgetItem* alps = trip->parent()->child(0);
    // Trip is already the current folder. The clicks end on alps so that the settled location
    // differs from the one at the start, and the changes in between must not be counted.
    Click(tree, trip);
    Click(tree, alps);
    Click(tree, trip);
    Click(tree, alps);
    // Click delivers its events directly and no event loop runs between the calls, so a delay kept
    // by a Qt timer can't run out before this check.
    EXPECT_EQ(changes, 0) << "the location waits 250 ms after a selection";
    EXPECT_TRUE(tree.SelectionPending());
    ASSERT_TRUE(Settled(tree));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(tree.GetCurrentLocation().Path(), (dir / "Pictures" / "alps").string());
    EXPECT_EQ(tree.GetCurrentLocation().Kind(), 0);

    // A folder made meanwhile shows when its parent is opened again.
    QTreeWidgetItem* pictures = trip->parent();
    fs::create_directories(dir / "Pictures" / "Beach");
    // Reopening may make the child nodes anew, so the test uses neither trip nor alps after this
    // and looks only at their parent.
    tree.collapseItem(pictures);
    tree.expandItem(pictures);
    EXPECT_EQ(ChildNames(pictures), QStringList({ "alps", "Beach", "Trip" }));
    // Closing the node above the selection selects the closed node.
    EXPECT_EQ(tree.GetCurrentLocation().Path(), (dir / "Pictures").string());
    // The second change comes from closing the node and is counted here without any wait, unlike
    // the change after a click.
    EXPECT_EQ(changes, 2);

    // A folder that is not there leaves the location as it was.
    tree.SelectLocation(xAppPath((dir / "Nowhere").string(), 0));
    // The location must not stop halfway either: the temporary folder exists, yet it does not
    // become the location when "Nowhere" below it is missing.
    EXPECT_EQ(tree.GetCurrentLocation().Path(), (dir / "Pictures").string());
}

// Goes through three cases on one open folder: a closed child gains its first subfolder, an opened
// child disappears, and a new child arrives. The tree is never told; each case waits for it to
// notice by itself.
TEST(AppTreeView, NodesFollowFoldersMadeAndRemovedFromOutside)
{
    testing::TempDir dir;
    fs::create_directories(dir / "Album" / "Empty");
    fs::create_directories(dir / "Album" / "Gone" / "Inner");
    CAppTreeView tree;
    tree.resize(300, 400);
    tree.show();
    tree.SelectLocation(xAppPath((dir / "Album").string(), 0));
    QTreeWidgetItem* album = tree.currentItem();
    ASSERT_NE(album, nullptr);
    tree.expandItem(album);
    xTreeNode* empty = Child(album, "Empty");
    xTreeNode* gone = Child(album, "Gone");
    ASSERT_TRUE(empty && gone);
    EXPECT_EQ(empty->childCount(), 0) << "no folders, no expand button";
    EXPECT_TRUE(empty->IsWatching()) << "a shown folder is watched";
    // "Gone" holds "Inner", so it starts with a placeholder, while "Empty" starts with no child at
    // all.
    EXPECT_TRUE(HasPlaceholder(gone));

    // A folder made in the closed "Empty": its expand button comes after
    // the changes settled.
    fs::create_directories(dir / "Album" / "Empty" / "New");
    // One round of events may already bring the change notice, but must not yet add the button.
    QCoreApplication::processEvents();
    EXPECT_FALSE(HasPlaceholder(empty)) << "not before 250 ms of quiet";
    ASSERT_TRUE(WaitUntil([&] { return HasPlaceholder(empty); }, vistrel::testing::kStateDeadlineMs));

    // An opened folder removed from outside loses its node.
    tree.expandItem(gone);
    // Expanding replaces the placeholder by the real subfolder, so the folder removed next is one
    // whose contents the tree has already read.
    ASSERT_NE(Child(gone, "Inner"), nullptr);
    fs::remove_all(dir / "Album" / "Gone");
    // The node is looked up again by name, because the pointer gone no longer refers to a node
    // once the tree has removed it.
    ASSERT_TRUE(WaitUntil([&] { return Child(album, "Gone") == nullptr; }, vistrel::testing::kStateDeadlineMs));
    EXPECT_NE(Child(album, "Empty"), nullptr);

    // A folder made in an opened one shows in its place by name.
    fs::create_directories(dir / "Album" / "Beach");
    ASSERT_TRUE(WaitUntil([&] { return Child(album, "Beach") != nullptr; }, vistrel::testing::kStateDeadlineMs));
    // "Beach" came last but stands before "Empty": new nodes are sorted in, not appended.
    EXPECT_EQ(ChildNames(album), QStringList({ "Beach", "Empty" }));
}

TEST(AppTreeView, CtrlDigitOpensLevelsAndShiftDigitClosesThem)
{
    testing::TempDir dir;
    fs::create_directories(dir / "Top" / "A" / "A1" / "A11");
    fs::create_directories(dir / "Top" / "B" / "B1");
    CAppTreeView tree;
    tree.resize(300, 400);
    tree.show();
    tree.SelectLocation(xAppPath((dir / "Top").string(), 0));
    QTreeWidgetItem* top = tree.currentItem();
    ASSERT_NE(top, nullptr);
    EXPECT_FALSE(top->isExpanded());

    // The digit counts levels from the current node: with 2, Top is the first and A and B are the
    // second, so A1 shows but stays closed.
    Key(&tree, Qt::Key_2, Qt::ControlModifier);
    EXPECT_TRUE(top->isExpanded());
    // The children are found only after Top was opened. They are asserted here because the lines
    // below use the pointers unchecked.
    ASSERT_TRUE(Child(top, "A") && Child(top, "B"));
    EXPECT_TRUE(Child(top, "A")->isExpanded());
    EXPECT_TRUE(Child(top, "B")->isExpanded());
    EXPECT_FALSE(Child(Child(top, "A"), "A1")->isExpanded()) << "two levels only";

    // Shift+1 (the '!' a US keyboard sends) closes the opened children.
    Key(&tree, Qt::Key_Exclam, Qt::ShiftModifier);
    // Shift with a digit closes what lies below the current node; the node itself stays open and
    // selected.
    EXPECT_TRUE(top->isExpanded());
    EXPECT_FALSE(Child(top, "A")->isExpanded());
    EXPECT_FALSE(Child(top, "B")->isExpanded());
    EXPECT_TRUE(HasPlaceholder(Child(top, "A"))) << "closed and emptied, the button stays";
    EXPECT_EQ(tree.currentItem(), top);
}

TEST(AppTreeView, OnlyTheRenameCommandEditsALabelAndTheSameNameIsRefused)
{
    testing::TempDir dir;
    fs::create_directories(dir / "Photos" / "Summer");
    fs::create_directories(dir / "Photos" / "Winter");
    CAppTreeView tree;
    tree.resize(300, 400);
    tree.show();
    // In place before the first rename, so that the messages of refused names are collected in
    // Shown() for the checks below.
    ui::ScriptedRequesters requesters;
    tree.SelectLocation(xAppPath((dir / "Photos" / "Summer").string(), 0));
    QTreeWidgetItem* summer = tree.currentItem();
    ASSERT_NE(summer, nullptr);

    // Clicks on the selected label start no editing.
    Click(tree, summer);
    Click(tree, summer);
    // A double click is tried as well, since it is one of the triggers that open an editor in a Qt
    // item view by default.
    QMouseEvent twice(QEvent::MouseButtonDblClick, tree.visualItemRect(summer).center(),
        tree.viewport()->mapToGlobal(tree.visualItemRect(summer).center()), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &twice);
    EXPECT_EQ(tree.findChild<QLineEdit*>(), nullptr);
    // No selection may still be waiting when the renames start, or its late location change could
    // fall among them.
    ASSERT_TRUE(Settled(tree));

    // Renames the current folder as a user would: Alt+R opens the editor, the text is replaced and
    // Return commits it. Returns false if no editor appeared. It expects the label "Summer" each
    // time, which holds as long as earlier attempts were refused.
    auto rename = [&](const char* text) {
        Key(&tree, Qt::Key_R, Qt::AltModifier);
        auto* editor = tree.findChild<QLineEdit*>();
        if (!editor)
            return false;
        EXPECT_EQ(editor->text(), QStringLiteral("Summer"));
        editor->setText(QString::fromUtf8(text));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(editor, &enter);
        QCoreApplication::processEvents();
        // Qt does not delete objects marked for later deletion in a plain processEvents call at
        // this level. Without this line the old editor could still be a child of the tree, and the
        // next findChild might return it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return true;
    };
    // The unchanged name, the same name in other case and a sibling's name in other case must all
    // be refused. The comparison thus ignores case even on a file system that would keep "winter"
    // and "Winter" apart.
    for (const char* same : { "Summer", "SUMMER", "winter" }) {
        ASSERT_TRUE(rename(same)) << same;
        EXPECT_TRUE(fs::exists(dir / "Photos" / "Summer")) << same;
        EXPECT_EQ(summer->text(0), QStringLiteral("Summer")) << same;
    }
    ASSERT_TRUE(rename("Sum:mer"));
    // Three refused duplicates and one illegal character make four messages. The count is asserted
    // first, because the lines below index into the list.
    ASSERT_EQ(requesters.Shown().size(), 4u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(requesters.Shown()[i].text, "A folder with the chosen name already exists.");
    EXPECT_EQ(requesters.Shown()[3].text, "Illegal character(s) used.\n(Characters /\\:=?<>| are not allowed)");

    ASSERT_TRUE(rename("Summer 2026"));
    EXPECT_TRUE(fs::is_directory(dir / "Photos" / "Summer 2026"));
    EXPECT_FALSE(fs::exists(dir / "Photos" / "Summer"));
    // The location follows the renamed folder at once, without a new selection or a wait.
    EXPECT_EQ(tree.GetCurrentLocation().Path(), (dir / "Photos" / "Summer 2026").string());
    EXPECT_EQ(requesters.Shown().size(), 4u);
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

TEST(AppTreeView, ARebuildKeepsTheOpenFoldersAndTheLocation)
{
    testing::TempDir dir;
    fs::create_directories(dir / "Pictures" / "Trip" / "Day1");
    fs::create_directories(dir / "Music");
    CAppTreeView tree;
    tree.resize(300, 400);
    tree.show();
    tree.SelectLocation(xAppPath((dir / "Pictures" / "Trip").string(), 0));
    QTreeWidgetItem* trip = tree.currentItem();
    ASSERT_NE(trip, nullptr);
    // Opened on purpose: the rebuild has to bring back this expanded state, not just the
    // selection.
    tree.expandItem(trip);
    ASSERT_TRUE(trip->isExpanded());
    // Made behind the tree's back in a folder that is not watched yet.
    fs::create_directories(dir / "Music" / "Live");

    // The old nodes are gone after this call, so trip serves only for comparing addresses and must
    // not be dereferenced. The current item has to be fetched again.
    tree.RebuildTree();
    QTreeWidgetItem* again = tree.currentItem();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, trip) << "the nodes are made again";
    EXPECT_EQ(tree.GetCurrentLocation().Path(), (dir / "Pictures" / "Trip").string());
    EXPECT_EQ(CAppTreeView::GetItemLocation(again).Path(), (dir / "Pictures" / "Trip").string());
    EXPECT_TRUE(again->isExpanded());
    EXPECT_EQ(ChildNames(again), QStringList({ "Day1" }));
    QTreeWidgetItem* music = tree.ExpandToLocation(xAppPath((dir / "Music").string(), 0));
    ASSERT_NE(music, nullptr);
    // The folder's contents are read when it is opened, which is how "Live" shows up although the
    // tree was not told about it.
    tree.expandItem(music);
    EXPECT_EQ(ChildNames(music), QStringList({ "Live" }));
}

TEST(AppTreeView, FilesDroppedOnAFolderAreCopiedThere)
{
    testing::TempDir dir;
    fs::create_directories(dir / "In");
    fs::create_directories(dir / "Out");
    for (const char* name : { "a.jpg", "b.jpg" })
        std::ofstream(dir / "In" / name) << name;
    CAppTreeView tree;
    tree.resize(300, 400);
    tree.show();
    tree.SelectLocation(xAppPath((dir / "In").string(), 0));
    QTreeWidgetItem* out = tree.ExpandToLocation(xAppPath((dir / "Out").string(), 0));
    ASSERT_NE(out, nullptr);
    tree.scrollToItem(out);
    // Lets the pending layout and scrolling finish before the position of the node is taken.
    QApplication::processEvents();
    QPoint const at = tree.visualItemRect(out).center();
    // Makes sure the point really hits "Out"; otherwise the drop would be tested on another
    // folder.
    ASSERT_EQ(tree.itemAt(at), out);

    ui::ScriptedRequesters requesters;
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(QString::fromStdString((dir / "In" / "a.jpg").string())),
        QUrl::fromLocalFile(QString::fromStdString((dir / "In" / "b.jpg").string())) });
    // Enter, move and drop are sent in the order of a real drag, each to the viewport. The events
    // only point to the mime data, so data has to live until the last one is handled.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Checked right after the drop event without waiting: the copying is done by the time the
    // event returns.
    EXPECT_TRUE(fs::exists(dir / "Out" / "a.jpg"));
    EXPECT_TRUE(fs::exists(dir / "Out" / "b.jpg"));
    EXPECT_TRUE(fs::exists(dir / "In" / "a.jpg")) << "a copy, not a move";

    // On "This Computer" nothing happens.
    fs::remove(dir / "Out" / "a.jpg");
    tree.scrollToItem(tree.topLevelItem(0));
    QPoint const computer = tree.visualItemRect(tree.topLevelItem(0)).center();
    QDragMoveEvent overRoot(computer, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &overRoot);
    EXPECT_FALSE(overRoot.isAccepted());
    // Qt would not normally deliver a drop after a refused move. It is sent all the same, so that
    // the drop handler has to turn the root down by itself. "a.jpg" was removed before, so its
    // absence shows that nothing was copied again.
    QDropEvent onRoot(QPointF(computer), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &onRoot);
    EXPECT_FALSE(fs::exists(dir / "Out" / "a.jpg"));
}

} // namespace
} // namespace vistrel
