// Picture scaling and block copies beside their plain references, in one run.
// Each benchmark times its path and the reference in turn on the same data,
// iteration by iteration, so that a busy machine slows both alike; the time
// shown is our path's, the counters give the reference's time and the ratio
// (ours / reference: below 1 is faster) by wall clock and by the thread's CPU
// clock. OpenCV works on one thread, as our paths do.

#include "BenchTools.h"
#include "imaging/FastMem.h"
#include "imaging/PackedDIB.h"
#include "imaging/Scaling.h"
#include "imaging/ShrinkFilter.h"
#include "imaging/Warp.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace vistrel;
using Clock = std::chrono::steady_clock;

constexpr int32_t kSourceWidth = 4000, kSourceHeight = 3000;  // 12 megapixels
constexpr int32_t kFrameWidth = 1920, kFrameHeight = 1080;

struct DibDeleter {
    void operator()(PackedDIB* dib) const noexcept { FreeFrameDIB(dib); }
};
using DibPtr = std::unique_ptr<PackedDIB, DibDeleter>;

DibPtr Picture(int32_t width, int32_t height, int32_t bitCount = 24)
{
    PackedDIB* dib = nullptr;
    AllocFrameDIB(dib, width, height, bitCount);
    if (dib) {
        uint8_t* bits = dib + 40;
        for (uint32_t k = 0; k < DIBSizeImage(dib); ++k)
            bits[k] = uint8_t(k * 2654435761u >> 24);
    }
    return DibPtr(dib);
}

// An OpenCV image over a 24-bit picture's own rows.
cv::Mat Over(PackedDIB* dib)
{
    return cv::Mat(DIBHeight(dib), DIBWidth(dib), CV_8UC3, dib + 40, size_t(DIBRowStride(DIBWidth(dib), 24)));
}

// The pictures of a 12-megapixel to frame comparison: the source, the frame
// our path fills and the frame OpenCV fills, with OpenCV images over the
// source and OpenCV's frame.
struct FramePictures {
    DibPtr source = Picture(kSourceWidth, kSourceHeight);
    DibPtr frame = Picture(kFrameWidth, kFrameHeight);
    DibPtr cvFrame = Picture(kFrameWidth, kFrameHeight);
    cv::Mat from;
    cv::Mat to;

    // False, with the benchmark marked as failed, when memory ran out.
    bool Ready(benchmark::State& state)
    {
        if (!source || !frame || !cvFrame) {
            state.SkipWithError("no memory for the pictures");
            return false;
        }
        from = Over(source.get());
        to = Over(cvFrame.get());
        return true;
    }
};

// Runs `ours` and `reference` in turn, reports ours as the iteration time
// and the reference's mean time and the ratio as counters.
template <typename Ours, typename Reference>
void SideBySide(benchmark::State& state, const Ours& ours, const Reference& reference)
{
    cv::setNumThreads(1);
    auto timed = [](const auto& work) {
        return bench::Timed([&] {
            work();
            benchmark::ClobberMemory();
        });
    };
    double oursSeconds = 0, referenceSeconds = 0, oursCpu = 0, referenceCpu = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        // Each goes first every other time, so that neither always finds
        // the data warm in the cache.
        bench::Timing mine, theirs;
        if (oursFirst) {
            mine = timed(ours);
            theirs = timed(reference);
        } else {
            theirs = timed(reference);
            mine = timed(ours);
        }
        oursFirst = !oursFirst;
        oursSeconds += mine.wall;
        oursCpu += mine.cpu;
        referenceSeconds += theirs.wall;
        referenceCpu += theirs.cpu;
        state.SetIterationTime(mine.wall);
    }
    if (state.iterations() > 0 && referenceSeconds > 0) {
        state.counters["reference_ms"] = 1000.0 * referenceSeconds / double(state.iterations());
        state.counters["ratio"] = oursSeconds / referenceSeconds;
        if (referenceCpu > 0)
            state.counters["cpu_ratio"] = oursCpu / referenceCpu;
    }
}

