#pragma once
// The answering side of the TCP/IP link (vistrel-link-peer): serves the
// transfer client's requests (LinkWire.h) from one folder with the file
// operations of the explorer.
//
// Every request is outside input: a packet that fails its checks is
// refused and the connection closed (its framing can no longer be
// trusted); every path a request names is relative to the served folder
// and must stay inside it: absolute paths, ".." and links that lead out
// are refused. The link carries no password; the peer listens on the
// loopback address unless told otherwise.
//
// Thread: one thread per connection; requests are answered one at a time.

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace vistrel {

/// The one drive the peer offers: its served folder. Its drive list names
/// it as this root followed by the folder's name in brackets.
inline constexpr const char* kServedDrive = "C:\\";
/// The connections a peer serves at once.
inline constexpr int kMaxPeerConnections = 8;
/// The connections beyond those that wait for a place, each given the next
/// place that comes free in the order they came; one beyond them is closed
/// at once.
inline constexpr int kMaxPeerWaiting = 8;
/// The time a connection may wait for a place; then it is closed.
inline constexpr int kPeerWaitMs = 20000;
/// The time a request may take to arrive whole, from its first byte (also
/// when each part comes in time): a client that sends its request a byte at
/// a time gives its place to the next.
inline constexpr int kPeerRequestMs = 10000;
/// The time a connection may stay idle between requests: a client that
/// sends nothing for so long gives its place to others (it connects again
/// for its next request).
inline constexpr int kPeerIdleMs = 15000;

class LinkPeer {
public:
    explicit LinkPeer(const std::filesystem::path& root);

    /// The reply to one received packet (checked here), or empty when the
    /// packet is refused as a whole (then the connection is closed).
    std::vector<uint8_t> Answer(const std::vector<uint8_t>& request, std::string& error);

    /// Answers packets on `fd` until it closes, sends a bad packet, sends
    /// nothing for kPeerIdleMs after an answer (or after connecting) or takes
    /// longer than kPeerRequestMs for one request; closes `fd`.
    void ServeConnection(int fd);

    /// Listens on `address`:`port` (0: any free port); the socket, or -1
    /// with the reason. `boundPort` gives the port in use.
    static int Listen(const std::string& address, int port, int& boundPort, std::string& error);
    /// Accepts connections on `listenFd` for ever, each served on a thread
    /// of its own, at most kMaxPeerConnections at once; connections beyond
    /// wait for a place (kMaxPeerWaiting, kPeerWaitMs).
    void Run(int listenFd);

    /// The full path of `remote` (relative, '/' or '\' separated) inside the
    /// served folder; false with the reason when it would lead out. With
    /// `followLast` a link as the last part must point inside too; without
    /// it the last part itself is meant (deleting or renaming a link).
    bool Resolve(const std::string& remote, bool followLast, std::filesystem::path& full, std::string& error) const;

private:
    bool Handle(uint8_t opcode, const std::vector<uint8_t>& data, std::string& answer, std::string& error);
    bool List(const std::vector<uint8_t>& data, bool folders, std::string& answer, std::string& error);
    bool WriteFileData(const std::vector<uint8_t>& data, std::string& error);
    bool ReadFileData(const std::vector<uint8_t>& data, std::string& answer, std::string& error);
    bool Names(const std::vector<std::string>& fields, size_t first, bool followLast,
        std::vector<std::string>& paths, std::string& error) const;
    /// Serves `fd`, then the connections waiting for its place, one after
    /// the other, until none waits.
    void ServeInTurn(int fd);
    /// The connection waiting longest, or -1 when none waits; closes those
    /// that waited too long. Under m_placesLock.
    int NextWaiting();

    struct WaitingConnection {
        int fd;
        std::chrono::steady_clock::time_point since;
    };

    std::filesystem::path m_root; ///< canonical
    std::mutex m_lock; ///< one request at a time
    std::mutex m_placesLock; ///< guards the two below
    int m_serving = 0; ///< connections being served now
    std::deque<WaitingConnection> m_waiting; ///< in the order they came
};

} // namespace vistrel
