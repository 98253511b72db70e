#pragma once
// Messages between running programs of this user on this machine, where the
// Windows design broadcast registered window messages to every top-level
// window and sent them to a peer's window handle. Each channel listens on a
// local socket of its own, named "<process id>.<number>", in one folder of
// the user's runtime folder that only the user may enter; that name stands
// for the window handle. A broadcast goes to every other socket in the
// folder. Nothing goes over the network.
//
// A message is one line: the message's name, its word parameter, its long
// parameter and the sender's channel name. A received message is handed on
// only when the process at the other end of the connection is the one its
// sender name claims (by the socket's peer credentials) and runs as this
// user; anything else is dropped.
//
// Sends are synchronous (connect, write, close); messages arrive through the
// user-interface thread's event loop.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

namespace ui {

struct PeerMessage {
    std::string name; ///< e.g. "CmSyncMessage"
    int64_t wParam = 0;
    std::string lParam; ///< a number or a channel name
    std::string sender; ///< the sending channel's name
};

class PeerChannel {
public:
    using Receiver = std::function<void(const PeerMessage&)>;

    explicit PeerChannel(Receiver receiver);
    ~PeerChannel();
    PeerChannel(const PeerChannel&) = delete;
    PeerChannel& operator=(const PeerChannel&) = delete;

    /// "vistrel-sync" in $XDG_RUNTIME_DIR, else in /tmp with the user id
    /// appended ("/tmp/vistrel-sync-1000").
    static std::string DefaultFolder();

    /// Listens in `folder` (made with access for the user alone when
    /// missing). False, with nothing opened, when the folder is not the
    /// user's own, is open to others, or the socket's path is too long for a
    /// local socket.
    bool Open(const std::string& folder);
    /// Stops listening and removes the socket.
    void Close();
    bool IsOpen() const { return m_listen >= 0; }
    /// The channel's name ("<pid>.<n>"); empty while closed.
    const std::string& Name() const { return m_name; }

    /// Sends to the channel named `peer`; false when it cannot be reached,
    /// the channel is closed, or a word holds a space or line break.
    bool Send(const std::string& peer, const std::string& message, int64_t wParam, const std::string& lParam);
    /// Sends to every other channel in the folder; the number reached.
    int Broadcast(const std::string& message, int64_t wParam, const std::string& lParam);

private:
    void Accept();

    Receiver m_receiver;
    std::string m_folder;
    std::string m_name;
    int m_listen = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace ui
