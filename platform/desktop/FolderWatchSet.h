#pragma once
// Many folders watched through one inotify instance, for a window that
// shows many folders at once (the explorer's folder tree): the system
// allows a process only a few inotify instances, but many watches in one.
// Each watched folder reports folders made, removed or renamed in it, and
// its own removal or move. The set does not run a thread: its descriptor
// becomes readable when something changed, and the owner (a socket
// notifier on the user-interface thread) then takes the changed folders.
//
// Thread: one thread (the owner's).

#include <memory>
#include <string>
#include <vector>

namespace desktop {

class FolderWatchSet {
public:
    /// Null when no inotify instance could be made (errno tells why).
    static std::unique_ptr<FolderWatchSet> Open();
    ~FolderWatchSet();
    FolderWatchSet(const FolderWatchSet&) = delete;
    FolderWatchSet& operator=(const FolderWatchSet&) = delete;

    /// Readable when changes wait to be taken.
    int Fd() const { return m_fd; }
    /// Starts watching `folder`; its token (>= 0), or -1 when it cannot be
    /// watched (no folder, the system's limit of watches reached).
    int Add(const std::string& folder);
    /// Stops watching the folder of `token`; nothing for -1.
    void Remove(int token);
    /// The tokens of the folders that changed since the last call (each
    /// once, in the order first seen); a folder removed or moved away
    /// reports its token a last time. Every token when the system's queue
    /// overflowed.
    std::vector<int> TakeChanged();

private:
    explicit FolderWatchSet(int fd) : m_fd(fd) {}

    int m_fd = -1;
    std::vector<int> m_tokens;
};

} // namespace desktop
