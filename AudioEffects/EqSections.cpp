/*
 * Runs second-order all-pass sections over interleaved stereo samples and mixes each section's
 * input and output into the filtered signal. One section goes through a plain loop; up to 16 in
 * series go through an SSE2 kernel where the build has it, and otherwise one after the other
 * through the plain loop. Both paths work at 16-bit scale, round between sections in the same way
 * and must give equal bytes, so a change to the arithmetic of one has to be made in the other.
 * Filter histories are loaded from the sections at the start and stored back at the end, which
 * lets the next buffer continue seamlessly.
 */
#include "AudioEffects/EqSections.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vistrel {

namespace {

    struct Int16Samples {
        int16_t* p;
        float Load(int32_t i) const { return float(p[i]); }
        void Store(int32_t i, float o) const { p[i] = EqClamp16(o); }
    };

    // Floats are brought to 16-bit scale, so the recursion sees the same magnitudes for both
    // kinds. Nothing is limited on the way back: an output may go beyond -1 .. 1.
    struct FloatSamples {
        float* p;
        float Load(int32_t i) const { return p[i] * 32768.0f; }
        void Store(int32_t i, float o) const { p[i] = o / 32768.0f; }
    };

    template <typename Samples> void RunSection(EqSection& s, Samples samples, int32_t frames)
    {
        // The history lives in locals during the loop and goes back to the section after it, so a
        // call with no frames leaves it as it was.
        float lx1 = s.left.x1, lx2 = s.left.x2, ly1 = s.left.y1, ly2 = s.left.y2;
        float rx1 = s.right.x1, rx2 = s.right.x2, ry1 = s.right.y1, ry2 = s.right.y2;
        float const g = s.inputGain, r = s.radius, a1 = s.a1, mixA = s.mixA, mixB = s.mixB;
        for (int32_t i = 0, at = 0; i < frames; ++i, at += 2) {
            // Both channels side by side: their recursions overlap.
            float const xl = g * samples.Load(at);
            float const xr = g * samples.Load(at + 1);
            // Float addition depends on its order. This grouping is the one Step uses; regrouping
            // either of them would change the rounding and make the two paths differ.
            float const yl = (r * xl + a1 * lx1 + lx2 - r * ly2) - a1 * ly1;
            float const yr = (r * xr + a1 * rx1 + rx2 - r * ry2) - a1 * ry1;
            lx2 = lx1;
            lx1 = xl;
            ly2 = ly1;
            ly1 = yl;
            rx2 = rx1;
            rx1 = xr;
            ry2 = ry1;
            ry1 = yr;
            samples.Store(at, mixB * (xl - yl) + mixA * (xl + yl));
            samples.Store(at + 1, mixB * (xr - yr) + mixA * (xr + yr));
        }
        s.left = AllPassState { lx1, lx2, ly1, ly2 };
        s.right = AllPassState { rx1, rx2, ry1, ry2 };
    }

#if defined(__SSE2__)
    // The bands in pairs, four lanes a vector: band 2p left and right, band
    // 2p + 1 left and right (a missing last band is all zero). The bands run
    // skewed by a frame: in step i band b works on frame i - b and takes
    // what band b - 1 gave for that frame in the step before, so every lane
    // of a step is independent. Each lane does the scalar loop's operations
    // in the same order, so the results are the same bytes.
    struct Pair {
        __m128 g, r, a1, mixA, mixB;
        __m128 x1, x2, y1, y2;
        __m128 out; ///< the pair's requantised outputs of the last step
        __m128 band; ///< the band index of each lane
    };

    // Gives the next band what it would load if this band had stored its samples in the buffer.
    // For 16 bits that means limited and rounded: 100.4 goes on as 100. The operand order of the
    // maximum matters: with `o` first, NaN becomes -32768, as in EqClamp16. For floats the
    // division and multiplication only change values so tiny that the quotient loses bits.
    template <EqSamples Kind> inline __m128 Requantise(__m128 o)
    {
        if constexpr (Kind == EqSamples::Int16) {
            __m128 const limited = _mm_min_ps(_mm_max_ps(o, _mm_set1_ps(-32768.0f)), _mm_set1_ps(32767.0f));
            return _mm_cvtepi32_ps(_mm_cvtps_epi32(limited));
        } else {
            __m128 const scale = _mm_set1_ps(32768.0f);
            return _mm_mul_ps(_mm_div_ps(o, scale), scale);
        }
    }

