#pragma once
// The 8-bit key masks that the keyed blends read: 255 where the layer's
// pixel shows, 0 where it is transparent, built from a 24-bit picture by the
// object's key mode (white, black, blue, green or colour-range key).
//
// Thread: the renderer's; nothing here allocates except
// BuildPictureKeyMask, which replaces the source project's plane.

#include "imaging/PackedDIB.h"

#include <cstdint>

namespace vistrel {

struct PlayListEntry;

/// The soft key over a measure e (0..510 for the grey keys): hi = upper x
/// 510 / 100, lo = lower x 510 / 100; e <= lo gives 255, e > hi gives 0,
/// between them a linear ramp from 255 down to 0.
uint8_t MeasureMaskValue(int32_t e, int32_t lo, int32_t hi);

/// Fills the 8-bit mask (rows padded to 4, of the picture's size) from the
/// 24-bit picture by the object's key mode: white key 0x4000 (measure
/// 2(R + G + B) / 3), black key 0x2000 (510 minus it), blue key 0x800
/// (2B - R - G), green key 0x20000000 (2G - R - B), colour-range key 0x1000
/// (255 outside the ranges widened by 5), otherwise 0xFF for an opaque
/// layer and 0x7F for any other. Nothing for sizes that differ.
void BuildKeyMask(const PackedDIB* mask, uint8_t* maskPixels, const PackedDIB* picture,
    const uint8_t* picturePixels, const PlayListEntry& object);

/// Replaces the alpha plane of the object's source project by the key mask
/// of `picture` (24-bit, with its pixels): the previous plane is freed, a
/// new 8-bit plane of the picture's size is made (picture memory) and its
/// byte size recorded, and BuildKeyMask fills it by the object's key mode.
/// The plane is the one the layer geometry scales into the layer's mask.
/// False (the old plane kept) without a source project or a 24-bit picture,
/// or when memory runs out (the old plane is gone then).
bool BuildPictureKeyMask(PlayListEntry* object, const PackedDIB* picture, const uint8_t* picturePixels);

/// BuildPictureKeyMask from the source project's decoded picture; false
/// when it has none.
bool BuildPictureKeyMaskFromProject(PlayListEntry* object);

} // namespace vistrel
