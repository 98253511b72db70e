#pragma once
// The main window's accelerator table: keys with their modifiers, each
// bound to a command id. Keys are Windows virtual key codes; modifiers are
// the accelerator flags FSHIFT, FCONTROL and FALT (their Windows values).
//
// Thread: any; the table is constant.

#include <cstdint>
#include <optional>
#include <span>

namespace res {

constexpr uint8_t FSHIFT = 0x04;
constexpr uint8_t FCONTROL = 0x08;
constexpr uint8_t FALT = 0x10;

struct Accelerator {
    uint8_t modifiers;  ///< FSHIFT | FCONTROL | FALT; exactly these must be held
    int32_t virtualKey;
    uint32_t command;
};

/// Every entry of the table, in table order.
std::span<const Accelerator> MainAccelerators();

/// The command of `virtualKey` pressed with exactly `modifiers`; none when
/// the table has no such key. The first matching entry wins.
std::optional<uint32_t> TranslateAccelerator(int32_t virtualKey, uint8_t modifiers);

}  // namespace res
