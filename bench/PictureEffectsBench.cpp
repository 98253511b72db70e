// Every object picture effect and every spatial effect on a 1920 x 1080
// layer, run the way the renderer runs it (the object's switch and value
// set, ApplyObjectPictureEffects on the layer), beside OpenCV's nearest
// equivalent on the same layer in the same run (remap, GaussianBlur,
// filter2D, LUT and their kin), both on one thread. The pairs alternate
// their order (A, B, B, A, ...) and keep the wall and the thread's CPU
// clock; each line prints the medians and ours / OpenCV (goal: at most 1.5)
// and whether the effect leaves room for 25 frames a second (under 40 ms).

#include "BenchTools.h"
#include "effects/OpenCvEffects.h"
#include "effects/PictureEffectSetups.h"
#include "controls/SkinFiles.h"
#include "engine/core/EngineState.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/testing/FakeSlideshow.h"
#include "imaging/PackedDIB.h"
#include "imaging/PalEffect.h"
#include "video/RenderServices.h"
#include "video/effects/ObjectPictureEffects.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace vistrel;

constexpr int32_t kWidth = 1920, kHeight = 1080;

// A photo-like layer: smooth gradients with a fine texture, the same bytes
// on every run.
void FillPhoto(PackedDIB* layer)
{
    int64_t const stride = DIBRowStride(kWidth, 24);
    uint32_t noise = 12345;
    for (int32_t y = 0; y < kHeight; ++y) {
        uint8_t* p = PackedDIBPixels(layer) + y * stride;
        for (int32_t x = 0; x < kWidth; ++x, p += 3) {
            noise = noise * 1664525u + 1013904223u;
            int const n = int(noise >> 28) - 8;
            p[0] = uint8_t(std::clamp(x * 255 / kWidth + n, 0, 255));
            p[1] = uint8_t(std::clamp(y * 255 / kHeight + n, 0, 255));
            p[2] = uint8_t(std::clamp(int(127 + 120 * std::sin(x * 0.01 + y * 0.02)) + n, 0, 255));
        }
    }
}

cv::Mat Over(PackedDIB* dib)
{
    return cv::Mat(DIBHeight(dib), DIBWidth(dib), CV_8UC3, PackedDIBPixels(dib), size_t(DIBRowStride(DIBWidth(dib), 24)));
}

// An effect as the object gets it and the OpenCV operation beside it.
struct EffectCase {
    const char* name;
    const bench::PictureEffectSetup* setup;
    const bench::OpenCvEffect* baseline;
};

const std::vector<EffectCase>& Cases()
{
    static std::vector<EffectCase> const cases = [] {
        std::vector<EffectCase> all;
        for (const bench::PictureEffectSetup& s : bench::PictureEffectSetups())
            if (const bench::OpenCvEffect* op = bench::FindOpenCvEffect(s.name); op && std::string(s.name) != "None")
                all.push_back({ s.name, &s, op });
        return all;
    }();
    return cases;
}

