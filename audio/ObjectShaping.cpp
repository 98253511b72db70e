/*
 * Scales a piece of interleaved stereo values in the object buffer and adds it to the track
 * buffer. The fades use a straight or bent ramp or a cosine blend and already include the object's
 * volume; constant gain and balance then work in place on the same values, and the two add
 * functions come last. Offsets and lengths count values, two per frame, except where a parameter
 * says frames. The balance and the mono add limit to 16 bits and count clips per side in shared
 * state.
 */
#include "audio/ObjectShaping.h"

#include "audio/MixKernels.h"
#include "audio/MixingState.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"

#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {

    constexpr float kPi = 3.1415925f;
    constexpr float kInverse65535 = 1.5259021893e-05f;

    // The stored byte is read as signed: 206 means -50, and 128, read as -128, is limited to -100.
    int32_t Curvature(uint8_t stored) { return std::clamp<int32_t>(int8_t(stored), -100, 100); }

    // The fade as a ramp of gain g0 to g1 over `length` values.
    void RampFade(int16_t* p, int32_t length, int32_t offset, int32_t count, int64_t g0, int64_t g1, int32_t k)
    {
        if (length <= 0 || count <= 0)
            return;
        if (k == 0) {
            // Gains at the two ends of this piece. For 0 to 65535 over 800 values, offset 400 and
            // count 400 give 32767 and 65535, so the pieces of a fade join up.
            int64_t const a = g0 + (g1 - g0) * offset / length;
            int64_t const b = g0 + (g1 - g0) * (int64_t(offset) + count) / length;
            GainRampSaturate(p, count, int32_t(a), int32_t(b));
            return;
        }
        double const slope = double(g1 - g0) / length;
        double const l = slope / 65536.0;
        // The curve is a parabola: m is its first slope, and a the change of slope that still
        // brings it to g1 at `length`. A fade-in with k = 100 starts at twice the straight slope
        // and has 75% of its gain halfway. The sign of k flips for falling ramps, so a positive k
        // is louder in the middle there too.
        double const m = l * ((g1 < g0 ? -k : k) + 100) * 0.01;
        double const a = 2.0 * (l - m) / length;
        double const f0 = offset;
        double g = m * f0 + a * f0 * f0 / 2.0 + double(g0) / 65536.0;
        double step = m + a * f0;
        for (int32_t i = 0; i < count; ++i) {
            p[i] = int16_t(int32_t(std::nearbyint(p[i] * g)));
            g += step;
            step += a;
        }
    }

    void CosineFade(int16_t* p, int32_t length, int32_t offset, int32_t count, int32_t volume, int32_t k, bool in)
    {
        if (length <= 0)
            return;
        float const kk = float(k);
        for (int32_t i = 0; i < count; ++i) {
            float const f = float(offset + i);
            float const L = float(length);
            float const g = in ? 0.005f * kk * (std::cos(kPi * f / L + kPi) + 1.0f) + (1.0f - 0.01f * kk) * f / L
                               : 0.005f * kk * (std::cos(kPi * f / L) + 1.0f) + (1.0f - 0.01f * kk) * (L - f) / L;
            p[i] = int16_t(int32_t(float(p[i]) * float(volume) * g * kInverse65535));
        }
    }

} // namespace

void ApplyFadeIn(int16_t* buffer, int32_t valueOffset, const PlayListEntry& object, const SampleInfo&,
    int32_t fadeLength, int32_t offsetInFade, int32_t count) noexcept
{
    int32_t const k = Curvature(object.fadeInCurve);
    int16_t* p = buffer + valueOffset;
    if (object.flags & kEntryCosineFadeIn)
        CosineFade(p, fadeLength, offsetInFade, count, object.volume, k, true);
    else
        RampFade(p, fadeLength, offsetInFade, count, 0, object.volume, k);
}

void ApplyFadeOut(int16_t* buffer, int32_t valueOffset, const PlayListEntry& object, const SampleInfo&,
    int32_t fadeLength, int32_t offsetInFade, int32_t count) noexcept
{
    int32_t const k = Curvature(object.fadeOutCurve);
    int16_t* p = buffer + valueOffset;
    if (object.flags & kEntryCosineFadeOut)
        CosineFade(p, fadeLength, offsetInFade, count, object.volume, k, false);
    else
        RampFade(p, fadeLength, offsetInFade, count, object.volume, 0, k);
}

void ApplyConstantGain(int16_t* buffer, int32_t valueOffset, int32_t count, int64_t gain) noexcept
{
    // 65535 is unity here, so the values stay as they are.
    if (gain == 65535 || count <= 0)
        return;
    GainSaturateStereo(buffer + valueOffset, count, int32_t(std::min<int64_t>(gain, INT32_MAX)));
}

void ApplyRampGain(int16_t* buffer, int32_t valueOffset, int32_t count, int32_t startLevel, int32_t endLevel,
    int32_t volume) noexcept
{
    if (count <= 0)
        return;
    GainRampFromCurve(buffer + valueOffset, count, startLevel, endLevel, volume);
}

void ApplyBalance(float balance, int16_t* buffer, int32_t frames, int32_t valueOffset) noexcept
{
    if (balance == 0.0f || frames <= 0)
        return;
    ClipCounters& clips = TheClipCounters();
    // A positive balance lowers the left value, a negative one the right, and the other side is
    // untouched: 0.25 gives a gain of 49152, so 10000 becomes 7500.
    int32_t const gain = int32_t((1.0f - std::abs(balance)) * 65536.0f);
    int16_t* p = buffer + valueOffset + (balance > 0 ? 0 : 1);
    int32_t& counter = balance > 0 ? clips.left : clips.right;
    for (int32_t i = 0; i < frames; ++i) {
        int32_t const v = (int32_t(p[2 * i]) * gain) >> 16;
        if (v > 32767 || v < -32768)
            ++counter;
        p[2 * i] = int16_t(std::clamp(v, -32768, 32767));
    }
}

void AddObjectToTrack(const int16_t* objectBuffer, int32_t objectValueOffset, int16_t* trackBuffer,
    int32_t trackValueOffset, int32_t values, int32_t pan, int32_t shift) noexcept
{
    MixStereo(objectBuffer + objectValueOffset, trackBuffer + trackValueOffset, values, pan, shift);
}

void AddMonoObjectToTrack(const int16_t* objectBuffer, int32_t objectFrameOffset, int16_t* trackBuffer,
    int32_t trackValueOffset, int32_t values, int32_t pan, int32_t shift) noexcept
{
    MixingState& state = TheMixingState();
    int32_t const channel = pan == -32768 ? 0 : 1;
    int32_t& counter = channel == 0 ? state.clips.left : state.clips.right;
    const int16_t* src = objectBuffer + 2 * int64_t(objectFrameOffset);
    int16_t* dst = trackBuffer + trackValueOffset + channel;
    for (int32_t i = 0; i < values / 2; ++i) {
        // Only the left value of each object frame is used. The first write replaces the track
        // value, later ones add: 30000 with shift 1 on top of 20000 makes 35000, which is limited
        // to 32767 and counted.
        int32_t const x = src[2 * i] >> shift;
        if (state.firstWrite) {
            dst[2 * i] = int16_t(x);
            continue;
        }
        int32_t const v = dst[2 * i] + x;
        if (v > 32767 || v < -32768)
            ++counter;
        dst[2 * i] = int16_t(std::clamp(v, -32768, 32767));
    }
}

} // namespace vistrel
