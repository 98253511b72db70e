// The 16-bit mixing kernels on 1 MiB blocks, plain, SSE2 and (where a kernel
// has one) AVX2, each timed side by side with memcpy of the same bytes in the
// same loop. The reported time is the kernel's; the counter "x_memcpy" is
// kernel time over memcpy time.
// The blocks hold music-like levels (source within a quarter of full scale,
// destination within a half), and the destination is restored outside the
// timed part before every run, so sums clamp as rarely as in a real mix.

#include "audio/MixHelpers.h"
#include "audio/MixKernels.h"
#include "audio/MixingState.h"
#include "audio/Resamplers.h"
#include "audio/SampleConversions.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using namespace vistrel;

constexpr size_t kBlockBytes = size_t(1) << 20;
constexpr int32_t kSamples = int32_t(kBlockBytes / 2);

struct Buffers {
    std::vector<int16_t> src = std::vector<int16_t>(size_t(kSamples));
    std::vector<int16_t> dst = std::vector<int16_t>(size_t(kSamples));
    std::vector<int16_t> copy = std::vector<int16_t>(size_t(kSamples));
    std::vector<int16_t> pristine = std::vector<int16_t>(size_t(kSamples));
    std::vector<int16_t> left = std::vector<int16_t>(size_t(kSamples) / 2);
    std::vector<int16_t> right = std::vector<int16_t>(size_t(kSamples) / 2);
    Buffers()
    {
        for (size_t k = 0; k < src.size(); ++k) {
            src[k] = int16_t(int32_t(k * 2654435761u >> 16 & 0x3FFF) - 8192);
            dst[k] = int16_t(int32_t(k * 40503u >> 4 & 0x7FFF) - 16384);
        }
        pristine = dst;
    }
};

using Kernel = std::function<void(Buffers&)>;

void AgainstMemcpy(benchmark::State& state, const Kernel& kernel)
{
    Buffers b;
    using Clock = std::chrono::steady_clock;
    double kernelSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        std::memcpy(b.dst.data(), b.pristine.data(), kBlockBytes);
        benchmark::ClobberMemory();
        auto const t0 = Clock::now();
        kernel(b);
        benchmark::ClobberMemory();
        auto const t1 = Clock::now();
        std::memcpy(b.copy.data(), b.src.data(), kBlockBytes);
        benchmark::ClobberMemory();
        auto const t2 = Clock::now();
        double const k = std::chrono::duration<double>(t1 - t0).count();
        kernelSeconds += k;
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(k);
    }
    benchmark::DoNotOptimize(b.dst.data());
    benchmark::DoNotOptimize(b.copy.data());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBlockBytes));
    state.counters["x_memcpy"] = copySeconds > 0 ? kernelSeconds / copySeconds : 0;
    ResetClipCounters();
}

#define MIX_BENCH(name, ...)                                                                                   \
    BENCHMARK_CAPTURE(AgainstMemcpy, name, Kernel([](Buffers& b) { __VA_ARGS__; }))                                   \
        ->UseManualTime()                                                                                      \
        ->Unit(benchmark::kMicrosecond)

MIX_BENCH(StereoPan0_Plain, MixStereo(b.src.data(), b.dst.data(), kSamples, 0, 0, KernelVariant::Plain));
MIX_BENCH(StereoPan0_Sse2, MixStereo(b.src.data(), b.dst.data(), kSamples, 0, 0, KernelVariant::Sse2));
MIX_BENCH(StereoPan0_Avx2, MixStereo(b.src.data(), b.dst.data(), kSamples, 0, 0, KernelVariant::Avx2));
MIX_BENCH(StereoPanGain_Plain, MixStereo(b.src.data(), b.dst.data(), kSamples, 12000, 1, KernelVariant::Plain));
MIX_BENCH(StereoPanGain_Sse2, MixStereo(b.src.data(), b.dst.data(), kSamples, 12000, 1, KernelVariant::Sse2));
MIX_BENCH(StereoPanGain_Avx2, MixStereo(b.src.data(), b.dst.data(), kSamples, 12000, 1, KernelVariant::Avx2));
MIX_BENCH(MonoPan_Plain, MixMono(b.src.data(), b.dst.data(), kSamples, -9000, 0, KernelVariant::Plain));
MIX_BENCH(MonoPan_Sse2, MixMono(b.src.data(), b.dst.data(), kSamples, -9000, 0, KernelVariant::Sse2));
MIX_BENCH(MonoPan_Avx2, MixMono(b.src.data(), b.dst.data(), kSamples, -9000, 0, KernelVariant::Avx2));
MIX_BENCH(GainSaturateStereo_Plain, GainSaturateStereo(b.dst.data(), kSamples, 70000, KernelVariant::Plain));
MIX_BENCH(GainSaturateStereo_Sse2, GainSaturateStereo(b.dst.data(), kSamples, 70000, KernelVariant::Sse2));
MIX_BENCH(FoldToMono_Plain, FoldToMono(b.dst.data(), kSamples, KernelVariant::Plain));
MIX_BENCH(FoldToMono_Sse2, FoldToMono(b.dst.data(), kSamples, KernelVariant::Sse2));
MIX_BENCH(NegateLeft_Plain, NegateLeft(b.dst.data(), kSamples, KernelVariant::Plain));
MIX_BENCH(NegateLeft_Sse2, NegateLeft(b.dst.data(), kSamples, KernelVariant::Sse2));
MIX_BENCH(StereoMinMax_Plain, int16_t a, c, d, e; StereoMinMax(b.src.data(), kSamples, &a, &c, &d, &e, KernelVariant::Plain); benchmark::DoNotOptimize(a + c + d + e));
MIX_BENCH(StereoMinMax_Sse2, int16_t a, c, d, e; StereoMinMax(b.src.data(), kSamples, &a, &c, &d, &e, KernelVariant::Sse2); benchmark::DoNotOptimize(a + c + d + e));
// Kernels with a plain form only: the ramps carry a per-frame gain, the
// resampler a per-output phase.
MIX_BENCH(RampStereoLeft_Plain, RampStereoLeft(b.src.data(), b.dst.data(), kSamples / 2, 1000, 30000, 0));
MIX_BENCH(GainRampSaturate_Plain, GainRampSaturate(b.dst.data(), kSamples, 30000, 90000));
MIX_BENCH(AddToAuxBus_Plain, AddToAuxBus(b.dst.data(), b.src.data(), kSamples / 2, 20000));
MIX_BENCH(Interleave16_Plain, Interleave16(b.left.data(), b.right.data(), b.dst.data(), kSamples));
MIX_BENCH(Deinterleave16_Plain, Deinterleave16(b.src.data(), b.left.data(), b.right.data(), kSamples));
MIX_BENCH(Resample16_Plain, ResamplerState s; Resample16(b.dst.data(), b.src.data(), kSamples / 2, 0.99, 2, s));

} // namespace
