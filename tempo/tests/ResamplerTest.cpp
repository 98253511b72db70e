// The output stage's resamplers: the linear kind's ratio and carried phase,
// the rational ratio choice and the low-pass design of the band-limited kind.

#include "tempo/LinearResampler.h"
#include "tempo/SincResampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

namespace vistrel::testing {

namespace {

    // The stereo values are interleaved: a sine on the left, a cosine at half its amplitude on the
    // right, so swapped channels would change the values. `period` counts frames and need not be
    // whole.
    std::vector<float> StereoSine(int32_t frames, double period, double amplitude)
    {
        std::vector<float> v(size_t(2 * frames));
        for (int32_t i = 0; i < frames; ++i) {
            v[size_t(2 * i)] = float(amplitude * std::sin(2.0 * std::numbers::pi * i / period));
            v[size_t(2 * i + 1)] = float(0.5 * amplitude * std::cos(2.0 * std::numbers::pi * i / period));
        }
        return v;
    }

    // Upward zero crossings of one channel of interleaved stereo values.
    int32_t Crossings(const float* v, int32_t frames, int channel)
    {
        int32_t n = 0;
        // Each step looks back one frame, hence the start at 1. A wave that begins exactly at 0
        // has no negative value before it, so that first rise is not counted.
        for (int32_t i = 1; i < frames; ++i)
            if (v[2 * (i - 1) + channel] < 0.0f && v[2 * i + channel] >= 0.0f)
                ++n;
        return n;
    }

} // namespace

TEST(LinearResampler, HalfRatioTurns1000FramesInto500AndCarriesThePhaseOverTwoCalls)
{
    std::vector<float> const in = StereoSine(1000, 97.0, 0.8);
    LinearResampler whole {};
    std::vector<float> once(2000, 0.0f);
    EXPECT_EQ(ResampleLinearFloat(1000, in.data(), once.data(), 0, 0.5, &whole), 500);

    // The same input in two calls of 500 frames continues where the first
    // left off: together they give the single call's frames exactly.
    LinearResampler split {};
    std::vector<float> twice(2000, 0.0f);
    int32_t const first = ResampleLinearFloat(500, in.data(), twice.data(), 0, 0.5, &split);
    // The pointers count values, not frames: 500 stereo frames are 1000 values of input, and the
    // output goes on after the 2 * first values already written. Passing `split` again is what
    // carries the phase over.
    int32_t const second = ResampleLinearFloat(500, in.data() + 1000, twice.data() + 2 * first, 0, 0.5, &split);
    EXPECT_EQ(first + second, 500);
    for (int32_t i = 0; i < 2 * 500; ++i)
        ASSERT_FLOAT_EQ(twice[size_t(i)], once[size_t(i)]) << "value " << i;
    // Every second input frame is an output frame at ratio 0.5.
    for (int32_t i = 0; i < 500; ++i)
        ASSERT_NEAR(once[size_t(2 * i)], in[size_t(4 * i)], 1e-6f) << i;
}

TEST(LinearResampler, RatioOneOrZeroWritesNothing)
{
    std::vector<float> const in = StereoSine(100, 20.0, 0.5);
    for (double ratio : { 1.0, 0.0 }) {
        LinearResampler lr {};
        // The buffer is filled with 7 so that a write shows up even when the returned count is 0.
        std::vector<float> out(400, 7.0f);
        EXPECT_EQ(ResampleLinearFloat(100, in.data(), out.data(), 0, ratio, &lr), 0) << ratio;
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 7.0f; })) << ratio;
        std::vector<int16_t> in16(200, 1000), out16(400, 7);
        EXPECT_EQ(ResampleLinear16(100, in16.data(), out16.data(), 0, ratio, &lr), 0) << ratio;
        EXPECT_TRUE(std::all_of(out16.begin(), out16.end(), [](int16_t v) { return v == 7; })) << ratio;
    }
}

TEST(LinearResampler, SixteenBitStereoKeepsTheLevelOfBothChannels)
{
    int32_t const frames = 4410;
    std::vector<int16_t> in(size_t(2 * frames));
    for (int32_t i = 0; i < frames; ++i) {
        in[size_t(2 * i)] = int16_t(20000 * std::sin(2.0 * std::numbers::pi * i / 100.0));
        // The right channel is inverted at half the level. The peaks below use absolute values, so
        // only its size matters there.
        in[size_t(2 * i + 1)] = int16_t(-10000 * std::sin(2.0 * std::numbers::pi * i / 100.0));
    }
    LinearResampler lr {};
    // This holds 8820 frames, well above the 4410 x 1.5 = 6615 expected.
    std::vector<int16_t> out(size_t(4 * frames));
    int32_t const n = ResampleLinear16(frames, in.data(), out.data(), 0, 1.5, &lr);
    EXPECT_NEAR(n, 6615, 2);
    auto peak = [&](int channel) {
        int32_t p = 0;
        for (int32_t i = 0; i < n; ++i)
            p = std::max(p, std::abs(int32_t(out[size_t(2 * i + channel)])));
        return p;
    };
    EXPECT_NEAR(peak(0), 20000, 60);
    EXPECT_NEAR(peak(1), 10000, 60);
}

