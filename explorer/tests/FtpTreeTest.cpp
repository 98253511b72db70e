// The "FTP Connection" root of the folder tree in a pane host (tree left,
// file list right) against a real server on loopback (pyftpdlib with one
// user): selecting the root asks for the site, connects, and shows the site
// node with its folders in the tree and the site's folder in the list;
// Cancel or a wrong password leave the earlier selection and no
// connection; selecting "This Computer" afterwards closes the connection
// and the root.

#include "explorer/FileListLocation.h"
#include "explorer/frame/ExplorerHost.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/AppListView.h"
#include "explorer/list/FileListModel.h"
#include "explorer/tests/FtpServer.h"
#include "explorer/tests/FtpSiteSupport.h"
#include "explorer/tree/AppTreeView.h"
#include "explorer/tests/EventLoopSupport.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QMouseEvent>

#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace vistrel {
namespace {

using testing::kServerPassword;
using testing::kServerUser;

// The program around the explorer: an ini file in memory that puts the
// tree left and the list right, both on `folder`.
class PaneHostProgram final : public ExplorerHost {
public:
    explicit PaneHostProgram(std::string folder)
        : m_folder(std::move(folder))
    {
        // The map holds just these two keys. For every other integer key GetIniInt hands back the
        // caller's default, so the panes' remaining settings come from the code that asks.
        m_ints["LeftPane"] = PaneTree;
        m_ints["RightPane"] = PaneList;
    }
    int GetIniInt(const char*, const char* key, int defaultValue) override
    {
        auto const it = m_ints.find(key);
        return it == m_ints.end() ? defaultValue : it->second;
    }
    // The section argument is ignored and the key is matched by substring: each key that contains
    // "PanePath" yields the same folder, which is how both panes start on it. Other keys give the
    // caller's default text, which must not be null because it goes straight into a std::string.
    std::string GetIniString(const char*, const char* key, const char* defaultText) override
    {
        return std::string(key).find("PanePath") != std::string::npos ? m_folder : std::string(defaultText);
    }
    // Writes are dropped, so nothing stored during a test can be read back and the map stays as
    // the constructor filled it.
    void WriteIniInt(const char*, const char*, int) override { }
    void WriteIniString(const char*, const char*, const char*) override { }
    bool LoadSkinBitmap(const char*, std::unique_ptr<SkinPicture>&) override { return false; }
    QWidget* MainWindow() override { return nullptr; }
    win::RECT MainWindowArea() override { return { 0, 0, 800, 600 }; }
    win::RECT DockedMonitorRect() override { return {}; }
    int WindowLayout() override { return 0; }
    SpecialFolders Folders() override { return {}; }
    std::string ExportDirectory() override { return m_folder; }
    std::string BorderDirectory() override { return m_folder; }

private:
    std::string m_folder;
    std::map<std::string, int> m_ints;
};

// Takes the direct children in the tree's own order, unsorted, so comparing the result also checks
// how the tree orders its folders.
QStringList ChildNames(QTreeWidgetItem* item)
{
    QStringList names;
    for (int i = 0; i < item->childCount(); ++i)
        names << item->child(i)->text(0);
    return names;
}

std::vector<std::string> ListNames(CAppListView& list)
{
    std::vector<std::string> names;
    for (const auto& row : list.Location().Rows())
        names.push_back(row->GetFileName());
    // Sorting makes the result independent of the row order. It goes by byte value, so capitals
    // come first: "Holiday 2026" stands before "beach" here, while the tree shows "beach" first.
    std::sort(names.begin(), names.end());
    return names;
}

// The user clicks `item`; the work a click leaves for afterwards runs, once
// the selection settled (at most 5 s).
void Click(CAppTreeView& tree, QTreeWidgetItem* item)
{
    // Scrolling comes before the position is taken, because visualItemRect is relative to the
    // viewport and an item out of view has no point there that a click could hit.
    tree.scrollToItem(item);
    QPoint const at = tree.visualItemRect(item).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, tree.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &press);
    // The left button is the one that changed, but no button is held any more, so the last two
    // button arguments differ from those of the press.
    QMouseEvent release(QEvent::MouseButtonRelease, at, tree.viewport()->mapToGlobal(at), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &release);
    QCoreApplication::processEvents();
    // A timeout is recorded as a failure without stopping the test, so the caller's next checks
    // then run against an unsettled selection.
    EXPECT_TRUE(WaitUntil([&] { return !tree.SelectionPending(); }, vistrel::testing::kStateDeadlineMs));
}

// The user double-clicks the row `index` of a list view.
void DoubleClick(QAbstractItemView* view, const QModelIndex& index)
{
    // Unlike Click, nothing scrolls here: the row must already be in view.
    QPoint const at = view->visualRect(index).center();
    // This is the sequence Qt delivers for a real double-click, where the second press arrives as
    // a MouseButtonDblClick event.
    for (QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
             QEvent::MouseButtonRelease }) {
        QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &event);
    }
    QCoreApplication::processEvents();
}

class FtpTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(served / "Holiday 2026" / "Day 1");
        std::ofstream(served / "Holiday 2026" / "Day 1" / "photo.jpg") << "JFIF";
        fs::create_directories(served / "beach");
        // A file at the top level, beside two folders, so the tests notice if files turn up in the
        // tree or in the list.
        std::ofstream(served / "notes.txt") << "not a folder";
        fs::create_directories(local / "Pictures");
        // Site entries left in the settings would be offered by the dialog; clearing them gives
        // each test the same start. The settings member puts them back afterwards.
        for (std::string& site : Settings().FtpSite)
            site.clear();
        // The host is registered before the display exists and removed after it is destroyed, so
        // the display never lives without one. TearDown keeps the reverse order for this reason.
        RegisterExplorerHost(&program);
        display = std::make_unique<CResourceDisplay>();
        display->resize(800, 500);
        display->BuildPanes(0);
        display->show();
        // Borrowed pointers, not to be used once TearDown has reset the display.
        tree = display->GetTreePane();
        list = display->GetListPane();
    }
    void TearDown() override
    {
        display.reset();
        RegisterExplorerHost(nullptr);
    }

    // Members are built in this order and destroyed in reverse. The settings are saved first and
    // so restored last; served must precede server, and local must precede program, because their
    // paths are used to construct these.
    testing::SettingsScope settings;
    testing::TempDir served;
    testing::TempDir local;
    testing::FtpServer server { served.Path(), kServerUser, kServerPassword };
    ui::ScriptedRequesters requesters;
    PaneHostProgram program { (local / "Pictures").string() };
    std::unique_ptr<CResourceDisplay> display;
    CAppTreeView* tree = nullptr;
    CAppListView* list = nullptr;
};

TEST_F(FtpTree, SelectingTheRootConnectsAndShowsTheSiteAndItsFolders)
{
    ASSERT_TRUE(server.Running()) << "python3 -m pyftpdlib: scripts/setup installs python3-pyftpdlib";
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(tree->GetCurrentLocation().Path(), (local / "Pictures").string());
    QTreeWidgetItem* root = tree->FtpRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("FTP Connection"));

    testing::SiteDialogAnswers typed(
        [&](QDialog& d) { testing::AnswerSite(d, server.Url().substr(6), kServerUser, kServerPassword); });
    Click(*tree, root);
    EXPECT_EQ(typed.Runs(), 1);
    ASSERT_NE(display->GetFtpConnection(), nullptr);
    EXPECT_EQ(display->GetFtpConnection()->SiteUrl(), server.Url());

    // The site node is selected below the root, and the list shows the
    // site's top folder.
    QTreeWidgetItem* site = tree->currentItem();
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->parent(), root);
    EXPECT_EQ(site->text(0).toStdString(), server.Url().substr(6));
    EXPECT_EQ(tree->GetCurrentLocation().Path(), server.Url());
    EXPECT_EQ(tree->GetCurrentLocation().Kind(), 18);
    EXPECT_EQ(list->CurrentFolder().Path(), server.Url());
    EXPECT_EQ(ListNames(*list), (std::vector<std::string> { "Holiday 2026", "beach" }));

    // Opened, the site shows its folders (no files), by name ignoring case.
    tree->expandItem(site);
    EXPECT_EQ(ChildNames(site), QStringList({ "beach", "Holiday 2026" }));
    // Index 1 relies on the order checked just above, with "beach" at 0.
    QTreeWidgetItem* holiday = site->child(1);
    Click(*tree, holiday);
    EXPECT_EQ(tree->GetCurrentLocation().Path(), server.Url() + "/Holiday 2026");
    EXPECT_EQ(list->CurrentFolder().Path(), server.Url() + "/Holiday 2026");
    EXPECT_EQ(ListNames(*list), (std::vector<std::string> { "Day 1" }));
    EXPECT_NE(display->GetFtpConnection(), nullptr) << "a folder of the site keeps the connection";

    // A folder opened in the list is opened down to in the tree.
    QModelIndex const day = list->Model().IndexOfPath(server.Url() + "/Holiday 2026/Day 1");
    ASSERT_TRUE(day.isValid());
    DoubleClick(list->ActiveView(), day);
    EXPECT_EQ(list->CurrentFolder().Path(), server.Url() + "/Holiday 2026/Day 1");
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("Day 1"));
    // Compares with the item clicked earlier: the tree must go down through the existing node, not
    // build the site's branch anew.
    EXPECT_EQ(tree->currentItem()->parent(), holiday);
    EXPECT_EQ(tree->GetCurrentLocation().Path(), server.Url() + "/Holiday 2026/Day 1");

    // "This Computer" closes the connection and the root.
    Click(*tree, tree->topLevelItem(0));
    EXPECT_EQ(display->GetFtpConnection(), nullptr);
    EXPECT_FALSE(root->isExpanded());
    // The root item outlives the connection and loses its site node. A child has to remain for the
    // tree to offer the root for opening again.
    EXPECT_EQ(root->childCount(), 1) << "only the placeholder";
    EXPECT_EQ(tree->GetCurrentLocation().Path(), "This Computer");
    EXPECT_EQ(tree->GetCurrentLocation().Kind(), 0);
    // The answering scope is still active, so a second dialog at any point since the first click
    // would have raised this count.
    EXPECT_EQ(typed.Runs(), 1);
    EXPECT_TRUE(requesters.Shown().empty());
}

