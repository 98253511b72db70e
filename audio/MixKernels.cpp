/*
 * Mixes 16-bit mono or stereo samples into interleaved stereo with pan, shift and gain ramps, and
 * changes or scans stereo buffers in place. A mix call turns its pan into a FramePlan; MixFrames
 * then runs the widest vector groups the variant permits and leaves the rest to a plain loop. The
 * forms must write the same bytes and count the same clamps, so a change to one has to be made in
 * the others. The shared MixingState tells the mixes and channel ramps whether to overwrite the
 * destination or add to it, through a flag that is read here but not changed. It also holds the
 * left and right clip counters.
 */
#include "audio/MixKernels.h"

#include "audio/MixingState.h"
#include "imaging/ProcessorFeatures.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#define VISTREL_HAVE_SSE2 1
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
// The wide code needs the per-function target attribute and the processor query of GCC-compatible
// compilers. With them it can be built into a program that otherwise assumes only SSE2, and be
// chosen at run time.
#define VISTREL_HAVE_AVX2 1
#endif
#endif

namespace vistrel {

namespace {

    // The Avx2 variant answers yes too: the 128-bit groups finish what the wide ones leave, and do
    // all the work when the processor lacks AVX2.
    bool UseSse2(KernelVariant variant)
    {
#ifdef VISTREL_HAVE_SSE2
        return variant == KernelVariant::Sse2 || variant == KernelVariant::Avx2;
#else
        (void)variant;
        return false;
#endif
    }

    bool UseAvx2(KernelVariant variant)
    {
#ifdef VISTREL_HAVE_AVX2
        // The processor is asked even when the caller names Avx2, because running these
        // instructions without support would stop the program.
        return variant == KernelVariant::Avx2 && __builtin_cpu_supports("avx2");
#else
        (void)variant;
        return false;
#endif
    }

    // What one destination channel receives from the source sample.
    enum class Feed : uint8_t { None, Unity, Scaled };

    // The gain is read only for a scaled channel. Unity has its own feed because a Q15 gain of
    // 32768 is outside the range kept here.
    struct ChannelFeed {
        Feed feed = Feed::Unity;
        int32_t gain = 0; ///< Q15, 0..32767, for Feed::Scaled
    };

    // How one call treats its frames, fixed before the loop starts. The first write takes
    // precedence over saturation, both in Combine and in the choice of vector form.
    struct FramePlan {
        ChannelFeed left;
        ChannelFeed right;
        bool saturate = false; ///< sums clamp and count instead of wrapping
        // The contribution replaces the destination, whose old contents are not read, so the
        // buffer need not be cleared beforehand.
        bool firstWrite = false;
    };

    inline int32_t Contribution(int32_t x, ChannelFeed f)
    {
        switch (f.feed) {
        case Feed::None:
            return 0;
        case Feed::Unity:
            return x;
        case Feed::Scaled:
            break;
        }
        // Rounds down, not toward zero: -3 at gain 16384 gives -2. The vector forms depend on the
        // same rounding. A 16-bit sample times a gain up to 32767 fits 32 bits.
        return (f.gain * x) >> 15;
    }

    inline int16_t Saturate(int32_t v, int32_t& counter)
    {
        if (v > 32767) {
            ++counter;
            return 32767;
        }
        if (v < -32768) {
            ++counter;
            return -32768;
        }
        return int16_t(v);
    }

    inline void Combine(int16_t& d, int32_t c, const FramePlan& plan, int32_t& counter)
    {
        // A contribution is never larger than its sample, so the first write fits 16 bits and
        // needs no clamp. The wrapping sum goes through unsigned words, which gives the same bits
        // as the vector add.
        if (plan.firstWrite)
            d = int16_t(c);
        else if (plan.saturate)
            d = Saturate(int32_t(d) + c, counter);
        else
            d = int16_t(uint16_t(uint16_t(d) + uint16_t(c)));
    }

    // One frame from a left and a right source sample.
    inline void MixFrame(int16_t* d, int32_t xl, int32_t xr, const FramePlan& plan, ClipCounters& clips)
    {
        // Each source side feeds only its own destination side; panning lowers one side and moves
        // nothing across.
        Combine(d[0], Contribution(xl, plan.left), plan, clips.left);
        Combine(d[1], Contribution(xr, plan.right), plan, clips.right);
    }

