#include "shell/mainframe/PositionSync.h"

#include "editing/TimeFormats.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/ui/PeerChannel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace shell {

using namespace vistrel;

namespace {

    constexpr const char* kOpenMessage = "CmOpenMessage";
    constexpr const char* kCloseMessage = "CmCloseMessage";
    constexpr const char* kSyncMessage = "CmSyncMessage";

    // The program's one sync record.
    struct PositionSyncInfo {
        std::unique_ptr<ui::PeerChannel> channel;
        std::string own;
        std::array<std::string, kMaxSyncPeers> peers;
        uint16_t peerCount = 0;
        std::string sendMessage;
        bool received = false;
        double divisor = 0.0;
    };

    PositionSyncInfo& Sync()
    {
        static PositionSyncInfo sync;
        return sync;
    }

    bool IsPeer(const std::string& name)
    {
        const PositionSyncInfo& sync = Sync();
        return std::find(sync.peers.begin(), sync.peers.begin() + sync.peerCount, name)
            != sync.peers.begin() + sync.peerCount;
    }

    // A peer announced itself (or answered our announcement): it joins the
    // table, when there is room, and is answered directly.
    void OnSyncOpen(const std::string& sender)
    {
        PositionSyncInfo& sync = Sync();
        if (sender.empty() || sender == sync.own || IsPeer(sender))
            return;
        if (sync.peerCount < kMaxSyncPeers) {
            sync.peers[sync.peerCount++] = sender;
            sync.channel->Send(sender, kOpenMessage, 0, sync.own);
        }
        sync.sendMessage = kSyncMessage;
    }

    void OnSyncClose(const std::string& sender)
    {
        PositionSyncInfo& sync = Sync();
        auto* end = sync.peers.begin() + sync.peerCount;
        auto* found = std::find(sync.peers.begin(), end, sender);
        if (found == end)
            return;
        std::move(found + 1, end, found);
        sync.peers[--sync.peerCount].clear();
    }

    void OnSyncMessage(const ui::PeerMessage& message)
    {
        // The channel vouches for the sender; the handle a message names
        // must be the sender's own.
        if (message.name == kOpenMessage && message.lParam == message.sender)
            OnSyncOpen(message.sender);
        else if (message.name == kCloseMessage && message.lParam == message.sender)
            OnSyncClose(message.sender);
        else if (message.name == kSyncMessage && IsPeer(message.sender))
            Sync().received = true;
    }

} // namespace

void SyncAnnounceOpen(const std::string& folder)
{
    PositionSyncInfo& sync = Sync();
    if (sync.divisor == 0.0)
        sync.divisor = 1.0;
    sync.channel = std::make_unique<ui::PeerChannel>(OnSyncMessage);
    if (!sync.channel->Open(folder.empty() ? ui::PeerChannel::DefaultFolder() : folder)) {
        sync.channel.reset();
        return;
    }
    sync.own = sync.channel->Name();
    sync.channel->Broadcast(kOpenMessage, 0, sync.own);
    sync.sendMessage = kSyncMessage;
}

void SyncAnnounceClose()
{
    PositionSyncInfo& sync = Sync();
    if (sync.channel) {
        sync.channel->Broadcast(kCloseMessage, 0, sync.own);
        sync.channel.reset();
    }
    sync.own.clear();
    sync.peers = {};
    sync.peerCount = 0;
    sync.received = false;
}

void SyncSendPosition(ProjektInfo* project)
{
    if (!project)
        return;
    SyncSendToPeers(int64_t(ProjektSamplesToMs(project, project->markedRange.start)));
}

void SyncSendToPeers(int64_t milliseconds)
{
    PositionSyncInfo& sync = Sync();
    const int64_t value = int64_t(std::trunc(double(milliseconds) / (sync.divisor != 0.0 ? sync.divisor : 1.0)));
    if (!sync.received && sync.channel)
        for (int i = 0; i < sync.peerCount; ++i)
            if (!sync.peers[size_t(i)].empty())
                sync.channel->Send(sync.peers[size_t(i)], sync.sendMessage, kSyncPositionWord, std::to_string(value));
    sync.received = false;
}

std::vector<std::string> SyncPeers()
{
    const PositionSyncInfo& sync = Sync();
    return { sync.peers.begin(), sync.peers.begin() + sync.peerCount };
}

std::string SyncOwnName() { return Sync().own; }

} // namespace shell
