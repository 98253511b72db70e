// The frame renderer on a two-photo slideshow: a 1920 x 1080 frame where two
// pictures overlap, each panned and zoomed by its own automation curves,
// the second fading in over the first, through the program's own path
// (curves read by the render host's default, the fade done by the layer
// effects the program registers), against a plain memcpy of a frame and
// OpenCV's resize of the same picture areas blended by the same share
// (addWeighted), in the same run; and the smoothness of a slow pan,
// measured by phase correlation of the rendered frames. Goal: 200 frames
// per second on one core (by the thread's CPU clock).

#include "BenchTools.h"
#include "SyntheticPhoto.h"
#include "engine/core/EngineState.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/RubberCurves.h"
#include "engine/samples/SampleInfo.h"
#include "engine/testing/FakeSlideshow.h"
#include "video/FrameRenderer.h"
#include "video/GraphicBuffers.h"
#include "video/RenderServices.h"
#include "video/SourcePosition.h"
#include "video/transitions/PlugInTransition.h"
#include "imaging/SubPixelPlacement.h"
#include "video/VideoFields.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using namespace vistrel;

constexpr int32_t kRate = 44100;
constexpr int32_t kSamplesPerFrame = 1764; // 25 frames per second

// A photo-like picture: smooth colour fields with fine texture, so that
// both the scalers and the phase correlation have something to hold on to.
using bench::MakePhoto;

// Decoded display copies held ready, as the picture projects keep them.
class ReadyPictures : public PictureSource {
public:
    const PackedDIB* ObjectPicture(ProjektInfo* project, PlayListEntry*, const win::RECT&, bool) override
    {
        return project == a ? pictureA : pictureB;
    }
    win::RECT FitPictureRect(ProjektInfo*, PlayListEntry*, const win::RECT& area) override { return area; }
    ProjektInfo* a = nullptr;
    PackedDIB* pictureA = nullptr;
    PackedDIB* pictureB = nullptr;
};

// The render host of the program in all but one point: the sources have no
// files on disk, so they are reported present. Curve values come from the
// objects' own curves (the host's default).
class SourcesPresent : public RenderHost {
public:
    bool SourceFileExists(ProjektInfo*) override { return true; }
};

// A straight curve for `key` over the object: `from` at its start, `to` at
// its end (positions in source samples).
void LineCurve(PlayListEntry* object, int key, int32_t from, int32_t to)
{
    RubberCurve* curve = FindRubberCurve(object, key, true);
    AppendRubberPoint(curve, object->sourceStart, from, 0, 0.0);
    AppendRubberPoint(curve, object->sourceStart + (object->end - object->start), to, 0, 1.0);
    object->curveSwitches.SetBit(key);
}

struct SlideshowBench {
    SlideshowBench(int32_t width, int32_t height, int32_t photoWidth, int32_t photoHeight)
    {
        InitEngine();
        cv::setNumThreads(1);
        pictures.pictureA = MakePhoto(photoWidth, photoHeight, 1);
        pictures.pictureB = MakePhoto(photoWidth, photoHeight, 2);
        projectA = NewSource();
        projectB = NewSource();
        pictures.a = projectA;
        RegisterPictureSource(&pictures);
        RegisterRenderHost(&host);
        // The picture effects (the fade among them) as the running program
        // has them.
        RegisterPlugInLayerEffects();
        slideshow = new testing::FakeSlideshow(2);
        buffers.Resize(width, height);
    }
    ~SlideshowBench()
    {
        RegisterPictureSource(nullptr);
        RegisterRenderHost(nullptr);
        RegisterLayerEffects(nullptr);
        delete slideshow;
        for (auto& [p, t] : sources) {
            MyGlobalFreeMem(t, int32_t(sizeof(SampleInfo)), kMemSampleInfo);
            MyGlobalFreeMem(p, int32_t(sizeof(ProjektInfo)), kMemProjektInfo);
        }
        FreeFrameDIB(pictures.pictureA);
        FreeFrameDIB(pictures.pictureB);
        ExitEngine();
    }

