/*
 * Recolours a 24-bit layer in place, each stage reading what the one before it wrote: channel
 * balance, toolkit effects, tint, then tone curves. DoColorControl runs the stages under the
 * effect lock, because they share curve tables and scratch buffers that live as long as the
 * process. When the object carries a colour table, the untouched layer is copied first, and a mask
 * computed from that copy later decides which pixels get their old colours back. Reordering the
 * stages changes the picture, and the copy has to precede them all.
 */
#include "video/effects/ColourControl.h"

#include "imaging/ColorLut.h"
#include "imaging/ColourEffectKernels.h"
#include "imaging/PictureEffects.h"
#include "imaging/PictureLoader.h"
#include "video/BlendKernels.h"
#include "video/BlendLayer.h"
#include "video/LayerGeometry.h"
#include "video/VideoFields.h"
#include "video/effects/NeighbourKernels.h"
#include "video/effects/ObjectPictureEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vistrel {
namespace {

// The three process-wide curve tables: gamma and brightness, contrast, and
// the colour-correction tint.
CColorLut s_brightnessLut;
CColorLut s_contrastLut;
CColorLut s_tintLut;

// Scratch of the colour selection, grown to the largest layer and kept, so
// that a frame allocates nothing once the size is known.
std::vector<uint8_t> s_selectionCopy;
std::vector<uint8_t> s_selectionMask;

// Switch and curve are added in 64 bits before they come here, so the sum cannot wrap: 20000 +
// 20000 ends at 32767.
int32_t Clamp16(int64_t v) { return int32_t(std::clamp<int64_t>(v, -32768, 32767)); }

// One toolkit effect on the layer (with its alpha plane when the object
// uses one), the bitmap copied back afterwards.
template <class Effect>
void ToolkitEffect(PackedDIB* layer, PackedDIB* mask, bool withAlpha, Effect effect)
{
    const uint8_t* planeHeader = withAlpha ? mask : nullptr;
    uint8_t* planePixels = withAlpha && mask ? PackedDIBPixels(mask) : nullptr;
    ToolkitBitmapPtr bitmap = DIBToLeadBitmap(layer, PackedDIBPixels(layer), planeHeader, planePixels, withAlpha);
    // Without a bitmap nothing is written back: this effect is skipped and the next one goes on
    // with the layer as it is.
    if (!bitmap)
        return;
    effect(*bitmap);
    // Ownership of the bitmap passes on here, so it must not be used afterwards. The copy back
    // happens whatever status the effect returned.
    LeadBitmapToDIB(PackedDIBPixels(layer), planeHeader, planePixels, std::move(bitmap));
}

// A byte table over the layer's pixel bytes, row by row. Without an alpha
// plane the toolkit's solarize and posterize are this table over the same
// bytes (its copy of the layer in and out leaves the row padding as it was),
// so the layer takes it in place.
void TableEffect(PackedDIB* layer, PackedDIB* mask, bool withAlpha, const uint8_t* table,
    ToolkitStatus (*effect)(ToolkitBitmap&, int32_t), int32_t value)
{
    // A layer with an alpha plane goes through the toolkit with `value`; `table` is then not read.
    if (withAlpha) {
        ToolkitEffect(layer, mask, withAlpha, [&](ToolkitBitmap& b) { (void)effect(b, value); });
        return;
    }
    int32_t const width = DIBWidth(layer), height = DIBHeight(layer);
    int64_t const stride = DIBRowStride(width, 24);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = PackedDIBPixels(layer) + y * stride;
        for (int64_t i = 0; i < 3 * int64_t(width); ++i)
            row[i] = table[row[i]];
    }
}

