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

/// lParam bits of WM_KEYDOWN / WM_KEYUP.
constexpr LPARAM kKeyExtended = LPARAM(1) << 24;
constexpr LPARAM kKeyWasDown = LPARAM(1) << 30;  ///< the key was down before this message
constexpr LPARAM kKeyReleasing = LPARAM(1) << 31;

/// The virtual key code of a Qt key: letters and digits as their upper-case
/// characters, the function, cursor, editing and modifier keys as their
/// VK_ values; -1 for a key without one.
int32_t VirtualKeyFromQt(int qtKey);

/// The lParam of the key message for `event`: repeat count 1, the scan code
/// (its low 8 bits), the extended bit for the cursor and editing block, the
/// previous-state bit for an auto-repeated press, and for a release both the
/// previous-state and transition bits.
LPARAM KeyMessageLParam(const QKeyEvent* event, bool press);

}  // namespace ui
