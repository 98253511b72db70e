#pragma once
// The application-wide key tracker: which keys are held down right now, as
// seen by the windows of this program. It stands in for asking the system
// for a key's state at any moment (playback polls Escape and Space while it
// runs). An event filter on the application records presses and releases;
// tests set key states directly.
//
// Thread: any for IsKeyDown; installing and the test setters on the
// user-interface thread.

#include <cstdint>

namespace ui {

/// Virtual key codes used with the tracker (Windows values).
constexpr int32_t VK_BACK = 0x08;
constexpr int32_t VK_TAB = 0x09;
constexpr int32_t VK_RETURN = 0x0D;
constexpr int32_t VK_SHIFT = 0x10;
constexpr int32_t VK_CONTROL = 0x11;
constexpr int32_t VK_MENU = 0x12;
constexpr int32_t VK_ESCAPE = 0x1B;
constexpr int32_t VK_SPACE = 0x20;
constexpr int32_t VK_PRIOR = 0x21;
constexpr int32_t VK_NEXT = 0x22;
constexpr int32_t VK_END = 0x23;
constexpr int32_t VK_HOME = 0x24;
constexpr int32_t VK_LEFT = 0x25;
constexpr int32_t VK_UP = 0x26;
constexpr int32_t VK_RIGHT = 0x27;
constexpr int32_t VK_DOWN = 0x28;
constexpr int32_t VK_INSERT = 0x2D;
constexpr int32_t VK_DELETE = 0x2E;
constexpr int32_t VK_NUMPAD0 = 0x60;
constexpr int32_t VK_F1 = 0x70;

/// The virtual key of a Qt key (`keypad`: pressed on the number pad);
/// letters and digits keep their character codes. -1 for keys without one.
int32_t VirtualKeyOf(int qtKey, bool keypad = false);

/// Installs the filter on the application (once; nothing without one).
void InstallKeyTracker();
/// True while the key is held down.
bool IsKeyDown(int32_t virtualKey);
/// Sets a key's state as a press or release would (tests).
void SetKeyDownForTests(int32_t virtualKey, bool down);
/// Releases every key (tests, and when the program loses the focus).
void ReleaseAllKeys();

} // namespace ui