    template <EqSamples Kind, bool Masked>
    inline void Step(Pair* pairs, int32_t pairCount, __m128 input, __m128 step, __m128 frames)
    {
        // From the last pair to the first, because a pair reads the `out` of the pair before it,
        // which must still hold the last step's result.
        for (int32_t p = pairCount - 1; p >= 0; --p) {
            Pair& q = pairs[p];
            // Lanes 0 and 1 take the buffer's frame or the second band of the previous pair; lanes
            // 2 and 3 take the first band of this pair.
            __m128 const in = p == 0 ? _mm_shuffle_ps(input, q.out, _MM_SHUFFLE(1, 0, 1, 0))
                                     : _mm_shuffle_ps(pairs[p - 1].out, q.out, _MM_SHUFFLE(1, 0, 3, 2));
            __m128 const x = _mm_mul_ps(q.g, in);
            __m128 y = _mm_add_ps(_mm_mul_ps(q.r, x), _mm_mul_ps(q.a1, q.x1));
            y = _mm_sub_ps(_mm_add_ps(y, q.x2), _mm_mul_ps(q.r, q.y2));
            y = _mm_sub_ps(y, _mm_mul_ps(q.a1, q.y1));
            __m128 const o = _mm_add_ps(
                _mm_mul_ps(q.mixB, _mm_sub_ps(x, y)), _mm_mul_ps(q.mixA, _mm_add_ps(x, y)));
            __m128 const out = Requantise<Kind>(o);
            if constexpr (Masked) {
                // Lanes whose frame lies outside the buffer keep their state.
                __m128 const frame = _mm_sub_ps(step, q.band);
                // With 3 bands and 100 frames, band 2 would work on frame -1 in step 1, and in
                // step 101 only band 2 still has a frame, number 99.
                __m128 const live = _mm_and_ps(_mm_cmpge_ps(frame, _mm_setzero_ps()), _mm_cmplt_ps(frame, frames));
                auto pick = [&](__m128 now, __m128 before) {
                    return _mm_or_ps(_mm_and_ps(live, now), _mm_andnot_ps(live, before));
                };
                __m128 const x1 = q.x1, y1 = q.y1;
                q.x2 = pick(x1, q.x2);
                q.x1 = pick(x, x1);
                q.y2 = pick(y1, q.y2);
                q.y1 = pick(y, y1);
                q.out = pick(out, q.out);
            } else {
                q.x2 = q.x1;
                q.x1 = x;
                q.y2 = q.y1;
                q.y1 = y;
                q.out = out;
            }
        }
    }