    ProjektInfo* NewSource()
    {
        auto* p = static_cast<ProjektInfo*>(MyGlobalAllocMemPtr(int32_t(sizeof(ProjektInfo)), kMemProjektInfo));
        auto* t = static_cast<SampleInfo*>(MyGlobalAllocMemPtr(int32_t(sizeof(SampleInfo)), kMemSampleInfo));
        p->rate = kRate;
        t->sampleFlags = kSamplePicture;
        sources.push_back({ p, t });
        return p;
    }

    PlayListEntry* Add(int track, ProjektInfo* source, int32_t start, int32_t end)
    {
        PlayListEntry* e = slideshow->AddObject(track, start, end);
        e->sourceProjekt = source;
        e->sourceTrack = sources[source == projectA ? 0 : 1].second;
        ++e->sourceTrack->si_Users;
        e->sourceEnd = end - start;
        return e;
    }

    PackedDIB* Render(int32_t time)
    {
        return ComposeFrame(slideshow->Project(), time, nullptr, { 0, 0, DIBWidth(buffers.Buffers().frame),
            DIBHeight(buffers.Buffers().frame) }, buffers.Buffers(), nullptr);
    }

    ReadyPictures pictures;
    SourcesPresent host;
    ProjektInfo* projectA = nullptr;
    ProjektInfo* projectB = nullptr;
    std::vector<std::pair<ProjektInfo*, SampleInfo*>> sources;
    testing::FakeSlideshow* slideshow = nullptr;
    CGraphicBuffers buffers;
};

// The bytes of the frame rendered at `time`.
std::vector<uint8_t> FrameBytes(SlideshowBench& b, int32_t time)
{
    PackedDIB* frame = b.Render(time);
    if (!frame)
        return {};
    const uint8_t* px = PackedDIBPixels(frame);
    return std::vector<uint8_t>(px, px + size_t(DIBRowStride(DIBWidth(frame), 24)) * size_t(DIBHeight(frame)));
}