    FramePlan PlanFor(ChannelFeed left, ChannelFeed right, bool saturate)
    {
        // The first-write flag is sampled once, so one call either overwrites or adds over its
        // whole length.
        return FramePlan { left, right, saturate, TheMixingState().firstWrite != 0 };
    }

#ifdef VISTREL_HAVE_SSE2
    // The plan as lane words over four frames (eight 16-bit lanes, left in the
    // even lanes). Without a scaled channel a lane's contribution is
    // x & unity (a full mask where the channel takes x, clear where it takes
    // nothing). With one, the other channel takes x, and every lane's
    // contribution is x + ((x G) >> 15): G is g - 32768 in the scaled lanes,
    // since x + floor(x (g - 32768) / 32768) = floor(x g / 32768), and 0 in
    // the unity ones. No blend either way.
    struct LaneSetup {
        __m128i gain;
        __m128i unity;
        // Held in a vector register because the shift instruction takes its count from the low 64
        // bits of one.
        __m128i shift;
    };

    // The intrinsic lists the highest lane first, so the arguments look reversed; left lands in
    // lanes 0, 2, 4 and 6.
    __m128i LaneWords(int16_t left, int16_t right) { return _mm_set_epi16(right, left, right, left, right, left, right, left); }

    LaneSetup LanesOf(const FramePlan& plan, int32_t shift)
    {
        // A gain of 24576 becomes -8192: for x = 1000 the lane computes 1000 - 250 = 750, the same
        // as (1000 x 24576) >> 15. Gains 0..32767 map to -32768..-1, which fits a signed lane.
        auto gainOf = [](ChannelFeed f) { return int16_t(f.feed == Feed::Scaled ? f.gain - 32768 : 0); };
        auto maskOf = [](ChannelFeed f) { return int16_t(f.feed == Feed::Unity ? -1 : 0); };
        return LaneSetup { LaneWords(gainOf(plan.left), gainOf(plan.right)),
            LaneWords(maskOf(plan.left), maskOf(plan.right)), _mm_cvtsi32_si128(shift) };
    }

    // (gain x x) >> 15 on eight lanes, modulo 2^16: with the product split
    // into its signed high and unsigned low words, the shifted product is
    // twice the high word plus the top bit of the low word. A zero gain
    // gives 0.
    inline __m128i ScaleQ15(__m128i x, __m128i gain)
    {
        __m128i const lo = _mm_mullo_epi16(x, gain);
        __m128i const hi = _mm_mulhi_epi16(x, gain);
        // Wrapping is harmless here. With x = -32768 and gain word -32768 the shifted product
        // wraps to -32768, and adding x wraps to 0, the right answer for a gain of 0.
        return _mm_add_epi16(_mm_slli_epi16(hi, 1), _mm_srli_epi16(lo, 15));
    }

    inline int CountBits(int mask) { return std::popcount(unsigned(mask)); }

    // How the contribution reaches the destination.
    enum class Store : uint8_t { First, Saturate, Wrap };

    template <bool Scaled>
    [[gnu::always_inline]] inline __m128i LaneContribution(__m128i x, const LaneSetup& s)
    {
        // The shift comes before the gain, as in the plain loop; the other order would round
        // differently. The scaled form ignores the unity mask, so a silenced channel would pass x
        // unchanged. That is why MixLaneGroupsFor turns such plans away.
        x = _mm_sra_epi16(x, s.shift);
        if constexpr (Scaled)
            return _mm_add_epi16(x, ScaleQ15(x, s.gain));
        else
            return _mm_and_si128(x, s.unity);
    }

    // Puts eight lanes of contribution into `dst`. With saturation,
    // `equalLanes` falls by one in every lane whose clamped sum equals the
    // wrapped one: a lane clamped exactly where the two differ.
    template <Store S>
    [[gnu::always_inline]] inline void PutLanes(int16_t* dst, __m128i c, __m128i& equalLanes)
    {
        auto* p = reinterpret_cast<__m128i*>(dst);
        if constexpr (S == Store::First) {
            _mm_storeu_si128(p, c);
        } else {
            __m128i const d = _mm_loadu_si128(p);
            __m128i const wrapped = _mm_add_epi16(d, c);
            if constexpr (S == Store::Wrap) {
                _mm_storeu_si128(p, wrapped);
            } else {
                __m128i const clamped = _mm_adds_epi16(d, c);
                // The comparison yields -1 for equal lanes. For 30000 + 10000 the wrapped sum is
                // -25536 and the clamped one 32767, so the lane adds nothing and later shows up as
                // one clamp.
                equalLanes = _mm_add_epi16(equalLanes, _mm_cmpeq_epi16(clamped, wrapped));
                _mm_storeu_si128(p, clamped);
            }
        }
    }

    // Clamps counted in 16-bit lanes over at most this many frames at a time
    // (each lane then sees at most 8192 groups).
    constexpr int32_t kCountedFrames = 32768;

