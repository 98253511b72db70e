/*
 * Builds and splits integers one byte at a time with shifts, so the result doesn't depend on the
 * host's byte order and the pointer needs no alignment; the caller must provide 2, 4 or 8
 * accessible bytes.
 */
#pragma once
// Explicit little-endian loads and stores for reading and writing file formats
// field by field.

#include <cstdint>

namespace vistrel {

inline uint16_t LoadLe16(const void* p)
{
    auto b = static_cast<const uint8_t*>(p);
    return uint16_t(b[0] | (b[1] << 8));
}
inline uint32_t LoadLe32(const void* p)
{
    auto b = static_cast<const uint8_t*>(p);
    // Each byte is widened to unsigned before its shift, because b[3] << 24 as an int would reach
    // the sign bit from 0x80 up.
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}
inline uint64_t LoadLe64(const void* p)
{
    auto b = static_cast<const uint8_t*>(p);
    return uint64_t(LoadLe32(b)) | (uint64_t(LoadLe32(b + 4)) << 32);
}
inline void StoreLe16(void* p, uint16_t v)
{
    auto b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
}
inline void StoreLe32(void* p, uint32_t v)
{
    auto b = static_cast<uint8_t*>(p);
    for (int i = 0; i < 4; ++i)
        b[i] = uint8_t(v >> (8 * i));
}
inline void StoreLe64(void* p, uint64_t v)
{
    auto b = static_cast<uint8_t*>(p);
    StoreLe32(b, uint32_t(v));
    StoreLe32(b + 4, uint32_t(v >> 32));
}

}  // namespace vistrel
