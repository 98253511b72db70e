#include "explorer/FileListLocation.h"

#include "explorer/ChangeThreads.h"
#include "explorer/ItemKinds.h"
#include "explorer/tests/EventLoopSupport.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/MessageWindow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace vistrel {
namespace {

// Counts the change messages that reach the list.
class ChangeCounter : public QObject {
public:
    int changes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == ui::MessageEvent::EventType()
            && static_cast<ui::MessageEvent*>(event)->message == kItemChangeMessage)
            ++changes;
        return false;
    }
};

TEST(FileListLocation, ABurstOfChangesGivesOneRefreshAQuarterSecondAfterTheLast)
{
    testing::TempDir dir;
    FileListLocation list({});
    int fillings = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 refreshedAt = -1;
    QObject::connect(&list, &FileListLocation::Filled, [&] {
        ++fillings;
        refreshedAt = clock.elapsed();
    });
    // The files are there before the listing, so that the folder's watcher
    // has nothing to say during the test.
    for (int i = 0; i < 50; ++i)
        std::ofstream(dir / ("p" + std::to_string(i) + ".jpg")) << "x";
    list.ListFolder(xAppPath(dir.Path().string(), Folder));
    ASSERT_EQ(fillings, 1);
    ASSERT_EQ(list.Rows().size(), 50u);

    // The burst of change messages (as the watcher posts them) comes in one
    // step, the event loop held meanwhile, so that no wait can run out
    // between its changes however slow the machine is: the first change, a
    // tenth of a second, then 49 more.
    auto change = [&] {
        ui::MessageEvent message(kItemChangeMessage, 0, 0);
        QCoreApplication::sendEvent(&list, &message);
    };
    // The time of the last change is taken before it, so that a stall of
    // the test's thread after it cannot shorten the measured wait.
    change();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int i = 1; i < 49; ++i)
        change();
    qint64 const lastChange = clock.elapsed();
    change();
    EXPECT_EQ(fillings, 1) << "nothing is refreshed while the burst lasts";

    ASSERT_TRUE(WaitUntil([&] { return fillings >= 2; }, testing::kStateDeadlineMs));
    EXPECT_EQ(fillings, 2);
    // The wait starts again with every change: never sooner than 250 ms
    // after the last (a loaded machine may only make it later).
    EXPECT_GE(refreshedAt - lastChange, 250);
    EXPECT_EQ(list.Rows().size(), 50u);
    // Nothing more follows the one refresh.
    EXPECT_FALSE(WaitUntil([&] { return fillings > 2; }, 600));
}

TEST(FileListLocation, TheFolderWatcherBringsNewFilesIntoTheList)
{
    ASSERT_TRUE(testing::HaveProgram("touch"));
    testing::TempDir dir;
    FileListLocation list({});
    ChangeCounter counter;
    list.installEventFilter(&counter);
    list.ListFolder(xAppPath(dir.Path().string(), Folder));
    ASSERT_EQ(list.CurrentFolder().Path(), dir.Path().string());
    ASSERT_TRUE(list.IsWatching()) << "the temporary folder should lie on a fixed or RAM drive";
    ASSERT_TRUE(list.Rows().empty());

    // Fifty files made by another program at once: the watcher's change
    // messages reach the list, and a refresh shows every file.
    std::vector<std::string> touch { "touch" };
    for (int i = 0; i < 50; ++i)
        touch.push_back((dir / ("p" + std::to_string(i) + ".jpg")).string());
    ASSERT_EQ(testing::RunProgram(touch), 0);
    EXPECT_TRUE(WaitUntil([&] { return list.Rows().size() == 50u; }, testing::kStateDeadlineMs)) << list.Rows().size();
    EXPECT_GT(counter.changes, 0);
}

TEST(FileListLocation, RemovingTheShownFolderFallsBackToTheDriveRoot)
{
    testing::TempDir dir;
    fs::create_directory(dir / "shown");
    FileListLocation list({});
    list.ListFolder(xAppPath((dir / "shown").string(), Folder));
    ASSERT_EQ(list.CurrentFolder().Path(), (dir / "shown").string());
    ASSERT_TRUE(list.IsWatching());

    fs::remove(dir / "shown");
    const xAppPath root = GetCurrentDriveRoot();
    EXPECT_TRUE(WaitUntil([&] { return list.CurrentFolder() == root; }, testing::kStateDeadlineMs));
}

TEST(FileListLocation, TheFirstListingOfAMissingFolderShowsTheDriveRoot)
{
    testing::TempDir dir;
    FileListLocation list({});
    list.ListFolder(xAppPath((dir / "missing").string(), Folder));
    EXPECT_EQ(list.CurrentFolder(), GetCurrentDriveRoot());
}

TEST(FileListLocation, LaterAMissingFolderLeavesThePreviousOneShown)
{
    testing::TempDir dir;
    FileListLocation list({});
    list.ListFolder(xAppPath(dir.Path().string(), Folder));
    list.ListFolder(xAppPath((dir / "missing").string(), Folder));
    EXPECT_EQ(list.CurrentFolder().Path(), dir.Path().string());
}

} // namespace
} // namespace vistrel
