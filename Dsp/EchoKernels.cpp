/*
 * Runs two echo effects over blocks of samples, each in a 16-bit and a floating-point form. Both
 * keep future echoes in a ring: a sample is mixed with the cell at the current position, its
 * scaled copies are put into cells further ahead, and the position moves on by one. FeedbackEcho
 * uses equally spaced taps, while MultiTapDelay takes five uneven ones from PlanMultiTap, which
 * must run first. The position is stored back at the end, so consecutive blocks must use the same
 * ring for the echoes to carry over.
 */
#include "Dsp/EchoKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vistrel {

namespace {

    // Moves a ring position on by `step` (below the ring's size).
    inline int32_t Advance(int32_t position, int32_t step, int32_t size)
    {
        // One subtraction is enough because both operands are below the size: in a ring of 100, 90
        // + 20 becomes 10.
        position += step;
        return position >= size ? position - size : position;
    }

    // The tap spacing in samples: delay - 2, at least 0 and inside the ring.
    int32_t TapStep(int32_t delay, int32_t size) { return std::clamp(delay - 2, 0, std::max(size - 1, 0)); }

    // 1 + w + w^2 + ... + w^k with k = min(count, maximum - 1).
    float Normalisation(const FeedbackEchoSettings& s)
    {
        // Dividing the input by this sum leaves room for the echoes. A wet of 0.5 with count 3 and
        // maximum 8 gives 1 + 0.5 + 0.25 + 0.125 = 1.875; a maximum of 1 gives 1.
        int32_t const k = std::min(s.count, s.maximum - 1);
        float sum = 1.0f, power = 1.0f;
        for (int32_t i = 0; i < k; ++i) {
            power *= s.wet;
            sum += power;
        }
        return sum;
    }

    inline int32_t Saturate16(int32_t v) { return std::clamp(v, -32768, 32767); }

    // The recirculating line over a run in which neither the read cells
    // (from `read`) nor the written ones (from `written`, the tap step
    // further on) wrap, and the two stretches do not meet: each sample's
    // operations of the plain loop, free of one another, so the loop runs
    // on vectors.
    void RecirculateRun(int16_t* __restrict samples, int32_t count, const int16_t* __restrict read,
        int16_t* __restrict written, int32_t normQ, int32_t wetQ) noexcept
    {
        for (int32_t k = 0; k < count; ++k) {
            int32_t const x = samples[k];
            int32_t const v = ((((x * normQ) >> 15) + read[k]) * wetQ) >> 15;
            // The sum only decides whether the cell overflows. What is stored is the new value, or
            // the limit on its side, just as the last tap in the plain loop replaces its cell.
            int32_t const sum = written[k] + v;
            bool const over = sum > 32767 || sum < -32768;
            written[k] = int16_t(over ? (v > 0 ? 32767 : -32768) : Saturate16(v));
            samples[k] = int16_t(Saturate16(x + read[k]));
        }
    }

} // namespace

void FeedbackEcho(int16_t* samples, int32_t count, EchoRing<int16_t>& ring, const FeedbackEchoSettings& s) noexcept
{
    int32_t const maximum = std::max(s.maximum, 1);
    // Fixed point with 15 fractional bits: 0.5 becomes 16383, and each product is shifted right by
    // 15.
    int32_t const wetQ = int32_t(s.wet * 32767.0f);
    int32_t const step = TapStep(s.delay, ring.size);
    int32_t const normQ = int32_t(32767.0f / Normalisation(s));
    int16_t* const r = ring.memory;
    int32_t const size = ring.size;
    int32_t p = ring.position;
    int32_t i = 0;
    // The recirculating line in runs where the tap lies far enough ahead;
    // the plain loop below does the rest and every other case.
    constexpr int32_t kShortestRun = 64;
    if (s.count >= maximum && step >= kShortestRun && size - step >= kShortestRun) {
        while (i < count) {
            int32_t const tap = Advance(p, step, size);
            // A run ends at the block's end, at either wrap of the ring, or before reading and
            // writing meet. With size 1000, position 900 and step 300 the tap is at 200, and the
            // run is at most 100, up to the wrap of the position.
            int32_t const run = std::min({ count - i, size - p, size - tap, step, size - step });
            RecirculateRun(samples + i, run, r + p, r + tap, normQ, wetQ);
            i += run;
            p += run;
            if (p >= size)
                p = 0;
        }
    }
    for (; i < count; ++i) {
        int32_t const x = samples[i];
        int32_t v = (x * normQ) >> 15;
        int32_t taps = s.count;
        // From the maximum on, the echo is endless: the cell due now is fed back into a single
        // tap, and each repeat produces the next.
        if (taps >= maximum) {
            v += r[p];
            taps = 1;
        }
        int32_t tap = p;
        // Each tap is the previous one times wet. A clipped value is carried on, so later taps
        // fade from the limit.
        for (int32_t t = 0; t < taps; ++t) {
            tap = Advance(tap, step, size);
            v = (v * wetQ) >> 15;
            int32_t const sum = r[tap] + v;
            if (sum > 32767 || sum < -32768) {
                v = v > 0 ? 32767 : -32768;
                r[tap] = int16_t(v);
            } else {
                r[tap] = int16_t(sum);
            }
        }
        // The farthest tap overwrites its cell instead of adding to it. As long as the taps
        // together span less than one turn of the ring, this discards what the previous turn left
        // there.
        if (taps > 0)
            r[tap] = int16_t(Saturate16(v));
        samples[i] = int16_t(Saturate16(x + r[p]));
        p = Advance(p, 1, size);
    }
    ring.position = p;
}