// Two photos (display copies of 2400 x 1800) on two tracks, overlapping by
// one second; the first pans right and down while it grows, the second pans
// left and up while it shrinks (width and height curves for the zoom, X and
// Y position curves for the pan). Frames are taken from the overlap, where
// both layers are placed. Each frame is paired with a frame copy and with
// OpenCV's resizes of two picture areas of the same size (one thread), the
// order turning every frame; wall and CPU clock of each are kept.
void RenderOverlapWithPanAndZoom(benchmark::State& state)
{
    SlideshowBench b(1920, 1080, 2400, 1800);
    PlayListEntry* first = b.Add(0, b.projectA, 0, 5 * kRate);
    PlayListEntry* second = b.Add(1, b.projectB, 4 * kRate, 9 * kRate);
    // Zoom factors 1.0 to about 1.3 (curve values 0 to 9000).
    LineCurve(first, kParamWidth, 0, 9000);
    LineCurve(first, kParamHeight, 0, 9000);
    LineCurve(first, kParamXPos, -24000, 24000);
    LineCurve(first, kParamYPos, -12000, 12000);
    LineCurve(second, kParamWidth, 9000, 2000);
    LineCurve(second, kParamHeight, 9000, 2000);
    LineCurve(second, kParamXPos, 24000, -24000);
    LineCurve(second, kParamYPos, 12000, -12000);
    // The second fades in over the second they overlap.
    second->fadeIn = kRate;
    // The fade must show: a frame in the middle of the overlap differs
    // from the same frame without it.
    std::vector<uint8_t> const faded = FrameBytes(b, 4 * kRate + kRate / 2);
    second->fadeIn = 0;
    std::vector<uint8_t> const unfaded = FrameBytes(b, 4 * kRate + kRate / 2);
    second->fadeIn = kRate;
    if (faded == unfaded) {
        state.SkipWithError("the overlap is not faded");
        return;
    }

    size_t const frameBytes = size_t(b.buffers.Buffers().bufferSize);
    std::vector<uint8_t> copy(frameBytes);
    cv::Mat const a(1800, 2400, CV_8UC3, PackedDIBPixels(b.pictures.pictureA), size_t(DIBRowStride(2400, 24)));
    cv::Mat const bb(1800, 2400, CV_8UC3, PackedDIBPixels(b.pictures.pictureB), size_t(DIBRowStride(2400, 24)));
    cv::Mat out(1080, 1920, CV_8UC3);
    cv::Mat outB(1080, 1920, CV_8UC3);
    bench::Pairs withCopy, withOpenCv;
    int64_t frames = 0;
    // The pan must move: the frames of the overlap differ.
    uint64_t firstSum = 0;
    bool moved = false;
    for (auto _ : state) {
        int32_t const time = 4 * kRate + int32_t(frames % 25) * kSamplesPerFrame;
        int const inset = int(frames % 25) * 4;
        auto render = [&] { benchmark::DoNotOptimize(b.Render(time)); };
        auto memcpyFrame = [&] {
            std::memcpy(copy.data(), b.buffers.Buffers().frame, frameBytes);
            benchmark::ClobberMemory();
        };
        // The second picture's share of the blend, as the fade gives it.
        double const share = double(time - 4 * kRate) / kRate;
        auto openCv = [&] {
            cv::resize(a(cv::Rect(inset, inset, 2200, 1238)), out, out.size(), 0, 0, cv::INTER_LINEAR);
            cv::resize(bb(cv::Rect(100 - inset, 100 - inset, 2200, 1238)), outB, outB.size(), 0, 0, cv::INTER_LINEAR);
            cv::addWeighted(out, 1.0 - share, outB, share, 0.0, out);
            benchmark::ClobberMemory();
        };
        bench::Timing ours, c, o;
        if (frames % 2 == 0) {
            ours = bench::Timed(render);
            c = bench::Timed(memcpyFrame);
            o = bench::Timed(openCv);
        } else {
            o = bench::Timed(openCv);
            c = bench::Timed(memcpyFrame);
            ours = bench::Timed(render);
        }
        withCopy.Add(ours, c);
        withOpenCv.Add(ours, o);
        state.SetIterationTime(ours.wall);
        uint64_t sum = 0;
        const uint8_t* px = PackedDIBPixels(b.buffers.Buffers().frame);
        for (size_t i = 0; i < frameBytes; i += 4099)
            sum = sum * 31 + px[i];
        if (frames == 0)
            firstSum = sum;
        else if (sum != firstSum)
            moved = true;
        ++frames;
    }
    if (frames > 1 && !moved) {
        state.SkipWithError("the rendered frames did not change: no pan or zoom");
        return;
    }
    bench::Timing const mine = withCopy.OursMedian();
    state.counters["render_fps_wall"] = 1 / mine.wall;
    state.counters["render_fps_cpu"] = 1 / mine.cpu;
    state.counters["memcpy_over_render_wall"] = withCopy.WallRatio();
    state.counters["cv_over_render_wall"] = withOpenCv.WallRatio();
    state.counters["cv_over_render_cpu"] = withOpenCv.CpuRatio();
    std::printf("\nrender (pan and zoom from curves, the second picture fading in): %.0f frames/s by CPU clock, %.0f by wall clock "
                "(goal >= 200 on one core)\n  memcpy time / render time: %s\n  OpenCV resizes and blend time / "
                "render time: %s\n",
        1 / mine.cpu, 1 / mine.wall, withCopy.Describe().c_str(), withOpenCv.Describe().c_str());
}
BENCHMARK(RenderOverlapWithPanAndZoom)->Unit(benchmark::kMillisecond)->Iterations(250)->UseManualTime();

// The placement alone: a 2400 x 1800 photo panned across a 1920 x 1080
// layer, by the fastest form this processor runs against the plain form,
// the same placements paired in the same run (the order turning every
// placement).
void PlaceSubPixelFastAgainstPlain(benchmark::State& state)
{
    PackedDIB* photo = MakePhoto(2400, 1800, 1);
    PackedDIB* layer = nullptr;
    AllocFrameDIB(layer, 1920, 1080, 24);
    PlacementKernel const fast = BestPlacementKernel();
    auto place = [&](PlacementKernel kernel, int64_t i) {
        return bench::Timed([&] {
            double const shift = double(i % 25) * 3.37;
            PlaceSubPixel(photo, layer, -100.25 - shift, -60.5 - shift * 0.5, 2100.3, 1181.4, kernel);
            benchmark::ClobberMemory();
        });
    };
    bench::Pairs pairs;
    int64_t count = 0;
    for (auto _ : state) {
        bench::Timing f, p;
        if (count % 2 == 0)
            f = place(fast, count), p = place(PlacementKernel::Plain, count);
        else
            p = place(PlacementKernel::Plain, count), f = place(fast, count);
        pairs.Add(f, p);
        state.SetIterationTime(f.wall);
        ++count;
    }
    state.counters["kernel"] = double(int(fast));
    state.counters["fast_fps_cpu"] = 1 / pairs.OursMedian().cpu;
    state.counters["plain_fps_cpu"] = 1 / pairs.BaselineMedian().cpu;
    state.counters["fast_vs_plain_cpu"] = pairs.CpuRatio();
    state.counters["fast_vs_plain_wall"] = pairs.WallRatio();
    FreeFrameDIB(layer);
    FreeFrameDIB(photo);
}
BENCHMARK(PlaceSubPixelFastAgainstPlain)->Unit(benchmark::kMillisecond)->Iterations(200)->UseManualTime();