    template <EqSamples Kind> void RunSeries(EqSection* const* sections, int32_t count, void* buffer, int32_t frames)
    {
        using Samples = std::conditional_t<Kind == EqSamples::Int16, Int16Samples, FloatSamples>;
        Samples const samples { static_cast<decltype(Samples::p)>(buffer) };
        int32_t const pairCount = (count + 1) / 2;
        // Eight pairs are the reason for the limit of 16 sections in RunEqSectionsInSeries.
        Pair pairs[8];
        // Fills the free half of the last pair when the count is odd. Its gains and history are
        // zero, so it yields zeros, and it is not written back.
        EqSection const none {};
        for (int32_t p = 0; p < pairCount; ++p) {
            const EqSection& lo = *sections[2 * p];
            const EqSection& hi = 2 * p + 1 < count ? *sections[2 * p + 1] : none;
            auto lanes = [&](float EqSection::*field) { return _mm_setr_ps(lo.*field, lo.*field, hi.*field, hi.*field); };
            auto history = [&](float AllPassState::*field) {
                return _mm_setr_ps(lo.left.*field, lo.right.*field, hi.left.*field, hi.right.*field);
            };
            pairs[p] = Pair { lanes(&EqSection::inputGain), lanes(&EqSection::radius), lanes(&EqSection::a1),
                lanes(&EqSection::mixA), lanes(&EqSection::mixB), history(&AllPassState::x1),
                history(&AllPassState::x2), history(&AllPassState::y1), history(&AllPassState::y2), _mm_setzero_ps(),
                _mm_setr_ps(float(2 * p), float(2 * p), float(2 * p + 1), float(2 * p + 1)) };
        }
        int32_t const last = count - 1;
        __m128 const framesVec = _mm_set1_ps(float(frames));
        auto input = [&](int32_t i) {
            return i < frames ? _mm_setr_ps(samples.Load(2 * i), samples.Load(2 * i + 1), 0.0f, 0.0f)
                              : _mm_setzero_ps();
        };
        auto output = [&](int32_t i) {
            // The last band finishes frame i - last in step i. That frame was read in this step or
            // earlier, so writing in place cannot overwrite input still to come.
            int32_t const f = i - last;
            if (f < 0 || f >= frames)
                return;
            alignas(16) float lanes[4];
            _mm_store_ps(lanes, pairs[last / 2].out);
            int32_t const at = (last % 2) * 2;
            if constexpr (Kind == EqSamples::Int16) {
                // Requantise has already limited and rounded the value, so the cast is exact.
                samples.p[2 * f] = int16_t(lanes[at]);
                samples.p[2 * f + 1] = int16_t(lanes[at + 1]);
            } else {
                samples.p[2 * f] = lanes[at] / 32768.0f;
                samples.p[2 * f + 1] = lanes[at + 1] / 32768.0f;
            }
        };
        // The extra steps let the last band reach the final frame: 3 bands and 100 frames take 102
        // steps. With no more frames than `last`, the unmasked range is empty and every step is
        // masked.
        int32_t const steps = frames + last;
        // Every band has a frame to work on in steps last .. frames - 1; the
        // steps before and after are masked.
        int32_t const fullFrom = last, fullTo = frames;
        for (int32_t i = 0; i < steps; ++i) {
            if (i >= fullFrom && i < fullTo)
                Step<Kind, false>(pairs, pairCount, input(i), _mm_setzero_ps(), framesVec);
            else
                Step<Kind, true>(pairs, pairCount, input(i), _mm_set1_ps(float(i)), framesVec);
            output(i);
        }
        for (int32_t p = 0; p < pairCount; ++p) {
            alignas(16) float x1[4], x2[4], y1[4], y2[4];
            _mm_store_ps(x1, pairs[p].x1);
            _mm_store_ps(x2, pairs[p].x2);
            _mm_store_ps(y1, pairs[p].y1);
            _mm_store_ps(y2, pairs[p].y2);
            // The check against the count keeps the zero filler of an odd count out of the
            // sections.
            for (int32_t half = 0; half < 2 && 2 * p + half < count; ++half) {
                EqSection& s = *sections[2 * p + half];
                s.left = AllPassState { x1[2 * half], x2[2 * half], y1[2 * half], y2[2 * half] };
                s.right = AllPassState { x1[2 * half + 1], x2[2 * half + 1], y1[2 * half + 1], y2[2 * half + 1] };
            }
        }
    }
#endif

} // namespace

int16_t EqClamp16(float value) noexcept
{
    // Limited before the conversion, as the vector kernel does; NaN fails
    // every comparison and ends at the bottom.
    if (!(value >= -32768.0f))
        return -32768;
    if (value > 32767.0f)
        return 32767;
#if defined(__SSE2__)
    // Rounds by the processor's current mode, like the conversion in Requantise. In the default
    // mode ties go to even: 2.5 gives 2 and 3.5 gives 4.
    return int16_t(_mm_cvtss_si32(_mm_set_ss(value)));
#else
    return int16_t(std::lrint(value));
#endif
}

void RunEqSection(EqSection& section, void* samples, EqSamples kind, int32_t frames) noexcept
{
    if (kind == EqSamples::Int16)
        RunSection(section, Int16Samples { static_cast<int16_t*>(samples) }, frames);
    else
        RunSection(section, FloatSamples { static_cast<float*>(samples) }, frames);
}

// A section may appear only once in the list: the vector path loads all histories before the first
// frame and stores them at the end, so a repeated section would not continue from its own earlier
// run.
void RunEqSectionsInSeries(EqSection* const* sections, int32_t count, void* samples, EqSamples kind,
    int32_t frames) noexcept
{
    if (count < 1 || frames < 1)
        return;
#if defined(__SSE2__)
    if (count <= 16) {
        if (kind == EqSamples::Int16)
            RunSeries<EqSamples::Int16>(sections, count, samples, frames);
        else
            RunSeries<EqSamples::Float>(sections, count, samples, frames);
        return;
    }
#endif
    for (int32_t b = 0; b < count; ++b)
        RunEqSection(*sections[b], samples, kind, frames);
}

} // namespace vistrel