    // Mixes whole groups of eight frames; returns the frames done. Each lane
    // counts the groups it saw and the equal sums; what is left over are
    // the clamps, summed per channel once per stretch.
    template <bool Stereo, bool Scaled, Store S>
    int32_t MixLaneGroups(const int16_t* src, int16_t* dst, int32_t frames, const LaneSetup& setup,
        ClipCounters& clips)
    {
        int32_t done = 0;
        while (frames - done >= 8) {
            // Rounded down to whole groups: of 1003 frames 1000 are done, and the last 3 go back
            // to the caller. The limit per stretch keeps the 16-bit lane counts from overflowing.
            int32_t const stretch = std::min(kCountedFrames, (frames - done) & ~7);
            __m128i equalLanes = _mm_setzero_si128();
            // A mono source advances one sample per frame, a stereo source two; the destination
            // always advances two.
            const int16_t* s = Stereo ? src + 2 * done : src + done;
            int16_t* d = dst + 2 * done;
            for (int32_t i = 0; i < stretch; i += 8, d += 16) {
                __m128i a, b;
                if constexpr (Stereo) {
                    a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
                    b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
                    s += 16;
                } else {
                    __m128i const x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
                    // Pairing the register with itself doubles each mono sample, so it fills both
                    // the left and the right lane of its frame.
                    a = _mm_unpacklo_epi16(x, x);
                    b = _mm_unpackhi_epi16(x, x);
                    s += 8;
                }
                PutLanes<S>(d, LaneContribution<Scaled>(a, setup), equalLanes);
                PutLanes<S>(d + 8, LaneContribution<Scaled>(b, setup), equalLanes);
            }
            if constexpr (S == Store::Saturate) {
                // Every lane saw stretch / 4 sums; equalLanes holds minus the
                // unclamped ones.
                __m128i const clamps = _mm_add_epi16(_mm_set1_epi16(int16_t(stretch / 4)), equalLanes);
                // Multiplying by 1 and 0 picks one channel's lanes and widens the counts to 32
                // bits. A stretch of 1000 frames gives 250 sums per lane; with equalLanes at -247
                // that lane clamped 3 times.
                __m128i const left = _mm_madd_epi16(clamps, LaneWords(1, 0));
                __m128i const right = _mm_madd_epi16(clamps, LaneWords(0, 1));
                alignas(16) int32_t l[4], r[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(l), left);
                _mm_store_si128(reinterpret_cast<__m128i*>(r), right);
                clips.left += l[0] + l[1] + l[2] + l[3];
                clips.right += r[0] + r[1] + r[2] + r[3];
            }
            done += stretch;
        }
        return done;
    }

    template <bool Stereo>
    int32_t MixLaneGroupsFor(const int16_t* src, int16_t* dst, int32_t frames, const FramePlan& plan,
        int32_t shift, ClipCounters& clips)
    {
        // Turns the plan's run-time choices into template arguments, so the inner loop tests
        // nothing per frame. The first write is tested before saturation to agree with Combine.
        LaneSetup const setup = LanesOf(plan, shift);
        bool const scaled = plan.left.feed == Feed::Scaled || plan.right.feed == Feed::Scaled;
        if (scaled && (plan.left.feed == Feed::None || plan.right.feed == Feed::None))
            return 0; // no mix scales one channel and silences the other: left to the plain loop
        if (plan.firstWrite)
            return scaled ? MixLaneGroups<Stereo, true, Store::First>(src, dst, frames, setup, clips)
                          : MixLaneGroups<Stereo, false, Store::First>(src, dst, frames, setup, clips);
        if (plan.saturate)
            return scaled ? MixLaneGroups<Stereo, true, Store::Saturate>(src, dst, frames, setup, clips)
                          : MixLaneGroups<Stereo, false, Store::Saturate>(src, dst, frames, setup, clips);
        return scaled ? MixLaneGroups<Stereo, true, Store::Wrap>(src, dst, frames, setup, clips)
                      : MixLaneGroups<Stereo, false, Store::Wrap>(src, dst, frames, setup, clips);
    }
#endif

#ifdef VISTREL_HAVE_AVX2
    // The same on sixteen lanes (eight frames) per vector; the lane words
    // repeat the 128-bit ones in both halves, so the bytes written and the
    // clamps counted are those of the narrower form.
#define VISTREL_AVX2 __attribute__((target("avx2")))

    struct WideLaneSetup {
        __m256i gain;
        __m256i unity;
        // Stays 128 bits wide because the 256-bit shift also takes its count from a 128-bit
        // register.
        __m128i shift;
    };

    VISTREL_AVX2 inline __m256i Widen(__m128i v) { return _mm256_broadcastsi128_si256(v); }

    [[gnu::always_inline]] VISTREL_AVX2 inline __m256i ScaleQ15Wide(__m256i x, __m256i gain)
    {
        // The split product of ScaleQ15. The operations stay within their lanes, so the two
        // register halves do not affect each other.
        __m256i const lo = _mm256_mullo_epi16(x, gain);
        __m256i const hi = _mm256_mulhi_epi16(x, gain);
        return _mm256_add_epi16(_mm256_slli_epi16(hi, 1), _mm256_srli_epi16(lo, 15));
    }