TEST_F(FtpTree, CancelAndAWrongPasswordLeaveThePreviousSelectionAndNoConnection)
{
    ASSERT_TRUE(server.Running());
    QTreeWidgetItem* const before = tree->currentItem();
    ASSERT_NE(before, nullptr);
    xAppPath const location = tree->GetCurrentLocation();
    int changes = 0;
    // Connected after SetUp, so folder changes from building the panes are not counted, only those
    // the two attempts below cause.
    QObject::connect(display.get(), &CResourceDisplay::PaneFolderChanged, [&] { ++changes; });

    {
        // The inner braces end this scope before the next one starts, because its destructor
        // removes the dialog runner that the next scope installs.
        testing::SiteDialogAnswers cancelled([](QDialog& d) { testing::Button(d, 2)->click(); });
        Click(*tree, tree->FtpRoot());
        EXPECT_EQ(cancelled.Runs(), 1);
    }
    EXPECT_EQ(tree->currentItem(), before);
    EXPECT_TRUE(tree->GetCurrentLocation() == location);
    EXPECT_EQ(display->GetFtpConnection(), nullptr);
    EXPECT_FALSE(tree->FtpRoot()->isExpanded());
    EXPECT_EQ(changes, 0);

    {
        testing::SiteDialogAnswers wrong([&](QDialog& d) {
            testing::AnswerSite(d, server.Url(), kServerUser, "wrong horse");
            // A refused login can leave the dialog open for another try; Cancel then ends that
            // same dialog, which is why one run is expected.
            if (d.isVisible())
                testing::Button(d, 2)->click();
        });
        Click(*tree, tree->FtpRoot());
        EXPECT_EQ(wrong.Runs(), 1);
    }
    // One message for both attempts together, so the cancelled one showed none. The check must
    // stop the test on failure, as the next line reads the first element.
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].text,
        "Error connecting to FTP server: The FTP server did not accept the user name or password.");
    EXPECT_EQ(tree->currentItem(), before);
    EXPECT_EQ(display->GetFtpConnection(), nullptr);
    EXPECT_EQ(list->CurrentFolder().Path(), (local / "Pictures").string());
    EXPECT_EQ(changes, 0);
}

TEST_F(FtpTree, OpeningTheRootAsksForASiteAndShowsItWithoutMovingTheSelection)
{
    ASSERT_TRUE(server.Running());
    QTreeWidgetItem* root = tree->FtpRoot();
    QTreeWidgetItem* const before = tree->currentItem();
    {
        testing::SiteDialogAnswers cancelled([](QDialog& d) { testing::Button(d, 2)->click(); });
        // Expanding does not select, so this reaches the dialog without Click. The count is read
        // directly afterwards with no waiting, so the dialog has to run within this call.
        tree->expandItem(root);
        EXPECT_EQ(cancelled.Runs(), 1);
    }
    EXPECT_FALSE(root->isExpanded()) << "no site, the root stays closed";
    EXPECT_EQ(display->GetFtpConnection(), nullptr);
    {
        testing::SiteDialogAnswers typed([&](QDialog& d) { testing::AnswerSite(d, server.Url(), kServerUser, kServerPassword); });
        // Works a second time only because the cancelled attempt left the root closed: expanding
        // an item that is already open does nothing.
        tree->expandItem(root);
        EXPECT_EQ(typed.Runs(), 1);
    }
    EXPECT_TRUE(root->isExpanded());
    // The site node is the sole child, so the placeholder must be gone.
    EXPECT_EQ(ChildNames(root), QStringList({ QString::fromStdString(server.Url().substr(6)) }));
    EXPECT_NE(display->GetFtpConnection(), nullptr);
    EXPECT_EQ(tree->currentItem(), before);
    EXPECT_EQ(tree->GetCurrentLocation().Path(), (local / "Pictures").string());
}

} // namespace
} // namespace vistrel
