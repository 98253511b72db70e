// Decoding JPEG photos through the picture project path beside TurboJPEG
// itself, in one run: whole pictures (the project path reads, probes,
// decodes, makes the thumbnail and checks the memory limit), and pictures
// shown at 1920 x 1080 (the project path decodes reduced by the decoder's own
// scaling; the baseline decodes whole and scales). Each benchmark times both
// paths in turn and prints "ratio" = baseline time / project path time; a
// row whose decode fails, on either side, is reported as an error instead of
// a time.
//
// The pictures are real photographs and a large painted picture from the
// Debian package mate-backgrounds (scripts/setup installs it): baseline JPEGs
// with 4:2:2 and 4:2:0 chroma, and progressive ones of 8 and 18 megapixels.
// Memory comes from the allocator as the program has it (no tuning here), so
// both sides pay for fresh pages alike.

#include "BenchTools.h"
#include "engine/core/EngineState.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "imaging/ImagingServices.h"
#include "imaging/JpegDecoder.h"
#include "imaging/PictureDecoding.h"
#include "imaging/PictureFitting.h"
#include "imaging/PictureProjects.h"
#include "imaging/Scaling.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using Clock = std::chrono::steady_clock;

struct Photo {
    const char* name;
    const char* path;
};
constexpr Photo kPhotos[] = {
    { "wood-5mp-baseline-422", "/usr/share/backgrounds/mate/nature/Wood.jpg" },
    { "ladybird-4mp-baseline-420", "/usr/share/backgrounds/mate/nature/LadyBird.jpg" },
    { "elephants-8mp-progressive", "/usr/share/backgrounds/mate/abstract/Elephants_3840x2160.jpg" },
    { "elephants-18mp-progressive", "/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg" },
};
constexpr int32_t kShownWidth = 1920, kShownHeight = 1080;