    template <bool Scaled>
    [[gnu::always_inline]] VISTREL_AVX2 inline __m256i WideContribution(__m256i x, const WideLaneSetup& s)
    {
        x = _mm256_sra_epi16(x, s.shift);
        if constexpr (Scaled)
            return _mm256_add_epi16(x, ScaleQ15Wide(x, s.gain));
        else
            return _mm256_and_si256(x, s.unity);
    }

    template <Store S>
    [[gnu::always_inline]] VISTREL_AVX2 inline void PutWide(int16_t* dst, __m256i c, __m256i& equalLanes)
    {
        auto* p = reinterpret_cast<__m256i*>(dst);
        if constexpr (S == Store::First) {
            _mm256_storeu_si256(p, c);
        } else {
            __m256i const d = _mm256_loadu_si256(p);
            __m256i const wrapped = _mm256_add_epi16(d, c);
            if constexpr (S == Store::Wrap) {
                _mm256_storeu_si256(p, wrapped);
            } else {
                __m256i const clamped = _mm256_adds_epi16(d, c);
                equalLanes = _mm256_add_epi16(equalLanes, _mm256_cmpeq_epi16(clamped, wrapped));
                _mm256_storeu_si256(p, clamped);
            }
        }
    }

    template <bool Stereo, bool Scaled, Store S>
    VISTREL_AVX2 int32_t MixWideGroups(const int16_t* src, int16_t* dst, int32_t frames, const LaneSetup& narrow,
        ClipCounters& clips)
    {
        WideLaneSetup const setup { Widen(narrow.gain), Widen(narrow.unity), narrow.shift };
        int32_t done = 0;
        while (frames - done >= 16) {
            // Whole groups of sixteen frames; up to 15 frames are left for the narrower form.
            int32_t const stretch = std::min(kCountedFrames, (frames - done) & ~15);
            __m256i equalLanes = _mm256_setzero_si256();
            const int16_t* s = Stereo ? src + 2 * done : src + done;
            int16_t* d = dst + 2 * done;
            for (int32_t i = 0; i < stretch; i += 16, d += 32) {
                __m256i a, b;
                if constexpr (Stereo) {
                    a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
                    b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 16));
                    s += 32;
                } else {
                    // Sixteen mono samples in the order 0-3, 8-11, 4-7, 12-15,
                    // so that the in-half unpacks give frames 0-7 and 8-15.
                    __m256i const x = _mm256_permute4x64_epi64(
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)), 0xD8);
                    // The unpacks work within each 128-bit half, which is why the quarters were
                    // reordered first. Without that, frames 4-7 and 8-11 would change places.
                    a = _mm256_unpacklo_epi16(x, x);
                    b = _mm256_unpackhi_epi16(x, x);
                    s += 16;
                }
                PutWide<S>(d, WideContribution<Scaled>(a, setup), equalLanes);
                PutWide<S>(d + 16, WideContribution<Scaled>(b, setup), equalLanes);
            }
            if constexpr (S == Store::Saturate) {
                // A lane gets two sums per sixteen frames, so it saw stretch / 8 of them, half as
                // many as in the 128-bit form. For 1008 frames that is 126.
                __m256i const clamps = _mm256_add_epi16(_mm256_set1_epi16(int16_t(stretch / 8)), equalLanes);
                __m256i const left = _mm256_madd_epi16(clamps, Widen(LaneWords(1, 0)));
                __m256i const right = _mm256_madd_epi16(clamps, Widen(LaneWords(0, 1)));
                alignas(32) int32_t l[8], r[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(l), left);
                _mm256_store_si256(reinterpret_cast<__m256i*>(r), right);
                for (int k = 0; k < 8; ++k) {
                    clips.left += l[k];
                    clips.right += r[k];
                }
            }
            done += stretch;
        }
        return done;
    }

    template <bool Stereo>
    int32_t MixWideGroupsFor(const int16_t* src, int16_t* dst, int32_t frames, const FramePlan& plan,
        int32_t shift, ClipCounters& clips)
    {
        // Built in the 128-bit form and widened inside MixWideGroups, so both widths take their
        // lane words from the same rules.
        LaneSetup const setup = LanesOf(plan, shift);
        bool const scaled = plan.left.feed == Feed::Scaled || plan.right.feed == Feed::Scaled;
        if (scaled && (plan.left.feed == Feed::None || plan.right.feed == Feed::None))
            return 0; // no mix scales one channel and silences the other: left to the plain loop
        if (plan.firstWrite)
            return scaled ? MixWideGroups<Stereo, true, Store::First>(src, dst, frames, setup, clips)
                          : MixWideGroups<Stereo, false, Store::First>(src, dst, frames, setup, clips);
        if (plan.saturate)
            return scaled ? MixWideGroups<Stereo, true, Store::Saturate>(src, dst, frames, setup, clips)
                          : MixWideGroups<Stereo, false, Store::Saturate>(src, dst, frames, setup, clips);
        return scaled ? MixWideGroups<Stereo, true, Store::Wrap>(src, dst, frames, setup, clips)
                      : MixWideGroups<Stereo, false, Store::Wrap>(src, dst, frames, setup, clips);
    }
