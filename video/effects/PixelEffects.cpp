#include "video/effects/PixelEffects.h"

#include "imaging/EffectKernels.h"
#include "imaging/PalEffect.h"
#include "imaging/PixelKernels.h"
#include "video/VideoFields.h"
#include "video/effects/ObjectPictureEffects.h"

#include <algorithm>
#include <cstdlib>

namespace vistrel {
namespace {

struct Rows {
    uint8_t* bits = nullptr;
    int32_t width = 0, height = 0;
    int64_t stride = 0;
};

bool LayerRows(PackedDIB* layer, Rows& rows)
{
    if (!layer || DIBBitCount(layer) != 24 || DIBWidth(layer) <= 0 || DIBHeight(layer) <= 0)
        return false;
    rows = { PackedDIBPixels(layer), DIBWidth(layer), DIBHeight(layer), DIBRowStride(DIBWidth(layer), 24) };
    return true;
}

} // namespace

void PaletteAndGreyscale(PackedDIB* layer, PlayListEntry* object)
{
    Rows r;
    if (!object || !LayerRows(layer, r))
        return;
    CPalEffect* palette = GlobalPalEffect();
    if (SwitchOn(*object, kParamPalette) && palette) {
        palette->SetRow(CPalEffect::RowForParameter(object->effectParameters[kParamPalette]));
        palette->Apply(r.bits, r.stride, r.width, r.height);
    }
    if (!(VideoFlags(*object) & kVideoGreyscale))
        return;
    for (int32_t y = 0; y < r.height; ++y) {
        uint8_t* p = r.bits + y * r.stride;
        for (int32_t x = 0; x < r.width; ++x, p += 3)
            p[0] = p[1] = p[2] = uint8_t((p[0] + p[1] + p[2]) / 3);
    }
}

void InvertAndShift(PackedDIB* layer, PlayListEntry* object)
{
    Rows r;
    if (!object || !LayerRows(layer, r))
        return;
    if (SwitchOn(*object, kParamInverse))
        InvertBytes(r.bits, size_t(r.stride * r.height));
    if (SwitchOn(*object, kParamColourShift1))
        RotateChannelsForward(r.bits, r.stride, r.width, r.height);
    if (SwitchOn(*object, kParamColourShift2))
        RotateChannelsBackward(r.bits, r.stride, r.width, r.height);
    if (SwitchOn(*object, kParamColourShift3))
        MaskChannels(r.bits, r.stride, r.width, r.height);
}

void QuantizeColours(PackedDIB* layer, PlayListEntry* object)
{
    Rows r;
    if (!object || !LayerRows(layer, r))
        return;
    size_t const bytes = size_t(r.stride * r.height);
    if (SwitchOn(*object, kParamQuantizeWeak))
        LevelMapBytes(r.bits, bytes, 224, 31);
    if (SwitchOn(*object, kParamQuantizeMedium))
        LevelMapBytes(r.bits, bytes, 192, 63);
    if (SwitchOn(*object, kParamQuantizeStrong))
        ThresholdBytes(r.bits, bytes);
}

void RowPairSmoothing(PackedDIB* layer)
{
    Rows r;
    if (!LayerRows(layer, r))
        return;
    for (int32_t y = 0; y + 1 < r.height; y += 2) {
        uint8_t* upper = r.bits + y * r.stride;
        uint8_t* lower = upper + r.stride;
        for (int32_t x = 0; x < r.width; ++x, upper += 3, lower += 3) {
            int const b = (std::abs(upper[0] - lower[0]) + std::abs(upper[1] - lower[1])
                              + std::abs(upper[2] - lower[2])) * 128 / 256;
            int const d = std::min(b, 127);
            for (int c = 0; c < 3; ++c) {
                lower[c] = uint8_t((d * upper[c] + (255 - d) * lower[c]) / 256);
                upper[c] = uint8_t((d * lower[c] + (255 - d) * upper[c]) / 256);
            }
        }
    }
}

} // namespace vistrel
