// Every object picture effect and every spatial effect on a 1920 x 1080
// layer, run the way the renderer runs it (the object's switch and value
// set, ApplyObjectPictureEffects on the layer), beside OpenCV's nearest
// equivalent on the same layer in the same run (remap, GaussianBlur,
// filter2D, LUT and their kin), both on one thread. The pairs alternate
// their order (A, B, B, A, ...) and keep the wall and the thread's CPU
// clock; each line prints the medians and ours / OpenCV (goal: at most 1.5)
// and whether the effect leaves room for 25 frames a second (under 40 ms).

#include "BenchTools.h"
#include "controls/SkinFiles.h"
#include "editing/EffectParameters.h"
#include "editing/RubberCurveEditing.h"
#include "engine/core/EngineState.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "engine/testing/FakeSlideshow.h"
#include "imaging/PackedDIB.h"
#include "imaging/PalEffect.h"
#include "video/RenderServices.h"
#include "video/VideoFields.h"
#include "video/effects/ObjectPictureEffects.h"
#include "video/effects/SpatialEffects.h"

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
constexpr int32_t kRate = 44100;
constexpr int32_t kTime = kRate / 2; // half a second into the object
/// Switch 74's value for the threshold 4 of the edge-preserving filters:
/// (v + 32768) / 257.
constexpr int32_t kSelectiveThreshold4 = 4 * 257 - 32768;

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

cv::Mat ByteTable(const std::function<int(int)>& f)
{
    cv::Mat table(1, 256, CV_8U);
    for (int i = 0; i < 256; ++i)
        table.at<uint8_t>(i) = uint8_t(std::clamp(f(i), 0, 255));
    return table;
}

// A remap of the whole layer through maps of a swirl (nearest pixel), the
// library call the warp effects stand for.
struct SwirlMaps {
    cv::Mat x, y;
    SwirlMaps()
        : x(kHeight, kWidth, CV_32F)
        , y(kHeight, kWidth, CV_32F)
    {
        for (int r = 0; r < kHeight; ++r)
            for (int c = 0; c < kWidth; ++c) {
                double const dx = c - kWidth / 2.0, dy = r - kHeight / 2.0;
                double const a = 0.002 * std::hypot(dx, dy);
                x.at<float>(r, c) = float(kWidth / 2.0 + dx * std::cos(a) - dy * std::sin(a));
                y.at<float>(r, c) = float(kHeight / 2.0 + dx * std::sin(a) + dy * std::cos(a));
            }
    }
};

// Scratch of the OpenCV side: made once, as the program keeps its own.
struct Scratch {
    cv::Mat other, grey, hsv, previous, diff;
    SwirlMaps swirl;
};

using Setup = std::function<void(PlayListEntry&)>;
using Baseline = std::function<void(cv::Mat& layer, const cv::Mat& original, Scratch& s)>;

struct EffectCase {
    const char* name;
    Setup setup;
    Baseline baseline;
};

void Switch(PlayListEntry& e, int key, int32_t value)
{
    SetObjectEffectOn(&e, key);
    e.effectParameters[key] = value;
}

void Lut(cv::Mat& layer, const cv::Mat& table) { cv::LUT(layer, table, layer); }