#undef VISTREL_AVX2
#endif

    // Mixes `frames` frames of stereo (or, with Stereo false, mono shown on
    // both sides) into the stereo destination.
    template <bool Stereo>
    void MixFrames(const int16_t* src, int16_t* dst, int32_t frames, const FramePlan& plan, int32_t shift,
        KernelVariant variant)
    {
        ClipCounters& clips = TheClipCounters();
        // Frames done so far, carried from one form to the next. With AVX2 available, 1003 frames
        // split into 992 wide, 8 in a 128-bit group and 3 plain.
        int32_t i = 0;
#ifdef VISTREL_HAVE_AVX2
        if (UseAvx2(variant))
            i = MixWideGroupsFor<Stereo>(src, dst, frames, plan, shift, clips);
#endif
#ifdef VISTREL_HAVE_SSE2
        // The 128-bit groups take what the wide ones left (or everything).
        if (UseSse2(variant))
            i += MixLaneGroupsFor<Stereo>(Stereo ? src + 2 * i : src + i, dst + 2 * i, frames - i, plan, shift, clips);
#endif
        // Does everything for the Plain variant, and also for plans the vector forms refuse by
        // returning 0.
        for (; i < frames; ++i) {
            int32_t const left = (Stereo ? src[2 * i] : src[i]) >> shift;
            int32_t const right = (Stereo ? src[2 * i + 1] : src[i]) >> shift;
            MixFrame(dst + 2 * i, left, right, plan, clips);
        }
    }

    constexpr ChannelFeed kUnity { Feed::Unity, 0 };
    constexpr ChannelFeed kNone { Feed::None, 0 };
    ChannelFeed Scaled(int32_t gain) { return ChannelFeed { Feed::Scaled, gain }; }

    // The ramp's gain in Q31 and its step; 64-bit because g = 32768 gives 2^31.
    struct Ramp {
        int64_t gain;
        int64_t step;
    };

    Ramp MakeRamp(int32_t frames, int32_t g0, int32_t g1)
    {
        // Scales a Q15 gain to Q31; frames must be above 0. From 0 to 32768 over 256 frames the
        // step is 8388608, so frame 128 plays at 2^30, which is half. The step is truncated toward
        // zero.
        return Ramp { int64_t(g0) * 65536, (int64_t(g1) - g0) * 65536 / frames };
    }

    // At the full gain of 2^31 the sample comes back unchanged. The product reaches at most 2^46
    // in size, well inside 64 bits.
    inline int32_t RampProduct(int32_t x, int64_t gain) { return int32_t((int64_t(x) * gain) >> 31); }

    // Shared walk of the four ramps: `stereo` picks the source layout,
    // `rampLeft` the ramped channel. Both channels saturate: a wrapped
    // full-scale sum would flip its sign, a loud click.
    void RampFrames(const int16_t* src, int16_t* dst, int32_t frames, int32_t g0, int32_t g1, int32_t shift,
        bool stereo, bool rampLeft)
    {
        // Must precede MakeRamp, which divides by the frame count.
        if (frames <= 0)
            return;
        MixingState& state = TheMixingState();
        bool const first = state.firstWrite != 0;
        ClipCounters& clips = state.clips;
        Ramp r = MakeRamp(frames, g0, g1);
        // The gain steps after each frame, so the first frame plays at g0 and the last one step
        // before g1. A following ramp that starts at g1 therefore continues without repeating a
        // gain. The step sits in the loop header so that it also happens when the first-write
        // branch continues.
        for (int32_t i = 0; i < frames; ++i, r.gain += r.step) {
            int32_t const xl = (stereo ? src[2 * i] : src[i]) >> shift;
            int32_t const xr = (stereo ? src[2 * i + 1] : src[i]) >> shift;
            // Only the chosen side follows the ramp; the other takes the shifted sample at full
            // level.
            int32_t const cl = rampLeft ? RampProduct(xl, r.gain) : xl;
            int32_t const cr = rampLeft ? xr : RampProduct(xr, r.gain);
            int16_t* d = dst + 2 * i;
            if (first) {
                d[0] = int16_t(cl);
                d[1] = int16_t(cr);
                continue;
            }
            d[0] = Saturate(d[0] + cl, clips.left);
            d[1] = Saturate(d[1] + cr, clips.right);
        }
    }

} // namespace

