/*
 * Translates Qt keys into the two words of a Windows key message. Letters, digits and function
 * keys are computed from their ranges; the rest are looked up in kKeys, which both functions
 * share, one for the codes and the other for the extended flags.
 */
#include "platform/ui/VirtualKeys.h"

#include <QKeyEvent>

namespace ui {

namespace {

struct KeyPair {
    int qt;
    int32_t vk;
    bool extended;
};

// Windows virtual key codes (their values are fixed).
constexpr KeyPair kKeys[] = {
    { Qt::Key_Backspace, 0x08, false }, { Qt::Key_Tab, 0x09, false },      { Qt::Key_Return, 0x0D, false },
    { Qt::Key_Enter, 0x0D, true },      { Qt::Key_Shift, 0x10, false },    { Qt::Key_Control, 0x11, false },
    { Qt::Key_Alt, 0x12, false },       { Qt::Key_Pause, 0x13, false },    { Qt::Key_CapsLock, 0x14, false },
    { Qt::Key_Escape, 0x1B, false },    { Qt::Key_Space, 0x20, false },    { Qt::Key_PageUp, 0x21, true },
    { Qt::Key_PageDown, 0x22, true },   { Qt::Key_End, 0x23, true },       { Qt::Key_Home, 0x24, true },
    { Qt::Key_Left, 0x25, true },       { Qt::Key_Up, 0x26, true },        { Qt::Key_Right, 0x27, true },
    { Qt::Key_Down, 0x28, true },       { Qt::Key_Insert, 0x2D, true },    { Qt::Key_Delete, 0x2E, true },
    { Qt::Key_Plus, 0xBB, false },      { Qt::Key_Comma, 0xBC, false },    { Qt::Key_Minus, 0xBD, false },
    { Qt::Key_Period, 0xBE, false },
};

}  // namespace

int32_t VirtualKeyFromQt(int qtKey, bool keypad)
{
    // Must come before the plain digit test, which matches the same keys: 5 on the number pad
    // gives 0x65, otherwise 0x35.
    if (keypad && qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return VK_NUMPAD0 + (qtKey - Qt::Key_0);
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return int32_t(qtKey);  // Qt's codes of these are their ASCII characters, as the virtual keys are
    // F5 gives 0x70 + 4 = 0x74.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0x70 + (qtKey - Qt::Key_F1);
    for (const KeyPair& pair : kKeys)
        if (pair.qt == qtKey)
            return pair.vk;
    return -1;
}

LPARAM KeyMessageLParam(const QKeyEvent* event, bool press)
{
    LPARAM data = 1;
    // The mask keeps the scan code within bits 16 to 23, clear of the extended bit at 24.
    data |= LPARAM(event->nativeScanCode() & 0xFF) << 16;
    bool const keypad = (event->modifiers() & Qt::KeypadModifier) != 0;
    // The keypad modifier tells a number pad arrow from the separate one, as both have the same Qt
    // key; Enter keeps the bit because Key_Enter is itself the number pad's key.
    for (const KeyPair& pair : kKeys)
        if (pair.qt == event->key() && pair.extended && (!keypad || pair.qt == Qt::Key_Enter))
            data |= kKeyExtended;
    if (press) {
        if (event->isAutoRepeat())
            data |= kKeyWasDown;
    } else {
        data |= kKeyWasDown | kKeyReleasing;
    }
    return data;
}

}  // namespace ui
