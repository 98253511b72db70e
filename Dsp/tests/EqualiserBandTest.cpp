/*
 * Checks an equaliser band built from a second-order all-pass filter whose output is mixed with
 * the dry signal. A design turns gain, centre, width and sample rate into an input gain, two
 * coefficients and a mix; each sample then goes through the all-pass step, which keeps two past
 * inputs and outputs, and through the mix. The tests take the step and the mix alone, then whole
 * designs by their closed-form response. The last one fixes the scaling of the real FFT
 * magnitudes.
 */
#include "Dsp/EqualiserBand.h"

#include "Dsp/FftPrimitives.h"

#include <cmath>
#include <complex>
#include <vector>

#include <gtest/gtest.h>

namespace vistrel {
namespace {

TEST(EqualiserBand, AllPassWithZeroCoefficientsDelaysByTwoSamples)
{
    AllPassState state;
    float const input[] = { 5, -3, 7, 2, 0, 0 };
    float out[6];
    for (int j = 0; j < 6; ++j)
        out[j] = AllPassStep(state, j, input[j], 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    for (int j = 2; j < 6; ++j)
        EXPECT_EQ(out[j], input[j - 2]) << j;
    // Index 0 starts afresh.
    EXPECT_EQ(AllPassStep(state, 0, 1.0f, 1.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(AllPassStep(state, 1, 0.0f, 1.0f, 0.0f, 0.0f), 0.0f);
}

// The first output, 0.5 x 0.0015 = 0.00075, is returned but stored as 0; the second, 0.5 x 0.004 =
// 0.002, is large enough to be stored. Inputs are kept as they are, so x2 still holds 0.0015.
TEST(EqualiserBand, TinyResultsEnterTheHistoryAsZeroButAreReturned)
{
    // d = 0.5, c = 0: y = 0.5 u + x[n-2] - 0.5 y[n-2].
    AllPassState state;
    EXPECT_FLOAT_EQ(AllPassStep(state, 0, 0.0015f, 1.0f, 0.0f, 0.5f), 0.00075f);
    EXPECT_EQ(state.y1, 0.0f);
    EXPECT_FLOAT_EQ(AllPassStep(state, 1, 0.004f, 1.0f, 0.0f, 0.5f), 0.002f);
    EXPECT_FLOAT_EQ(state.y1, 0.002f);
    EXPECT_EQ(state.y2, 0.0f);
    EXPECT_FLOAT_EQ(state.x1, 0.004f);
    EXPECT_FLOAT_EQ(state.x2, 0.0015f);
}

TEST(EqualiserBand, MixWeighsSumAndDifference)
{
    // This gives 2 x 0.75 + 0.25 x 4 = 2.5. At a mix of 0.5 the all-pass part cancels and the dry
    // 3 remains.
    EXPECT_FLOAT_EQ(MixAllPass(3.0f, 1.0f, 0.25f), (3 - 1) * 0.75f + 0.25f * (3 + 1));
    EXPECT_FLOAT_EQ(MixAllPass(3.0f, 1.0f, 0.5f), 3.0f);
}

TEST(EqualiserBand, FlatBandPassesTheImpulseAndNeedsNoNormalising)
{
    EqualiserBandDesign const d = DesignEqualiserBand(0.0f, 1000.0f, 2000.0f, 44100);
    EXPECT_FLOAT_EQ(d.mix, 0.5f);
    EXPECT_NEAR(d.inputGain, 1.0f, 1e-5f);
    // Here the cosine is about -0.990 and the radius about 0.752; a wider band gives a smaller
    // radius.
    EXPECT_FLOAT_EQ(d.cosine, float(-std::cos(6.28318 * 1000 / 44100)));
    EXPECT_FLOAT_EQ(d.radius, float(std::exp(-6.28318 * 2000 / 44100)));
}

TEST(EqualiserBand, NormalisedToUnityFarFromTheCentreAndGainAtIt)
{
    // Closed-form response of the designed band at DC, Nyquist and f0.
    struct Case { float gainDb, f0, width; };
    for (Case c : { Case { 9.0f, 300.0f, 150.0f }, Case { -12.0f, 200.0f, 400.0f }, Case { 6.0f, 8000.0f, 4000.0f },
             Case { -9.0f, 12000.0f, 24000.0f } }) {
        int const rate = 44100;
        EqualiserBandDesign const d = DesignEqualiserBand(c.gainDb, c.f0, c.width, rate);
        // At DC the all-pass is 1, leaving a gain of inputGain x 2 x mix. Where it turns to -1 the
        // gain is inputGain x 2 x (1 - mix), so (1 - mix) / mix sets the boost or cut.
        auto response = [&](double f) {
            std::complex<double> const z1 = std::polar(1.0, -2 * M_PI * f / rate);
            double const a1 = d.cosine * (1.0 + d.radius);
            std::complex<double> const ap = (double(d.radius) + a1 * z1 + z1 * z1) / (1.0 + a1 * z1 + double(d.radius) * z1 * z1);
            return 20 * std::log10(std::abs(double(d.inputGain) * ((1.0 - d.mix) * (1.0 - ap) + double(d.mix) * (1.0 + ap))));
        };
        // The reference bin lies at DC above rate / 8, near Nyquist below.
        double const far = c.f0 < rate / 8 ? response(rate * 255.0 / 512) : response(0);
        // In integers 44100 / 8 is 5512, so the bands at 300 and 200 Hz are measured at about
        // 21964 Hz and the other two at DC.
        EXPECT_NEAR(far, 0.0, 0.05) << c.f0;
        // The all-pass turns by 180 degrees near, not exactly at, f0.
        double peak = 0;
        for (double f = c.f0 * 0.8; f < std::min(c.f0 * 1.25, rate / 2.0); f += 1.0)
            peak = c.gainDb > 0 ? std::max(peak, response(f)) : std::min(peak, response(f));
        EXPECT_NEAR(peak, c.gainDb, 0.3) << c.f0;
    }
}

TEST(EqualiserBand, BandsThatCannotBeDesignedPassTheSoundUnchanged)
{
    // A track read without its band frequencies and widths has zeros there.
    struct Case { float gain, f0, width; int rate; };
    // Zero rate, zero centre and width, NaN and infinity all have to give the same neutral design.
    for (Case c : { Case { 6.0f, 1000.0f, 500.0f, 0 }, Case { 6.0f, 0.0f, 0.0f, 44100 },
             Case { 6.0f, 1000.0f, NAN, 44100 }, Case { INFINITY, 1000.0f, 500.0f, 44100 } }) {
        EqualiserBandDesign const d = DesignEqualiserBand(c.gain, c.f0, c.width, c.rate);
        EXPECT_EQ(d.inputGain, 1.0f);
        EXPECT_EQ(d.cosine, 0.0f);
        EXPECT_EQ(d.radius, 0.0f);
        EXPECT_EQ(d.mix, 0.5f);
        AllPassState s;
        for (int j = 0; j < 8; ++j) {
            // The all-pass still delays by two samples here, but the mix of 0.5 cancels it. Small
            // whole numbers make the comparison exact.
            float const x = float(j * j - 7);
            float const a = AllPassStep(s, j, x, d.inputGain, d.cosine, d.radius);
            EXPECT_EQ(MixAllPass(x, a, d.mix), x) << j;
        }
    }
}

TEST(FftMagnitudes, UnitImpulseGivesOneOverNInEveryBin)
{
    int const n = 512;
    // n / 2 + 1 complex bins take n + 2 floats; the magnitudes end up in the first 257.
    std::vector<float> buffer(n + 2, 0.0f);
    buffer[0] = 1.0f;
    RealFftMagnitudes(buffer.data(), n);
    for (int k = 0; k <= n / 2; ++k)
        EXPECT_FLOAT_EQ(buffer[k], 1.0f / n) << k;
}

} // namespace
} // namespace vistrel
