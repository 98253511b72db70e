/*
 * Applies an object's curves to blocks of interleaved 16-bit stereo. WalkCurve is the shared core:
 * it cuts one curve to the range c to d and calls back for each straight part with its end values.
 * ApplyObjectCurves uses it to change the buffer in place or feed an aux bus, and ApplyPanCurve to
 * carry the object buffer into the track buffer through left and right ramps. Ranges count in
 * frames from the object's start.
 */
#include "audio/ObjectCurves.h"

#include "audio/MixHelpers.h"
#include "audio/MixKernels.h"
#include "audio/MixSettings.h"
#include "audio/ObjectShaping.h"
#include "audio/Resonator.h"
#include "audio/Saturation.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/RubberCurves.h"
#include "engine/projects/RubberListEntry.h"
#include "engine/samples/SampleInfo.h"

#include <algorithm>

namespace vistrel {

namespace {

    const RubberCurve* CurveOf(const PlayListEntry& object, int32_t key)
    {
        for (ListNode* n = FirstNode(&object.curves); n; n = NextNode(n)) {
            auto* curve = reinterpret_cast<const RubberCurve*>(n);
            if (curve->key == key)
                return curve;
        }
        return nullptr;
    }

    int32_t Clamp(const SampleInfo& track, int32_t v) { return std::clamp(v, track.minValue, track.maxValue); }

    // The product needs 64 bits: a value span of 65535 over 100000 frames already exceeds 32. t0
    // and t1 must differ, which WalkCurve checks first.
    int32_t Lerp(int32_t t0, int32_t y0, int32_t t1, int32_t y1, int32_t at)
    {
        return int32_t(y0 + (int64_t(y1) - y0) * (int64_t(at) - t0) / (int64_t(t1) - t0));
    }

