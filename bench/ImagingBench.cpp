// Picture scaling and block copies beside their plain references, in one run:
// the bilinear walk against OpenCV's own resize, FastMemCopy against memcpy.

#include "imaging/FastMem.h"
#include "imaging/PackedDIB.h"
#include "imaging/Scaling.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace vistrel;

constexpr int32_t kSourceWidth = 4000, kSourceHeight = 3000;  // 12 megapixels
constexpr int32_t kFrameWidth = 1920, kFrameHeight = 1080;
constexpr size_t kCopyBytes = size_t(64) << 20;

struct DibDeleter {
    void operator()(PackedDIB* dib) const noexcept { FreeFrameDIB(dib); }
};
using DibPtr = std::unique_ptr<PackedDIB, DibDeleter>;

DibPtr Picture(int32_t width, int32_t height)
{
    PackedDIB* dib = nullptr;
    AllocFrameDIB(dib, width, height, 24);
    if (dib) {
        uint8_t* bits = dib + 40;
        for (uint32_t k = 0; k < DIBSizeImage(dib); ++k)
            bits[k] = uint8_t(k * 2654435761u >> 24);
    }
    return DibPtr(dib);
}

void BilinearScale12MpToFrame(benchmark::State& state)
{
    DibPtr source = Picture(kSourceWidth, kSourceHeight);
    DibPtr frame = Picture(kFrameWidth, kFrameHeight);
    if (!source || !frame) {
        state.SkipWithError("no memory for the pictures");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(StretchDIB24ToRect(source.get(), frame.get(), 0, 0, kFrameWidth, kFrameHeight));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kFrameWidth) * kFrameHeight);
}
BENCHMARK(BilinearScale12MpToFrame)->Unit(benchmark::kMillisecond);

void OpenCvResize12MpToFrame(benchmark::State& state)
{
    cv::Mat source(kSourceHeight, kSourceWidth, CV_8UC3);
    cv::randu(source, cv::Scalar::all(0), cv::Scalar::all(256));
    cv::Mat frame(kFrameHeight, kFrameWidth, CV_8UC3);
    for (auto _ : state) {
        cv::resize(source, frame, frame.size(), 0, 0, cv::INTER_LINEAR);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kFrameWidth) * kFrameHeight);
}
BENCHMARK(OpenCvResize12MpToFrame)->Unit(benchmark::kMillisecond);

void FastMemCopy64MB(benchmark::State& state)
{
    std::vector<uint8_t> source(kCopyBytes, 1), destination(kCopyBytes, 0);
    for (auto _ : state) {
        FastMemCopy(destination.data(), source.data(), kCopyBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kCopyBytes));
}
BENCHMARK(FastMemCopy64MB)->Unit(benchmark::kMillisecond);

void Memcpy64MB(benchmark::State& state)
{
    std::vector<uint8_t> source(kCopyBytes, 1), destination(kCopyBytes, 0);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), kCopyBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kCopyBytes));
}
BENCHMARK(Memcpy64MB)->Unit(benchmark::kMillisecond);

}  // namespace
