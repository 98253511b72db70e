#pragma once
// The program's bitmap resources: numbered pictures, each held as the bytes
// of a BMP file. The subsystems that own a picture register it (and tests
// do); pictures are looked up by id. No window of the program registers one
// yet, so a lookup finds nothing until its owner arrives.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <vector>

namespace res {

/// Adds the BMP file bytes under `id`, or replaces those of that id.
void RegisterBitmapResource(uint32_t id, std::vector<uint8_t> bmpFile);
/// Removes the picture with `id`; nothing when there is none.
void UnregisterBitmapResource(uint32_t id);
/// The BMP file bytes of `id`, or null. The pointer stays valid until that id
/// is registered again or removed.
const std::vector<uint8_t>* FindBitmapResource(uint32_t id);

}  // namespace res
