// The export loop's own cost: a 10-second 1920 x 1080 slideshow (two photos,
// each panned and zoomed, fading into each other for one second, with a
// stereo sound), made in the running program by dropping the files on the
// arranger view, exported through the program's export driver as a bitmap
// series, and mixed offline to a WAVE file. In the same run the renderer
// alone composes the same frames (the export-rendering flag set, the
// decoded pictures freed first, as the driver does), the two taking turns
// (A, B, A, B).
//
// Printed per frame: the export's composition and loop (its time less the
// writer's), the frame writing, the mix, and the renderer alone; the ratio
// of the renderer's time to the export's without the writer. Goal: the
// export loop adds at most 10 % to the renderer's own time (ratio >= 0.91).

#include "BenchProgram.h"
#include "BenchTools.h"
#include "audio/Mixdown.h"
#include "editing/ArrangementQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "imaging/PictureProjects.h"
#include "media/export/BMPSeriesExport.h"
#include "media/export/ExportDriver.h"
#include "media/export/VideoExportJob.h"
#include "video/FrameRenderer.h"
#include "video/GraphicBuffers.h"
#include "video/RenderServices.h"
#include "video/VideoFields.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
namespace fs = std::filesystem;

constexpr int kSeconds = 10;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPairs = 3;

// The time the bitmap-series writer spends, by wall clock and by the
// thread's CPU clock, summed over the frames.
bench::Timing s_writerTime;

// The bitmap-series writer with a stop-watch around its frame and sound
// calls; everything else is passed on unchanged.
class TimedSeriesWriter final : public VideoExport {
public:
    TimedSeriesWriter()
        : m_inner(CreateBitmapSeriesExporter())
    {
    }
    win::HRESULT Configure(void* c, int32_t s, int32_t silent, int32_t flags, ExportSettingsBlob* b) override
    {
        return m_inner->Configure(c, s, silent, flags, b);
    }
    win::HRESULT SetAudioFormat(const WAVEFORMATEX* f, int32_t r) override { return m_inner->SetAudioFormat(f, r); }
    win::HRESULT GetFormats(ExportVideoInfo* i, void* a, ExportSettingsBlob* b) override
    {
        return m_inner->GetFormats(i, a, b);
    }
    win::HRESULT Open(const char* n, const win::BITMAPINFOHEADER* h, int64_t s, const WAVEFORMATEX* a,
        int32_t p) override
    {
        return m_inner->Open(n, h, s, a, p);
    }
    win::HRESULT Close() override { return m_inner->Close(); }
    win::HRESULT WriteVideoFrame(int32_t f, int64_t t, const PackedDIB* frame, int32_t* bytes) override
    {
        win::HRESULT result = 0;
        Add(bench::Timed([&] { result = m_inner->WriteVideoFrame(f, t, frame, bytes); }));
        return result;
    }
    win::HRESULT WriteAudio(int32_t f, int64_t p, const int16_t* s, int32_t n, int32_t* bytes) override
    {
        win::HRESULT result = 0;
        Add(bench::Timed([&] { result = m_inner->WriteAudio(f, p, s, n, bytes); }));
        return result;
    }
    win::HRESULT Reserved10(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) override
    {
        return m_inner->Reserved10(a, b, c, d, e, f);
    }
    win::HRESULT ShowResult() override { return win::S_OK; }

private:
    ~TimedSeriesWriter() override { m_inner->Release(); }
    static void Add(bench::Timing t)
    {
        s_writerTime.wall += t.wall;
        s_writerTime.cpu += t.cpu;
    }
    IOVVideoExport* m_inner;
};

IOVVideoExport* CreateTimedSeriesWriter() { return new TimedSeriesWriter; }

// The settings the bitmap-series dialog would be confirmed with.
bool Settings1080(ProjektInfo*, ExportVideoInfo* info)
{
    *info = ExportVideoInfo {};
    info->descriptor = 32;
    info->frameRect = { 0, 0, kWidth, kHeight };
    info->framesPerSecond = 25.0;
    info->frameMode = kFrameModeWhole;
    info->outputFlags = 4; // a series of pictures has no sound
    return true;
}

bool BuildSlideshow(ProjektInfo* project, const std::vector<std::string>& photos, const std::string& sound)
{
    if (!bench::DropOnArranger(project, photos) || !bench::DropOnArranger(project, { sound }))
        return false;
    int32_t const rate = project->rate;
    bench::SetLengthsAndCrossFades(project, rate * (kSeconds + 1) / 2, rate);
    std::vector<PlayListEntry*> const pictures = bench::PictureObjects(project);
    if (pictures.size() != 2)
        return false;
    // Width and height curves zoom; a zoom curve would hold the picture
    // centred.
    bench::DrawLineCurve(pictures[0], kParamWidth, 0, 3000);
    bench::DrawLineCurve(pictures[0], kParamHeight, 0, 3000);
    bench::DrawLineCurve(pictures[0], kParamXPos, -20000, 20000);
    bench::DrawLineCurve(pictures[0], kParamYPos, -8000, 8000);
    bench::DrawLineCurve(pictures[1], kParamWidth, 3000, 0);
    bench::DrawLineCurve(pictures[1], kParamHeight, 3000, 0);
    bench::DrawLineCurve(pictures[1], kParamXPos, 20000, -20000);
    bench::DrawLineCurve(pictures[1], kParamYPos, 8000, -8000);
    return true;
}

