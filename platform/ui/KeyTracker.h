#pragma once
// The application-wide key tracker: which keys are held down right now, as
// seen by the windows of this program, and which were pressed since a long
// job last asked (a press and release between two polls is not lost). It stands in for asking the system
// for a key's state at any moment (playback polls Escape and Space while it
// runs). An event filter on the application records presses and releases;
// tests set key states directly.
//
// Thread: any for IsKeyDown; installing and the test setters on the
// user-interface thread.

#include "platform/ui/VirtualKeys.h"

#include <cstdint>

namespace ui {

/// Installs the filter on the application (once; nothing without one).
void InstallKeyTracker();
/// True while the key is held down.
bool IsKeyDown(int32_t virtualKey);
/// True when the key is down or was pressed since the last call for it;
/// clears the pressed mark. Escape, Space and the right mouse button.
bool KeyPressedSinceLastPoll(int32_t virtualKey);
/// Sets a key's state as a press or release would (tests).
void SetKeyDownForTests(int32_t virtualKey, bool down);
/// Releases every key (tests, and when the program loses the focus).
void ReleaseAllKeys();

} // namespace ui
