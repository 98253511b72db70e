#include "platform/win/Sync.h"

#include <chrono>

namespace win {

Event::Event(EventReset reset, bool initiallySet)
    : m_reset(reset)
    , m_set(initiallySet)
{
}

void Event::Set()
{
    // Notified under the lock: a waiter that returns may destroy the event
    // at once, so Set must be done with it by then. A manual-reset event
    // releases everyone who waits; an automatic one only one of them, who
    // clears it again on the way out.
    std::lock_guard lock(m_mutex);
    m_set = true;
    if (m_reset == EventReset::Manual)
        m_cv.notify_all();
    else
        m_cv.notify_one();
}

void Event::Reset()
{
    std::lock_guard lock(m_mutex);
    m_set = false;
}

DWORD Event::Wait(DWORD timeoutMs)
{
    std::unique_lock lock(m_mutex);
    auto const isSet = [this] { return m_set; };
    if (timeoutMs == INFINITE)
        m_cv.wait(lock, isSet);
    else if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSet))
        return WAIT_TIMEOUT;
    if (m_reset == EventReset::Automatic)
        m_set = false;
    return WAIT_OBJECT_0;
}

struct MultimediaTimer::State {
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::chrono::milliseconds period { 1 };
    std::function<void()> callback;
};

void MultimediaTimer::Run(const std::shared_ptr<State>& state)
{
    using Clock = std::chrono::steady_clock;
    auto const period = state->period;
    Clock::time_point next = Clock::now() + period;
    std::unique_lock lock(state->mutex);
    for (;;) {
        // A wait with a deadline rather than a plain sleep, so that Stop does
        // not have to wait out the rest of a long period.
        if (state->wake.wait_until(lock, next, [&] { return state->stopping; }))
            return;
        lock.unlock();
        state->callback();
        lock.lock();
        // Deadlines follow from the first one, never from when a callback
        // ended, so the ticks do not drift. After a stall at most one late
        // tick is delivered at once; the rest are dropped and the rhythm
        // starts again from now.
        next += period;
        Clock::time_point const now = Clock::now();
        if (now >= next + period)
            next = now;
    }
}

MultimediaTimer::~MultimediaTimer() { Stop(); }

bool MultimediaTimer::Start(UINT periodMs, std::function<void()> callback)
{
    if (periodMs == 0 || !callback || m_thread.joinable())
        return false;
    auto state = std::make_shared<State>();
    state->period = std::chrono::milliseconds(periodMs);
    state->callback = std::move(callback);
    m_state = state;
    // The thread takes this lock before its first tick, so a callback that
    // calls Stop finds m_thread already set.
    std::lock_guard lock(state->mutex);
    m_thread = std::thread(Run, state);
    return true;
}

void MultimediaTimer::Stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->wake.notify_all();
    if (m_thread.get_id() == std::this_thread::get_id()) {
        // Stopped from its own callback: joining would wait for ever. The
        // thread keeps the shared state alive and ends when the callback
        // returns.
        m_thread.detach();
    } else {
        m_thread.join();
    }
    m_state.reset();
}

bool MultimediaTimer::IsRunning() const { return m_thread.joinable(); }

} // namespace win
