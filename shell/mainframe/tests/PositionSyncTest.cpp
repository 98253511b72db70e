// The position sync with peers on real local channels of the test: the
// announcement and its answers, positions sent and the one after a
// received position held back, closes, and the full table.

#include "platform/testing/TestMain.h"
#include "platform/ui/PeerChannel.h"
#include "shell/mainframe/PositionSync.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A peer program as the protocol sees it: a channel and what it received.
struct Peer {
    std::vector<ui::PeerMessage> inbox;
    ui::PeerChannel channel { [this](const ui::PeerMessage& m) { inbox.push_back(m); } };
    int Count(const std::string& name) const
    {
        int n = 0;
        for (const ui::PeerMessage& m : inbox)
            n += m.name == name ? 1 : 0;
        return n;
    }
};

// Lets every message sent so far arrive, with the answers they bring. A send
// is whole in the receiver's socket when it returns, so each turn of the
// event loop takes in everything sent before it, however busy the machine:
// no wait on the clock.
void Pump()
{
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

class PositionSync : public ::testing::Test {
protected:
    void SetUp() override { folder = (temp / "sync").string(); }
    void TearDown() override { shell::SyncAnnounceClose(); }
    // A peer that was running before this program and answers its
    // announcement, as a running program does.
    void Answer(Peer& peer) { peer.channel.Send(shell::SyncOwnName(), "CmOpenMessage", 0, peer.channel.Name()); }

    vistrel::testing::TempDir temp;
    std::string folder;
};

TEST_F(PositionSync, AnnouncementIsAnsweredOnceAndPositionsGoOut)
{
    Peer peer;
    ASSERT_TRUE(peer.channel.Open(folder));
    shell::SyncAnnounceOpen(folder);
    ASSERT_FALSE(shell::SyncOwnName().empty());
    Pump();
    ASSERT_EQ(peer.Count("CmOpenMessage"), 1) << "the broadcast";
    EXPECT_EQ(peer.inbox[0].lParam, shell::SyncOwnName());
    EXPECT_TRUE(shell::SyncPeers().empty()) << "known only once it answers";

    Answer(peer);
    Pump();
    EXPECT_EQ(shell::SyncPeers(), std::vector<std::string> { peer.channel.Name() });
    EXPECT_EQ(peer.Count("CmOpenMessage"), 2) << "the new peer is answered directly";
    // The peer's answer to that answer is not answered again.
    Answer(peer);
    Pump();
    EXPECT_EQ(peer.Count("CmOpenMessage"), 2);
    EXPECT_EQ(shell::SyncPeers().size(), 1u);

    shell::SyncSendToPeers(1234);
    Pump();
    ASSERT_EQ(peer.Count("CmSyncMessage"), 1);
    EXPECT_EQ(peer.inbox.back().wParam, 100);
    EXPECT_EQ(peer.inbox.back().lParam, "1234");

    // A position from the peer holds back the next own send, not the one
    // after it.
    peer.channel.Send(shell::SyncOwnName(), "CmSyncMessage", 100, "500");
    Pump();
    shell::SyncSendToPeers(2000);
    Pump();
    EXPECT_EQ(peer.Count("CmSyncMessage"), 1) << "not echoed";
    shell::SyncSendToPeers(3000);
    Pump();
    ASSERT_EQ(peer.Count("CmSyncMessage"), 2);
    EXPECT_EQ(peer.inbox.back().lParam, "3000");

    // A position from a program that never announced itself holds nothing
    // back.
    Peer stranger;
    ASSERT_TRUE(stranger.channel.Open(folder));
    stranger.channel.Send(shell::SyncOwnName(), "CmSyncMessage", 100, "1");
    Pump();
    shell::SyncSendToPeers(4000);
    Pump();
    EXPECT_EQ(peer.inbox.back().lParam, "4000");
    EXPECT_EQ(stranger.Count("CmSyncMessage"), 0) << "positions go to peers only";

    // At exit every program hears of it.
    const std::string own = shell::SyncOwnName();
    shell::SyncAnnounceClose();
    Pump();
    EXPECT_EQ(peer.Count("CmCloseMessage"), 1);
    EXPECT_EQ(stranger.Count("CmCloseMessage"), 1);
    EXPECT_EQ(peer.inbox.back().lParam, own);
    EXPECT_TRUE(shell::SyncPeers().empty());
}

TEST_F(PositionSync, OnlyAPeerItselfCanLeaveTheTable)
{
    Peer first, second, stranger;
    for (Peer* p : { &first, &second, &stranger })
        ASSERT_TRUE(p->channel.Open(folder));
    shell::SyncAnnounceOpen(folder);
    Pump();
    Answer(first);
    Answer(second);
    Pump();
    ASSERT_EQ(shell::SyncPeers().size(), 2u);

    // A close from a program that never announced itself, and one that
    // names another program, change nothing.
    stranger.channel.Send(shell::SyncOwnName(), "CmCloseMessage", 0, stranger.channel.Name());
    stranger.channel.Send(shell::SyncOwnName(), "CmCloseMessage", 0, first.channel.Name());
    Pump();
    EXPECT_EQ(shell::SyncPeers(), (std::vector<std::string> { first.channel.Name(), second.channel.Name() }));

    // The first leaves; the second moves up.
    first.channel.Send(shell::SyncOwnName(), "CmCloseMessage", 0, first.channel.Name());
    Pump();
    EXPECT_EQ(shell::SyncPeers(), std::vector<std::string> { second.channel.Name() });
}

TEST_F(PositionSync, AnEleventhPeerIsRefused)
{
    shell::SyncAnnounceOpen(folder);
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 11; ++i) {
        peers.push_back(std::make_unique<Peer>());
        ASSERT_TRUE(peers.back()->channel.Open(folder));
        Answer(*peers.back());
        Pump();
    }
    Pump();
    const std::vector<std::string> table = shell::SyncPeers();
    ASSERT_EQ(table.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(table[size_t(i)], peers[size_t(i)]->channel.Name()) << "in the order they became known";
        EXPECT_EQ(peers[size_t(i)]->Count("CmOpenMessage"), 1) << i << ": answered";
    }
    EXPECT_EQ(peers[10]->Count("CmOpenMessage"), 0) << "the eleventh is not answered";
    shell::SyncSendToPeers(7);
    Pump();
    EXPECT_EQ(peers[9]->Count("CmSyncMessage"), 1);
    EXPECT_EQ(peers[10]->Count("CmSyncMessage"), 0);
}

} // namespace