void EffectBesideOpenCv(benchmark::State& state, const EffectCase& c)
{
    cv::setNumThreads(1);
    InitEngine();
    // The palette and the difference colouring read the shipped colour
    // table, installed and loaded as at the program's start.
    InstallShippedBitmap("Palette.bmp");
    CreateGlobalPalEffect();
    {
        testing::FakeSlideshow show(1);
        PlayListEntry* object = show.AddObject(0, 0, 4 * bench::kEffectRate);
        object->sourceEnd = 4 * bench::kEffectRate;
        c.setup->setup(*object);
        // Two source frames in turn (a photo and its negative), so that the
        // effects that look at the previous frame see a moving picture.
        PackedDIB* sources[2] = { nullptr, nullptr };
        PackedDIB* layer = nullptr;
        PackedDIB* cvLayer = nullptr;
        AllocFrameDIB(sources[0], kWidth, kHeight, 24);
        AllocFrameDIB(sources[1], kWidth, kHeight, 24);
        AllocFrameDIB(layer, kWidth, kHeight, 24);
        AllocFrameDIB(cvLayer, kWidth, kHeight, 24);
        if (!sources[0] || !sources[1] || !layer || !cvLayer) {
            state.SkipWithError("no memory for the layers");
        } else {
            size_t const bytes = size_t(DIBRowStride(kWidth, 24)) * kHeight;
            FillPhoto(sources[0]);
            for (size_t i = 0; i < bytes; ++i)
                PackedDIBPixels(sources[1])[i] = uint8_t(~PackedDIBPixels(sources[0])[i]);
            cv::Mat const from[2] = { Over(sources[0]), Over(sources[1]) };
            cv::Mat to = Over(cvLayer);
            bench::OpenCvScratch scratch;
            win::RECT const area { 0, 0, kWidth, kHeight };
            int64_t frame = 0;
            auto ours = [&] {
                std::memcpy(PackedDIBPixels(layer), PackedDIBPixels(sources[frame % 2]), bytes);
                win::RECT clip = area;
                return bench::Timed([&] {
                    RenderEffects().ApplyObjectPictureEffects(
                        layer, nullptr, area, &clip, object, show.Track(0), bench::kEffectTime, 1, 0);
                    benchmark::ClobberMemory();
                });
            };
            auto theirs = [&] {
                std::memcpy(PackedDIBPixels(cvLayer), PackedDIBPixels(sources[frame % 2]), bytes);
                return bench::Timed([&] {
                    (*c.baseline)(to, from[frame % 2], scratch);
                    benchmark::ClobberMemory();
                });
            };
            // One frame of each first: scratch, maps and histories are made.
            ours();
            theirs();
            bench::Pairs pairs;
            for (auto _ : state) {
                ++frame;
                bench::Timing a, b;
                if (frame % 2 == 0)
                    a = ours(), b = theirs();
                else
                    b = theirs(), a = ours();
                pairs.Add(a, b);
                state.SetIterationTime(a.wall);
            }
            if (std::memcmp(PackedDIBPixels(layer), PackedDIBPixels(sources[frame % 2]), bytes) == 0) {
                state.SkipWithError("the effect changed nothing: it did not run");
            } else {
                bench::Timing const mine = pairs.OursMedian();
                bench::Timing const cvTime = pairs.BaselineMedian();
                double const cpuRatio = mine.cpu / std::max(cvTime.cpu, 1e-9);
                state.counters["ours_cpu_ms"] = 1000 * mine.cpu;
                state.counters["opencv_cpu_ms"] = 1000 * cvTime.cpu;
                state.counters["ours_over_opencv_cpu"] = cpuRatio;
                std::printf("%-20s ours %7.2f ms cpu (%7.2f wall), OpenCV %7.2f ms cpu: ours/OpenCV %5.2fx %s, "
                            "%s 40 ms; OpenCV/ours %s\n",
                    c.name, 1000 * mine.cpu, 1000 * mine.wall, 1000 * cvTime.cpu, cpuRatio,
                    cpuRatio <= 1.5 ? "(within 1.5x)" : "(BEYOND 1.5x)", mine.cpu < 0.040 ? "under" : "OVER",
                    pairs.Describe().c_str());
            }
        }
        FreeFrameDIB(sources[0]);
        FreeFrameDIB(sources[1]);
        FreeFrameDIB(layer);
        FreeFrameDIB(cvLayer);
    }
    DeleteGlobalPalEffect();
    ExitEngine();
}

[[maybe_unused]] bool const s_registered = [] {
    for (const EffectCase& c : Cases())
        benchmark::RegisterBenchmark((std::string("PictureEffect/") + c.name).c_str(),
            [&c](benchmark::State& state) { EffectBesideOpenCv(state, c); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(16)
            ->UseManualTime();
    return true;
}();

} // namespace
