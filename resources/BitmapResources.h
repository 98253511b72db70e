#pragma once
// The program's bitmap resources: pictures looked up by name, each held the
// way a program module holds a bitmap resource, as the bytes of a BMP file
// after its 14-byte file header (a 40-byte or 12-byte information header,
// the colour table, the pixel rows bottom-up).
//
// A number names a resource as "#<number>" ("#478"); names are compared
// without regard to case. The program ships no bitmap resource yet: the
// table starts empty, the parts of the program that own pictures add theirs
// at start-up, and every look-up of a name nobody added finds nothing.
//
// Thread: add resources before other threads look them up.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace res {

/// The name of the resource numbered `id`: "#" and the number.
std::string BitmapResourceName(uint32_t id);

/// Adds (or replaces) the resource `name`.
void AddBitmapResource(std::string_view name, std::vector<uint8_t> bytes);

/// The bytes of the resource `name`; empty when there is none.
std::span<const uint8_t> FindBitmapResource(std::string_view name);

/// Removes the resource `name`; nothing when there is none.
void RemoveBitmapResource(std::string_view name);

} // namespace res