void Filter(cv::Mat& layer, Scratch& s, int size)
{
    cv::Mat const kernel = cv::Mat::ones(size, size, CV_32F) / float(size * size);
    cv::filter2D(layer, s.other, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    s.other.copyTo(layer);
}

const std::vector<EffectCase>& Cases()
{
    static cv::Mat const brightnessTable = ByteTable([](int b) { return b + 40; });
    static cv::Mat const contrastTable = ByteTable([](int b) { return (b - 128) * 3 / 2 + 128; });
    static cv::Mat const gammaTable = ByteTable([](int b) { return int(255 * std::pow(b / 255.0, 0.7)); });
    static cv::Mat const quantizeTable = ByteTable([](int b) { return (b & 224) + 31; });
    static cv::Mat const thresholdTable = ByteTable([](int b) { return b >= 128 ? 255 : 0; });
    static cv::Mat const solarizeTable = ByteTable([](int b) { return b > 128 ? 255 - b : b; });
    static cv::Mat const posterizeTable = ByteTable([](int b) { return b / 32 * 32; });
    static cv::Mat const scaleTable = ByteTable([](int b) { return b * 127 / 256; });
    static std::vector<EffectCase> const cases = {
        // The object picture effects.
        { "Fade", [](PlayListEntry& e) { e.fadeIn = kRate; },
            [](cv::Mat& l, const cv::Mat&, Scratch&) { Lut(l, scaleTable); } },
        { "BlendOriginal",
            [](PlayListEntry& e) {
                Switch(e, kParamInverse, 0);
                SetRubberCurveOn(&e, kParamBlendOriginal);
                AddRubberPoint(&e, kParamBlendOriginal, e.sourceStart, 0);
            },
            [](cv::Mat& l, const cv::Mat& o, Scratch&) {
                cv::bitwise_not(l, l);
                cv::addWeighted(o, 0.5, l, 0.5, 0, l);
            } },
        { "Inverse", [](PlayListEntry& e) { Switch(e, kParamInverse, 0); },
            [](cv::Mat& l, const cv::Mat&, Scratch&) { cv::bitwise_not(l, l); } },
        { "QuantizeWeak", [](PlayListEntry& e) { Switch(e, kParamQuantizeWeak, 0); },
            [](cv::Mat& l, const cv::Mat&, Scratch&) { Lut(l, quantizeTable); } },
        { "QuantizeStrong", [](PlayListEntry& e) { Switch(e, kParamQuantizeStrong, 0); },
            [](cv::Mat& l, const cv::Mat&, Scratch&) { Lut(l, thresholdTable); } },
        { "ColourShift1", [](PlayListEntry& e) { Switch(e, kParamColourShift1, 0); },
            [](cv::Mat& l, const cv::Mat&, Scratch& s) {
                int const from_to[] = { 1, 0, 2, 1, 0, 2 };
                s.other.create(l.size(), l.type());
                cv::mixChannels(&l, 1, &s.other, 1, from_to, 3);
                s.other.copyTo(l);
            } },
        { "ColourShift3", [](PlayListEntry& e) { Switch(e, kParamColourShift3, 0); },
            [](cv::Mat& l, const cv::Mat&, Scratch&) { cv::bitwise_and(l, cv::Scalar(0x70, 0x70, 0xE0), l); } },
        { "Brightness", [](PlayListEntry& e) { Switch(e, kParamBrightness, 8000); },
            [](cv::Mat& l, const cv::Mat&, Scratch&) { Lut(l, brightnessTable); } },
        { "Contrast", [](PlayListEntry& e) { Switch(e, kParamContrast, 8000); },
            [](cv::Mat& l, const cv::Mat&, Scratch&) { Lut(l, contrastTable); } },
        { "Gamma", [](PlayListEntry& e) { Switch(e, kParamGamma, 8000); },
            [](cv::Mat& l, const cv::Mat&, Scratch&) { Lut(l, gammaTable); } },
        { "ColourCorrection",
            [](PlayListEntry& e) {
                Switch(e, kParamCorrectionStrength, 8000);
                e.effectParameters[kParamCorrectionAngle] = 4000;
            },
            [](cv::Mat& l, const cv::Mat&, Scratch&) { Lut(l, brightnessTable); } },
        { "ColourBalance", [](PlayListEntry& e) { Switch(e, kParamRed, 10000); },
            [](cv::Mat& l, const cv::Mat&, Scratch&) {
                cv::Matx33f const m(0.9f, 0.05f, 0.05f, 0.05f, 0.9f, 0.05f, 0.1f, 0.1f, 1.1f);
                cv::transform(l, l, m);
            } },
        { "Saturation", [](PlayListEntry& e) { Switch(e, kParamSaturation, 8000); },
            [](cv::Mat& l, const cv::Mat&, Scratch& s) {
                cv::cvtColor(l, s.hsv, cv::COLOR_BGR2HSV);
                cv::cvtColor(s.hsv, l, cv::COLOR_HSV2BGR);
            } },
        { "ColorAngle", [](PlayListEntry& e) { Switch(e, kParamColorAngle, 8000); },
            [](cv::Mat& l, const cv::Mat&, Scratch& s) {
                cv::cvtColor(l, s.hsv, cv::COLOR_BGR2HSV);
                cv::cvtColor(s.hsv, l, cv::COLOR_HSV2BGR);
            } },
        { "Emboss", [](PlayListEntry& e) { Switch(e, kParamEmboss, 0); },
            [](cv::Mat& l, const cv::Mat&, Scratch& s) {
                cv::Matx33f const k(-1, -1, 0, -1, 1, 1, 0, 1, 1);
                cv::filter2D(l, s.other, -1, k, cv::Point(-1, -1), 128);
                s.other.copyTo(l);
            } },
        { "Solarize", [](PlayListEntry& e) { Switch(e, kParamSolarize, 0); },
            [](cv::Mat& l, const cv::Mat&, Scratch&) { Lut(l, solarizeTable); } },
        { "Posterize", [](PlayListEntry& e) { Switch(e, kParamPosterize, 0); },
            [](cv::Mat& l, const cv::Mat&, Scratch&) { Lut(l, posterizeTable); } },
        { "Palette", [](PlayListEntry& e) { Switch(e, kParamPalette, 0); },
            [](cv::Mat& l, const cv::Mat&, Scratch& s) {
                cv::cvtColor(l, s.grey, cv::COLOR_BGR2GRAY);
                cv::applyColorMap(s.grey, l, cv::COLORMAP_JET);
            } },
        // The greyscale flag is no effect switch: it runs with any effect.
        { "GreyscaleInverse",
            [](PlayListEntry& e) {
                VideoFlags(e) |= kVideoGreyscale;
                Switch(e, kParamInverse, 0);
            },
            [](cv::Mat& l, const cv::Mat&, Scratch& s) {
                cv::bitwise_not(l, l);
                cv::cvtColor(l, s.grey, cv::COLOR_BGR2GRAY);
                cv::cvtColor(s.grey, l, cv::COLOR_GRAY2BGR);
            } },
        { "Echo", [](PlayListEntry& e) { Switch(e, kParamEcho, 0); },
            [](cv::Mat& l, const cv::Mat&, Scratch& s) {
                if (s.previous.empty())
                    l.copyTo(s.previous);
                cv::addWeighted(l, 0.6, s.previous, 0.4, 0, l);
                l.copyTo(s.previous);
            } },
        { "DifferenceColouring", [](PlayListEntry& e) { Switch(e, kParamDifferenceColouring, 0); },
            [](cv::Mat& l, const cv::Mat&, Scratch& s) {
                if (s.previous.empty())
                    l.copyTo(s.previous);
                cv::absdiff(l, s.previous, s.diff);
                l.copyTo(s.previous);
                cv::cvtColor(s.diff, s.grey, cv::COLOR_BGR2GRAY);
                cv::applyColorMap(s.grey, l, cv::COLORMAP_HOT);
            } },
        { "RowPairSmoothing", [](PlayListEntry& e) { Switch(e, kParamRowPairSmoothing, 0); },
            [](cv::Mat& l, const cv::Mat&, Scratch& s) {
                cv::blur(l, s.other, cv::Size(1, 2));
                s.other.copyTo(l);
            } },
        // The spatial effects.
        { "Dilate", [](PlayListEntry& e) { Switch(e, kParamDilate, 0); },
            [](cv::Mat& l, const cv::Mat&, Scratch&) { cv::dilate(l, l, cv::Mat(), cv::Point(-1, -1), 7); } },
        { "Erosion", [](PlayListEntry& e) { Switch(e, kParamErosion, 0); },
            [](cv::Mat& l, const cv::Mat&, Scratch&) { cv::erode(l, l, cv::Mat(), cv::Point(-1, -1), 7); } },
        { "Sand", [](PlayListEntry& e) { Switch(e, kParamSand, 0); },
            [](cv::Mat& l, const cv::Mat& o, Scratch& s) { cv::remap(o, l, s.swirl.x, s.swirl.y, cv::INTER_NEAREST); } },
        { "Lense", [](PlayListEntry& e) { Switch(e, kParamLense, 0); },
            [](cv::Mat& l, const cv::Mat& o, Scratch& s) { cv::remap(o, l, s.swirl.x, s.swirl.y, cv::INTER_NEAREST); } },
        { "FishEye", [](PlayListEntry& e) { Switch(e, kParamFishEye, 0); },
            [](cv::Mat& l, const cv::Mat& o, Scratch& s) { cv::remap(o, l, s.swirl.x, s.swirl.y, cv::INTER_NEAREST); } },
        { "Whirlpool", [](PlayListEntry& e) { Switch(e, kParamWhirlpool, 16000); },
            [](cv::Mat& l, const cv::Mat& o, Scratch& s) { cv::remap(o, l, s.swirl.x, s.swirl.y, cv::INTER_NEAREST); } },
        { "Blur", [](PlayListEntry& e) { Switch(e, kParamBlur, 0); },
            [](cv::Mat& l, const cv::Mat&, Scratch&) { cv::GaussianBlur(l, l, cv::Size(5, 5), 0); } },
        { "BlurSelective",
            [](PlayListEntry& e) {
                Switch(e, kParamBlur, 0);
                Switch(e, kParamSelectiveFilter, kSelectiveThreshold4);
            },
            [](cv::Mat& l, const cv::Mat&, Scratch& s) { Filter(l, s, 5); } },
        { "Soften", [](PlayListEntry& e) { Switch(e, kParamSoften, 0); },
            [](cv::Mat& l, const cv::Mat&, Scratch& s) { Filter(l, s, 3); } },
        { "SoftenSelective",
            [](PlayListEntry& e) {
                Switch(e, kParamSoften, 0);
                Switch(e, kParamSelectiveFilter, kSelectiveThreshold4);
            },
            [](cv::Mat& l, const cv::Mat&, Scratch& s) { Filter(l, s, 3); } },
        { "Mosaic", [](PlayListEntry& e) { Switch(e, kParamMosaic, 0); },
            [](cv::Mat& l, const cv::Mat&, Scratch& s) {
                cv::resize(l, s.other, cv::Size(kWidth / 25, kHeight / 25), 0, 0, cv::INTER_AREA);
                cv::resize(s.other, l, l.size(), 0, 0, cv::INTER_NEAREST);
            } },
        { "Contour3x3", [](PlayListEntry& e) { Switch(e, kParamContour3x3, 0); },
            [](cv::Mat& l, const cv::Mat&, Scratch& s) {
                cv::Laplacian(l, s.other, -1, 1);
                s.other.copyTo(l);
            } },
        { "Contour5x5", [](PlayListEntry& e) { Switch(e, kParamContour5x5, 0); },
            [](cv::Mat& l, const cv::Mat&, Scratch& s) {
                cv::Laplacian(l, s.other, -1, 5);
                s.other.copyTo(l);
            } },
        { "ContourHorizontal", [](PlayListEntry& e) { Switch(e, kParamContourHorizontal, 0); },
            [](cv::Mat& l, const cv::Mat&, Scratch& s) {
                cv::Sobel(l, s.other, -1, 0, 1);
                s.other.copyTo(l);
            } },
        { "ContourVertical", [](PlayListEntry& e) { Switch(e, kParamContourVertical, 0); },
            [](cv::Mat& l, const cv::Mat&, Scratch& s) {
                cv::Sobel(l, s.other, -1, 1, 0);
                s.other.copyTo(l);
            } },
    };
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
        PlayListEntry* object = show.AddObject(0, 0, 4 * kRate);
        object->sourceEnd = 4 * kRate;
        c.setup(*object);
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
            Scratch scratch;
            win::RECT const area { 0, 0, kWidth, kHeight };
            int64_t frame = 0;
            auto ours = [&] {
                std::memcpy(PackedDIBPixels(layer), PackedDIBPixels(sources[frame % 2]), bytes);
                win::RECT clip = area;
                return bench::Timed([&] {
                    RenderEffects().ApplyObjectPictureEffects(
                        layer, nullptr, area, &clip, object, show.Track(0), kTime, 1, 0);
                    benchmark::ClobberMemory();
                });
            };
            auto theirs = [&] {
                std::memcpy(PackedDIBPixels(cvLayer), PackedDIBPixels(sources[frame % 2]), bytes);
                return bench::Timed([&] {
                    c.baseline(to, from[frame % 2], scratch);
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
