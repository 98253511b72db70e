#include "video/effects/ObjectPictureEffects.h"

#include "engine/core/FlagSet.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "imaging/EffectKernels.h"
#include "video/BlendLayer.h"
#include "video/RenderServices.h"
#include "video/SourcePosition.h"
#include "video/StopWatch.h"
#include "video/VideoFields.h"
#include "video/effects/ColourControl.h"
#include "video/effects/FrameHistoryEffects.h"
#include "video/effects/KeyMask.h"
#include "video/effects/SpatialEffects.h"
#include "video/effects/StaticEffects.h"
#include "video/LayerGeometry.h"
#include "video/effects/PixelEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace vistrel {
namespace {

CFlagSet MakeSet(std::initializer_list<std::pair<int, int>> ranges)
{
    CFlagSet set;
    for (auto [first, last] : ranges)
        for (int k = first; k <= last; ++k)
            set.SetBit(k);
    return set;
}

// The copy of the layer for "Blend the original with a static effect",
// grown to the largest layer and kept.
thread_local std::vector<uint8_t> s_originalCopy;

thread_local EffectTimingStatistics s_timing;

void RecordEffectTime(double ms)
{
    s_timing.sum += ms;
    s_timing.minimum = std::min(s_timing.minimum, ms);
    s_timing.maximum = std::max(s_timing.maximum, ms);
    if (++s_timing.count < 5)
        return;
    VideoPerformanceTexts& texts = TheVideoPerformanceTexts();
    if (texts.created && !IsFrameWorkerThread()) {
        char text[96];
        std::snprintf(text, sizeof text, "%8.4lf  (%8.4lf ,%8.4lf  )", s_timing.sum / s_timing.count,
            s_timing.minimum, s_timing.maximum);
        texts.effects = text;
    }
    s_timing = EffectTimingStatistics {};
}

} // namespace

const EffectTimingStatistics& EffectTiming() { return s_timing; }

const CFlagSet& VideoEffectSet()
{
    static CFlagSet const set = MakeSet({ { 78, 79 }, { 12, 15 }, { 65, 68 }, { 47, 47 }, { 75, 76 }, { 16, 22 },
        { 59, 60 }, { 72, 74 }, { 77, 77 }, { 23, 27 }, { 64, 64 }, { 28, 41 }, { 62, 62 }, { 42, 46 },
        { 48, 51 } });
    return set;
}

const CFlagSet& SpatialEffectSet()
{
    static CFlagSet const set = MakeSet(
        { { 16, 18 }, { 19, 22 }, { 59, 59 }, { 42, 46 }, { 24, 24 }, { 26, 26 }, { 72, 73 } });
    return set;
}

bool IsEffectRendered(const PlayListEntry* object, const SampleInfo* track, const CFlagSet& set)
{
    if (track && track->effectSwitches.Intersects(set))
        return true;
    return object && (object->effectSwitches.Intersects(set) || object->curveSwitches.Intersects(set));
}

int32_t EffectCurve(PlayListEntry& object, int key, int32_t time)
{
    // An effect's setting is a whole level: the curve's value truncated
    // toward zero, as the arrangement reads it.
    return int32_t(std::trunc(RenderHostService().CurveValue(object, key, time)));
}

int32_t EffectValue(PlayListEntry& object, int key, int32_t time, bool& on)
{
    bool const switchOn = SwitchOn(object, key);
    bool const curveOn = CurveOn(object, key);
    on = switchOn || curveOn;
    int64_t v = switchOn ? object.effectParameters[key] : 0;
    if (curveOn)
        v += EffectCurve(object, key, time);
    return int32_t(std::clamp<int64_t>(v, -32768, 32767));
}

std::recursive_mutex& EffectLock()
{
    static std::recursive_mutex lock;
    return lock;
}

double FadeLevel(PlayListEntry* object, SampleInfo* track, int32_t time)
{
    double x = 65535;
    if (object) {
        x = object->volume;
        if (SwitchOn(*object, kParamVideoLevel))
            x = (object->effectParameters[kParamVideoLevel] + 32767.0) * x / 65535;
        if (CurveOn(*object, kParamVideoLevel))
            x = (EffectCurve(*object, kParamVideoLevel, time) + 32768.0) * x / 65535;
    }
    if (track)
        x = (track->volume + 32768.0) * x / 65535;
    if (object) {
        int32_t const start = object->start;
        int32_t const end = EffectiveEnd(object);
        if (object->fadeIn > 0 && time >= start && time < start + object->fadeIn)
            x = double(time - start) / object->fadeIn * x;
        else if (object->fadeOut > 0 && time > end - object->fadeOut && time < end)
            x = double(end - time) / object->fadeOut * x;
    }
    return x;
}

int32_t FadeFactor(PlayListEntry* object, SampleInfo* track, int32_t time)
{
    double const x = FadeLevel(object, track, time);
    int32_t const a = std::min(255, int32_t(x / 256));
    SetGlobalAlpha(a);
    // A title carries its fade in its record, which the title blends read.
    if (object && SourceKind(object) == kSampleTitle && object->titleData
        && MediaFrames().SetTitleOpacity(object, x))
        return 256;
    return int32_t(std::clamp(x, 0.0, 65535.0) * 256 / 65535 + 0.5);
}

void DoFade(PackedDIB* layer, PlayListEntry* object, SampleInfo* track, int32_t time)
{
    ScaleByFactor(layer, FadeFactor(object, track, time));
}

void ScaleByFactor(PackedDIB* layer, int32_t a, KernelVariant variant)
{
    if (!layer || a >= 256 || DIBBitCount(layer) != 24)
        return;
    a = std::max(a, 0);
    size_t const bytes = size_t(DIBRowStride(DIBWidth(layer), 24) * std::max(DIBHeight(layer), 0));
    ScaleBytes(PackedDIBPixels(layer), bytes, a, variant);
}