void BilinearScale12MpToFrameVersusOpenCv(benchmark::State& state)
{
    FramePictures p;
    if (!p.Ready(state))
        return;
    SideBySide(
        state,
        [&] {
            benchmark::DoNotOptimize(
                StretchDIB24ToRect(p.source.get(), p.frame.get(), 0, 0, kFrameWidth, kFrameHeight));
        },
        [&] { cv::resize(p.from, p.to, p.to.size(), 0, 0, cv::INTER_LINEAR); });
    state.SetItemsProcessed(state.iterations() * int64_t(kFrameWidth) * kFrameHeight);
}
BENCHMARK(BilinearScale12MpToFrameVersusOpenCv)->Unit(benchmark::kMillisecond)->UseManualTime();

void NearestScale12MpToFrameVersusOpenCv(benchmark::State& state)
{
    FramePictures p;
    if (!p.Ready(state))
        return;
    SideBySide(
        state,
        [&] {
            benchmark::DoNotOptimize(ScaleDIBIntoRect(p.source.get(), p.frame.get(), 0, 0, kFrameWidth, kFrameHeight));
        },
        [&] { cv::resize(p.from, p.to, p.to.size(), 0, 0, cv::INTER_NEAREST); });
    state.SetItemsProcessed(state.iterations() * int64_t(kFrameWidth) * kFrameHeight);
}
BENCHMARK(NearestScale12MpToFrameVersusOpenCv)->Unit(benchmark::kMillisecond)->UseManualTime();