cv::Mat Grey(const PackedDIB* frame)
{
    cv::Mat const colour(DIBHeight(frame), DIBWidth(frame), CV_8UC3, const_cast<uint8_t*>(PackedDIBPixels(frame)),
        size_t(DIBRowStride(DIBWidth(frame), 24)));
    cv::Mat grey, result;
    cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
    grey.convertTo(result, CV_64F);
    return result;
}

// Markers for the pan: a white Gaussian spot (sigma 6 pixels) in the middle
// of a black disc of radius 44, at the picture's x = 300, 600, 900 on its
// middle row. A narrower spot measures the ripple of bilinear resampling
// itself: worked out across one marker, an exact floating-point bilinear
// placement of this pan already deviates by about 1.06 % at sigma 3, by
// about 0.25 % at sigma 6.
constexpr int kMarkers = 3;
constexpr int32_t kMarkerX[kMarkers] = { 300, 600, 900 };

void DrawMarkers(PackedDIB* picture)
{
    int32_t const w = DIBWidth(picture), h = DIBHeight(picture);
    int64_t const stride = DIBRowStride(w, 24);
    int32_t const cy = h / 2;
    for (int32_t cx : kMarkerX)
        for (int32_t y = cy - 44; y <= cy + 44; ++y)
            for (int32_t x = cx - 44; x <= cx + 44; ++x) {
                double const r2 = double(x - cx) * (x - cx) + double(y - cy) * (y - cy);
                if (r2 > 44.0 * 44.0)
                    continue;
                auto const v = uint8_t(std::lround(255 * std::exp(-r2 / (2 * 6.0 * 6.0))));
                uint8_t* p = PackedDIBPixels(picture) + int64_t(h - 1 - y) * stride + int64_t(x) * 3;
                p[0] = p[1] = p[2] = v;
            }
}

// The brightness-weighted centroid (x) of each marker in a rendered frame:
// the brightest pixel within 40 pixels of (`guess`, `guessRow`; rows as
// they lie in memory) and a window of 24 pixels (4 sigma) around it, which
// lies inside the black disc.
void MarkerCentroids(const cv::Mat& grey, const double (&guess)[kMarkers], int guessRow, double (&out)[kMarkers])
{
    for (int m = 0; m < kMarkers; ++m) {
        int const gx = int(std::lround(guess[m]));
        int bestX = gx, bestY = guessRow;
        double best = -1;
        for (int y = std::max(0, guessRow - 40); y < std::min(grey.rows, guessRow + 41); ++y)
            for (int x = std::max(0, gx - 40); x < std::min(grey.cols, gx + 41); ++x)
                if (grey.at<double>(y, x) > best)
                    best = grey.at<double>(y, x), bestX = x, bestY = y;
        double sum = 0, moment = 0;
        for (int y = std::max(0, bestY - 24); y <= std::min(grey.rows - 1, bestY + 24); ++y)
            for (int x = std::max(0, bestX - 24); x <= std::min(grey.cols - 1, bestX + 24); ++x) {
                sum += grey.at<double>(y, x);
                moment += grey.at<double>(y, x) * x;
            }
        out[m] = sum > 0 ? moment / sum : guess[m];
    }
}