// Runs the effects in a fixed order, each on the previous one's result. `v` and `on` are reused,
// so each EffectValue call must stay directly before the test of its own result. A value that
// scales to zero (for posterize also a step of 1) skips its effect.
void ToolkitEffects(PackedDIB* layer, PackedDIB* mask, PlayListEntry& object, int32_t time)
{
    bool const withAlpha = mask && UsesAlphaPlane(object, true);
    bool on = false;
    int32_t v = EffectValue(object, kParamSaturation, time, on);
    if (on) {
        // The factor is 1000 / 32768, so 16384 gives 500. The cast cuts towards zero: values from
        // -32 to 32 give 0 and change nothing.
        int32_t const amount = int32_t(v * 0.030517578125);
        if (amount && withAlpha)
            ToolkitEffect(layer, mask, withAlpha, [&](ToolkitBitmap& b) { (void)ChangeBitmapSaturation(b, amount); });
        else if (amount) // the toolkit's bytes, in place
            SaturationRows(PackedDIBPixels(layer), DIBRowStride(DIBWidth(layer), 24), DIBWidth(layer),
                DIBHeight(layer), amount);
    }
    v = EffectValue(object, kParamColorAngle, time, on);
    if (on) {
        // Maps the 16-bit range to -180..179 degrees: 16384 gives 90, and values below 183 in size
        // come out as 0.
        int32_t const degrees = v * 180 / 32768;
        if (degrees && withAlpha)
            ToolkitEffect(layer, mask, withAlpha, [&](ToolkitBitmap& b) { (void)ChangeBitmapHue(b, degrees); });
        else if (degrees) // the toolkit's bytes, in place
            HueRows(PackedDIBPixels(layer), DIBRowStride(DIBWidth(layer), 24), DIBWidth(layer), DIBHeight(layer),
                degrees);
    }
    v = EffectValue(object, kParamEmboss, time, on);
    if (on) {
        // The factor is 1000 / 65536 around a middle of 500: -32768 gives 0 (no emboss), 0 gives
        // 500 and 32767 gives 999.
        int32_t const depth = int32_t(v * 0.0152587890625 + 500);
        // The kernel call inside the condition does the work: when it returns true the layer is
        // already embossed. It returns false before touching a pixel, and only then, or with an
        // alpha plane, does the toolkit run.
        if (depth && (withAlpha
                || !EmbossFromAbove(PackedDIBPixels(layer), DIBRowStride(DIBWidth(layer), 24), DIBWidth(layer),
                    DIBHeight(layer), std::clamp(depth, 0, 1000))))
            ToolkitEffect(layer, mask, withAlpha, [&](ToolkitBitmap& b) { (void)EmbossBitmap(b, 0, depth); });
    }
    v = EffectValue(object, kParamSolarize, time, on);
    if (on) {
        // Higher values lower the threshold: -32768 gives 254, 0 gives 127, and from 32640 up it
        // reaches 0, which skips the effect.
        int32_t const threshold = 255 - (v * 255 / 65536 + 128);
        if (threshold) {
            uint8_t table[256];
            SolarizeTable(threshold, table);
            TableEffect(layer, mask, withAlpha, table, SolarizeBitmap, threshold);
        }
    }
    v = EffectValue(object, kParamPosterize, time, on);
    if (on) {
        // The factor is 62 / 65536, so 0 gives step 32 and 34 levels, and 32767 gives step 62 and
        // 4 levels. At -32768 the step is 1 and the picture keeps its tones.
        int32_t const step = int32_t(v * 0.000946044921875 + 32);
        int32_t const levels = 66 - step;
        if (step != 1 && levels) {
            uint8_t table[256];
            PosterizeTable(levels, table);
            TableEffect(layer, mask, withAlpha, table, PosterizeBitmap, levels);
        }
    }
}

void ColourCorrection(PackedDIB* layer, PlayListEntry& object, int32_t time)
{
    // Only the strength's switch and curve are asked; the angle follows them and has no say of its
    // own in whether the tint runs.
    bool const switchOn = SwitchOn(object, kParamCorrectionStrength);
    bool const curveOn = CurveOn(object, kParamCorrectionStrength);
    if (!switchOn && !curveOn)
        return;
    int64_t strength = switchOn ? object.effectParameters[kParamCorrectionStrength] : 0;
    int64_t angle = switchOn ? object.effectParameters[kParamCorrectionAngle] : 0;
    if (curveOn) {
        strength += EffectCurve(object, kParamCorrectionStrength, time);
        angle += EffectCurve(object, kParamCorrectionAngle, time);
    }
    s_tintLut.Build(kLutColourTint, Clamp16(strength), Clamp16(angle), 0);
    s_tintLut.ApplyChannels(PackedDIBPixels(layer), DIBWidth(layer), DIBHeight(layer));
}