// A 12-megapixel picture placed into a frame at a sub-pixel position (a
// pan-and-zoom step), against OpenCV's affine warp of the same.
void Warp12MpIntoFrameVersusOpenCv(benchmark::State& state)
{
    FramePictures p;
    if (!p.Ready(state))
        return;
    double const left = 10.25, top = 5.5, width = 1900.0, height = 1070.0;
    cv::Matx23d const map(width / kSourceWidth, 0, left, 0, height / kSourceHeight,
                          kFrameHeight - top - height);
    SideBySide(
        state,
        [&] {
            benchmark::DoNotOptimize(
                WarpDIBToRect(p.source.get(), nullptr, p.frame.get(), nullptr, left, top, width, height));
        },
        [&] {
            cv::warpAffine(p.from, p.to, cv::Mat(map), p.to.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
        });
    state.SetItemsProcessed(state.iterations() * int64_t(kFrameWidth) * kFrameHeight);
}
BENCHMARK(Warp12MpIntoFrameVersusOpenCv)->Unit(benchmark::kMillisecond)->UseManualTime();

// The same placement with an alpha plane (as the renderer places a keyed
// layer), against OpenCV's warp of the picture and of the plane.
void WarpWithPlaneIntoFrameVersusOpenCv(benchmark::State& state)
{
    FramePictures p;
    DibPtr plane = Picture(kSourceWidth, kSourceHeight, 8);
    DibPtr framePlane = Picture(kFrameWidth, kFrameHeight, 8);
    DibPtr cvFramePlane = Picture(kFrameWidth, kFrameHeight, 8);
    if (!p.Ready(state))
        return;
    if (!plane || !framePlane || !cvFramePlane)
        return state.SkipWithError("no memory for the planes");
    cv::Mat const planeFrom(kSourceHeight, kSourceWidth, CV_8UC1, plane.get() + 40,
        size_t(DIBRowStride(kSourceWidth, 8)));
    cv::Mat planeTo(kFrameHeight, kFrameWidth, CV_8UC1, cvFramePlane.get() + 40, size_t(DIBRowStride(kFrameWidth, 8)));
    double const left = -30.75, top = -12.5, width = 2000.0, height = 1125.0;
    cv::Matx23d const map(width / kSourceWidth, 0, left, 0, height / kSourceHeight,
                          kFrameHeight - top - height);
    SideBySide(
        state,
        [&] {
            benchmark::DoNotOptimize(WarpDIBToRect(p.source.get(), plane.get(), p.frame.get(), framePlane.get(),
                left, top, width, height));
        },
        [&] {
            cv::warpAffine(p.from, p.to, cv::Mat(map), p.to.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
            cv::warpAffine(planeFrom, planeTo, cv::Mat(map), planeTo.size(), cv::INTER_LINEAR,
                cv::BORDER_TRANSPARENT);
        });
    state.SetItemsProcessed(state.iterations() * int64_t(kFrameWidth) * kFrameHeight);
}
BENCHMARK(WarpWithPlaneIntoFrameVersusOpenCv)->Unit(benchmark::kMillisecond)->UseManualTime();

// The low-pass before a shrinking placement: a 6-megapixel photo smoothed for
// a shrink of 1.9 on both axes (a DVD frame placed from a copy of about twice
// its size), against OpenCV's separable filter with the same Lanczos kernel
// in floating point.
void ShrinkSmooth6MpVersusOpenCv(benchmark::State& state)
{
    constexpr int32_t width = 3000, height = 2000;
    DibPtr source = Picture(width, height);
    DibPtr cvOut = Picture(width, height);
    if (!source || !cvOut)
        return state.SkipWithError("no memory for the pictures");
    ShrinkFilter const filter = ShrinkFilterFor(1.9, 1.9);
    double const shrink = ShrinkOfSteps(filter.stepsX);
    int const radius = int(std::ceil(4 * shrink)) - 1;
    cv::Mat kernel(2 * radius + 1, 1, CV_32F);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        double const x = M_PI * i / shrink;
        double const w = i == 0 ? 1.0 : 4 * std::sin(x) * std::sin(x / 4) / (x * x);
        kernel.at<float>(i + radius) = float(w);
        sum += w;
    }
    kernel /= sum;
    cv::Mat const from = Over(source.get());
    cv::Mat to = Over(cvOut.get());
    SideBySide(
        state,
        [&] {
            PackedDIB* smoothed = ShrinkSmoothed(source.get(), filter);
            benchmark::DoNotOptimize(smoothed);
            FreeFrameDIB(smoothed);
        },
        [&] { cv::sepFilter2D(from, to, -1, kernel, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE); });
    state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
}
BENCHMARK(ShrinkSmooth6MpVersusOpenCv)->Unit(benchmark::kMillisecond)->UseManualTime();

// FastMemCopy against the C library's memcpy, and the streaming path on its
// own against memcpy, per block size: FastMemCopy takes the faster of the
// two, so its ratio stays at about 1 or below.
void CopyArgs(benchmark::internal::Benchmark* b)
{
    for (int64_t kib : { 64, 256, 1024, 6 * 1024, 64 * 1024 })
        b->Arg(kib << 10);
}

void FastMemCopyVersusMemcpy(benchmark::State& state)
{
    size_t const bytes = size_t(state.range(0));
    std::vector<uint8_t> source(bytes, 1), destination(bytes, 0);
    SideBySide(
        state, [&] { FastMemCopy(destination.data(), source.data(), bytes); },
        [&] { std::memcpy(destination.data(), source.data(), bytes); });
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(FastMemCopyVersusMemcpy)->Apply(CopyArgs)->UseManualTime();

void StreamingCopyVersusMemcpy(benchmark::State& state)
{
    size_t const bytes = size_t(state.range(0));
    std::vector<uint8_t> source(bytes, 1), destination(bytes, 0);
    SideBySide(
        state, [&] { StreamingMemCopy(destination.data(), source.data(), bytes); },
        [&] { std::memcpy(destination.data(), source.data(), bytes); });
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(StreamingCopyVersusMemcpy)->Apply(CopyArgs)->UseManualTime();

}  // namespace
