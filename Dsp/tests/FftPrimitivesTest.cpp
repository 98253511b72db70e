/*
 * Checks the in-place real FFT pair in three ways: against numpy, against its own round trip and
 * against spectra known beforehand. ForwardRealFft turns n samples into n / 2 + 1 bins, stored as
 * real and imaginary pairs in the same buffer, and InverseCcsFft turns them back at the original
 * scale. Seeded random signals feed the numpy, round-trip, alignment and thread tests, so a
 * failure can be repeated. The numpy test hands its data to a Python process through two files in
 * a temporary folder.
 */
#include "Dsp/FftPrimitives.h"
#include "platform/testing/TestPaths.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include <fftw3.h>
#include <gtest/gtest.h>

#include "platform/testing/TestMain.h"

namespace vistrel {
namespace {

constexpr int kSizes[] = { 256, 512, 1024, 2048, 4096, 8192, 16384, 32768 };

// The two extra floats are room for the last bin: n samples become n / 2 + 1 complex bins, which
// take n + 2 floats in place.
std::vector<float> RandomSignal(int n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::vector<float> signal(static_cast<size_t>(n) + 2, 0.0f);
    for (int i = 0; i < n; ++i)
        signal[i] = sample(random);
    return signal;
}

// The step from 11 to 12 lies at 2^11.5, about 2896.3, so 2895 and 2897 test the rounding on both
// sides of it.
struct OrderCase { int n; int16_t order; };
const OrderCase kOrders[] = {
    { 2, 1 }, { 256, 8 }, { 512, 9 }, { 1024, 10 }, { 2048, 11 }, { 4096, 12 },
    { 8192, 13 }, { 16384, 14 }, { 32768, 15 },
    // Not powers of two: the rule rounds log2 n to the nearest integer.
    { 3000, 12 }, { 2895, 11 }, { 2897, 12 },
};

TEST(FftPrimitives, OrderIsRoundedLog2)
{
    for (const OrderCase& c : kOrders)
        EXPECT_EQ(FftOrder(c.n), c.order) << "n = " << c.n;
}

TEST(FftPrimitives, ForwardMatchesNumpyRfftAtEverySize)
{
    testing::TempDir dir;
    std::vector<std::vector<float>> inputs;
    std::vector<std::string> args = { "python3", std::string(VISTREL_TEST_DATA) + "/numpy-rfft.py",
        (dir / "in.f32").string(), (dir / "out.f64").string() };
    {
        // This inner scope closes the stream, so the samples are on disk before Python opens the
        // file.
        std::ofstream in(dir / "in.f32", std::ios::binary);
        for (int n : kSizes) {
            inputs.push_back(RandomSignal(n, 1000u + unsigned(n)));
            // The signals follow each other without a header; the sizes passed as arguments tell
            // the script where each one ends. The two spare floats are not written.
            in.write(reinterpret_cast<const char*>(inputs.back().data()), std::streamsize(n) * 4);
            args.push_back(std::to_string(n));
        }
    }
    ASSERT_EQ(testing::RunProgram(args), 0) << "numpy (python3-numpy) must be installed";
    std::ifstream out(dir / "out.f64", std::ios::binary);
    for (size_t s = 0; s < inputs.size(); ++s) {
        int const n = kSizes[s];
        // The script's answers come in the order of the sizes, n / 2 + 1 complex doubles each: for
        // n = 256 that is 258 doubles or 2064 bytes. Skipping one read would shift the rest.
        std::vector<double> want(static_cast<size_t>(n) + 2);
        out.read(reinterpret_cast<char*>(want.data()), std::streamsize(want.size()) * 8);
        ASSERT_TRUE(out) << "numpy's output is short at n = " << n;
        std::vector<float>& buffer = inputs[s];
        ForwardRealFft(buffer.data(), n);
        // Tolerance relative to the spectrum's RMS bin magnitude: single
        // precision gives errors near 1e-7 x log2 n of it.
        double power = 0;
        for (double v : want)
            power += v * v;
        // The error is measured against the RMS of the whole spectrum, because a bin that is
        // nearly zero would make its own relative error huge.
        double const rms = std::sqrt(power / (n / 2 + 1));
        double worst = 0;
        for (int k = 0; k <= n / 2; ++k) {
            double const dr = buffer[2 * k] - want[2 * k];
            double const di = buffer[2 * k + 1] - want[2 * k + 1];
            worst = std::max(worst, std::hypot(dr, di) / rms);
        }
        EXPECT_LT(worst, 1e-4) << "n = " << n;
    }
}

TEST(FftPrimitives, ForwardThenInverseReturnsTheInput)
{
    for (int n : kSizes) {
        std::vector<float> const original = RandomSignal(n, 7u * unsigned(n));
        std::vector<float> buffer = original;
        ForwardRealFft(buffer.data(), n);
        // No division by n follows, so the inverse itself has to undo the gain of n that the
        // forward transform gives.
        InverseCcsFft(buffer.data(), n);
        float worst = 0;
        for (int i = 0; i < n; ++i)
            worst = std::max(worst, std::fabs(buffer[i] - original[i]));
        EXPECT_LT(worst, 1e-5f) << "n = " << n;
    }
}

TEST(FftPrimitives, UnalignedBuffersGiveTheSameSpectrum)
{
    // A buffer one float past SIMD alignment runs on a plan of its own.
    int const n = 4096;
    std::vector<float> const signal = RandomSignal(n, 3);
    // The transform needs n + 2 floats, and one more lets the second run start a float later.
    float* raw = fftwf_alloc_real(n + 3);
    float* aligned = raw;
    float* shifted = raw + 1;
    std::copy(signal.begin(), signal.end(), aligned);
    ForwardRealFft(aligned, n);
    std::vector<float> const alignedSpectrum(aligned, aligned + n + 2);
    // This overwrites the aligned result, as both pointers share one block; that is why the
    // spectrum was copied out first.
    std::copy(signal.begin(), signal.end(), shifted);
    ForwardRealFft(shifted, n);
    for (int i = 0; i < n + 2; ++i)
        ASSERT_NEAR(shifted[i], alignedSpectrum[i], 1e-3f * std::fabs(alignedSpectrum[0]) + 1e-3f) << i;
    InverseCcsFft(shifted, n);
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(shifted[i], signal[i], 1e-5f) << i;
    fftwf_free(raw);
}

TEST(FftPrimitives, ThreadsMakingTheSamePlansAtOnceAgree)
{
    int const n = 8192;
    std::vector<float> const signal = RandomSignal(n, 11);
    std::vector<std::vector<float>> results(4, signal);
    std::vector<std::thread> threads;
    // Each thread works on its own copy of the signal, so the threads meet only in what the FFT
    // functions share between calls. After 20 round trips the rounding errors have added up, hence
    // a tolerance ten times that of a single trip.
    for (auto& r : results)
        threads.emplace_back([&r, n] {
            for (int round = 0; round < 20; ++round) {
                ForwardRealFft(r.data(), n);
                InverseCcsFft(r.data(), n);
            }
        });
    for (auto& t : threads)
        t.join();
    for (auto& r : results)
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(r[i], signal[i], 1e-4f);
}

TEST(FftPrimitives, DcAndNyquistLandInTheirBins)
{
    // A constant gives n at bin 0 only; an alternating signal gives n at
    // bin n/2 only, with zero imaginary parts at both ends.
    int const n = 256;
    std::vector<float> dc(n + 2, 0.0f), nyquist(n + 2, 0.0f);
    for (int i = 0; i < n; ++i) {
        dc[i] = 1.0f;
        nyquist[i] = (i % 2) ? -1.0f : 1.0f;
    }
    ForwardRealFft(dc.data(), n);
    ForwardRealFft(nyquist.data(), n);
    EXPECT_FLOAT_EQ(dc[0], float(n));
    EXPECT_FLOAT_EQ(nyquist[n], float(n));
    // The constant's loop leaves out bin 0 and the alternating signal's loop leaves out bin n / 2,
    // the bins that hold their energy.
    for (int k = 1; k <= n / 2; ++k)
        EXPECT_NEAR(std::hypot(dc[2 * k], dc[2 * k + 1]), 0.0, 1e-3) << k;
    for (int k = 0; k < n / 2; ++k)
        EXPECT_NEAR(std::hypot(nyquist[2 * k], nyquist[2 * k + 1]), 0.0, 1e-3) << k;
    EXPECT_EQ(dc[1], 0.0f);
    EXPECT_EQ(nyquist[n + 1], 0.0f);
}

} // namespace
} // namespace vistrel
