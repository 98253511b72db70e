/*
 * Puts a thread to sleep in poll until a descriptor is readable, then has its handle consume the
 * signal. AutoResetEvent does this with an eventfd: Set adds one to the kernel's counter, and the
 * read in TakeSignal returns the count and zeroes it, so three Sets before a wait wake it once.
 */
#include "platform/desktop/WaitHandles.h"

#include <cerrno>
#include <cstdint>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace desktop {

// Non-blocking, so TakeSignal on an unsignalled event returns false instead of hanging.
AutoResetEvent::AutoResetEvent()
    : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

AutoResetEvent::~AutoResetEvent()
{
    if (m_fd >= 0)
        close(m_fd);
}

void AutoResetEvent::Set()
{
    uint64_t one = 1;
    // A full counter (never reached: it only counts Set calls) leaves the
    // event signalled, which is all a Set means.
    [[maybe_unused]] ssize_t written = write(m_fd, &one, sizeof one);
}

bool AutoResetEvent::TakeSignal()
{
    uint64_t count = 0;
    return read(m_fd, &count, sizeof count) == ssize_t(sizeof count) && count > 0;
}

WaitResult WaitForAny(std::span<WaitHandle* const> handles, int& index)
{
    std::vector<pollfd> fds(handles.size());
    for (size_t i = 0; i < handles.size(); ++i) {
        if (handles[i]->Fd() < 0) {
            errno = EBADF;
            return WaitResult::Failed;
        }
        fds[i] = { handles[i]->Fd(), POLLIN, 0 };
    }
    for (;;) {
        int ready = poll(fds.data(), fds.size(), -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return WaitResult::Failed;
        }
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents & (POLLERR | POLLNVAL)) {
                errno = EIO;
                return WaitResult::Failed;
            }
            // Handles after the one returned keep their signals for the next call.
            if ((fds[i].revents & POLLIN) && handles[i]->TakeSignal()) {
                index = int(i);
                return WaitResult::Signalled;
            }
        }
    }
}

} // namespace desktop