void ExportLoopAgainstRenderer(benchmark::State& state)
{
    fs::path const folder = fs::path(bench::BenchDataFolder()) / "loop";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::vector<std::string> const photos { (folder / "one.jpg").string(), (folder / "two.jpg").string() };
    std::string const sound = (folder / "sound.wav").string();
    if (!bench::RunTool({ "convert", "/usr/share/backgrounds/mate/nature/Garden.jpg", "-resize", "7000000@",
            photos[0] })
        || !bench::RunTool({ "convert", "/usr/share/backgrounds/mate/nature/Storm.jpg", "-resize", "7000000@",
            photos[1] })
        || !bench::RunTool({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", sound, "synth",
            std::to_string(kSeconds), "pluck", "220", "pluck", "330", "vol", "0.4" })) {
        state.SkipWithError("the photos or the sound could not be made (mate-backgrounds, ImageMagick, sox)");
        return;
    }
    std::string failure;
    for (auto _ : state) {
        bool const looked = bench::RunProgramForBench([&](ProjektInfo* project) {
            if (!BuildSlideshow(project, photos, sound)) {
                failure = "the slideshow could not be made in the program";
                return;
            }
            RegisterBitmapSeriesSettingsDialog(&Settings1080);
            int32_t const end = GetArrangementEnd(project);
            int const frames = int(int64_t(end) * 25 / project->rate);
            fs::path const series = folder / "series";
            bench::Pairs loop;
            bench::Timing writer, mix;
            CGraphicBuffers buffers;
            buffers.Resize(kWidth, kHeight);
            for (int p = 0; p < kPairs && failure.empty(); ++p) {
                bench::Timing exported, rendered;
                auto runExport = [&] {
                    fs::remove_all(series);
                    fs::create_directories(series);
                    std::vector<char> name(kExportFileNameBytes, '\0');
                    std::string const base = (series / "frame").string();
                    std::strncpy(name.data(), base.c_str(), name.size() - 1);
                    s_writerTime = {};
                    exported = bench::Timed([&] {
                        if (ExportSlideshow(project, &CreateTimedSeriesWriter, 185, ".bmp", ".bmp", 0, 0, nullptr,
                                nullptr, name.data(), 1, 0, nullptr)
                            != win::S_OK)
                            failure = "the bitmap-series export failed";
                    });
                    writer = s_writerTime;
                    exported.wall -= writer.wall;
                    exported.cpu -= writer.cpu;
                };
                auto runRenderer = [&] {
                    rendered = bench::Timed([&] {
                        FreeDecodedPictures();
                        SetExportRendering(true);
                        for (int f = 0; f < frames; ++f) {
                            int32_t const time = int32_t(int64_t(f) * project->rate / 25);
                            benchmark::DoNotOptimize(ComposeFrame(
                                project, time, nullptr, { 0, 0, kWidth, kHeight }, buffers.Buffers(), nullptr));
                        }
                        SetExportRendering(false);
                    });
                };
                if (p % 2 == 0)
                    runExport(), runRenderer();
                else
                    runRenderer(), runExport();
                loop.Add(exported, rendered);
                mix = bench::Timed([&] {
                    if (!MixdownProjektToWave(project, (folder / "mix.wav").string(), end, false, -1))
                        failure = "the offline mix failed";
                });
            }
            RegisterBitmapSeriesSettingsDialog(nullptr);
            if (!failure.empty())
                return;
            size_t files = 0;
            for (auto const& entry : fs::directory_iterator(series))
                files += entry.path().extension() == ".bmp";
            if (files != size_t(frames))
                std::printf("warning: %zu files for %d frames\n", files, frames);
            bench::Timing const o = loop.OursMedian(), r = loop.BaselineMedian();
            double const ms = 1000.0 / frames;
            std::printf("\n%d frames of %dx%d (%.2f s of slideshow)\n"
                        "  export, composition and loop: %6.2f ms/frame (cpu %6.2f)\n"
                        "  frame writing (bitmap files): %6.2f ms/frame (cpu %6.2f), last export\n"
                        "  offline mix to WAVE:          %6.3f ms/frame (cpu %6.3f), last mix\n"
                        "  renderer alone:               %6.2f ms/frame (cpu %6.2f)\n"
                        "  renderer / export without the writer: %s (goal >= 0.91: the loop adds <= 10 %%)\n",
                frames, kWidth, kHeight, double(end) / project->rate, o.wall * ms, o.cpu * ms, writer.wall * ms,
                writer.cpu * ms, mix.wall * ms, mix.cpu * ms, r.wall * ms, r.cpu * ms, loop.Describe().c_str());
            state.counters["loop_wall_ratio"] = loop.WallRatio();
            state.counters["loop_cpu_ratio"] = loop.CpuRatio();
            fs::remove_all(series);
        });
        if (!looked)
            failure = "the program did not start";
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
    }
}
BENCHMARK(ExportLoopAgainstRenderer)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
