#pragma once
// Locks, events and the multimedia timer, with the behaviour the engine
// expects of Windows critical sections (re-entrant for the owning thread),
// events (manual or automatic reset) and periodic multimedia timers.

#include "platform/win/WinTypes.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace win {

/// A re-entrant lock: the owning thread may enter it again and must leave it
/// as often as it entered.
class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { m_mutex.lock(); }
    bool TryEnter() { return m_mutex.try_lock(); }
    void Leave() { m_mutex.unlock(); }

    // For std::lock_guard and std::unique_lock.
    void lock() { Enter(); }
    bool try_lock() { return TryEnter(); }
    void unlock() { Leave(); }

private:
    std::recursive_mutex m_mutex;
};

/// Holds a critical section for the life of the guard.
class CriticalSectionGuard {
public:
    explicit CriticalSectionGuard(CriticalSection& cs)
        : m_cs(cs)
    {
        m_cs.Enter();
    }
    ~CriticalSectionGuard() { m_cs.Leave(); }
    CriticalSectionGuard(const CriticalSectionGuard&) = delete;
    CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

private:
    CriticalSection& m_cs;
};

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;

enum class EventReset { Manual, Automatic };

/// A signal that threads wait for. A manual-reset event stays set until
/// `Reset`; an automatic one releases one waiter and clears itself.
class Event {
public:
    explicit Event(EventReset reset = EventReset::Automatic, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    /// Waits until the event is set or `timeoutMs` passed (INFINITE waits for
    /// ever). Returns WAIT_OBJECT_0 or WAIT_TIMEOUT.
    DWORD Wait(DWORD timeoutMs = INFINITE);

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    EventReset m_reset;
    bool m_set;
};

/// A periodic callback on a thread of its own, the way a multimedia timer
/// with a resolution of 1 ms calls its procedure. The callback runs every
/// `periodMs` milliseconds, measured on the steady clock without drift, until
/// `Stop` or destruction; after a stall, one late tick follows at once and
/// the other missed ticks are dropped. `Stop` waits for a running callback to
/// end; called from inside the callback it returns at once and no further
/// tick follows. Start, Stop and destruction belong to the owner's thread.
class MultimediaTimer {
public:
    MultimediaTimer() = default;
    ~MultimediaTimer();
    MultimediaTimer(const MultimediaTimer&) = delete;
    MultimediaTimer& operator=(const MultimediaTimer&) = delete;

    /// Starts the timer; false when it is already running, `periodMs` is 0
    /// or `callback` is empty.
    bool Start(UINT periodMs, std::function<void()> callback);
    void Stop();
    bool IsRunning() const;

private:
    struct State;
    static void Run(const std::shared_ptr<State>& state);
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace win