// The largest deviation of a frame-to-frame displacement from their mean,
// as a share of the mean.
double WorstDeviation(const std::vector<double>& shifts, double& mean)
{
    mean = 0;
    for (double s : shifts)
        mean += s / double(shifts.size());
    double worst = 0;
    for (double s : shifts)
        worst = std::max(worst, std::abs(s - mean) / std::abs(mean));
    return worst;
}

// A slow pan: a picture 1.2 times the frame, moved 2.64 pixels per frame (a
// share of a pixel, so that a renderer that stepped in whole pixels would
// move 2 or 3 and fail by far). The goal (at most 1 % deviation of a
// frame-to-frame displacement from their mean) is judged on the marker
// centroids. Phase correlation of the whole frames is reported beside it:
// on bilinearly resampled frames it carries a bias that depends on the
// sampling phase (an exact floating-point bilinear placement shows it too),
// so it measures the measure as much as the motion.
void PanSmoothness(benchmark::State& state)
{
    SlideshowBench b(960, 540, 1200, 900);
    DrawMarkers(b.pictures.pictureA);
    PlayListEntry* e = b.Add(0, b.projectA, 0, 60 * kRate);
    // Width and height 1.2 times the area: 10 x (p + 32768) / 65535 = 1.2.
    e->effectSwitches.SetBit(kParamWidth);
    e->effectSwitches.SetBit(kParamHeight);
    e->effectParameters[kParamWidth] = e->effectParameters[kParamHeight] = -24904;
    // left = (W - width) g: 192 pixels of travel, g up by 900 / 65536 per
    // frame.
    RubberCurve* x = FindRubberCurve(e, kParamXPos, true);
    AppendRubberPoint(x, 0, -4096, 0, 0.0);
    AppendRubberPoint(x, 40 * kSamplesPerFrame, -4096 + 40 * 900, 0, 40.0 / (60 * 25));
    e->curveSwitches.SetBit(kParamXPos);
    LineCurve(e, kParamYPos, 0, 0);
    double worst = 0, mean = 0, phaseWorst = 0, phaseMean = 0;
    for (auto _ : state) {
        std::vector<double> shifts, phaseShifts;
        cv::Mat previous = Grey(b.Render(0));
        cv::Mat window;
        cv::createHanningWindow(window, previous.size(), CV_64F);
        // Where the markers lie in the first frame: picture x scaled by
        // 1152 / 1200 from the picture's left edge.
        double const left = -192.0 * (32768 - 4096) / 65536;
        double centres[kMarkers], guess[kMarkers];
        for (int m = 0; m < kMarkers; ++m)
            guess[m] = left + (kMarkerX[m] + 0.5) * 0.96 - 0.5;
        // The markers' row, counted from the bottom: the picture's middle
        // row scaled by 648 / 900 from its top edge 54 pixels above the
        // frame's.
        int const row = 540 - 1 - int(std::lround(-54 + 450.5 * 0.72 - 0.5));
        MarkerCentroids(previous, guess, row, centres);
        for (int i = 1; i <= 8; ++i) {
            cv::Mat const current = Grey(b.Render(i * kSamplesPerFrame));
            phaseShifts.push_back(cv::phaseCorrelate(previous, current, window).x);
            double next[kMarkers];
            for (int m = 0; m < kMarkers; ++m)
                guess[m] = centres[m] - 192.0 * 900 / 65536;
            MarkerCentroids(current, guess, row, next);
            double shift = 0;
            for (int m = 0; m < kMarkers; ++m)
                shift += (next[m] - centres[m]) / kMarkers;
            shifts.push_back(shift);
            std::copy(std::begin(next), std::end(next), std::begin(centres));
            previous = current;
        }
        worst = WorstDeviation(shifts, mean);
        phaseWorst = WorstDeviation(phaseShifts, phaseMean);
    }
    state.counters["expected_shift_px"] = -192.0 * 900 / 65536;
    state.counters["mean_shift_px"] = mean;
    state.counters["worst_deviation_pct"] = worst * 100;
    state.counters["phase_mean_shift_px"] = phaseMean;
    state.counters["phase_worst_deviation_pct"] = phaseWorst * 100;
    state.SetLabel("worst_deviation_pct: marker centroids (goal <= 1); phase_*: phase correlation, for comparison");
}
BENCHMARK(PanSmoothness)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
