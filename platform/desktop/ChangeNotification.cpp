/*
 * Turns inotify's event stream into a single yes-or-no signal for a folder. Opening watches the
 * root and then, if asked, walks the folders below it, since an inotify watch does not reach into
 * subfolders. TakeSignal drains the queue, weighs events against the filter and adds watches for
 * folders that appear. Events carry only a descriptor and a bare name, so m_folders supplies the
 * parent path from which a new folder's path is built.
 */
#include "platform/desktop/ChangeNotification.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desktop {

namespace {

uint32_t WatchMask(uint32_t filter)
{
    // Creation, deletion and renames are watched for both name filters,
    // since inotify does not tell them apart before the event; the event's
    // IN_ISDIR decides which filter it falls under.
    uint32_t mask = IN_ONLYDIR | IN_DELETE_SELF | IN_MOVE_SELF;
    if (filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME))
        mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    if (filter & FILE_NOTIFY_CHANGE_SIZE)
        mask |= IN_MODIFY;
    return mask;
}

} // namespace

ChangeNotification::ChangeNotification(int fd, bool watchSubtree, uint32_t filter)
    : m_fd(fd)
    , m_subtree(watchSubtree)
    , m_filter(filter)
{
}

ChangeNotification::~ChangeNotification()
{
    if (m_fd >= 0)
        close(m_fd);
}

std::unique_ptr<ChangeNotification> ChangeNotification::Open(const std::string& folder, bool watchSubtree,
    uint32_t filter)
{
    struct stat st {};
    if (folder.empty() || stat(folder.c_str(), &st) != 0)
        return nullptr;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return nullptr;
    }
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<ChangeNotification> notification(new ChangeNotification(fd, watchSubtree, filter));
    // AddSubtree compares devices with this value, so it must be set before the walk.
    notification->m_rootDevice = st.st_dev;
    if (!notification->AddWatch(folder, true))
        return nullptr;
    if (watchSubtree)
        notification->AddSubtree(folder);
    return notification;
}

bool ChangeNotification::AddWatch(const std::string& folder, bool isRoot)
{
    int wd = inotify_add_watch(m_fd, folder.c_str(), WatchMask(m_filter));
    if (wd < 0) {
        if (!isRoot)
            ++m_unwatched;
        return false;
    }
    if (isRoot)
        m_rootWatch = wd;
    // inotify returns the same descriptor for a folder it already watches, so one met by both the
    // walk and an event keeps a single entry.
    m_folders[wd] = folder;
    return true;
}

void ChangeNotification::AddSubtree(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        // is_directory follows symbolic links, so links to folders have to be ruled out
        // separately.
        if (!it->is_directory(typeError) || it->is_symlink(typeError))
            continue;
        struct stat st {};
        if (lstat(it->path().c_str(), &st) != 0)
            continue;
        // Other mounted file systems are drives of their own.
        if (st.st_dev != m_rootDevice) {
            it.disable_recursion_pending();
            continue;
        }
        AddWatch(it->path().string(), false);
    }
}

bool ChangeNotification::TakeSignal()
{
    alignas(inotify_event) char buffer[16 * 1024];
    bool signalled = false;
    for (;;) {
        // The descriptor is non-blocking: an empty queue makes read fail and ends the loop instead
        // of hanging the waiting thread.
        ssize_t got = read(m_fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (char* p = buffer; p < buffer + got;) {
            inotify_event event;
            std::memcpy(&event, p, sizeof event);
            const char* name = p + sizeof(inotify_event);
            // The length includes the name's null padding: a len of 16 after the 16-byte header
            // makes a 32-byte record.
            p += sizeof(inotify_event) + event.len;
            if (event.mask & IN_Q_OVERFLOW) {
                // Events were lost and a wanted change may be among them, so this signals whatever
                // the filter.
                signalled = true;
                continue;
            }
            if (event.wd == m_rootWatch && (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))) {
                // Deleting the root brings IN_DELETE_SELF and then IN_IGNORED; m_dead lets only
                // the first signal, even when they arrive in separate calls.
                if (!m_dead)
                    signalled = true;
                m_dead = true;
                continue;
            }
            if (event.mask & IN_IGNORED) {
                m_folders.erase(event.wd);
                continue;
            }
            bool isDir = event.mask & IN_ISDIR;
            if (event.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) {
                uint32_t kind = isDir ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME;
                if (m_filter & kind)
                    signalled = true;
                if (m_subtree && isDir && (event.mask & (IN_CREATE | IN_MOVED_TO)) && event.len > 0) {
                    auto folder = m_folders.find(event.wd);
                    if (folder != m_folders.end()) {
                        std::string path = folder->second + "/" + name;
                        // Watch first, walk second: a subfolder made in between is reported by the
                        // new watch, and one made earlier is found by the walk.
                        if (AddWatch(path, false))
                            AddSubtree(path);
                    }
                }
            }
            if ((event.mask & IN_MODIFY) && !isDir && (m_filter & FILE_NOTIFY_CHANGE_SIZE))
                signalled = true;
        }
    }
    return signalled;
}

} // namespace desktop
