#pragma once
// One computer joined to this one by a link. The explorer hands the client
// requests (list drives, folders and files, sizes and free space, create,
// rename, delete, copy and move items) and whole transfers between the two
// computers; the client turns each into a packet (Packet.h), queues it and
// wakes its own thread, which carries the packets over the link: here a
// TCP connection to vistrel-link-peer (LinkWire.h). Answers come back as
// LinkResultEvents to the requester, or to the main window for requests
// without one.
//
// Thread: the requests, transfers and Set... run on the user-interface
// thread; the client's own thread consumes the queue. The queue lock
// guards the queue, the pending list, the transfer record and the peer
// client, and is re-entrant; the active flag has a lock of its own.

#include "explorer/Communication/LinkResult.h"
#include "explorer/Communication/Packet.h"

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vistrel {

/// The thread message that wakes the client: lParam 1 packets were queued,
/// 0 the client was activated, 2 a transfer was begun.
inline constexpr int kXferWakeMessage = 6;

enum XferKind : int {
    kCopyToRemote = 10,
    kCopyFromRemote = 11,
    kMoveToRemote = 12,
    kMoveFromRemote = 13,
    kCopyRemoteToRemote = 21,
    kMoveRemoteToRemote = 22,
    kPeerSideOfRemote = 23,
};

/// Whether file data named `name` may be compressed: not archives and
/// programs (.exe .zip .tar .cab .lzh .arj .arc .tgz .gz .tz, any case);
/// names of four characters or fewer are not tested.
bool AllowsFileDataCompression(std::string name);

class xXferClient {
public:
    /// The client of the far computer at `host`:`port`. Its thread starts
    /// at once and connects when it first has something to send.
    xXferClient(std::string host, int port);
    virtual ~xXferClient();
    xXferClient(const xXferClient&) = delete;
    xXferClient& operator=(const xXferClient&) = delete;

    /// The thread's message handler.
    virtual void OnThreadMessage(int message, uintptr_t wParam, intptr_t lParam);

    // Sent unconditionally; the outcome goes to the main window (32881).
    void RequestCreateNewFolder(const std::string& path);
    void RequestCreateNewFile(const std::string& path);
    void RequestRenameItem(const std::string& oldName, const std::string& newName);
    void RequestDeleteItems(const std::vector<std::string>& names);
    void RequestCopyItems(const std::vector<std::string>& names, const std::string& destination);
    void RequestMoveItems(const std::vector<std::string>& names, const std::string& destination);

    // Sent once per requester and key while an earlier one is queued.
    void RequestAvailableDrives(QObject* requester, uintptr_t key);
    void RequestFoldersWithin(QObject* requester, uintptr_t key, const std::string& folder, const std::string& filter);
    void RequestFilesWithin(QObject* requester, uintptr_t key, const std::string& folder, const std::string& filter);
    void RequestHasSubFolders(QObject* requester, uintptr_t key, const std::string& path);
    void RequestFreeDiskSpace(QObject* requester, uintptr_t key, const std::string& path);
    void RequestFolderSize(QObject* requester, uintptr_t key, const std::string& path);

    /// Starts a whole transfer of `names` (local full paths for kinds 10
    /// and 12, remote paths otherwise) into `destination`.
    void BeginTransfer(const std::vector<std::string>& names, const std::string& destination, int kind);
    /// A transfer from this client's computer to `peer`'s (kinds 21, 22).
    void BeginPairedTransfer(const std::vector<std::string>& names, const std::string& destination, xXferClient* peer,
        bool copy);
    void BeginPeerTransfer(const std::vector<std::string>& names, const std::string& destination,
        xXferClient* initiator);
    bool IsTransferActive() const;
    /// Ends the transfer (telling the far side when `sendEndPacket`), resets
    /// the record and posts 32953 to the main window: at once, or when an
    /// end packet goes, once the far side has answered it (so everything
    /// queued before it has arrived there).
    void EndTransfer(bool sendEndPacket);
    void ResetTransfer();

    void Send(std::unique_ptr<xPacket> packet);
    void Enqueue(std::unique_ptr<xPacket> packet, bool compressionAllowed);
    void SetActive(bool active);
    bool PostToThread(int message, uintptr_t wParam, intptr_t lParam);

    /// Where answers without a requester and transfer ends go.
    void SetMainWindow(QObject* window);
    void SetCompressionEnabled(bool enabled) { m_compressionEnabled = enabled; }
    /// How long the thread waits for the far side (per read or write).
    void SetTimeoutMs(int ms) { m_timeoutMs = ms; }
    /// Forgets the pending requests of `requester` (before it goes away).
    void ForgetRequester(QObject* requester);

    struct PendingEntry {
        QObject* requester = nullptr;
        uintptr_t key = 0;
        uint8_t sequence = 0;
    };
    struct QueueEntry {
        std::unique_ptr<xPacket> packet;
        uint8_t state0 = 0, state1 = 1;
        int32_t a = 0;
        uint32_t bOverC = 0;
    };
    struct TransferRecord {
        std::vector<std::string> names;
        std::string destination;
        int kind = -1;
        int id = -1;
        int stepCount = 0;
    };

    /// Whether a request like `packet` from `requester` with `key` is queued.
    bool IsRequestPending(const xPacket& packet, QObject* requester, uintptr_t key, const std::string* path) const;
    void AddPendingRequest(const PendingEntry& entry);
    size_t QueuedCount() const;

private:
    struct ThreadMessage {
        int message;
        uintptr_t wParam;
        intptr_t lParam;
    };
    void ThreadMain();
    void SendOnce(std::unique_ptr<xPacket> packet, QObject* requester, uintptr_t key, const std::string* path);
    void ProcessQueue();
    /// Writes one packet and reads its reply on this thread; false with
    /// the reason when the link fails or the far side refuses.
    bool Exchange(xPacket& packet, std::vector<uint8_t>& answer, std::string& error);
    bool EnsureConnected(std::string& error);
    void Disconnect();
    void Deliver(const xPacket& request, bool ok, const std::vector<uint8_t>& answer, const std::string& error);
    void PostResult(QObject* target, std::unique_ptr<LinkResult> result);
    void RunTransfer();
    bool PushLocal(const std::string& local, const std::string& remoteFolder, std::string& error);
    /// Copies the far item `remote` into the folder `target` (local, or on
    /// `peer`). Names the far computer gives are taken only when each is one
    /// plain name (no "..", no separator, no NUL, not absolute); the others
    /// are left out and kept in m_refusedNames.
    bool PullRemote(const std::string& remote, const std::string& target, xXferClient* peer, std::string& error);
    bool ListRemote(const std::string& folder, bool folders, std::vector<LinkEntry>& entries, std::string& error);
    bool CompressionAllowedFor(const xPacket& packet) const;

    std::string m_host;
    std::vector<std::string> m_refusedNames; ///< of the transfer running (its thread only)
    int m_port = 0;
    int m_timeoutMs = 30000;
    int m_socket = -1;

    mutable std::recursive_mutex m_queueLock;
    std::mutex m_activeLock;
    std::deque<QueueEntry> m_sendQueue;
    int32_t m_queueA = 0;
    uint32_t m_queueB = 0, m_queueC = 1;
    bool m_active = false;
    bool m_compressionEnabled = true;
    xXferClient* m_peer = nullptr;
    std::vector<PendingEntry> m_pending;
    std::unique_ptr<TransferRecord> m_transfer;
    bool m_transferRun = false; ///< the thread carried the current transfer out
    bool m_endAwaited = false; ///< an end packet is queued; its answer tells the end
    uint8_t m_endSequence = 0;
    std::string m_endError; ///< the first file data the far side refused meanwhile
    QObject* m_mainWindow = nullptr;

    std::mutex m_messageLock;
    std::condition_variable m_messageSignal;
    std::deque<ThreadMessage> m_messages;
    bool m_quit = false;
    std::thread m_thread;
    std::thread::id m_threadId;
};

} // namespace vistrel
