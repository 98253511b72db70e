/*
 * Runs the switched-on mirror effects, then passes the same layer through blur, warp, mosaic and
 * echo, each step working on what the one before left. The incoming clip chooses the mirrors'
 * source half, so it must be read before the end of the chain overwrites it.
 */
#include "video/effects/StaticEffects.h"

#include "imaging/MirrorTransforms.h"
#include "video/VideoFields.h"
#include "video/effects/FrameHistoryEffects.h"
#include "video/effects/ObjectPictureEffects.h"
#include "video/effects/SpatialEffects.h"

#include <mutex>

namespace vistrel {

constexpr int kParamFlipVertical = 42;
constexpr int kParamFlipHorizontal = 43;
constexpr int kParamKaleidoscope = 44;
constexpr int kParamReflectVertical = 45;
constexpr int kParamReflectHorizontal = 46;

void MirrorEffects(PackedDIB* layer, PackedDIB* mask, PlayListEntry* object, const win::RECT* area,
    const win::RECT* clip)
{
    if (!layer || !object)
        return;
    bool top = true, left = true;
    if (area && clip) {
        // The clip counts from the area's own corner, so only the area's size matters: at height
        // 480 a clip top of 240 still selects the top, 241 the bottom.
        top = (area->bottom - area->top) / 2 >= clip->top;
        left = (area->right - area->left) / 2 >= clip->left;
    }
    uint8_t* pixels = PackedDIBPixels(layer);
    uint8_t* maskPixels = mask ? PackedDIBPixels(mask) : nullptr;
    if (SwitchOn(*object, kParamFlipVertical))
        MirrorHalfVertical(layer, pixels, top, mask, maskPixels);
    if (SwitchOn(*object, kParamFlipHorizontal))
        MirrorHalfHorizontal(layer, pixels, left, mask, maskPixels);
    if (SwitchOn(*object, kParamKaleidoscope))
        Kaleidoscope(layer, pixels, left, top, mask, maskPixels);
    if (SwitchOn(*object, kParamReflectVertical))
        FlipPictureVertical(layer, pixels, mask, maskPixels);
    if (SwitchOn(*object, kParamReflectHorizontal))
        MirrorPictureHorizontal(layer, pixels, mask, maskPixels);
}

void StaticEffectGroup(PackedDIB* layer, PackedDIB* mask, PlayListEntry* object, const win::RECT& area,
    win::RECT* clip, int32_t time)
{
    MirrorEffects(layer, mask, object, &area, clip);
    BlurAndSoften(layer, mask, object, time);
    WarpAndMorph(layer, mask, object, time);
    MosaicEffect(layer, mask, object, time);
    {
        // Held for the echo alone, since the filters above lock for themselves.
        std::lock_guard lock(EffectLock());
        EchoEffect(layer, object);
    }
    // Layer coordinates again: an area from 100 to 300 gives 0 to 200.
    if (clip)
        *clip = { 0, 0, area.right - area.left, area.bottom - area.top };
}

} // namespace vistrel