// Gamma and brightness share one table, so each Build must be followed by its Apply before the
// next Build overwrites it. Contrast works last, on the bytes the other two left.
void ToneCurves(PackedDIB* layer, PlayListEntry& object, int32_t time)
{
    uint8_t* bits = PackedDIBPixels(layer);
    int32_t const width = DIBWidth(layer), height = DIBHeight(layer);
    bool on = false;
    int32_t v = EffectValue(object, kParamGamma, time, on);
    if (on) {
        // Only bits 4 to 6 choose the curve: 0x10, 0x20 and 0x30 select a bump at a different
        // place, every other pattern the plain gamma curve.
        switch (object.effectParameters[kParamBrightnessCurveType] & 0x70) {
        case 0x10: s_brightnessLut.Build(kLutLocalBump, v, 223, 48); break;
        case 0x20: s_brightnessLut.Build(kLutLocalBump, v, 128, 32); break;
        case 0x30: s_brightnessLut.Build(kLutLocalBump, v, 32, 48); break;
        default: s_brightnessLut.Build(kLutGamma, v, 0, 0); break;
        }
        s_brightnessLut.Apply(kLutApplyAll, bits, width, height);
    }
    v = EffectValue(object, kParamBrightness, time, on);
    if (on) {
        s_brightnessLut.Build(kLutBrightness, v, 0, 0);
        s_brightnessLut.Apply(kLutApplyAll, bits, width, height);
    }
    v = EffectValue(object, kParamContrast, time, on);
    if (on) {
        s_contrastLut.Build(kLutContrast, v, 0, 0);
        s_contrastLut.Apply(kLutApplyAll, bits, width, height);
    }
}

// Asks whether a key is active, not what it is worth: a switch that is on with the value 0 counts
// too.
bool AnyOn(const PlayListEntry& object, std::initializer_list<int> keys)
{
    for (int k : keys)
        if (SwitchOn(object, k) || CurveOn(object, k))
            return true;
    return false;
}

} // namespace

// Subtracting the mid-range means that equal shifts of all three channels cancel out and leave the
// layer alone. With red at 0.5 and the others at 0 the mid-range is 0.25, so red becomes +0.25 and
// green and blue -0.25.
void ColourBalance(PackedDIB* layer, PlayListEntry* object, int32_t time, KernelVariant variant)
{
    if (!layer || !object || DIBBitCount(layer) != 24)
        return;
    double shift[3]; // red, green, blue
    for (int c = 0; c < 3; ++c) {
        // Relies on the keys of red, green and blue being consecutive numbers.
        int const key = kParamRed + c;
        double v = 0;
        if (SwitchOn(*object, key))
            v += object->effectParameters[key] / 32768.0;
        if (CurveOn(*object, key))
            v += EffectCurve(*object, key, time) / 32768.0;
        shift[c] = c == 0 ? std::clamp(v, -1.0, 1.0) : v;
    }
    double const lo = std::min({ shift[0], shift[1], shift[2] });
    double const hi = std::max({ shift[0], shift[1], shift[2] });
    double const m = lo + (hi - lo) / 2;
    for (double& s : shift)
        s -= m;
    if (shift[0] == 0 && shift[1] == 0 && shift[2] == 0)
        return;
    // Per channel (blue, green, red in memory): offset and scale.
    BalanceSetup setup;
    for (int c = 0; c < 3; ++c) {
        // `shift` starts with red but the pixel bytes with blue, hence the reversed index. A shift
        // of zero keeps the setup's initial values.
        double const v = shift[2 - c];
        if (v == 0)
            continue;
        // A shift of 0.25 gives the scale 255 - 55 = 200. Upwards the offset is the missing 55, so
        // that scale and offset add up to 255; downwards it is 0.
        setup.scale[c] = 255 - int32_t(std::fabs(v) * 220);
        setup.offset[c] = v > 0 ? 255 - setup.scale[c] : 0;
    }
    setup.keepLuminance = object->furtherWords[0] & kBalanceKeepsLuminance;
    ColourBalanceRows(PackedDIBPixels(layer), DIBRowStride(DIBWidth(layer), 24), DIBWidth(layer), DIBHeight(layer),
        setup, variant);
}

void SelectionTestPattern(PackedDIB* layer)
{
    if (!layer || DIBBitCount(layer) != 24)
        return;
    int32_t const width = DIBWidth(layer), height = DIBHeight(layer);
    int64_t const stride = DIBRowStride(width, 24);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = PackedDIBPixels(layer) + y * stride;
        for (int32_t x = 0; x < width; ++x, p += 3)
            p[0] = p[1] = p[2] = uint8_t(x % 3 * 50 + 100);
    }
}

// The table holds 256 bytes for each of red, green and blue, in that order. The smallest of the
// three entries decides: 255 in all of them gives mask 0, while a single 0 gives 255 whatever the
// other channels say.
void ColourSelectionMask(const PackedDIB* picture, const uint8_t* table, uint8_t* maskPixels)
{
    int32_t const width = DIBWidth(picture), height = DIBHeight(picture);
    int64_t const stride = DIBRowStride(width, 24), maskStride = DIBRowStride(width, 8);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* p = PackedDIBPixels(picture) + y * stride;
        uint8_t* m = maskPixels + y * maskStride;
        for (int32_t x = 0; x < width; ++x, p += 3)
            m[x] = uint8_t(255 - std::min({ table[p[2]], table[256 + p[1]], table[512 + p[0]] }));
    }
}

void DoColorControl(PackedDIB* layer, PackedDIB* mask, PlayListEntry* object, SampleInfo*, int32_t time)
{
    if (!layer || !object || DIBBitCount(layer) != 24)
        return;
    // Held to the end, since the curve tables, both scratch buffers and the global alpha change
    // below are used by every caller in turn.
    std::lock_guard lock(EffectLock());
    int32_t const width = DIBWidth(layer), height = DIBHeight(layer);
    size_t const bytes = size_t(DIBRowStride(width, 24) * height);
    const uint8_t* selection = object->colourTable;
    if (selection) {
        // Header and pixels, so that the copy is a picture of its own.
        if (s_selectionCopy.size() < 40 + bytes)
            s_selectionCopy.resize(40 + bytes);
        // The pixels go directly behind the 40 header bytes. ColourSelectionMask finds them
        // through the header and the blend below through the fixed offset, so both must mean the
        // same place.
        std::memcpy(s_selectionCopy.data(), layer, 40);
        std::memcpy(s_selectionCopy.data() + 40, PackedDIBPixels(layer), bytes);
    }
    ColourBalance(layer, object, time);
    ToolkitEffects(layer, mask, *object, time);
    ColourCorrection(layer, *object, time);
    ToneCurves(layer, *object, time);
    if (!selection)
        return;
    // The pattern replaces whatever the stages produced, but only if none of these seven keys is
    // active. The blend below still applies, so it shows just on the selected colours.
    if (SwitchOn(*object, kParamSelectionTest)
        && !AnyOn(*object, { kParamRed, kParamGreen, kParamBlue, kParamColorAngle, kParamBrightness,
                               kParamSaturation, kParamContrast }))
        SelectionTestPattern(layer);
    size_t const maskBytes = size_t(DIBRowStride(width, 8) * height);
    if (s_selectionMask.size() < maskBytes)
        s_selectionMask.resize(maskBytes);
    // The mask is read from the copy, not from the layer, because the selection refers to the
    // colours before any change.
    ColourSelectionMask(s_selectionCopy.data(), selection, s_selectionMask.data());
    // The blend has to run at full global alpha whatever value was set before; the old value is
    // put back afterwards for later blends.
    int32_t const savedAlpha = GlobalAlpha();
    SetGlobalAlpha(255);
    // The unchanged copy goes back over the layer where the table does not
    // select the colour (mask 255); where it does (mask 0) the change stays.
    BlendRegion const region { PackedDIBPixels(layer), s_selectionCopy.data() + 40, width, height,
        int32_t(DIBRowStride(width, 24)) };
    AlphaKeyWhereBlackIsTransparent(region, s_selectionMask.data(), int32_t(DIBRowStride(width, 8)), false, 255);
    SetGlobalAlpha(savedAlpha);
}

} // namespace vistrel
