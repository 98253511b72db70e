#pragma once
// Folder-change notification in place of the change-notification handles
// of the program's design, built on inotify. A notification watches one
// folder (and, when asked, every folder below it on the same file system)
// and is signalled when a change of the kinds in its filter happens there;
// it is a `WaitHandle`, so a worker waits for it together with its stop
// event.
//
// Kinds of change (the filter bits keep their Windows values):
// - FILE_NOTIFY_CHANGE_FILE_NAME: a file was created, deleted or renamed;
// - FILE_NOTIFY_CHANGE_DIR_NAME: a folder was created, deleted or renamed;
// - FILE_NOTIFY_CHANGE_SIZE: a file was written to.
// Whatever the filter, the watched folder itself being deleted or moved
// away signals the notification once; after that it is dead (`Rearm`
// fails), since nothing is left to watch.
//
// Thread: `Open` and destruction on the owner's thread; `TakeSignal` and
// `Rearm` on the one thread that waits (the owner stops it before the
// notification is destroyed).

#include "platform/desktop/WaitHandles.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace desktop {

enum : uint32_t {
    FILE_NOTIFY_CHANGE_FILE_NAME = 0x01,
    FILE_NOTIFY_CHANGE_DIR_NAME = 0x02,
    FILE_NOTIFY_CHANGE_SIZE = 0x08,
};

class ChangeNotification : public WaitHandle {
public:
    /// Starts watching `folder`; with `watchSubtree` also every folder
    /// below it that lies on the same file system, found now and as they
    /// appear (walking a large tree takes its time on the calling thread).
    /// Null when `folder` is no folder or cannot be watched (errno tells
    /// why).
    static std::unique_ptr<ChangeNotification> Open(const std::string& folder, bool watchSubtree, uint32_t filter);
    ~ChangeNotification() override;
    ChangeNotification(const ChangeNotification&) = delete;
    ChangeNotification& operator=(const ChangeNotification&) = delete;

    int Fd() const override { return m_fd; }
    /// Reads the pending changes; true when one of them is of a kind in
    /// the filter (or the watched folder went away).
    bool TakeSignal() override;
    /// Makes the notification ready for the next change; false once the
    /// watched folder is gone.
    bool Rearm() const { return !m_dead; }
    /// Folders below the watched one that could not be watched (the
    /// system's limit of watches reached, no permission): their changes
    /// are not seen.
    size_t UnwatchedFolders() const { return m_unwatched; }

private:
    ChangeNotification(int fd, bool watchSubtree, uint32_t filter);
    bool AddWatch(const std::string& folder, bool isRoot);
    void AddSubtree(const std::string& folder);

    int m_fd = -1;
    bool m_subtree = false;
    uint32_t m_filter = 0;
    int m_rootWatch = -1;
    unsigned long m_rootDevice = 0;
    bool m_dead = false;
    size_t m_unwatched = 0;
    std::map<int, std::string> m_folders; ///< watch descriptor -> folder
};

} // namespace desktop
