/*
 * Checks the threads that watch folders and post a numbered message on a change, and the
 * notification object they can be built on. The thread tests construct a watcher on a temporary
 * folder, change the disk and run the event loop through WaitUntil until ChangeReceiver has
 * recorded a post. The watch has to exist before the change it should report, so that order
 * matters in these tests. The notification tests need no event loop: HasPending shows that a
 * change is queued, then TakeSignal and Rearm are called directly.
 */
#include "explorer/ChangeThreads.h"
#include "explorer/tests/EventLoopSupport.h"

#include "platform/desktop/ChangeNotification.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/MessageWindow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include <poll.h>

namespace fs = std::filesystem;

namespace vistrel {
namespace {

// The three thread classes are told apart by message number: 32878 for items, 32879 for the tree,
// 32880 for folders. The cookie given to the constructor comes back in wParam.
struct Posted {
    unsigned message;
    ui::WPARAM wParam;
    ui::LPARAM lParam;
};

// A window stand-in that keeps every numbered message it is posted.
class ChangeReceiver : public QObject {
public:
    std::vector<Posted> posted;

protected:
    // Qt delivers posted events in the thread the receiver lives in, here the test's own, so
    // `posted` needs no lock. Other event types go on to QObject, which would otherwise lose its
    // own handling.
    bool event(QEvent* event) override
    {
        if (event->type() != ui::MessageEvent::EventType())
            return QObject::event(event);
        auto* m = static_cast<ui::MessageEvent*>(event);
        posted.push_back({ m->message, m->wParam, m->lParam });
        return true;
    }
};

// Runs the event loop until `done` holds or `limitMs` pass.
// True when the notification has changes queued: inotify queues them
// while the changing call runs, so this is known at once.
bool HasPending(const desktop::ChangeNotification& n)
{
    // With a timeout of 0, poll only looks and never waits. It gives 1 when the one descriptor is
    // readable, 0 when nothing is queued and -1 on an error, which therefore counts as nothing
    // pending.
    pollfd fd { n.Fd(), POLLIN, 0 };
    return poll(&fd, 1, 0) == 1;
}

void WriteFile(const fs::path& path, const std::string& text)
{
    // The temporary stream is flushed and closed at the end of this statement, so the change is
    // made before the caller goes on. Append mode creates a missing file and grows an existing
    // one: "x" and then "more" leave 5 bytes.
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

TEST(ChangeThreads, ConstructingAndDeletingStartsAndEndsTheWorker)
{
    testing::TempDir dir;
    ChangeReceiver receiver;
    auto thread = std::make_unique<xItemChangeThread>(dir.Path().string(), &receiver, 0);
    EXPECT_TRUE(thread->IsWatching());
    EXPECT_TRUE(thread->IsRunning());
    thread->Stop();
    EXPECT_FALSE(thread->IsRunning());
    // A second Stop, and then deleting a thread already stopped, must both return without trouble.
    thread->Stop();
    thread.reset();
}

TEST(ChangeThreads, AFolderThatCannotBeWatchedRunsNoWorker)
{
    testing::TempDir dir;
    ChangeReceiver receiver;
    // The folder does not exist, so there is nothing to watch and the constructor must leave the
    // object without a worker.
    xFolderChangeThread thread((dir / "missing").string(), &receiver, 7);
    EXPECT_FALSE(thread.IsWatching());
    EXPECT_FALSE(thread.IsRunning());
}

TEST(ChangeThreads, DeletingOrGrowingAListedFilePostsItemChangeWithCookieZero)
{
    testing::TempDir dir;
    // Written before the watch begins, so that the deletion below is the first change the thread
    // can see.
    WriteFile(dir / "a.jpg", "x");
    ChangeReceiver receiver;
    xItemChangeThread thread(dir.Path().string(), &receiver, 0);

    fs::remove(dir / "a.jpg");
    ASSERT_TRUE(WaitUntil([&] { return !receiver.posted.empty(); }, vistrel::testing::kStateDeadlineMs));
    EXPECT_EQ(receiver.posted[0].message, 32878u);
    EXPECT_EQ(receiver.posted[0].wParam, 0u);
    EXPECT_EQ(receiver.posted[0].lParam, 0);

    WriteFile(dir / "b.jpg", "x");
    ASSERT_TRUE(WaitUntil([&] { return receiver.posted.size() >= 2; }, vistrel::testing::kStateDeadlineMs));
    // One write may bring several messages, so the count is taken afresh and the test waits for
    // growth, not for an exact number.
    const size_t before = receiver.posted.size();
    WriteFile(dir / "b.jpg", "more");
    ASSERT_TRUE(WaitUntil([&] { return receiver.posted.size() > before; }, vistrel::testing::kStateDeadlineMs));
    EXPECT_EQ(receiver.posted.back().message, 32878u);
}

TEST(ChangeThreads, TreeThreadReportsNewFoldersAnywhereBelowWithItsCookie)
{
    testing::TempDir dir;
    fs::create_directories(dir / "a" / "b");
    ChangeReceiver receiver;
    xTreeChangeThread thread(dir.Path().string(), &receiver, 0x1234);

    // This lies two levels below the watched root, where a watch on the root folder alone would
    // see nothing.
    fs::create_directory(dir / "a" / "b" / "deep");
    ASSERT_TRUE(WaitUntil([&] { return !receiver.posted.empty(); }, vistrel::testing::kStateDeadlineMs));
    EXPECT_EQ(receiver.posted[0].message, 32879u);
    EXPECT_EQ(receiver.posted[0].wParam, 0x1234u);

    // A folder made after the watch began is watched too.
    const size_t before = receiver.posted.size();
    fs::create_directory(dir / "a" / "b" / "deep" / "deeper");
    ASSERT_TRUE(WaitUntil([&] { return receiver.posted.size() > before; }, vistrel::testing::kStateDeadlineMs));
    EXPECT_EQ(receiver.posted.back().message, 32879u);
}

TEST(ChangeThreads, FolderThreadPostsFolderChangeForSubfolders)
{
    testing::TempDir dir;
    ChangeReceiver receiver;
    xFolderChangeThread thread(dir.Path().string(), &receiver, 99);
    fs::create_directory(dir / "new");
    ASSERT_TRUE(WaitUntil([&] { return !receiver.posted.empty(); }, vistrel::testing::kStateDeadlineMs));
    EXPECT_EQ(receiver.posted[0].message, 32880u);
    EXPECT_EQ(receiver.posted[0].wParam, 99u);
}

TEST(ChangeThreads, NoMessageReachesADestroyedWindow)
{
    testing::TempDir dir;
    auto receiver = std::make_unique<ChangeReceiver>();
    ChangeReceiver marker;
    // The watcher is built while its receiver lives and keeps running after the receiver is
    // deleted, so the folder made next is a change with nobody left to tell. At the end the locals
    // go in reverse order: `witness` ends before `marker`, the window it posts to.
    xItemChangeThread gone(dir.Path().string(), receiver.get(), 0);
    receiver.reset();
    fs::create_directory(dir / "sub");
    // A post to the deleted receiver would be a use after free, which the
    // sanitizer build reports; the witness shows that the watcher of the
    // gone receiver has had its change by the end of the test.
    xItemChangeThread witness((dir / "sub").string(), &marker, 0);
    WriteFile(dir / "sub" / "x.wav", "x");
    EXPECT_TRUE(WaitUntil([&] { return !marker.posted.empty(); }, vistrel::testing::kStateDeadlineMs));
}

// The filter, checked where the signal is decided, without a thread.
TEST(ChangeNotification, SignalsOnlyTheKindsOfItsFilter)
{
    testing::TempDir dir;
    auto folders = desktop::ChangeNotification::Open(dir.Path().string(), false, desktop::FILE_NOTIFY_CHANGE_DIR_NAME);
    ASSERT_TRUE(folders);
    WriteFile(dir / "file.wav", "x");
    ASSERT_TRUE(HasPending(*folders));
    // A readable descriptor only says that something happened; TakeSignal applies the filter. The
    // new file is pending, yet it is no signal for a watch on folder names.
    EXPECT_FALSE(folders->TakeSignal());
    fs::create_directory(dir / "folder");
    ASSERT_TRUE(HasPending(*folders));
    EXPECT_TRUE(folders->TakeSignal());
    EXPECT_TRUE(folders->Rearm());
}

TEST(ChangeNotification, TheWatchedFolderGoingAwaySignalsOnceAndEndsTheWatch)
{
    testing::TempDir dir;
    fs::create_directory(dir / "shown");
    auto n = desktop::ChangeNotification::Open((dir / "shown").string(), false, desktop::FILE_NOTIFY_CHANGE_SIZE);
    ASSERT_TRUE(n);
    fs::remove(dir / "shown");
    ASSERT_TRUE(HasPending(*n));
    // The filter asks for size changes only, yet the loss of the watched folder itself still
    // signals. Rearm then returns false, which tells the caller that no further change can come.
    EXPECT_TRUE(n->TakeSignal());
    EXPECT_FALSE(n->Rearm());
}

} // namespace
} // namespace vistrel