    // Levels in 1/16384 from curve values: (v + 32768) / 4.
    double Level(int32_t v) { return (double(v) + 32768.0) / 4.0; }

} // namespace

// Stands in for the first point's value when an object has no such curve or the curve has no
// points.
int32_t CurveDefaultValue(int32_t key)
{
    switch (key) {
    case kCurveVolume:
    case kCurveSmoothFilter:
        return 32767;
    case kCurveDistortion:
        return -32768;
    default:
        return 0;
    }
}

bool IsRubberCurveOn(const PlayListEntry& object, int32_t key)
{
    // One bit per key in 32-bit words: key 37 is bit 5 of word 1. Keys outside 0 to 127 count as
    // off.
    return key >= 0 && key < 128 && ((object.curveSwitches.GetWord(key / 32) >> (key % 32)) & 1u);
}

int32_t GetRubberStartValue(const PlayListEntry& object, int32_t key)
{
    const RubberCurve* curve = CurveOf(object, key);
    ListNode* first = curve ? FirstNode(&curve->points) : nullptr;
    return first ? reinterpret_cast<const RubberListEntry*>(first)->value : CurveDefaultValue(key);
}

// The curve is flat from frame 0 to its first point and from its last point to span. With value 0
// at frame 0 and 1000 at frame 100, c 25 and d 75 give one part: 50 frames from 25, going from 250
// to 750. The result is false only for a missing curve, and true even when no part was reported.
bool WalkCurve(const PlayListEntry& object, const SampleInfo& track, int32_t key, int32_t c, int32_t d, int32_t span,
    const std::function<void(const CurvePart&)>& part)
{
    const RubberCurve* curve = CurveOf(object, key);
    if (!curve)
        return false;
    int32_t t0 = 0, y0 = GetRubberStartValue(object, key);
    ListNode* n = FirstNode(&curve->points);
    for (bool last = false; !last;) {
        int32_t t1, y1;
        if (n) {
            auto* point = reinterpret_cast<const RubberListEntry*>(n);
            // Positions count in the source, so a point ahead of the object's start turns
            // negative; it still serves as the start of the next segment.
            t1 = point->position - object.sourceStart;
            y1 = point->value;
            n = NextNode(n);
        } else {
            t1 = span;
            y1 = y0;
            last = true;
        }
        y1 = Clamp(track, y1);
        if (t0 >= d)
            break;
        // Two points at one position make a jump: the empty segment is skipped, which keeps Lerp
        // from dividing by zero, and the later value takes over.
        if (t1 >= c && t0 != t1) {
            int32_t const from = std::max(t0, c), to = std::min(t1, d);
            if (to > from) {
                int32_t const I = t0 >= c ? y0 : Lerp(t0, y0, t1, y1, c);
                int32_t const C = t1 <= d ? y1 : Lerp(t0, y0, t1, y1, d);
                part(CurvePart { from, to - from, Clamp(track, I), Clamp(track, C) });
            }
        }
        t0 = t1;
        y0 = y1;
    }
    return true;
}

// Curves run in key order, each on what the earlier ones left in the buffer. The result is 1 when
// the volume curve is on and exists; its gains already include object.volume.
int32_t ApplyObjectCurves(int16_t* buffer, int32_t valueOffset, int32_t blockFrames, int32_t c, int32_t d,
    int32_t span, SampleInfo& track, PlayListEntry& object)
{
    int32_t result = 0;
    TrackMixSettings& mix = TrackMix(track);
    for (int32_t key = kCurveVolume; key <= kCurveAux2; ++key) {
        if (!IsRubberCurveOn(object, key))
            continue;
        bool const found = WalkCurve(object, track, key, c, d, span, [&](const CurvePart& p) {
            // E is where the part starts in the block. With c 1000, a part of 500 frames at 1200
            // and 512 block frames, E is 200 and F is cut to 312.
            int32_t const E = p.first - c;
            int32_t const F = std::min(p.frames, blockFrames - E);
            if (F <= 0)
                return;
            int16_t* piece = buffer + valueOffset + 2 * E;
            double const Ip = Level(p.startValue), Cp = Level(p.endValue);
            int32_t const i = int32_t(Ip), e = int32_t(Cp);
            switch (key) {
            case kCurveVolume:
                if (Ip != Cp)
                    ApplyRampGain(piece, 0, 2 * F, i, e, object.volume);
                else
                    ApplyConstantGain(piece, 0, 2 * F, int64_t(double(object.volume) * Ip / 16384.0));
                break;
            case kCurveSmoothFilter:
            case kCurveSharpFilter: {
                // Each filter has one sweep entry per channel: 0 and 1 for the smooth one, 2 and 3
                // for the sharp one.
                int32_t const first = key == kCurveSmoothFilter ? 0 : 2;
                double const divisor = key == kCurveSmoothFilter ? 2.0 : 8.0;
                ResonatorSweep(mix.sweep[first], piece, F, i, e, divisor, 2);
                ResonatorSweep(mix.sweep[first + 1], piece + 1, F, i, e, divisor, 2);
                break;
            }
            case kCurveDistortion:
                SaturationRamp(piece, F, i, e, 2);
                SaturationRamp(piece + 1, F, i, e, 2);
                break;
            default: {
                int16_t* bus = GetAuxBusBuffer(key - kCurveAux1);
                if (!bus)
                    break;
                int16_t* at = bus + valueOffset + 2 * E;
                if (i == e && track.channels == 2)
                    AddToAuxBus(at, piece, F, 2 * i);
                else if (i == e)
                    SendRampToAux(&track, at, piece, F, i, i);
                else if (i < e)
                    SendRampToAux(&track, at, piece, F, i, e);
                else
                    SendFallingRampToAux(&track, at, piece, F, i, e);
                break;
            }
            }
        });
        if (found && key == kCurveVolume)
            result = 1;
    }
    return result;
}

// Without a panorama curve nothing is written. Parts are not cut to a block size here, so both
// buffers must hold d - c frames from their offsets.
void ApplyPanCurve(const int16_t* objectBuffer, int32_t valueOffset, int16_t* trackBuffer, int32_t trackValueOffset,
    int32_t c, int32_t d, int32_t span, SampleInfo& track, PlayListEntry& object, int32_t shift, int32_t channels)
{
    (void)channels;
    WalkCurve(object, track, kCurvePanorama, c, d, span, [&](const CurvePart& p) {
        int32_t const E = p.first - c;
        int32_t const F = p.frames;
        const int16_t* src = objectBuffer + valueOffset + 2 * E;
        int16_t* dst = trackBuffer + trackValueOffset + 2 * E;
        int32_t const I = p.startValue, C = p.endValue;
        if (I >= 0 && C >= 0) {
            RampStereoRight(src, dst, F, 32767 - I, 32767 - C, shift);
        } else if (I < 0 && C < 0) {
            RampStereoLeft(src, dst, F, 32767 + I, 32767 + C, shift);
        } else {
            // The part crosses the centre, so it is split at H, where the value reaches zero. From
            // 10000 to -30000 over 400 frames, H is 100: the right ramp runs from 22767 to 32767,
            // then the left one takes 300 frames from 32767 to 2767. The signs differ here, so the
            // divisor cannot be zero.
            int32_t const H = int32_t(int64_t(I) * F / (int64_t(I) - C));
            int32_t const rest = F - H;
            if (I >= 0) {
                if (H > 0)
                    RampStereoRight(src, dst, H, 32767 - I, 32767, shift);
                if (rest > 0)
                    RampStereoLeft(src + 2 * H, dst + 2 * H, rest, 32767, 32767 + C, shift);
            } else {
                if (H > 0)
                    RampStereoLeft(src, dst, H, 32767 + I, 32767, shift);
                if (rest > 0)
                    RampStereoRight(src + 2 * H, dst + 2 * H, rest, 32767, 32767 - C, shift);
            }
        }
    });
}

} // namespace vistrel