// Picks the widest form available. Sse2KernelsAllowed governs both vector forms: when it refuses,
// the answer is Plain even on a processor with AVX2.
KernelVariant MixKernelVariant() noexcept
{
#ifdef VISTREL_HAVE_SSE2
    if (Sse2KernelsAllowed()) {
#ifdef VISTREL_HAVE_AVX2
        if (__builtin_cpu_supports("avx2"))
            return KernelVariant::Avx2;
#endif
        return KernelVariant::Sse2;
    }
#endif
    return KernelVariant::Plain;
}

void MixStereo(const int16_t* src, int16_t* dst, int32_t samples, int32_t pan, int32_t shift,
    KernelVariant variant) noexcept
{
    // The count covers both channels, and an odd last sample is dropped.
    int32_t const frames = samples / 2;
    if (frames <= 0)
        return;
    // A positive pan lowers the left side, a negative one the right: 16384 halves the left and
    // leaves the right whole, -16384 does the reverse. Pan must lie in -32768..32767 to keep the
    // gains in range. Zero has its own case because its gain would be 32768.
    FramePlan plan;
    if (pan == 0)
        plan = PlanFor(kUnity, kUnity, true);
    else if (pan > 0)
        plan = PlanFor(Scaled(32768 - pan), kUnity, true);
    else
        plan = PlanFor(kUnity, Scaled(pan + 32768), true);
    MixFrames<true>(src, dst, frames, plan, shift, variant);
}

void MixMono(const int16_t* src, int16_t* dst, int32_t samples, int32_t pan, int32_t shift,
    KernelVariant variant) noexcept
{
    // Counts destination samples, so the mono source supplies only half as many.
    int32_t const frames = samples / 2;
    if (frames <= 0)
        return;
    // The pan ends use a silent feed. At 32767 the scaled gain would be 1, which rounds negative
    // samples to -1 instead of 0 and leaves a trace on the side meant to be silent.
    FramePlan plan;
    if (pan == 0)
        plan = PlanFor(kUnity, kUnity, true);
    else if (pan >= 32767)
        plan = PlanFor(kNone, kUnity, true);
    else if (pan > 0)
        plan = PlanFor(Scaled(32768 - pan), kUnity, true);
    else if (pan <= -32768)
        plan = PlanFor(kUnity, kNone, true);
    else
        plan = PlanFor(kUnity, Scaled(pan + 32768), true);
    MixFrames<false>(src, dst, frames, plan, shift, variant);
}

// The mono ramps read one source sample per frame and put it on both sides, with only the named
// side following the gain. Gains are Q15, with 32768 as unity.
void RampMonoLeft(const int16_t* src, int16_t* dst, int32_t frames, int32_t g0, int32_t g1, int32_t shift) noexcept
{
    RampFrames(src, dst, frames, g0, g1, shift, false, true);
}

void RampMonoRight(const int16_t* src, int16_t* dst, int32_t frames, int32_t g0, int32_t g1, int32_t shift) noexcept
{
    RampFrames(src, dst, frames, g0, g1, shift, false, false);
}

// The stereo ramps differ from the mono ones only in reading two source samples per frame; the
// side that is not named passes at full level.
void RampStereoLeft(const int16_t* src, int16_t* dst, int32_t frames, int32_t g0, int32_t g1, int32_t shift) noexcept
{
    RampFrames(src, dst, frames, g0, g1, shift, true, true);
}

void RampStereoRight(const int16_t* src, int16_t* dst, int32_t frames, int32_t g0, int32_t g1, int32_t shift) noexcept
{
    RampFrames(src, dst, frames, g0, g1, shift, true, false);
}

void GainRampSaturate(int16_t* samples, int32_t count, int32_t a, int32_t b) noexcept
{
    // Leaves the buffer alone and keeps the division below from seeing zero.
    if (count <= 0)
        return;
    ClipCounters& clips = TheClipCounters();
    // 32.32: the integer part is the Q16 gain, the low word carries the
    // fraction of the step from sample to sample.
    int64_t acc = int64_t(a) * (int64_t(1) << 32);
    // For a = 0, b = 65536 and four samples the gains are 0, 16384, 32768 and 49152, so four
    // samples of 1000 become 0, 250, 500 and 750. The ramp runs over samples, not frames, so the
    // two sides of a stereo frame differ by one step. The difference b - a must stay below 2^31 in
    // size for the product to fit 64 bits.
    int64_t const step = (int64_t(b) - a) * (int64_t(1) << 32) / count;
    for (int32_t i = 0; i < count; ++i, acc += step) {
        int64_t const v = (int64_t(samples[i]) * (acc >> 32)) >> 16;
        if (v > 32767 || v < -32768) {
            // The channel is not tracked here, so one clamp is counted on both sides.
            ++clips.left;
            ++clips.right;
            samples[i] = v > 0 ? 32767 : -32768;
        } else {
            samples[i] = int16_t(v);
        }
    }
}

