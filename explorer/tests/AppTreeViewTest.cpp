// The folder tree: it opens down to a folder and selects it, a folder the
// user clicks becomes its location, and a node opened again shows the
// folders as they are now.

#include "explorer/tree/AppTreeView.h"

#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <filesystem>

namespace fs = std::filesystem;

namespace vistrel {
namespace {

QStringList ChildNames(QTreeWidgetItem* item)
{
    QStringList names;
    for (int i = 0; i < item->childCount(); ++i)
        names << item->child(i)->text(0);
    return names;
}

TEST(AppTreeView, OpensDownToAFolderAndAClickedFolderBecomesTheLocation)
{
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

    tree.SelectLocation(xAppPath((dir / "Pictures" / "Trip").string(), 0));
    EXPECT_EQ(tree.GetCurrentLocation().Path(), (dir / "Pictures" / "Trip").string());
    QTreeWidgetItem* trip = tree.currentItem();
    ASSERT_NE(trip, nullptr);
    EXPECT_EQ(trip->text(0), QStringLiteral("Trip"));
    // Its siblings by name ignoring case, hidden folders left out.
    EXPECT_EQ(ChildNames(trip->parent()), QStringList({ "alps", "Trip" }));
    EXPECT_EQ(changes, 0) << "a location given to the tree is not announced back";

    // The user clicks "alps".
    QTreeWidgetItem* alps = trip->parent()->child(0);
    QRect const r = tree.visualItemRect(alps);
    ASSERT_FALSE(r.isEmpty());
    QMouseEvent press(QEvent::MouseButtonPress, r.center(), tree.viewport()->mapToGlobal(r.center()), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &press);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(tree.GetCurrentLocation().Path(), (dir / "Pictures" / "alps").string());
    EXPECT_EQ(tree.GetCurrentLocation().Kind(), 0);

    // A folder made meanwhile shows when its parent is opened again.
    QTreeWidgetItem* pictures = trip->parent();
    fs::create_directories(dir / "Pictures" / "Beach");
    tree.collapseItem(pictures);
    tree.expandItem(pictures);
    EXPECT_EQ(ChildNames(pictures), QStringList({ "alps", "Beach", "Trip" }));
    // Closing the node above the selection selects the closed node.
    EXPECT_EQ(tree.GetCurrentLocation().Path(), (dir / "Pictures").string());
    EXPECT_EQ(changes, 2);

    // A folder that is not there leaves the location as it was.
    tree.SelectLocation(xAppPath((dir / "Nowhere").string(), 0));
    EXPECT_EQ(tree.GetCurrentLocation().Path(), (dir / "Pictures").string());
}

} // namespace
} // namespace vistrel
