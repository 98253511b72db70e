/*
 * Maps a key and its modifiers to a command id through one constant table. TranslateAccelerator
 * scans it from the top for a single key press, and MainAccelerators exposes the same entries for
 * callers that want to walk them all. Nothing is built or changed at run time, so no setup call is
 * needed before either function.
 */
#include "resources/Accelerators.h"

#include <array>

namespace res {

namespace {

    // Virtual key codes used by the table (Windows values).
    constexpr int32_t VK_BACK = 0x08;
    constexpr int32_t VK_END = 0x23;
    constexpr int32_t VK_HOME = 0x24;
    constexpr int32_t VK_INSERT = 0x2D;
    constexpr int32_t VK_DELETE = 0x2E;
    constexpr int32_t VK_DECIMAL = 0x6E;
    // Windows gives letters and digits the codes of their uppercase ASCII characters, so Key('N')
    // is 0x4E. Write letters in uppercase: Key('n') would be 0x6E, which is VK_DECIMAL.
    constexpr int32_t Key(char c) { return int32_t(c); }

    constexpr uint8_t kNone = 0;
    // The three flags are separate bits and combine to 0x1C.
    constexpr uint8_t kAll = FSHIFT | FCONTROL | FALT;

    // One command may have several keys, as 33072 has with Ctrl+S and Shift+S. One key may serve
    // several commands if the modifiers differ: T alone is 33809, with Ctrl 33810, with Shift
    // 33811 and with Alt 33808. The array takes its size from the entries.
    constexpr std::array kTable = {
        // File and project.
        Accelerator { FCONTROL, Key('N'), 33070 },
        Accelerator { FCONTROL, Key('O'), 33071 },
        Accelerator { FCONTROL, Key('S'), 33072 },
        Accelerator { FSHIFT, Key('S'), 33072 },
        Accelerator { FSHIFT, Key('O'), 33807 },
        Accelerator { FSHIFT, Key('U'), 57612 },
        Accelerator { FALT, Key('T'), 33808 },
        Accelerator { FCONTROL, Key('H'), 33685 },
        Accelerator { FCONTROL, Key('W'), 33596 },
        Accelerator { kNone, Key('E'), 33574 },
        Accelerator { FCONTROL, Key('J'), 33019 },
        Accelerator { kNone, Key('A'), 33520 },
        Accelerator { FCONTROL, Key('I'), 33057 },
        Accelerator { kAll, Key('I'), 32975 },
        // Edit.
        Accelerator { FCONTROL, Key('Z'), 32968 },
        Accelerator { FALT, VK_BACK, 32968 },
        Accelerator { FCONTROL, Key('Y'), 32969 },
        Accelerator { FCONTROL, Key('D'), 33077 },
        Accelerator { kNone, VK_DELETE, 33076 },
        Accelerator { FCONTROL, Key('A'), 32940 },
        Accelerator { FCONTROL, Key('E'), 32973 },
        Accelerator { kNone, Key('T'), 33809 },
        Accelerator { FCONTROL, Key('T'), 33810 },
        Accelerator { FSHIFT, Key('T'), 33811 },
        Accelerator { FSHIFT, VK_DELETE, 33812 },
        Accelerator { FCONTROL, VK_INSERT, 33813 },
        Accelerator { FSHIFT, VK_INSERT, 33814 },
        Accelerator { FCONTROL, Key('L'), 32812 },
        Accelerator { FCONTROL, Key('M'), 32813 },
        Accelerator { FCONTROL, VK_DELETE, 32804 },
        Accelerator { FCONTROL, Key('P'), 32806 },
        Accelerator { FSHIFT, Key('L'), 33564 },
        Accelerator { FCONTROL, Key('E'), 32973 },
        // Mouse modes of the arranger.
        Accelerator { FALT, Key('1'), 482 },
        Accelerator { FALT, Key('4'), 485 },
        Accelerator { FALT, Key('6'), 486 },
        Accelerator { FALT, Key('7'), 487 },
        Accelerator { FALT, Key('8'), 483 },
        // Effects.
        Accelerator { FSHIFT, Key('X'), 33641 },
        Accelerator { FSHIFT, Key('C'), 33505 },
        Accelerator { FALT | FSHIFT, Key('T'), 33536 },
        Accelerator { FALT, Key('U'), 33507 },
        Accelerator { FALT, Key('V'), 33508 },
        Accelerator { FALT, Key('Y'), 33736 },
        Accelerator { FALT, Key('X'), 33738 },
        Accelerator { FALT, Key('W'), 33124 },
        Accelerator { kAll, Key('1'), 33865 },
        Accelerator { kAll, Key('2'), 33866 },
        Accelerator { kAll, Key('3'), 33867 },
        Accelerator { kAll, Key('4'), 33868 },
        Accelerator { kAll, Key('5'), 33869 },
        Accelerator { FSHIFT, Key('F'), 33530 },
        Accelerator { FSHIFT, Key('D'), 33621 },
        Accelerator { FCONTROL, Key('B'), 33104 },
        Accelerator { FSHIFT, Key('K'), 33125 },
        Accelerator { FCONTROL, Key('G'), 33137 },
        // Window and view.
        Accelerator { FSHIFT, Key('B'), 33079 },
        Accelerator { kNone, Key('C'), 33799 },
        Accelerator { kNone, Key('M'), 33271 },
        // Markers.
        Accelerator { kNone, VK_HOME, 33466 },
        Accelerator { kNone, VK_END, 33467 },
        // Playback and recording.
        Accelerator { kNone, VK_DECIMAL, 33640 },
        Accelerator { kNone, Key('R'), 33315 },
        Accelerator { FSHIFT, Key('R'), 33575 },
        Accelerator { FCONTROL, Key('R'), 33697 },
    };

}  // namespace

// The span refers to the constant table itself, so it stays valid for the whole run.
std::span<const Accelerator> MainAccelerators() { return kTable; }

std::optional<uint32_t> TranslateAccelerator(int32_t virtualKey, uint8_t modifiers)
{
    // Modifiers are compared for equality, not tested bit by bit. Ctrl+Shift+S arrives as 0x0C and
    // matches neither the Ctrl entry (0x08) nor the Shift entry (0x04), so it yields no command.
    // Any further bit set by the caller also prevents a match.
    for (const Accelerator& entry : kTable)
        if (entry.virtualKey == virtualKey && entry.modifiers == modifiers)
            return entry.command;
    return std::nullopt;
}

}  // namespace res
