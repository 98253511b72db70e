/*
 * Reads the steady clock, or a counter that AdvanceSoundClock moves and whose steps run the
 * listeners. The mode and the counter are atomic, so the time is read without a lock.
 * s_listenerMutex guards the listener map and its ids.
 */
#include "platform/sound/SoundClock.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>

namespace vistrel::sound {

namespace {

    std::atomic<bool> s_manual { false };
    std::atomic<int64_t> s_manualMicroseconds { 0 };
    std::mutex s_listenerMutex;
    std::map<int32_t, std::function<void()>> s_listeners;
    // Starts at 1: the sound devices take 0 to mean that no listener is registered.
    int32_t s_nextId = 1;

} // namespace

int64_t SoundClockMicroseconds()
{
    if (s_manual)
        return s_manualMicroseconds;
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t SoundClockMs() { return SoundClockMicroseconds() / 1000; }

bool SoundClockIsManual() { return s_manual; }

void SetManualSoundClock(bool manual, int64_t startMs)
{
    s_manualMicroseconds = startMs * 1000;
    s_manual = manual;
}

void AdvanceSoundClock(int64_t ms)
{
    for (int64_t i = 0; i < ms; ++i) {
        s_manualMicroseconds += 1000;
        // A copy, run with the mutex free, so that a listener may add or remove listeners; such a
        // change counts from the next step.
        std::map<int32_t, std::function<void()>> listeners;
        {
            std::lock_guard<std::mutex> lock(s_listenerMutex);
            listeners = s_listeners;
        }
        for (auto& [id, listener] : listeners)
            listener();
    }
}

int32_t AddSoundClockListener(std::function<void()> listener)
{
    std::lock_guard<std::mutex> lock(s_listenerMutex);
    int32_t const id = s_nextId++;
    s_listeners[id] = std::move(listener);
    return id;
}

void RemoveSoundClockListener(int32_t id)
{
    std::lock_guard<std::mutex> lock(s_listenerMutex);
    s_listeners.erase(id);
}

} // namespace vistrel::sound