void StartEngine()
{
    static bool const started = [] {
        InitEngine();
        RegisterImagingServices();
        return true;
    }();
    (void)started;
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// TurboJPEG alone: the file read, decoded whole (or, with a target size, at
// the strongest of its 1/2, 1/4, 1/8 reductions still at least that size)
// into BGR bottom-up rows.
PackedDIB* TurboJpegDecode(const std::string& path, int32_t targetWidth = 0, int32_t targetHeight = 0)
{
    std::vector<uint8_t> file;
    if (!ReadWholeFile(path, file))
        return nullptr;
    tjhandle decoder = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    tjDecompressHeader3(decoder, file.data(), file.size(), &width, &height, &subsampling, &colorspace);
    JpegSize const size = ScaledJpegSize({ width, height }, JpegScaleForTarget({ width, height }, targetWidth, targetHeight));
    PackedDIB* dib = nullptr;
    AllocFrameDIB(dib, size.width, size.height, 24);
    if (dib
        && tjDecompress2(decoder, file.data(), file.size(), PackedDIBPixels(dib), size.width,
               int(DIBRowStride(size.width, 24)), size.height, TJPF_BGR, TJFLAG_BOTTOMUP)
            != 0) {
        FreeFrameDIB(dib);
        dib = nullptr;
    }
    tjDestroy(decoder);
    return dib;
}

// TurboJPEG's decode (whole, or reduced for the shown size) followed by the
// scaler to the shown size `shownW` x `shownH`; false when either fails.
bool TurboJpegShown(const std::string& path, bool reduced, int32_t shownW, int32_t shownH)
{
    PackedDIB* decoded = reduced ? TurboJpegDecode(path, shownW, shownH) : TurboJpegDecode(path);
    PackedDIB* shown = nullptr;
    if (decoded)
        AllocFrameDIB(shown, shownW, shownH, 24);
    int const scaled = shown
        ? ScaleDIB24(decoded, PackedDIBPixels(decoded), shown, PackedDIBPixels(shown), 0, 0, shownW, shownH)
        : 0;
    FreeFrameDIB(shown);
    FreeFrameDIB(decoded);
    return scaled != 0;
}

// The photo of the benchmark's argument, its file and its picture project
// (null, with the benchmark marked as failed, when it cannot be had).
struct PhotoProject {
    const Photo& photo;
    std::string path;
    JpegSize size {};
    ProjektInfo* project = nullptr;

    explicit PhotoProject(benchmark::State& state)
        : photo(kPhotos[state.range(0)])
        , path(photo.path)
    {
        StartEngine();
        if (!std::filesystem::exists(path) || !ReadJpegFileSize(path, size)) {
            state.SkipWithError("the photograph is missing: run scripts/setup (package mate-backgrounds)");
            return;
        }
        project = CreatePictureProject(path, nullptr, kPictureQuick);
        if (!project)
            state.SkipWithError("the photograph could not be opened as a picture project");
    }
    PhotoProject(const PhotoProject&) = delete;
    PhotoProject& operator=(const PhotoProject&) = delete;
    ~PhotoProject()
    {
        if (project)
            DeleteProjekt(project);
    }

    // The mean times of both sides and their ratio (baseline / ours).
    void Report(benchmark::State& state, double ours, double baseline, const char* baselineCounter,
        const std::string& ratioText) const
    {
        state.counters["project_ms"] = ours * 1000 / double(state.iterations());
        state.counters[baselineCounter] = baseline * 1000 / double(state.iterations());
        state.counters["ratio"] = baseline / ours;
        state.SetLabel(std::string(photo.name) + ", " + ratioText);
    }
};

void WholePicture(benchmark::State& state)
{
    PhotoProject const p(state);
    if (!p.project)
        return;
    std::string const& path = p.path;
    ProjektInfo* project = p.project;
    // Each side decodes once untimed right before its timed decode: the
    // first of two decodes in a row was found up to twice as slow (memory
    // the other side had just used), whichever side ran first.
    double ours = 0, baseline = 0, oursCpu = 0, baselineCpu = 0;
    for (auto _ : state) {
        FreeFrameDIB(TurboJpegDecode(path));
        double const c0 = bench::ThreadCpuSeconds();
        auto const t0 = Clock::now();
        PackedDIB* dib = TurboJpegDecode(path);
        auto const t1 = Clock::now();
        double const c1 = bench::ThreadCpuSeconds();
        bool const decoded = dib != nullptr;
        FreeFrameDIB(dib);
        FreeProjectPicture(project);
        DecodeProjectPicture(project, 0);
        FreeProjectPicture(project);
        double const c2 = bench::ThreadCpuSeconds();
        auto const t2 = Clock::now();
        PackedDIB* ourWhole = DecodeProjectPicture(project, 0);
        auto const t3 = Clock::now();
        double const c3 = bench::ThreadCpuSeconds();
        if (!decoded || !ourWhole || DIBWidth(ourWhole) != p.size.width) {
            state.SkipWithError("a decode failed");
            break;
        }
        baseline += Seconds(t0, t1);
        ours += Seconds(t2, t3);
        baselineCpu += c1 - c0;
        oursCpu += c3 - c2;
    }
    p.Report(state, ours, baseline, "turbojpeg_ms", "ratio = TurboJPEG time / project time (goal >= 0.9)");
    state.counters["cpu_ratio"] = baselineCpu / oursCpu;
}
BENCHMARK(WholePicture)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(8);

// Beside the baseline (whole decode and scaling) the same TurboJPEG calls
// at the reduction the project path uses: the fastest any path that decodes
// reduced by the decoder's own scaling and then scales can be. Its ratio to
// the baseline ("reduced_limit_ratio") is the ceiling of "ratio": the
// entropy decoding of the whole file is the same at every reduction.
void PictureShownAt1080p(benchmark::State& state)
{
    PhotoProject const p(state);
    if (!p.project)
        return;
    std::string const& path = p.path;
    ProjektInfo* project = p.project;
    win::RECT const frame { 0, 0, kShownWidth, kShownHeight };
    JpegSize const full = p.size;
    int32_t shownW = kShownWidth, shownH = kShownHeight;
    if (int64_t(shownW) * full.height < int64_t(shownH) * full.width)
        shownH = int32_t(double(shownW) / full.width * full.height + 0.5);
    else
        shownW = int32_t(double(shownH) / full.height * full.width + 0.5);
    // Each side runs once untimed right before its timed run, as above.
    double ours = 0, baseline = 0, reduced = 0, oursCpu = 0, baselineCpu = 0;
    for (auto _ : state) {
        TurboJpegShown(path, false, shownW, shownH);
        double const c0 = bench::ThreadCpuSeconds();
        auto const t0 = Clock::now();
        bool const wholeScaled = TurboJpegShown(path, false, shownW, shownH);
        auto const t1 = Clock::now();
        double const c1 = bench::ThreadCpuSeconds();
        TurboJpegShown(path, true, shownW, shownH);
        auto const t1b = Clock::now();
        bool const reducedScaled = TurboJpegShown(path, true, shownW, shownH);
        auto const t2 = Clock::now();
        FreeProjectPicture(project);
        FitProjectPictureToRect(project, 0, &frame, false);
        FreeProjectPicture(project);
        double const c3 = bench::ThreadCpuSeconds();
        auto const t3 = Clock::now();
        PackedDIB* ourShown = FitProjectPictureToRect(project, 0, &frame, false);
        auto const t4 = Clock::now();
        double const c4 = bench::ThreadCpuSeconds();
        if (!wholeScaled || !reducedScaled || !ourShown || DIBWidth(ourShown) != shownW
            || DIBHeight(ourShown) != shownH) {
            state.SkipWithError("a decode failed or the paths made pictures of different sizes");
            break;
        }
        baseline += Seconds(t0, t1);
        reduced += Seconds(t1b, t2);
        ours += Seconds(t3, t4);
        baselineCpu += c1 - c0;
        oursCpu += c4 - c3;
    }
    p.Report(state, ours, baseline, "whole_and_scale_ms",
        "ratio = (whole decode + scaling) / reduced project decode (goal >= 3)");
    state.counters["turbojpeg_reduced_ms"] = reduced * 1000 / double(state.iterations());
    state.counters["reduced_limit_ratio"] = baseline / reduced;
    state.counters["cpu_ratio"] = baselineCpu / oursCpu;
}
BENCHMARK(PictureShownAt1080p)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace
