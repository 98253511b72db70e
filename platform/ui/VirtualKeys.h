#pragma once
// Keys as our window messages carry them: Windows virtual key codes in
// wParam and the key data word in lParam (repeat count in the low word,
// scan code, extended-key, previous-state and transition bits above).
//
// Thread: the user-interface thread.

#include "platform/ui/WinMessages.h"

#include <cstdint>

class QKeyEvent;

namespace ui {

/// Virtual key codes (Windows values).
constexpr int32_t VK_RBUTTON = 0x02;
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

/// lParam bits of WM_KEYDOWN / WM_KEYUP.
constexpr LPARAM kKeyExtended = LPARAM(1) << 24;
constexpr LPARAM kKeyWasDown = LPARAM(1) << 30;  ///< the key was down before this message
constexpr LPARAM kKeyReleasing = LPARAM(1) << 31;

/// The virtual key code of a Qt key: letters and digits as their upper-case
/// characters (digits typed on the number pad, `keypad`, as VK_NUMPAD0..9),
/// the function, cursor, editing and modifier keys as their VK_ values; -1
/// for a key without one.
int32_t VirtualKeyFromQt(int qtKey, bool keypad = false);

/// The lParam of the key message for `event`: repeat count 1, the scan code
/// (its low 8 bits), the extended bit for the cursor and editing block (not
/// when typed on the number pad) and the number pad's Enter, the
/// previous-state bit for an auto-repeated press, and for a release both the
/// previous-state and transition bits.
LPARAM KeyMessageLParam(const QKeyEvent* event, bool press);

}  // namespace ui