// The same scheme without fixed point: ring values are not limited, only the output is clamped.
void FeedbackEcho(float* samples, int32_t count, EchoRing<float>& ring, const FeedbackEchoSettings& s) noexcept
{
    int32_t const maximum = std::max(s.maximum, 1);
    int32_t const step = TapStep(s.delay, ring.size);
    float const norm = Normalisation(s);
    float* const r = ring.memory;
    int32_t const size = ring.size;
    int32_t p = ring.position;
    for (int32_t i = 0; i < count; ++i) {
        float const x = samples[i];
        float v = x / norm;
        int32_t taps = s.count;
        if (taps >= maximum) {
            v += r[p];
            taps = 1;
        }
        int32_t tap = p;
        for (int32_t t = 0; t < taps; ++t) {
            tap = Advance(tap, step, size);
            v *= s.wet;
            r[tap] += v;
        }
        if (taps > 0)
            r[tap] = v;
        samples[i] = std::clamp(x + r[p], -32767.0f, 32767.0f);
        p = Advance(p, 1, size);
    }
    ring.position = p;
}

MultiTapPlan PlanMultiTap(float wet, int32_t delay) noexcept
{
    MultiTapPlan plan {};
    plan.wetQ15 = int32_t(wet * 32767.0f);
    // The taps get 0.7 of the wet level. For wet = 0.5, wetQ15 is 16383, w is 11468 and the first
    // gain is 10499.
    int32_t const w = int32_t(double(plan.wetQ15) * 0.7);
    static constexpr int32_t kGains[5] = { 30000, -25000, 16000, -9000, 7000 };
    // Each offset counts from the tap before. Together they make 0.99, so the last echo falls just
    // inside the delay.
    static constexpr double kOffsets[5] = { 0.29, 0.15, 0.12, 0.16, 0.27 };
    int32_t const frames = delay / 2;
    for (int k = 0; k < 5; ++k) {
        plan.gains[k] = (w * kGains[k]) >> 15;
        // Offsets are in frames of two samples: a delay of 10020 has 5010 frames, and the first
        // offset is 1452. MultiTapDelay doubles it to 2904 samples.
        plan.offsets[k] = int32_t(kOffsets[k] * frames);
    }
    return plan;
}

int32_t MultiTapDelay(int16_t* samples, int32_t count, EchoRing<int16_t>& ring, const MultiTapPlan& plan) noexcept
{
    int16_t* const r = ring.memory;
    int32_t const size = ring.size;
    int32_t steps[5];
    // Limited to size - 1, as Advance needs a step below the ring's size.
    for (int k = 0; k < 5; ++k)
        steps[k] = std::min(2 * plan.offsets[k], size - 1);
    int32_t p = ring.position;
    int32_t clipped = 0;
    for (int32_t i = 0; i < count; ++i) {
        // The mixed result, echoes included, also feeds the taps below, so the echoes produce
        // echoes of their own.
        int32_t y = samples[i] + ((r[p] * plan.wetQ15) >> 15);
        if (y > 32767 || y < -32768) {
            y = Saturate16(y);
            ++clipped;
        }
        samples[i] = int16_t(y);
        int32_t tap = p;
        for (int k = 0; k < 4; ++k) {
            tap = Advance(tap, steps[k], size);
            r[tap] = int16_t(Saturate16(r[tap] + ((y * plan.gains[k]) >> 15)));
        }
        tap = Advance(tap, steps[4], size);
        // The last tap assigns, which clears the old content of the cell before later samples add
        // their nearer taps to it.
        r[tap] = int16_t((y * plan.gains[4]) >> 15);
        p = Advance(p, 1, size);
    }
    ring.position = p;
    return clipped;
}

int32_t MultiTapDelay(float* samples, int32_t count, EchoRing<float>& ring, const MultiTapPlan& plan, float wet) noexcept
{
    float* const r = ring.memory;
    int32_t const size = ring.size;
    // Only the offsets are taken from the plan; the gains are formed anew from wet without
    // rounding, about 0.32 for the first tap at wet = 0.5. The factors must match those in
    // PlanMultiTap.
    float const k0 = 0.7f * wet / 32768.0f;
    float const gains[5] = { 30000 * k0, -25000 * k0, 16000 * k0, -9000 * k0, 7000 * k0 };
    int32_t steps[5];
    for (int k = 0; k < 5; ++k)
        steps[k] = std::min(2 * plan.offsets[k], size - 1);
    int32_t p = ring.position;
    int32_t clipped = 0;
    for (int32_t i = 0; i < count; ++i) {
        float y = samples[i] + r[p] * wet;
        if (std::fabs(y) > 32767.0f) {
            // Limited before it enters the taps, so an overload is not fed back at full height.
            y = std::copysign(32767.0f, y);
            ++clipped;
        }
        samples[i] = y;
        int32_t tap = p;
        for (int k = 0; k < 4; ++k) {
            tap = Advance(tap, steps[k], size);
            r[tap] += y * gains[k];
        }
        tap = Advance(tap, steps[4], size);
        r[tap] = y * gains[4];
        p = Advance(p, 1, size);
    }
    ring.position = p;
    return clipped;
}

} // namespace vistrel