void GainRampFromCurve(int16_t* samples, int32_t count, int32_t vStart, int32_t vEnd, int32_t factor) noexcept
{
    // A curve value of 16384 leaves the factor as it is; 8192 turns a factor of 65536 into 32768,
    // half gain. The products are taken in 64 bits, and the division truncates toward zero.
    GainRampSaturate(samples, count, int32_t(int64_t(factor) * vStart / 16384),
        int32_t(int64_t(factor) * vEnd / 16384));
}

void GainSaturateStereo(int16_t* samples, int32_t count, int32_t g, KernelVariant variant) noexcept
{
    ClipCounters& clips = TheClipCounters();
    int32_t i = 0;
#ifdef VISTREL_HAVE_SSE2
    if (UseSse2(variant)) {
        // (x g) >> 16 with g = gh 65536 + gl (gl unsigned 16 bits) is
        // x gh + ((x gl) >> 16) exactly; the second term always fits 16 bits.
        __m128i const gh = _mm_set1_epi16(int16_t(g >> 16));
        // The multiply reads this word as signed, so from 0x8000 up it stands for gl - 65536 and
        // the high word comes out too small by exactly x. Adding x puts that right: with g = 49152
        // and x = 1000, -250 + 1000 = 750.
        int16_t const glWord = int16_t(uint16_t(g & 0xFFFF));
        __m128i const gl = _mm_set1_epi16(glWord);
        bool const glHigh = (g & 0x8000) != 0;
        __m128i const upper = _mm_set1_epi32(32767), lower = _mm_set1_epi32(-32768);
        for (; i + 8 <= count; i += 8) {
            auto* p = reinterpret_cast<__m128i*>(samples + i);
            __m128i const x = _mm_loadu_si128(p);
            __m128i low = _mm_mulhi_epi16(x, gl);
            if (glHigh)
                low = _mm_add_epi16(low, x);
            // The low and high product words are interleaved into full 32-bit products of x and
            // gh. The second term is sign-extended by doubling it into 32-bit lanes and shifting
            // down.
            __m128i const lo = _mm_mullo_epi16(x, gh), hi = _mm_mulhi_epi16(x, gh);
            __m128i const s0 = _mm_add_epi32(_mm_unpacklo_epi16(lo, hi), _mm_srai_epi32(_mm_unpacklo_epi16(low, low), 16));
            __m128i const s1 = _mm_add_epi32(_mm_unpackhi_epi16(lo, hi), _mm_srai_epi32(_mm_unpackhi_epi16(low, low), 16));
            // The overflow is tested on the 32-bit sums because the final pack clamps without
            // reporting it.
            __m128i const over0 = _mm_or_si128(_mm_cmpgt_epi32(s0, upper), _mm_cmplt_epi32(s0, lower));
            __m128i const over1 = _mm_or_si128(_mm_cmpgt_epi32(s1, upper), _mm_cmplt_epi32(s1, lower));
            // Bit k of the mask stands for sample k of the group. Even bits (0x55) are left and
            // odd bits (0xAA) right, so the buffer must start on a left sample.
            int const m = _mm_movemask_ps(_mm_castsi128_ps(over0)) | (_mm_movemask_ps(_mm_castsi128_ps(over1)) << 4);
            if (m) {
                clips.left += CountBits(m & 0x55);
                clips.right += CountBits(m & 0xAA);
            }
            _mm_storeu_si128(p, _mm_packs_epi32(s0, s1));
        }
    }
#endif
    // The vector loop advances by eight, so the parity of the index still tells left from right
    // here.
    for (; i < count; ++i) {
        int64_t const v = (int64_t(samples[i]) * g) >> 16;
        // The first clamp makes the 64-bit value fit the 32-bit argument while keeping it out of
        // range, so Saturate still counts it.
        samples[i] = Saturate(int32_t(std::clamp<int64_t>(v, -65536, 65536)), (i & 1) ? clips.right : clips.left);
    }
}

void NegateLeft(int16_t* samples, int32_t count, KernelVariant variant) noexcept
{
    int32_t const frames = count / 2;
    int32_t i = 0;
#ifdef VISTREL_HAVE_SSE2
    if (UseSse2(variant)) {
        // The left sample is the low word of each 32-bit frame, so this mask selects it; the right
        // sample passes through unchanged.
        __m128i const leftLanes = _mm_set1_epi32(0xFFFF);
        for (; i + 4 <= frames; i += 4) {
            auto* p = reinterpret_cast<__m128i*>(samples + 2 * i);
            __m128i const x = _mm_loadu_si128(p);
            // Subtracting from zero wraps, so -32768 stays -32768. The plain loop uses unsigned
            // words to give the same result.
            __m128i const negated = _mm_sub_epi16(_mm_setzero_si128(), x);
            _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(leftLanes, negated), _mm_andnot_si128(leftLanes, x)));
        }
    }