// A requested factor `x` with the results expected for it: `phases` is lcm(44100, outRate) /
// 44100, and `used` is the factor the setup returns, which differs from `x` once it had to be
// nudged.
struct SincCase {
    float x;
    int32_t outRate;
    int32_t phases;
    float used;
};

TEST(SincResampler, RatioChoiceKeepsTheBankAtMost1280Phases)
{
    float const semitoneDown = float(std::pow(2.0, -1.0 / 12.0));
    // The first rate of a semitone down would need 10406 phases; one nudge
    // by 1.00001 gives 41625 and 185 phases.
    EXPECT_EQ(int32_t(double(semitoneDown) * 44100), 41624);
    EXPECT_EQ(Lcm64(44100, 41624) / 44100, 10406);
    // 0.999 x 44100 truncates to 44055, which shares the divisor 45 with 44100 and so needs 44055
    // / 45 = 979 phases. That is within the limit, so the factor stays as requested.
    SincCase const cases[] = {
        { 1.0f, 44100, 1, 1.0f },
        { 0.999f, 44055, 979, 0.999f },
        { semitoneDown, 41625, 185, semitoneDown * 1.00001f },
    };
    for (SincCase const& c : cases) {
        ResamplerFilter filter {};
        ResamplerState state {};
        float const used = SetupSincResampler(1024, c.x, 64, &filter, &state);
        EXPECT_EQ(filter.outRate, c.outRate) << c.x;
        EXPECT_EQ(filter.inRate, 44100) << c.x;
        EXPECT_EQ(filter.upFactor, c.phases) << c.x;
        EXPECT_EQ(filter.totalTaps, 64 * c.phases) << c.x;
        EXPECT_FLOAT_EQ(used, c.used) << c.x;
        EXPECT_EQ(filter.ready, 1);
        // Every pass sets up its own state, so its buffers have to be released before it goes out
        // of scope.
        FreeResamplerBuffers(&state);
    }
    EXPECT_NEAR(semitoneDown * 1.00001f, 0.9438837f, 1e-7f);
}

TEST(SincResampler, LowPassPeaksInTheMiddleAndSumsTo09999)
{
    // Starting from 1 everywhere makes the clearing beyond the 64 taps visible; a zeroed vector
    // would pass without it.
    std::vector<float> h(64 + 80000 / 4, 1.0f);
    DesignLowPass(h.data(), 64, 0.5);
    auto const peak = std::max_element(h.begin(), h.begin() + 64);
    // max_element returns the first of equal maxima, so tap 31 has to be strictly lower than tap
    // 32.
    EXPECT_EQ(peak - h.begin(), 32);
    EXPECT_NEAR(std::accumulate(h.begin(), h.begin() + 64, 0.0), 0.9999, 1e-6);
    // The area beyond the taps is cleared.
    EXPECT_TRUE(std::all_of(h.begin() + 64, h.end(), [](float v) { return v == 0.0f; }));
    // The two values pin the form sin(x) / x in radians: the limit 1 at 0, where the division
    // would be 0 / 0, and 2 / pi at pi / 2.
    EXPECT_DOUBLE_EQ(Sinc(0.0), 1.0);
    EXPECT_NEAR(Sinc(std::numbers::pi / 2), 2.0 / std::numbers::pi, 1e-12);
    EXPECT_EQ(Gcd64(44100, 44055), 45);
    EXPECT_EQ(Lcm64(44100, 41625), 44100LL * 185);
}

TEST(SincResampler, BankHalvesTheFramesAndDoublesThePitch)
{
    ResamplerFilter filter {};
    ResamplerState state {};
    // 0.5 x 44100 is exactly 22050, whose lcm with 44100 is 44100 itself: one phase is enough and
    // the factor comes back unchanged.
    float const used = SetupSincResampler(4410, 0.5f, 64, &filter, &state);
    EXPECT_EQ(used, 0.5f);
    std::vector<float> const in = StereoSine(4410, 100.0, 0.5);
    int32_t const n = ResampleSinc(&filter, &state, in.data(), 4410, 0);
    EXPECT_NEAR(n, 2205, 1);
    // 44.1 periods in, the same periods in half the frames out (past the delay).
    int32_t const delay = 16;
    // The low-pass peaks at tap 32 of 64, a delay of 32 input frames or 16 at half the rate. The
    // roughly 2189 frames left hold 2189 / 50 = 43.8 periods. The output lies in the state's own
    // buffer, so it is read before the release.
    EXPECT_NEAR(Crossings(state.outBuffer + 2 * delay, n - delay, 0), 44, 1);
    FreeResamplerBuffers(&state);
}

} // namespace vistrel::testing
