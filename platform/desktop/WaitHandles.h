#pragma once
// Waitable objects for worker threads, in place of the event handles and
// the wait on several handles of the program's design: every object is a
// file descriptor that becomes readable when the object is signalled, so
// one poll waits on any mix of them.
//
// Thread: an object may be signalled from any thread; one thread at a time
// waits on it.

#include <span>

namespace desktop {

/// Something a worker can wait for.
class WaitHandle {
public:
    virtual ~WaitHandle() = default;
    /// The descriptor that is readable while the object may be signalled.
    virtual int Fd() const = 0;
    /// Called by `WaitForAny` when `Fd` is readable. Takes what made it
    /// readable and says whether that was a signal; false when it was
    /// nothing the object reports (the wait goes on).
    virtual bool TakeSignal() = 0;
};

/// An auto-reset event on an eventfd: `Set` signals it, a wait that
/// returns it resets it. Created non-signalled.
class AutoResetEvent : public WaitHandle {
public:
    AutoResetEvent();
    ~AutoResetEvent() override;
    AutoResetEvent(const AutoResetEvent&) = delete;
    AutoResetEvent& operator=(const AutoResetEvent&) = delete;

    /// False when the system gave no descriptor.
    bool IsValid() const { return m_fd >= 0; }
    void Set();
    int Fd() const override { return m_fd; }
    bool TakeSignal() override;

private:
    int m_fd = -1;
};

enum class WaitResult { Signalled, Failed };

/// Waits without time-out until one of `handles` is signalled and gives
/// its position in `index`; when several are, the first of them. Failed
/// when the poll fails (errno tells why) or a handle has no descriptor.
WaitResult WaitForAny(std::span<WaitHandle* const> handles, int& index);

} // namespace desktop
