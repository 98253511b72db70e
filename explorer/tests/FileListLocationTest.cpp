#include "explorer/FileListLocation.h"

#include "explorer/ChangeThreads.h"
#include "explorer/ItemKinds.h"
#include "explorer/tests/EventLoopSupport.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/MessageWindow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <filesystem>
#include <functional>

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
    ASSERT_TRUE(testing::HaveProgram("touch"));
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
    ChangeCounter counter;
    list.installEventFilter(&counter);

    list.ListFolder(xAppPath(dir.Path().string(), Folder));
    ASSERT_EQ(list.CurrentFolder().Path(), dir.Path().string());
    ASSERT_TRUE(list.IsWatching()) << "the temporary folder should lie on a fixed or RAM drive";
    ASSERT_EQ(fillings, 1);

    // Each change is delivered before the next is made, so the list sees
    // the whole burst as it happens.
    qint64 lastTouch = 0;
    for (int i = 0; i < 50; ++i) {
        const int before = counter.changes;
        ASSERT_EQ(testing::RunProgram({ "touch", (dir / ("p" + std::to_string(i) + ".jpg")).string() }), 0);
        lastTouch = clock.elapsed();
        ASSERT_TRUE(WaitUntil([&] { return counter.changes > before; }, 5000));
    }
    ASSERT_TRUE(WaitUntil([&] { return fillings >= 2; }, 5000));
    EXPECT_EQ(fillings, 2);
    EXPECT_GE(refreshedAt - lastTouch, 250);
    EXPECT_EQ(list.Rows().size(), 50u);
    // Nothing more follows the one refresh.
    EXPECT_FALSE(WaitUntil([&] { return fillings > 2; }, 600));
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
    EXPECT_TRUE(WaitUntil([&] { return list.CurrentFolder() == root; }, 5000));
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
