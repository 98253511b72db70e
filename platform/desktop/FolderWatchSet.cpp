/*
 * Keeps a set of inotify watches behind one descriptor and turns the raw events into a short list
 * of changed folders. The watch descriptor the kernel returns serves directly as the token, and
 * m_tokens holds those still being watched. Add and Remove edit that list, and TakeChanged drains
 * the queue, dropping tokens whose watch the kernel has ended.
 */
#include "platform/desktop/FolderWatchSet.h"

#include <algorithm>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

namespace desktop {

std::unique_ptr<FolderWatchSet> FolderWatchSet::Open()
{
    // TakeChanged reads until nothing is left, so without IN_NONBLOCK its last read would block
    // the calling thread.
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<FolderWatchSet>(new FolderWatchSet(fd));
}

FolderWatchSet::~FolderWatchSet()
{
    if (m_fd >= 0)
        close(m_fd);
}

int FolderWatchSet::Add(const std::string& folder)
{
    if (folder.empty())
        return -1;
    uint32_t const mask = IN_ONLYDIR | IN_DELETE_SELF | IN_MOVE_SELF | IN_CREATE | IN_DELETE | IN_MOVED_FROM
        | IN_MOVED_TO;
    int const wd = inotify_add_watch(m_fd, folder.c_str(), mask);
    if (wd < 0)
        return -1;
    // The kernel returns the same descriptor for a folder already watched, so a second Add yields
    // the same token, listed once. A single Remove then ends the watch for both callers.
    if (std::find(m_tokens.begin(), m_tokens.end(), wd) == m_tokens.end())
        m_tokens.push_back(wd);
    return wd;
}

void FolderWatchSet::Remove(int token)
{
    auto const it = std::find(m_tokens.begin(), m_tokens.end(), token);
    if (token < 0 || it == m_tokens.end())
        return;
    m_tokens.erase(it);
    inotify_rm_watch(m_fd, token);
}

std::vector<int> FolderWatchSet::TakeChanged()
{
    std::vector<int> changed;
    auto note = [&](int wd) {
        if (std::find(changed.begin(), changed.end(), wd) == changed.end())
            changed.push_back(wd);
    };
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        ssize_t const got = read(m_fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (char* p = buffer; p < buffer + got;) {
            inotify_event event;
            std::memcpy(&event, p, sizeof event);
            // Records vary in length: len counts the name bytes that follow the fixed part.
            p += sizeof(inotify_event) + event.len;
            if (event.mask & IN_Q_OVERFLOW) {
                for (int wd : m_tokens)
                    note(wd);
                continue;
            }
            if (event.mask & IN_IGNORED) {
                // The folder is gone; the token is free again.
                auto const it = std::find(m_tokens.begin(), m_tokens.end(), event.wd);
                // A watch ended through Remove also yields IN_IGNORED, but its token has already
                // left the list, so it is not reported here.
                if (it != m_tokens.end()) {
                    m_tokens.erase(it);
                    note(event.wd);
                }
                continue;
            }
            bool const folderName
                = (event.mask & IN_ISDIR) && (event.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO));
            if (folderName || (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)))
                note(event.wd);
        }
    }
    return changed;
}

} // namespace desktop
