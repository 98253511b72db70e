// Local peer channels: messages between channels in one folder, the
// broadcast, and what is refused (a folder open to others, a path too long,
// a sender that is not who it claims to be).

#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/PeerChannel.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Inbox {
    std::vector<ui::PeerMessage> messages;
    ui::PeerChannel::Receiver Receiver()
    {
        return [this](const ui::PeerMessage& m) { messages.push_back(m); };
    }
};

// Runs the event loop until `done`, or until the deadline of a state has passed (a limit
// only for a failing test: a busy machine may take its time).
template <class Done> bool PumpUntil(Done done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < vistrel::testing::kStateDeadlineMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

void Pump(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(PeerChannel, MessagesGoToOnePeerOrToAll)
{
    vistrel::testing::TempDir temp;
    const std::string folder = (temp / "sync").string();
    Inbox a, b, c;
    ui::PeerChannel one(a.Receiver()), two(b.Receiver()), three(c.Receiver());
    ASSERT_TRUE(one.Open(folder));
    ASSERT_TRUE(two.Open(folder));
    ASSERT_TRUE(three.Open(folder));
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "the folder is the user's alone";
    EXPECT_EQ(one.Name().rfind(std::to_string(::getpid()) + ".", 0), 0u);
    EXPECT_NE(one.Name(), two.Name());

    EXPECT_TRUE(one.Send(two.Name(), "CmSyncMessage", 100, "1234"));
    ASSERT_TRUE(PumpUntil([&] { return !b.messages.empty(); }));
    EXPECT_EQ(b.messages[0].name, "CmSyncMessage");
    EXPECT_EQ(b.messages[0].wParam, 100);
    EXPECT_EQ(b.messages[0].lParam, "1234");
    EXPECT_EQ(b.messages[0].sender, one.Name());
    EXPECT_TRUE(a.messages.empty());
    EXPECT_TRUE(c.messages.empty());

    EXPECT_EQ(two.Broadcast("CmOpenMessage", 0, two.Name()), 2);
    ASSERT_TRUE(PumpUntil([&] { return a.messages.size() == 1 && c.messages.size() == 1; }));
    EXPECT_EQ(a.messages[0].lParam, two.Name());
    EXPECT_EQ(b.messages.size(), 1u) << "not to itself";

    // A closed channel is gone from the folder and cannot be reached.
    const std::string gone = three.Name();
    three.Close();
    EXPECT_FALSE(std::filesystem::exists(folder + "/" + gone + ".sock"));
    EXPECT_FALSE(one.Send(gone, "CmSyncMessage", 100, "1"));
    EXPECT_EQ(one.Broadcast("CmCloseMessage", 0, one.Name()), 1);
    // Words with spaces or paths are not sent.
    EXPECT_FALSE(one.Send(two.Name(), "Cm Sync", 100, "1"));
    EXPECT_FALSE(one.Send("../" + two.Name(), "CmSyncMessage", 100, "1"));
    EXPECT_FALSE(one.Send(two.Name(), "CmSyncMessage", 100, ""));
}

TEST(PeerChannel, AFolderOpenToOthersOrAPathTooLongIsRefused)
{
    vistrel::testing::TempDir temp;
    const std::string open = (temp / "open").string();
    ASSERT_EQ(::mkdir(open.c_str(), 0755), 0);
    ui::PeerChannel channel(nullptr);
    EXPECT_FALSE(channel.Open(open));
    EXPECT_FALSE(channel.IsOpen());
    EXPECT_TRUE(channel.Name().empty());

    const std::string deep = (temp / std::string(120, 'd')).string();
    EXPECT_FALSE(channel.Open(deep)) << "the socket's path would be cut";
    EXPECT_FALSE(channel.IsOpen());
}

// A message whose sender name is not the process at the other end is
// dropped, as is a line that is not a message.
TEST(PeerChannel, ASenderWhoIsNotWhoItClaimsIsDropped)
{
    vistrel::testing::TempDir temp;
    const std::string folder = (temp / "sync").string();
    Inbox inbox;
    ui::PeerChannel channel(inbox.Receiver());
    ASSERT_TRUE(channel.Open(folder));
    const auto sendRaw = [&](const std::string& line) {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const std::string path = folder + "/" + channel.Name() + ".sock";
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ASSERT_EQ(::write(fd, line.data(), line.size()), ssize_t(line.size()));
        ::close(fd);
    };
    const std::string self = std::to_string(::getpid()) + ".99";
    const std::string other = std::to_string(::getpid() + 1) + ".1";
    sendRaw("CmCloseMessage 0 " + other + " " + other + "\n");
    sendRaw("CmSyncMessage 100 5 " + self + " extra\n");
    sendRaw("CmSyncMessage x100 5 " + self + "\n");
    sendRaw("CmSyncMessage 100 5 " + self);
    Pump(300);
    EXPECT_TRUE(inbox.messages.empty());
    sendRaw("CmSyncMessage 100 5 " + self + "\n");
    ASSERT_TRUE(PumpUntil([&] { return !inbox.messages.empty(); })) << "the same line from its true sender";
    EXPECT_EQ(inbox.messages[0].sender, self);
}

} // namespace