#endif
    for (; i < frames; ++i)
        samples[2 * i] = int16_t(uint16_t(-uint16_t(samples[2 * i])));
}

void AddSaturate(int16_t* dst, const int16_t* src, int64_t count, KernelVariant variant) noexcept
{
    // Unlike the mixes, this ignores the first-write flag and counts no clamps; it only adds and
    // limits. 30000 + 10000 gives 32767 in both loops.
    int64_t i = 0;
#ifdef VISTREL_HAVE_SSE2
    if (UseSse2(variant)) {
        for (; i + 8 <= count; i += 8) {
            auto* d = reinterpret_cast<__m128i*>(dst + i);
            __m128i const x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            _mm_storeu_si128(d, _mm_adds_epi16(_mm_loadu_si128(d), x));
        }
    }
#endif
    for (; i < count; ++i) {
        int32_t const v = int32_t(dst[i]) + src[i];
        dst[i] = int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
    }
}

void FoldToMono(int16_t* samples, int32_t count, KernelVariant variant) noexcept
{
    int32_t const frames = count / 2;
    int32_t i = 0;
#ifdef VISTREL_HAVE_SSE2
    if (UseSse2(variant)) {
        for (; i + 4 <= frames; i += 4) {
            auto* p = reinterpret_cast<__m128i*>(samples + 2 * i);
            __m128i const v = _mm_loadu_si128(p);
            // Shifting up 16 and back 17 sign-extends the low word and halves it in one go. The
            // right sample already sits in the high word and needs only the shift down.
            __m128i const l = _mm_srai_epi32(_mm_slli_epi32(v, 16), 17);
            __m128i const r = _mm_srai_epi32(v, 17);
            // The mask removes the sign bits of a negative sum, which would otherwise spoil the
            // upper word when the copy is merged in.
            __m128i const sum = _mm_and_si128(_mm_add_epi32(l, r), _mm_set1_epi32(0xFFFF));
            _mm_storeu_si128(p, _mm_or_si128(sum, _mm_slli_epi32(sum, 16)));
        }
    }
#endif
    for (; i < frames; ++i) {
        // Each side is halved before the addition, so the sum can't leave 16 bits: two samples of
        // -32768 give -32768. The price is the lowest bit of each: 3 and 5 give 1 + 2 = 3.
        int16_t const m = int16_t((samples[2 * i] >> 1) + (samples[2 * i + 1] >> 1));
        samples[2 * i] = m;
        samples[2 * i + 1] = m;
    }
}

void StereoMinMax(const int16_t* frames, int32_t count, int16_t* maxL, int16_t* minL, int16_t* maxR,
    int16_t* minR, KernelVariant variant) noexcept
{
    // Counts samples of both channels. With less than one whole frame the four outputs are left
    // unwritten, so the caller must not rely on them then.
    int32_t const n = count / 2;
    if (n <= 0)
        return;
    // Starting at the opposite extremes lets the first frame replace them. Earlier results are not
    // taken in, unlike StereoPeakMagnitudes, which continues from the peaks it is given.
    int16_t hiL = -32768, loL = 32767, hiR = -32768, loR = 32767;
    int32_t i = 0;
#ifdef VISTREL_HAVE_SSE2
    if (UseSse2(variant) && n >= 4) {
        __m128i hi = _mm_set1_epi16(-32768), lo = _mm_set1_epi16(32767);
        for (; i + 4 <= n; i += 4) {
            __m128i const x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frames + 2 * i));
            hi = _mm_max_epi16(hi, x);
            lo = _mm_min_epi16(lo, x);
        }
        alignas(16) int16_t h[8], l[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(h), hi);
        _mm_store_si128(reinterpret_cast<__m128i*>(l), lo);
        // Even lanes hold left samples and odd lanes right ones, so the four frames of the
        // register are folded two lanes at a time. The plain loop then continues from these values
        // with the remaining frames.
        for (int k = 0; k < 8; k += 2) {
            hiL = std::max(hiL, h[k]);
            loL = std::min(loL, l[k]);
            hiR = std::max(hiR, h[k + 1]);
            loR = std::min(loR, l[k + 1]);
        }
    }
#endif
    for (; i < n; ++i) {
        hiL = std::max(hiL, frames[2 * i]);
        loL = std::min(loL, frames[2 * i]);
        hiR = std::max(hiR, frames[2 * i + 1]);
        loR = std::min(loR, frames[2 * i + 1]);
    }
    *maxL = hiL;
    *minL = loL;
    *maxR = hiR;
    *minR = loR;
}

} // namespace vistrel
