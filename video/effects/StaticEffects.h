#pragma once
// The static effect group of the object picture effects: the mirror
// effects, blur and soften, warp and morphology, "Mosaic" and "Echo", on the
// layer and, when it takes part, its mask.
//
// Thread: the renderer's, under the render lock; the filters take the effect
// lock themselves.

#include "imaging/PackedDIB.h"
#include "platform/win/WinTypes.h"

#include <cstdint>

namespace vistrel {

struct PlayListEntry;

/// "Flip vertical" (the half mirror from the top or bottom), "Flip
/// horizontal" (from the left or right), "Kaleidoscope", "Reflect vertical"
/// and "Reflect horizontal", in this order, on the layer and its mask. The
/// picture's half is chosen by where the clip lies in the area: top when
/// half the area's height >= the clip's top, left likewise; both without
/// area or clip.
void MirrorEffects(PackedDIB* layer, PackedDIB* mask, PlayListEntry* object, const win::RECT* area,
    const win::RECT* clip);

/// MirrorEffects, BlurAndSoften, WarpAndMorph, MosaicEffect and EchoEffect
/// (under the effect lock); the clip then becomes the whole area, since the
/// layer may have changed everywhere.
void StaticEffectGroup(PackedDIB* layer, PackedDIB* mask, PlayListEntry* object, const win::RECT& area,
    win::RECT* clip, int32_t time);

} // namespace vistrel
