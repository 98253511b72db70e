// Decoding JPEG photos through the picture project path beside TurboJPEG
// itself, in one run: whole pictures (the project path reads, probes,
// decodes, makes the thumbnail and checks the memory limit), and pictures
// shown at 1920 x 1080 (the project path decodes reduced by the decoder's own
// scaling; the baseline decodes whole and scales). Each benchmark times both
// paths in turn and prints "ratio" = baseline time / project path time; a
// row whose decode fails, on either side, is reported as an error instead of
// a time.
//
// The photos are made once per run with ImageMagick (plasma, 12 and 8
// megapixels) and written by cjpeg at quality 90, baseline and progressive.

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
#include <malloc.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using Clock = std::chrono::steady_clock;

struct Photo {
    const char* name;
    int width, height;
    bool progressive;
};
constexpr Photo kPhotos[] = {
    { "12mp-baseline", 4000, 3000, false },
    { "12mp-progressive", 4000, 3000, true },
    { "8mp-baseline", 3264, 2448, false },
};
constexpr int32_t kShownWidth = 1920, kShownHeight = 1080;

std::filesystem::path PhotoFolder()
{
    static std::filesystem::path folder = [] {
        std::filesystem::path f = std::filesystem::temp_directory_path() / "vistrel-picture-bench";
        std::filesystem::create_directories(f);
        InitEngine();
        RegisterImagingServices();
        // Large blocks come from the heap and are used again once freed, for
        // every photo size alike. With glibc's moving mmap threshold an 8 MP
        // picture (24 MB) was reused warm while a 12 MP one (36 MB, above the
        // threshold's ceiling) came fresh from the kernel on every decode, so
        // rows of different sizes paid page faults on different sides.
        mallopt(M_MMAP_THRESHOLD, 256 << 20);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        return f;
    }();
    return folder;
}

std::string PhotoPath(const Photo& photo)
{
    std::filesystem::path const jpg = PhotoFolder() / (std::string(photo.name) + ".jpg");
    if (!std::filesystem::exists(jpg)) {
        std::string const ppm = (PhotoFolder() / (std::string(photo.name) + ".ppm")).string();
        std::string const size = std::to_string(photo.width) + "x" + std::to_string(photo.height);
        bench::RunTool({ "convert", "-size", size, "-seed", "11", "plasma:", "-blur", "0x1", ppm });
        std::vector<std::string> args { "cjpeg", "-quality", "90" };
        if (photo.progressive)
            args.push_back("-progressive");
        args.insert(args.end(), { "-outfile", jpg.string(), ppm });
        bench::RunTool(args);
        std::filesystem::remove(ppm);
    }
    return jpg.string();
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// TurboJPEG alone: the file read, decoded whole into BGR bottom-up rows.
PackedDIB* TurboJpegWhole(const std::string& path)
{
    std::vector<uint8_t> file;
    if (!ReadWholeFile(path, file))
        return nullptr;
    tjhandle decoder = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    tjDecompressHeader3(decoder, file.data(), file.size(), &width, &height, &subsampling, &colorspace);
    PackedDIB* dib = nullptr;
    AllocFrameDIB(dib, width, height, 24);
    if (dib
        && tjDecompress2(decoder, file.data(), file.size(), PackedDIBPixels(dib), width, int(DIBRowStride(width, 24)),
               height, TJPF_BGR, TJFLAG_BOTTOMUP)
            != 0) {
        FreeFrameDIB(dib);
        dib = nullptr;
    }
    tjDestroy(decoder);
    return dib;
}

// The photo of the benchmark's argument, its file and its picture project
// (null, with the benchmark marked as failed, when it cannot be had).
struct PhotoProject {
    const Photo& photo;
    std::string path;
    ProjektInfo* project;

    explicit PhotoProject(benchmark::State& state)
        : photo(kPhotos[state.range(0)])
        , path(PhotoPath(photo))
        , project(CreatePictureProject(path, nullptr, kPictureQuick))
    {
        if (!project)
            state.SkipWithError("the photo could not be made or opened");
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
    double ours = 0, baseline = 0;
    for (auto _ : state) {
        auto const t0 = Clock::now();
        PackedDIB* dib = TurboJpegWhole(path);
        auto const t1 = Clock::now();
        bool const decoded = dib != nullptr;
        FreeFrameDIB(dib);
        FreeProjectPicture(project);
        auto const t2 = Clock::now();
        PackedDIB* ourWhole = DecodeProjectPicture(project, 0);
        auto const t3 = Clock::now();
        if (!decoded || !ourWhole || DIBWidth(ourWhole) != p.photo.width) {
            state.SkipWithError("a decode failed");
            break;
        }
        baseline += Seconds(t0, t1);
        ours += Seconds(t2, t3);
    }
    p.Report(state, ours, baseline, "turbojpeg_ms", "ratio = TurboJPEG time / project time (goal >= 0.9)");
}
BENCHMARK(WholePicture)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(8);

void PictureShownAt1080p(benchmark::State& state)
{
    PhotoProject const p(state);
    if (!p.project)
        return;
    std::string const& path = p.path;
    ProjektInfo* project = p.project;
    win::RECT const frame { 0, 0, kShownWidth, kShownHeight };
    double ours = 0, baseline = 0;
    for (auto _ : state) {
        auto const t0 = Clock::now();
        PackedDIB* whole = TurboJpegWhole(path);
        int32_t const w = DIBWidth(whole), h = DIBHeight(whole);
        int32_t shownW = kShownWidth, shownH = kShownHeight;
        if (int64_t(shownW) * h < int64_t(shownH) * w)
            shownH = int32_t(double(shownW) / w * h + 0.5);
        else
            shownW = int32_t(double(shownH) / h * w + 0.5);
        PackedDIB* shown = nullptr;
        if (whole)
            AllocFrameDIB(shown, shownW, shownH, 24);
        int const scaled = shown
            ? ScaleDIB24(whole, PackedDIBPixels(whole), shown, PackedDIBPixels(shown), 0, 0, shownW, shownH)
            : 0;
        auto const t1 = Clock::now();
        FreeFrameDIB(shown);
        FreeFrameDIB(whole);
        FreeProjectPicture(project);
        auto const t2 = Clock::now();
        PackedDIB* ourShown = FitProjectPictureToRect(project, 0, &frame, false);
        auto const t3 = Clock::now();
        if (!scaled || !ourShown || DIBWidth(ourShown) != shownW || DIBHeight(ourShown) != shownH) {
            state.SkipWithError("a decode failed or the two paths made pictures of different sizes");
            break;
        }
        baseline += Seconds(t0, t1);
        ours += Seconds(t2, t3);
    }
    p.Report(state, ours, baseline, "whole_and_scale_ms",
        "ratio = (whole decode + scaling) / reduced project decode (goal >= 3)");
}
BENCHMARK(PictureShownAt1080p)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace
