#pragma once
// The picture effects of an object, run on its rendered layer in a fixed
// order after the layer geometry and before the blend: colour control,
// palette and greyscale, inversion and channel shifts, quantising, the blend
// with the unchanged picture, the fade and the row-pair smoothing. Each
// effect is driven by one effect parameter of the object: its static switch
// and value, its curve over time, or both.
//
// Thread: the renderer's, under the render lock; the restoration preview
// thread calls DoColorControl too, and both hold EffectLock() around the
// effects that share process-wide state.

#include "imaging/PackedDIB.h"
#include "imaging/PixelKernels.h"
#include "platform/win/WinTypes.h"

#include <cstdint>
#include <mutex>

namespace vistrel {

class CFlagSet;
struct PlayListEntry;
struct SampleInfo;

/// Effect parameter keys of the picture effects.
constexpr int kParamBrightness = 12;
constexpr int kParamSaturation = 13;
constexpr int kParamColorAngle = 14;
constexpr int kParamContrast = 15;
constexpr int kParamEmboss = 23;
constexpr int kParamSolarize = 25;
constexpr int kParamPosterize = 27;
constexpr int kParamBlendOriginal = 28;
constexpr int kParamInverse = 29;
constexpr int kParamQuantizeWeak = 30;
constexpr int kParamQuantizeMedium = 31;
constexpr int kParamQuantizeStrong = 32;
constexpr int kParamColourShift1 = 33;
constexpr int kParamColourShift2 = 34;
constexpr int kParamColourShift3 = 35;
constexpr int kParamVideoLevel = 47;
constexpr int kParamEcho = 59;
constexpr int kParamPalette = 62;
constexpr int kParamDifferenceColouring = 64;
constexpr int kParamRed = 65;
constexpr int kParamGreen = 66;
constexpr int kParamBlue = 67;
constexpr int kParamSelectionTest = 68;
constexpr int kParamBrightnessCurveType = 75;
constexpr int kParamGamma = 76;
constexpr int kParamRowPairSmoothing = 77;
constexpr int kParamCorrectionAngle = 78;
constexpr int kParamCorrectionStrength = 79;

/// The luminance-keeping flag of the colour balance: bit 13 of the word
/// after the video flag word.
constexpr int32_t kBalanceKeepsLuminance = 1 << 13;

/// The render-effects sets: every parameter whose switch or curve makes the
/// colour and pixel effects run, and those of the effects that move pixels.
const CFlagSet& VideoEffectSet();
const CFlagSet& SpatialEffectSet();

/// True when a switch of the track's switch set, or a static or curve
/// switch of the object, is in `set`.
bool IsEffectRendered(const PlayListEntry* object, const SampleInfo* track, const CFlagSet& set);

/// The effect value of parameter `key` at `time`: the static value when its
/// switch is on plus the curve's value when its curve is on; `on` tells
/// whether either is.
int32_t EffectValue(PlayListEntry& object, int key, int32_t time, bool& on);

/// The value of the object's curve for parameter `key` at `time` (the
/// render host's curve lookup).
int32_t EffectCurve(PlayListEntry& object, int key, int32_t time);

/// The effect lock: serialises the effects that share process-wide state
/// (the echo history, warp maps, filter scratch) between the renderer and
/// the restoration preview thread.
std::recursive_mutex& EffectLock();

/// Runs the picture effects of `object` on `layer` (24-bit, of the render
/// area's size) and, unless bit 0 of `flags` is set, its fade. `mask` is
/// the layer's 8-bit key mask or null; `clip` the part of the layer that
/// holds the picture, widened to the whole layer when an effect may have
/// changed it everywhere. Without layer nothing happens.
void ApplyObjectPictureEffects(PackedDIB* layer, PackedDIB* mask, const win::RECT& area, win::RECT* clip,
    PlayListEntry* object, SampleInfo* track, int32_t time, int32_t layerIndex, int32_t flags);

/// Set in the flags of ApplyObjectPictureEffects when the layer's rows were
/// already darkened by the fade and smoothed in pairs as they were placed
/// (ObjectPictureEffectsByRow answered true): it leaves the pixels.
constexpr int32_t kEffectsDoneByRow = 0x100;

/// True when all that ApplyObjectPictureEffects with these arguments does
/// to the layer's pixels is the fade and the row-pair smoothing, which then
/// can be made row by row (FinishLayerRow): gives the fade's factor and
/// whether the pairs are smoothed.
bool ObjectPictureEffectsByRow(PlayListEntry* object, SampleInfo* track, int32_t time, int32_t flags,
    int32_t& factor, bool& smoothPairs);

/// True when ApplyObjectPictureEffects with these arguments leaves every
/// pixel of the layer as it is (no picture effect, no key on the mask, a
/// fade at full level, no row-pair smoothing); it may still set the blend's
/// alpha.
bool ObjectPictureEffectsKeepPixels(PlayListEntry* object, SampleInfo* track, int32_t time, int32_t flags);

/// The timing of ApplyObjectPictureEffects since its statistics last
/// restarted, in milliseconds: every call with a layer adds its time; the
/// fifth writes "%8.4lf  (%8.4lf ,%8.4lf  )" with the average, minimum and
/// maximum into the effects text of the "Video Performance" display (once
/// that exists) and restarts them. The minimum restarts at 1e+32.
struct EffectTimingStatistics {
    double sum = 0;
    double minimum = 1e32;
    double maximum = 0;
    int32_t count = 0;
};
const EffectTimingStatistics& EffectTiming();

/// The fade factor x (0..65535) of `object` at `time`: its level, "Video
/// Level", the track's level and the fade edges.
double FadeLevel(PlayListEntry* object, SampleInfo* track, int32_t time);

/// Sets the global blend alpha to the fade factor x / 256 (at most 255).
/// For a title with a title record the record's opacity becomes x and the
/// layer is left alone; otherwise the layer is darkened by ScaleByFactor
/// with x x 256 / 65535 rounded, so that two pictures fading into each
/// other (their factors adding up to 65535) add up to the full level.
void DoFade(PackedDIB* layer, PlayListEntry* object, SampleInfo* track, int32_t time);

/// DoFade without touching the layer: sets what it sets and returns the
/// factor it would darken the layer by (256 when the layer stays).
int32_t FadeFactor(PlayListEntry* object, SampleInfo* track, int32_t time);

/// Every pixel byte (row padding included) becomes byte x a / 256 rounded;
/// nothing for a >= 256 (the full level) or a picture that is not 24-bit.
/// Any variant but Plain takes 16 bytes at a time, with the same result.
void ScaleByFactor(PackedDIB* layer, int32_t a, KernelVariant variant = PixelKernelVariant());

/// Mixes the unchanged copy back by curve 28 "Blend the original with a
/// static effect": its value v (at most 32767) gives the layer's share
/// d = (v + 32768) / 2 of 32768. `copy` holds the layer's pixel bytes.
void BlendWithCopy(PackedDIB* layer, const uint8_t* copy, PlayListEntry* object, int32_t time);

} // namespace vistrel
