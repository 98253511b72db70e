#pragma once
// The millisecond clock of sound output and of the play clock. It runs on
// the steady clock unless a test takes it over: a manual clock stands still
// until the test advances it, and each advance lets the simulated sound
// devices play what became due, on the test's thread, so that playback
// tests run without waiting.
//
// Thread: any. Listeners are called on the thread that advances the clock.

#include <cstdint>
#include <functional>

namespace vistrel::sound {

/// Milliseconds of the sound clock (steady, arbitrary origin).
int64_t SoundClockMs();
/// Microseconds of the same clock.
int64_t SoundClockMicroseconds();

/// True while a test drives the clock.
bool SoundClockIsManual();
/// Takes the clock over (manual, standing at `startMs`) or gives it back.
void SetManualSoundClock(bool manual, int64_t startMs = 0);
/// Moves a manual clock forward by `ms` in steps of at most one
/// millisecond, letting every listener run after each step.
void AdvanceSoundClock(int64_t ms);

/// Registers a function run after each manual step; the id removes it.
int32_t AddSoundClockListener(std::function<void()> listener);
void RemoveSoundClockListener(int32_t id);

} // namespace vistrel::sound
