#pragma once
// The play-cursor position passed on to other running programs that speak
// the same small protocol: programs announce themselves at start-up
// ("CmOpenMessage") and leave at exit ("CmCloseMessage"); whenever the user
// moves a project's cursor or range, the new position goes to every known
// peer in milliseconds ("CmSyncMessage"). A position received from a peer
// is only noted, so that the next own position is not echoed back; it does
// not move this program's cursor. The messages travel over the user's local
// peer channels (platform/ui/PeerChannel.h), never over the network.
//
// Discovery ends after one exchange: a new program broadcasts its open
// message; every running peer adds it and answers it directly; the new
// program adds each answering peer and answers it in turn, and that answer
// reaches a peer that already knows the sender, so it is not answered again.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {
struct ProjektInfo;
}

namespace shell {

/// Peers the table holds at most.
constexpr int kMaxSyncPeers = 10;
/// The word parameter of a position message.
constexpr int64_t kSyncPositionWord = 100;

/// At start-up, once the main window exists: opens this program's channel
/// in `folder` (empty: the user's default folder) and announces it to every
/// program there. Without a channel (a folder that is not the user's own)
/// the program runs without peers.
void SyncAnnounceOpen(const std::string& folder = {});
/// At exit: tells every program that this one leaves, and closes the
/// channel; the table is emptied.
void SyncAnnounceClose();
/// Sends the project's cursor position in milliseconds (nothing for no
/// project).
void SyncSendPosition(vistrel::ProjektInfo* project);
/// Sends `milliseconds` (divided by the position divisor) to every peer,
/// unless a peer's position arrived since the last send; either way the
/// received mark is cleared.
void SyncSendToPeers(int64_t milliseconds);

/// The known peers' channel names in the order they became known.
std::vector<std::string> SyncPeers();
/// This program's channel name; empty without a channel.
std::string SyncOwnName();

} // namespace shell
