#pragma once
// The keying a new object placed from the file list gets from its file
// name: "alpha." an alpha-matte transition, "_green." or "_gb." (or a
// video that is one of the program's green-screen dance clips) the green
// key, "_blue." or "_bb." the blue key, "_black." the black key, "_white."
// the white key, and a file of the type that is always keyed on black the
// black key. Each rule that matches clears every keying bit and sets its
// own, so the last one that matches wins. A title gets none.
//
// Thread: any.

#include <cstdint>
#include <string>

namespace vistrel {

/// Bits of the object's video flag word.
constexpr uint32_t kKeyAlphaMatte = 0x40000000;
constexpr uint32_t kKeyGreen = 0x20000000;
constexpr uint32_t kKeyBlue = 0x00000800;
constexpr uint32_t kKeyBlack = 0x00002000;
constexpr uint32_t kKeyWhite = 0x00004000;
/// What every rule clears before it sets its bit.
constexpr uint32_t kKeyingMask = 0x66007C00;
/// The source type flags of a title.
constexpr uint32_t kTitleSourceFlags = 0x10000;

/// The video flag word `flags` of an object whose source project is named
/// `sourceName`, whose source has the type flags `sourceTypeFlags`, and
/// whose name the media registry types as `typeId`, after the name rules.
uint32_t ApplyNameKeyFlags(uint32_t flags, const std::string& sourceName, uint32_t sourceTypeFlags, int typeId);

} // namespace vistrel
