// The real FFT pair of the program (forward, then inverse back to the
// input) beside FFTW's own plans for the same size executed directly on an
// aligned buffer, in the same run and paired (ours, FFTW, FFTW, ours, ...).
// Both restore the input before each round trip; the printed ratio is our
// time over FFTW's (goal: at most 1.05).

#include "Dsp/FftPrimitives.h"
#include "BenchTools.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace vistrel;

void RealFftRoundTripVersusFftw(benchmark::State& state)
{
    int const n = int(state.range(0));
    // Enough round trips per timing for about 40 million butterflies' work.
    int const rounds = std::max(8, (1 << 22) / n);
    std::vector<float> input(size_t(n) + 2, 0.0f);
    std::mt19937 random(n);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    for (int i = 0; i < n; ++i)
        input[i] = sample(random);
    float* ours = fftwf_alloc_real(size_t(n) + 2);
    float* theirs = fftwf_alloc_real(size_t(n) + 2);
    fftwf_complex* bins = reinterpret_cast<fftwf_complex*>(theirs);
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(n, theirs, bins, FFTW_ESTIMATE);
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(n, bins, theirs, FFTW_ESTIMATE);
    // The plans of both are made before the first timing.
    std::memcpy(ours, input.data(), input.size() * 4);
    ForwardRealFft(ours, n);
    InverseCcsFft(ours, n);

    auto runOurs = [&] {
        for (int r = 0; r < rounds; ++r) {
            std::memcpy(ours, input.data(), size_t(n) * 4);
            ForwardRealFft(ours, n);
            InverseCcsFft(ours, n);
            benchmark::DoNotOptimize(ours[r % n]);
        }
    };
    auto runTheirs = [&] {
        for (int r = 0; r < rounds; ++r) {
            std::memcpy(theirs, input.data(), size_t(n) * 4);
            fftwf_execute_dft_r2c(forward, theirs, bins);
            fftwf_execute_dft_c2r(inverse, bins, theirs);
            benchmark::DoNotOptimize(theirs[r % n]);
        }
    };
    bench::Pairs pairs;
    int turn = 0;
    for (auto _ : state) {
        bench::Timing a, b;
        if (turn++ % 2 == 0) {
            a = bench::Timed(runOurs);
            b = bench::Timed(runTheirs);
        } else {
            b = bench::Timed(runTheirs);
            a = bench::Timed(runOurs);
        }
        pairs.Add(a, b);
        state.SetIterationTime(a.wall);
    }
    double const worst = [&] {
        float w = 0;
        for (int i = 0; i < n; ++i)
            w = std::max(w, std::fabs(ours[i] - input[i]));
        return double(w);
    }();
    bench::Timing const mine = pairs.OursMedian(), fftw = pairs.BaselineMedian();
    state.counters["ours_over_fftw"] = 1.0 / pairs.WallRatio();
    state.counters["us_per_round_trip"] = mine.wall / rounds * 1e6;
    std::printf("n = %5d: ours %.3f us, FFTW directly %.3f us per forward + inverse; ours / FFTW: wall %.3f, cpu %.3f"
                " (goal <= 1.05); round-trip error %.2g\n",
        n, mine.wall / rounds * 1e6, fftw.wall / rounds * 1e6, 1.0 / pairs.WallRatio(), 1.0 / pairs.CpuRatio(),
        worst);
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(ours);
    fftwf_free(theirs);
}
BENCHMARK(RealFftRoundTripVersusFftw)
    ->RangeMultiplier(2)
    ->Range(256, 32768)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
