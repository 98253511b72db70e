#pragma once
// The application-wide key tracker: which keys are held down right now, as
// seen by the windows of this program, and which were pressed since a long
// job last asked (a press and release between two polls is not lost). It stands in for asking the system
// for a key's state at any moment (playback polls Escape and Space while it
// runs). An event filter on the application records presses and releases;
// tests set key states directly. The states need no Qt (KeyStates.cpp, in
// the platform's core); the filter is installed where windows run.
//
// Thread: any for IsKeyDown; installing and the test setters on the
// user-interface thread.

#include "platform/ui/VirtualKeys.h"

#include <cstdint>

namespace ui {

/// Installs the filter on the application (once; nothing without one) and
/// the question whether one of the program's windows is in the foreground.
void InstallKeyTracker();
/// Sets a key's state as a press (it also marks it pressed) or a release.
void SetKeyState(int32_t virtualKey, bool down);
/// Marks a key pressed since the last poll without holding it down.
void MarkKeyPressed(int32_t virtualKey);
/// Installs the answer of OwnWindowInForeground (null: always true).
void SetForegroundQuery(bool (*query)());
/// True when one of the program's windows is active (the offscreen platform
/// counts as active); true while no tracker is installed, where only tests
/// set keys down.
bool OwnWindowInForeground();
/// True while the key is held down.
bool IsKeyDown(int32_t virtualKey);
/// True when the key is down or was pressed since the last call for it;
/// clears the pressed mark. Escape, Space and the right mouse button.
bool KeyPressedSinceLastPoll(int32_t virtualKey);
/// Sets a key's state as a press or release would (tests).
void SetKeyDownForTests(int32_t virtualKey, bool down);
/// Releases every key (tests, and when the program loses the focus).
void ReleaseAllKeys();

/// The session is ending (the program was asked to end by a signal): from
/// now on Escape counts as held and pressed in every poll, and the program's
/// windows as in the foreground, so that every long job stops at its next
/// poll of Escape the way the user's Escape stops it. Cleared with false.
void SetSessionEnding(bool ending);
bool SessionEnding();

} // namespace ui