void BlendWithCopy(PackedDIB* layer, const uint8_t* copy, PlayListEntry* object, int32_t time)
{
    if (!layer || !copy || !object)
        return;
    int32_t const v = std::min(EffectCurve(*object, kParamBlendOriginal, time), 32767);
    int32_t const d = (v + 32768) / 2;
    size_t const bytes = size_t(DIBRowStride(DIBWidth(layer), 24) * std::max(DIBHeight(layer), 0));
    BlendBytes(PackedDIBPixels(layer), copy, bytes, d);
}

bool ObjectPictureEffectsKeepPixels(PlayListEntry* object, SampleInfo* track, int32_t time, int32_t flags)
{
    if (!object)
        return false;
    if (IsEffectRendered(object, track, VideoEffectSet()) || KeyedOnMask(*object)
        || SwitchOn(*object, kParamRowPairSmoothing))
        return false;
    if (flags & 1)
        return true;
    // DoFade: a title takes its fade into its record; others scale by the
    // level unless it rounds to the whole.
    if (SourceKind(object) == kSampleTitle)
        return false;
    double const x = FadeLevel(object, track, time);
    return int32_t(std::clamp(x, 0.0, 65535.0) * 256 / 65535 + 0.5) >= 256;
}

bool ObjectPictureEffectsByRow(PlayListEntry* object, SampleInfo* track, int32_t time, int32_t flags,
    int32_t& factor, bool& smoothPairs)
{
    // The effects the picture effects run on any effect's switch that then
    // change nothing: the row-pair smoothing (made after them) and the
    // selective filter's switch alone (it only steers the blur and the
    // softening). The greyscale mode, a colour selection and the blend with
    // the original act only when some effect is on.
    static CFlagSet const others = [] {
        CFlagSet row;
        row.SetBit(kParamRowPairSmoothing);
        row.SetBit(kParamSelectiveFilter);
        CFlagSet set = VideoEffectSet();
        set.Clear(row);
        return set;
    }();
    // A title's fade goes into its record, not its pixels.
    if (!object || (SourceKind(object) & kSampleTitle) || IsEffectRendered(object, track, others)
        || KeyedOnMask(*object))
        return false;
    if (IsEffectRendered(object, track, VideoEffectSet())
        && (object->colourTable || (VideoFlags(*object) & kVideoGreyscale) || CurveOn(*object, kParamBlendOriginal)))
        return false;
    // FadeFactor's level, without its side effects (the blend's alpha),
    // which ApplyObjectPictureEffects still makes in turn.
    factor = (flags & 1) ? 256 : int32_t(std::clamp(FadeLevel(object, track, time), 0.0, 65535.0) * 256 / 65535 + 0.5);
    smoothPairs = SwitchOn(*object, kParamRowPairSmoothing);
    return true;
}

void ApplyObjectPictureEffects(PackedDIB* layer, PackedDIB* mask, const win::RECT& area, win::RECT* clip,
    PlayListEntry* object, SampleInfo* track, int32_t time, int32_t layerIndex, int32_t flags)
{
    if (!layer || DIBBitCount(layer) != 24)
        return;
    int64_t const started = PerformanceCounter();
    if (object && (IsEffectRendered(object, track, VideoEffectSet()) || KeyedOnMask(*object))) {
        size_t const bytes = size_t(DIBRowStride(DIBWidth(layer), 24) * std::max(DIBHeight(layer), 0));
        bool const blendOriginal = CurveOn(*object, kParamBlendOriginal);
        if (blendOriginal) {
            if (s_originalCopy.size() < bytes)
                s_originalCopy.resize(bytes);
            std::memcpy(s_originalCopy.data(), PackedDIBPixels(layer), bytes);
        }
        // The mask is moved with the layer only when it belongs to the
        // picture (its alpha plane) or was built from it this frame.
        bool const maskTakesPart = mask
            && (UsesAlphaPlane(*object, true) || (SecondVideoFlags(*object) & kVideoMaskBuilt));
        if (IsEffectRendered(object, track, SpatialEffectSet()))
            StaticEffectGroup(layer, maskTakesPart ? mask : nullptr, object, area, clip, time);
        if (layerIndex >= 2 && mask && KeyedOnMask(*object))
            BuildKeyMask(mask, PackedDIBPixels(mask), layer, PackedDIBPixels(layer), *object);
        {
            std::lock_guard lock(EffectLock());
            DifferenceColouring(layer, object);
        }
        DoColorControl(layer, mask, object, track, time);
        PaletteAndGreyscale(layer, object);
        InvertAndShift(layer, object);
        QuantizeColours(layer, object);
        ContourFilters(layer, object);
        if (blendOriginal)
            BlendWithCopy(layer, s_originalCopy.data(), object, time);
    }
    if (flags & kEffectsDoneByRow) {
        if (!(flags & 1))
            FadeFactor(object, track, time);
        RecordEffectTime(double(PerformanceCounter() - started) * 1000.0 / double(PerformanceFrequency()));
        return;
    }
    int32_t const fade = (flags & 1) ? 256 : FadeFactor(object, track, time);
    // With row-pair smoothing the fade darkens each pair of rows right
    // before the pair is smoothed, while the rows are still in the cache:
    // one pass over the layer instead of two, the same bytes.
    bool const smooth = object && SwitchOn(*object, kParamRowPairSmoothing);
    if (smooth)
        ScaleAndSmoothRowPairs(layer, fade);
    else
        ScaleByFactor(layer, fade);
    RecordEffectTime(double(PerformanceCounter() - started) * 1000.0 / double(PerformanceFrequency()));
}

} // namespace vistrel
