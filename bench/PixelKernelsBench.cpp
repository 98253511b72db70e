// The cross-fade kernel on one full-HD frame, plain against SSE2, in both
// group sizes (16 bytes, and 32 bytes with prefetching).

#include "imaging/PixelKernels.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace vistrel;

// Four registrations hand a kernel and a variant to one timing function, which fades a source
// frame into a destination that is not refilled between passes, so a pass starts from the result
// of the one before.
constexpr int32_t kFrameWidth = 1920, kFrameHeight = 1080;

using FadeKernel = void (*)(uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, KernelVariant) noexcept;

void CrossFadeFrame(benchmark::State& state, FadeKernel kernel, KernelVariant variant)
{
    size_t const bytes = size_t(kFrameWidth) * 3 * kFrameHeight; // 5760-byte rows need no padding
    std::vector<uint8_t> source(bytes), destination(bytes);
    // Fixed multipliers give the same scattered bytes on every run: for k = 2 the source product
    // 0x13C6EF362 shifted by 24 leaves 0x13C, stored as 0x3C.
    for (size_t k = 0; k < bytes; ++k) {
        source[k] = uint8_t(k * 2654435761u >> 24);
        destination[k] = uint8_t(k * 40503u >> 8);
    }
    for (auto _ : state) {
        kernel(destination.data(), source.data(), 16384, kFrameWidth, kFrameHeight, variant);
        benchmark::ClobberMemory();
    }
    // One frame counts as 6,220,800 bytes, the destination size alone, though the kernel reads the
    // source as well.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK_CAPTURE(CrossFadeFrame, Plain, CrossFade24, KernelVariant::Plain)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CrossFadeFrame, Sse2, CrossFade24, KernelVariant::Sse2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CrossFadeFrame, PrefetchPlain, CrossFade24Prefetch, KernelVariant::Plain)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CrossFadeFrame, PrefetchSse2, CrossFade24Prefetch, KernelVariant::Sse2)
    ->Unit(benchmark::kMicrosecond);

} // namespace
