/*
 * Holds the sample kernels to exact integer results and their vector forms to the plain one.
 * Random data at many lengths shows that the three forms agree; small worked cases fix what the
 * sums must be, which agreement alone would not prove. The kernels read the first-write switch and
 * add to the clip counters in global state, so both have to be set before a run whose output or
 * counts are checked. Lengths differ in unit: the pan and gain kernels count samples, for mono
 * sources those of the stereo destination, while the channel ramps count frames.
 */
#include "audio/MixKernels.h"
#include "audio/MixingState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    // Avx2 runs the 256-bit forms where a kernel has them and the processor
    // can, else the SSE2 ones.
    constexpr KernelVariant kVariants[] = { KernelVariant::Plain, KernelVariant::Sse2, KernelVariant::Avx2 };
    const char* VariantName(KernelVariant v)
    {
        return v == KernelVariant::Plain ? "plain" : v == KernelVariant::Sse2 ? "sse2" : "avx2";
    }

    // Clears the clip counters and the first-write switch around each test.
    class MixKernels : public ::testing::Test {
    protected:
        void SetUp() override
        {
            ResetClipCounters();
            TheMixingState().firstWrite = 0;
        }
        // The same reset afterwards, so that a test can leave the first-write switch on without
        // changing how the next one mixes.
        void TearDown() override { SetUp(); }
    };

    // The same seed gives the same samples, so separate runs can be compared and a failure
    // repeats.
    std::vector<int16_t> RandomSamples(size_t n, uint32_t seed)
    {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> any(-32768, 32767);
        std::vector<int16_t> v(n);
        for (auto& s : v)
            s = int16_t(any(rng));
        // Full-scale runs, so that the saturating paths clamp often.
        for (size_t i = 0; i + 8 < n; i += 97)
            for (size_t k = 0; k < 8; ++k)
                v[i + k] = (i / 97) % 2 ? int16_t(32767) : int16_t(-32768);
        return v;
    }

    struct RunResult {
        std::vector<int16_t> samples;
        ClipCounters clips;
    };

    bool operator==(const ClipCounters& a, const ClipCounters& b)
    {
        return a.left == b.left && a.right == b.right && a.scratch == b.scratch;
    }

    // Every kernel with a vector form, by name, over random data at a length.
    struct VariantCase {
        const char* name;
        // One signature for all kernels, so that a single test can drive them; those that work in
        // place ignore src.
        void (*run)(std::vector<int16_t>& dst, const std::vector<int16_t>& src, int32_t n, KernelVariant v);
    };

    // Pan and shift are template arguments because the table holds plain function pointers, which
    // cannot carry values of their own.
    template <int Pan, int Shift> void Stereo(std::vector<int16_t>& d, const std::vector<int16_t>& s, int32_t n, KernelVariant v)
    {
        MixStereo(s.data(), d.data(), n, Pan, Shift, v);
    }
    template <int Pan, int Shift> void Mono(std::vector<int16_t>& d, const std::vector<int16_t>& s, int32_t n, KernelVariant v)
    {
        MixMono(s.data(), d.data(), n, Pan, Shift, v);
    }
    template <int G> void Gain(std::vector<int16_t>& d, const std::vector<int16_t>&, int32_t n, KernelVariant v)
    {
        GainSaturateStereo(d.data(), n, G, v);
    }
    void Negate(std::vector<int16_t>& d, const std::vector<int16_t>&, int32_t n, KernelVariant v) { NegateLeft(d.data(), n, v); }
    void Fold(std::vector<int16_t>& d, const std::vector<int16_t>&, int32_t n, KernelVariant v) { FoldToMono(d.data(), n, v); }
    void Add(std::vector<int16_t>& d, const std::vector<int16_t>& s, int32_t n, KernelVariant v)
    {
        AddSaturate(d.data(), s.data(), n, v);
    }
    void MinMax(std::vector<int16_t>& d, const std::vector<int16_t>& s, int32_t n, KernelVariant v)
    {
        // The four results go into the first samples of the destination, where the comparison of
        // the buffers covers them. The buffer has at least eight samples, even at n = 0.
        StereoMinMax(s.data(), n, &d[0], &d[1], &d[2], &d[3], v);
    }

    // The names become test names, so they must be unique and made of letters, digits or
    // underscores. Gains are Q16: 65536 is unity and 98765 about 1.5. At -2000000000 the product
    // with a sample no longer fits in 32 bits.
    const VariantCase kVariantCases[] = {
        { "StereoPan0", Stereo<0, 0> }, { "StereoPan0Shift3", Stereo<0, 3> }, { "StereoPanRight1", Stereo<1, 0> },
        { "StereoPanRightHalf", Stereo<16384, 1> }, { "StereoPanRightFull", Stereo<32767, 0> },
        { "StereoPanLeft1", Stereo<-1, 0> }, { "StereoPanLeftFull", Stereo<-32768, 2> },
        { "MonoPan0", Mono<0, 0> }, { "MonoPanRightHalf", Mono<16384, 0> }, { "MonoRightOnly", Mono<32767, 0> },
        { "MonoPanLeftHalf", Mono<-16384, 4> }, { "MonoLeftOnly", Mono<-32768, 0> },
        { "GainHalf", Gain<32768> }, { "GainUnity", Gain<65536> }, { "GainOddFraction", Gain<98765> },
        { "GainHigh", Gain<400000> }, { "GainNegative", Gain<-70001> }, { "GainHugeNegative", Gain<-2000000000> },
        { "NegateLeft", Negate }, { "FoldToMono", Fold }, { "AddSaturate", Add },
        { "StereoMinMax", MinMax },
    };

    // Not derived from MixKernels, so its reset does not run here and the test sets the global
    // state itself.
    class KernelVariants : public ::testing::TestWithParam<VariantCase> { };

    // Plain, SSE2 and AVX2 forms write the same bytes and count the same
    // clips, at lengths that leave every tail, with and without the
    // first-write switch; the longest runs count clamps over more than one
    // stretch of the vector forms' lane counters.
    TEST_P(KernelVariants, PlainAndVectorFormsAgreeOnRandomData)
    {
        const VariantCase& c = GetParam();
        for (int32_t n : { 0, 1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 1001, 4096, 70001, 140000 }) {
            for (int first : { 0, 1 }) {
                // Both seeds come from n alone, so the runs with and without the first-write
                // switch start from the same data. The buffers are longer than the run and are
                // compared whole, which also shows writes past the end.
                std::vector<int16_t> const src = RandomSamples(size_t(n) + 8, uint32_t(n) * 7 + 1);
                std::vector<int16_t> const dst0 = RandomSamples(size_t(2 * n) + 8, uint32_t(n) * 11 + 3);
                RunResult results[3];
                for (int k = 0; k < 3; ++k) {
                    ResetClipCounters();
                    TheMixingState().firstWrite = first;
                    // The kernels write in place, so each form starts from a fresh copy of the
                    // destination.
                    results[k].samples = dst0;
                    c.run(results[k].samples, src, n, kVariants[k]);
                    results[k].clips = TheClipCounters();
                }
                SCOPED_TRACE(std::string(c.name) + " n=" + std::to_string(n) + " first=" + std::to_string(first));
                for (int k = 1; k < 3; ++k) {
                    SCOPED_TRACE(VariantName(kVariants[k]));
                    EXPECT_EQ(results[0].samples, results[k].samples);
                    // The operator above sits in an unnamed namespace, where the templates behind
                    // EXPECT_EQ would not find it, so the comparison is written out. The message
                    // leaves out the scratch counter: equal numbers in it mean that scratch
                    // differs.
                    EXPECT_TRUE(results[0].clips == results[k].clips)
                        << results[0].clips.left << "/" << results[k].clips.left << " " << results[0].clips.right
                        << "/" << results[k].clips.right;
                }
            }
        }
        // The pan table test has no fixture reset either and expects sums, so the switch must not
        // stay on.
        TheMixingState().firstWrite = 0;
    }

    INSTANTIATE_TEST_SUITE_P(MixKernels, KernelVariants, ::testing::ValuesIn(kVariantCases),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(MixKernels, StereoPanZeroSaturatesAndCountsEverySampleAndChannel)
    {
        for (KernelVariant v : kVariants) {
            SCOPED_TRACE(VariantName(v));
            ResetClipCounters();
            // 38 samples are 19 frames, which fill no whole number of vectors, so the tail has to
            // clamp and count as well.
            std::vector<int16_t> src(38), dst(38);
            for (size_t i = 0; i < src.size(); ++i) {
                // Frames alternate between both channels at 32767 and both at -32768. Doubled they
                // clamp back to the same value, so the result equals the source and each channel
                // counts all 19 frames.
                src[i] = i % 4 < 2 ? 32767 : -32768;
                dst[i] = src[i];
            }
            MixStereo(src.data(), dst.data(), int32_t(src.size()), 0, 0, v);
            for (size_t i = 0; i < dst.size(); ++i)
                EXPECT_EQ(dst[i], src[i]) << i;
            EXPECT_EQ(TheClipCounters().left, 19);
            EXPECT_EQ(TheClipCounters().right, 19);
        }
    }

    // The forms of the table, one frame each, with exact expected sums.
    struct PanCase {
        const char* name;
        bool mono;
        int32_t pan;
        int32_t shift;
        int16_t xl, xr; // source frame (mono uses xl)
        int16_t dl, dr; // destination before
        int16_t wantL, wantR;
    };
    // A positive pan scales the left by (32768 - pan) / 32768, a negative one the right by (32768
    // + pan) / 32768; the other channel is added whole. The shift is applied to the source before
    // the gain and rounds down, so -7 >> 2 = -2.
    const PanCase kPanCases[] = {
        // (32768 - 16384) x 1000 >> 15 = 500
        { "StereoRightHalf", false, 16384, 0, 1000, 1000, 10, 10, 510, 1010 },
        // (-1000 x 16384) >> 15 = -500; right saturates: 32000 + 1000 clamps to 32767
        { "StereoRightSaturates", false, 16384, 0, -1000, 1000, 0, 32000, -500, 32767 },
        // left saturates below: -32000 + -1000 clamps to -32768; (1000 x 16384) >> 15 = 500
        { "StereoLeftSaturates", false, -16384, 0, -1000, 1000, -32000, 0, -32768, 500 },
        // (-16384 + 32768) x 1001 >> 15 = 500 (floor of 500.5)
        { "StereoLeftHalf", false, -16384, 0, 1001, 1001, 0, 0, 1001, 500 },
        // 9 >> 2 = 2, and 32767 x 2 >> 15 = 1
        { "StereoShift", false, -1, 2, -7, 9, 0, 0, -2, 1 },
        { "MonoCentre", true, 0, 0, 1234, 0, 1, 2, 1235, 1236 },
        { "MonoRightOnly", true, 32767, 0, 1234, 0, 5, 5, 5, 1239 },
        { "MonoLeftOnly", true, -32768, 0, 1234, 0, 5, 5, 1239, 5 },
        // (32768 - 8192) x -3000 >> 15 = -2250
        { "MonoRightQuarter", true, 8192, 0, -3000, 0, 0, 0, -2250, -3000 },
    };

    class PanForms : public ::testing::TestWithParam<PanCase> { };

    TEST_P(PanForms, GiveTheTableSums)
    {
        const PanCase& c = GetParam();
        for (KernelVariant v : kVariants) {
            SCOPED_TRACE(VariantName(v));
            // Eight identical frames, so that the vector body runs too.
            std::vector<int16_t> src, dst;
            // The ninth frame makes 18 samples, two more than a multiple of 8 or 16, so the tail
            // must give the same sums as the vector body.
            for (int i = 0; i < 9; ++i) {
                src.push_back(c.xl);
                if (!c.mono)
                    src.push_back(c.xr);
                dst.push_back(c.dl);
                dst.push_back(c.dr);
            }
            // The length counts destination samples in both calls: nine mono source samples go
            // with a length of 18.
            if (c.mono)
                MixMono(src.data(), dst.data(), int32_t(dst.size()), c.pan, c.shift, v);
            else
                MixStereo(src.data(), dst.data(), int32_t(dst.size()), c.pan, c.shift, v);
            for (size_t i = 0; i < dst.size(); i += 2) {
                EXPECT_EQ(dst[i], c.wantL) << i;
                EXPECT_EQ(dst[i + 1], c.wantR) << i;
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P(MixKernels, PanForms, ::testing::ValuesIn(kPanCases),
        [](const auto& info) { return std::string(info.param.name); });

    // A mono full-scale sum used to wrap at 16 bits and flip its sign; it now
    // clamps and counts in its channel's counter.
    TEST_F(MixKernels, MonoFullScaleSumsClampAndCount)
    {
        for (KernelVariant v : kVariants) {
            SCOPED_TRACE(VariantName(v));
            for (int32_t pan : { 0, 32767, -32768, 100, -100 }) {
                ResetClipCounters();
                std::vector<int16_t> src(12, 30000), dst(24, 30000);
                MixMono(src.data(), dst.data(), 24, pan, 0, v);
                // At either end of the pan range the far channel gets nothing: it must stay at
                // 30000 and count no clip. At 100 the left still gets 30000 x 32668 >> 15 = 29908,
                // enough to clamp.
                bool const leftFed = pan != 32767, rightFed = pan != -32768;
                for (size_t i = 0; i < dst.size(); i += 2) {
                    EXPECT_EQ(dst[i], leftFed ? 32767 : 30000) << pan;
                    EXPECT_EQ(dst[i + 1], rightFed ? 32767 : 30000) << pan;
                }
                EXPECT_EQ(TheClipCounters().left, leftFed ? 12 : 0) << pan;
                EXPECT_EQ(TheClipCounters().right, rightFed ? 12 : 0) << pan;
            }
        }
    }

    // With the first-write switch set, every kernel replaces the destination
    // for every pan; a channel that gets nothing is stored as 0.
    TEST_F(MixKernels, FirstWriteStoresForEveryPanAndRamp)
    {
        TheMixingState().firstWrite = 1;
        std::vector<int16_t> const stereo = RandomSamples(64, 5), mono = RandomSamples(32, 6);
        for (KernelVariant v : kVariants) {
            for (int32_t pan : { 0, 1, 16384, 32767, -1, -16384, -32768 }) {
                SCOPED_TRACE(std::string(VariantName(v)) + " pan " + std::to_string(pan));
                // Two destinations with opposite contents must come out equal. A kernel that added
                // to the old samples, or skipped a channel that gets nothing, would leave them
                // different.
                std::vector<int16_t> a(64, 7777), b(64, -7777);
                MixStereo(stereo.data(), a.data(), 64, pan, 0, v);
                MixStereo(stereo.data(), b.data(), 64, pan, 0, v);
                EXPECT_EQ(a, b);
                if (pan == 0) {
                    EXPECT_EQ(a, stereo);
                }
                std::vector<int16_t> c(64, 7777), d(64, -7777);
                MixMono(mono.data(), c.data(), 64, pan, 0, v);
                MixMono(mono.data(), d.data(), 64, pan, 0, v);
                EXPECT_EQ(c, d);
            }
        }
        using Ramp = void (*)(const int16_t*, int16_t*, int32_t, int32_t, int32_t, int32_t) noexcept;
        for (Ramp ramp : { Ramp(RampMonoLeft), Ramp(RampMonoRight), Ramp(RampStereoLeft), Ramp(RampStereoRight) }) {
            std::vector<int16_t> a(64, 7777), b(64, -7777);
            // The ramp starts at gain 0, so the first frame of the ramped channel must be written
            // as 0 and not passed over.
            ramp(stereo.data(), a.data(), 32, 0, 32768, 0);
            ramp(stereo.data(), b.data(), 32, 0, 32768, 0);
            EXPECT_EQ(a, b);
        }
        // Stored samples are sources scaled by at most one, which cannot exceed 16 bits, so no run
        // above may have counted a clip.
        EXPECT_EQ(TheClipCounters().left + TheClipCounters().right, 0);
    }

    TEST_F(MixKernels, RampsRunTheirGainInQ31)
    {
        // Four frames from 0 to 32768: the gain steps by 2^31 / 4 per frame,
        // so frame i adds x x i / 4 on the ramped channel.
        std::vector<int16_t> const src { 4000, -4000, 4000, -4000, 4000, -4000, 4000, -4000 };
        std::vector<int16_t> dst(8, 0);
        RampStereoLeft(src.data(), dst.data(), 4, 0, 32768, 0);
        EXPECT_EQ(dst, (std::vector<int16_t> { 0, -4000, 1000, -4000, 2000, -4000, 3000, -4000 }));
        std::fill(dst.begin(), dst.end(), 0);
        // A mono source feeds both channels: the left gets it whole, the right at 1, 3/4, 1/2 and
        // 1/4, so -4000 becomes -3000 in the second frame. The start gain of 32768 is 2^31 in Q31,
        // one more than a signed 32-bit value holds.
        RampMonoRight(src.data(), dst.data(), 4, 32768, 0, 0);
        EXPECT_EQ(dst, (std::vector<int16_t> { 4000, 4000, -4000, -3000, 4000, 2000, -4000, -1000 }));

        // Every ramp saturates both channels, each in its own counter: at a
        // constant gain of 32768 both channels add 30000 to 30000.
        using RampFn = void (*)(const int16_t*, int16_t*, int32_t, int32_t, int32_t, int32_t) noexcept;
        for (RampFn ramp :
            { RampFn(RampMonoLeft), RampFn(RampMonoRight), RampFn(RampStereoLeft), RampFn(RampStereoRight) }) {
            ResetClipCounters();
            std::vector<int16_t> const loud(8, 30000);
            std::vector<int16_t> sum(8, 30000);
            ramp(loud.data(), sum.data(), 4, 32768, 32768, 0);
            EXPECT_EQ(sum, std::vector<int16_t>(8, 32767));
            EXPECT_EQ(TheClipCounters().left, 4);
            EXPECT_EQ(TheClipCounters().right, 4);
            std::vector<int16_t> const quiet(8, -30000);
            std::vector<int16_t> low(8, -30000);
            // Run after the counters were checked, since its own clamps, -60000 to -32768, would
            // add to them.
            ramp(quiet.data(), low.data(), 4, 32768, 32768, 0);
            EXPECT_EQ(low, std::vector<int16_t>(8, -32768));
        }
    }

    TEST_F(MixKernels, GainRampCountsClampsRisingAndFalling)
    {
        // Q16 from 4.0 to 1.0 over four samples: steps of 0.75.
        std::vector<int16_t> s(4, 10000);
        // The end gain belongs to the sample after the last: the four gains are 4.0, 3.25, 2.5 and
        // 1.75, and only the first product, 40000, clamps.
        GainRampSaturate(s.data(), 4, 4 * 65536, 65536);
        EXPECT_EQ(s, (std::vector<int16_t> { 32767, 32500, 25000, 17500 }));
        // The one clamp shows in both counters: this ramp runs over samples without telling left
        // from right.
        EXPECT_EQ(TheClipCounters().left, 1);
        EXPECT_EQ(TheClipCounters().right, 1);
        std::vector<int16_t> r(4, -10000);
        // Rising from 1.0 the last gain is 3.25, and -32500 still fits, so this run adds nothing
        // to the counters.
        GainRampSaturate(r.data(), 4, 65536, 4 * 65536);
        EXPECT_EQ(r, (std::vector<int16_t> { -10000, -17500, -25000, -32500 }));
        std::vector<int16_t> q(2, -20000);
        // factor 65536 with curve values 32768 and 16384: 2.0 to 1.0.
        GainRampFromCurve(q.data(), 2, 32768, 16384, 65536);
        // The start gain is 32768 x 65536 >> 15 = 131072, or 2.0, and -40000 clamps. The second
        // sample gets 1.5, so the counters rise by one.
        EXPECT_EQ(q[0], -32768);
        EXPECT_EQ(TheClipCounters().left, 2);
        EXPECT_EQ(TheClipCounters().right, 2);
    }

    TEST_F(MixKernels, GainsFoldsAndNegation)
    {
        for (KernelVariant v : kVariants) {
            SCOPED_TRACE(VariantName(v));
            std::vector<int16_t> s { -32768, -32768, 1001, -1001, 32767, 3, -3, 2, 0, 0 };
            std::vector<int16_t> half = s;
            GainSaturateStereo(half.data(), int32_t(half.size()), 32768, v);
            // x x 32768 >> 16 halves, towards minus infinity.
            EXPECT_EQ(half, (std::vector<int16_t> { -16384, -16384, 500, -501, 16383, 1, -2, 1, 0, 0 }));

            std::vector<int16_t> folded = s;
            // Each channel is halved, rounding down, before the two are added: 1001 and -1001 give
            // 500 - 501 = -1, not 0, and 32767 with 3 gives 16383 + 1 = 16384. Halving first keeps
            // the sum within 16 bits.
            FoldToMono(folded.data(), int32_t(folded.size()), v);
            EXPECT_EQ(folded, (std::vector<int16_t> { -32768, -32768, -1, -1, 16384, 16384, -1, -1, 0, 0 }));

            std::vector<int16_t> negated = s;
            // The right channel stays as it is. On the left -32768 has no positive counterpart in
            // 16 bits and comes out unchanged, while 32767 becomes -32767.
            NegateLeft(negated.data(), int32_t(negated.size()), v);
            EXPECT_EQ(negated, (std::vector<int16_t> { -32768, -32768, -1001, -1001, -32767, 3, 3, 2, 0, 0 }));

            int16_t maxL = 0, minL = 0, maxR = 0, minR = 0;
            // The outputs come as maximum then minimum, left before right. The kernels above
            // worked on copies, so s still holds its first values here.
            StereoMinMax(s.data(), int32_t(s.size()), &maxL, &minL, &maxR, &minR, v);
            EXPECT_EQ(maxL, 32767);
            EXPECT_EQ(minL, -32768);
            EXPECT_EQ(maxR, 3);
            EXPECT_EQ(minR, -32768);
        }
    }

} // namespace
} // namespace vistrel
