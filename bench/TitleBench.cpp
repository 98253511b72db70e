// Titles over a slideshow frame: a three-line title with outline and shadow
// (a title preset written by the program's preset writer, loaded into a
// title object as inserting the file does and rendered for a 1920 x 1080
// frame) over a photo, rendered by the frame renderer at every frame of the
// five-second title; each frame paired in the same run with the same frame
// of the slideshow without the title (a second slideshow), the order turning
// every frame; wall and CPU clock of each kept. Once still (the title is
// rendered once, composed per frame) and once rolling upwards. Goals: a
// still title costs at most 20 % more than the frame without it; a moving
// title at least 150 frames per second on one core (CPU clock).

#include "BenchTitle.h"
#include "BenchTools.h"
#include "FrameBenchStage.h"
#include "editing/PlaceSources.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/wave/MediaOpen.h"
#include "video/FrameRenderer.h"
#include "video/GraphicBuffers.h"
#include "video/Titles.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace vistrel;
namespace fs = std::filesystem;

constexpr int32_t kRate = 44100;
constexpr int32_t kFrame = 1764; // 25 frames per second
constexpr int kFrames = 125; // five seconds

struct Stage {
    Stage()
        : stage("title")
        , dir(stage.dir)
    {
        photo = (dir / "photo.png").string();
        bench::BenchPhoto(1).save(QString::fromStdString(photo));
        plain = NewShow("Plain.DSQ");
        still = NewShow("Still.DSQ");
        rolling = NewShow("Rolling.DSQ");
        bench::PlaceBenchTitle(still, bench::WriteBenchTitlePreset(dir / "still.tpt", 0), 2, 5 * kRate);
        bench::PlaceBenchTitle(rolling, bench::WriteBenchTitlePreset(dir / "rolling.tpt", 32), 2, 5 * kRate);
        RerenderTitles(1920, 1080);
        buffers.Resize(1920, 1080);
        plainBuffers.Resize(1920, 1080);
    }
    ~Stage()
    {
        for (ProjektInfo* show : { plain, still, rolling })
            DeleteProjekt(show);
    }

    ProjektInfo* NewShow(const char* name)
    {
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.name = name;
        info.tracks = 3;
        ProjektInfo* show = CreateProjekt(&info, 0);
        show->tempo = 120.0;
        ProjektInfo* source = LoadMediaFile(photo, show, false, 0);
        PlayListEntry* picture = InsertProjektAt(source, photo.c_str(), 0, 0, show, 0, 0, 0);
        picture->end = picture->displayEnd = 5 * kRate;
        picture->sourceEnd = picture->sourceStart + 5 * kRate;
        return show;
    }

    // Before the stage: they outlive the engine, as they came before it.
    CGraphicBuffers buffers;
    CGraphicBuffers plainBuffers;
    bench::FrameBenchStage stage;
    fs::path const dir;
    std::string photo;
    ProjektInfo* plain = nullptr;
    ProjektInfo* still = nullptr;
    ProjektInfo* rolling = nullptr;
};

void RenderTitleOverFrame(benchmark::State& state)
{
    // The program's state for this benchmark alone (other benchmarks make
    // and end the engine state of their own).
    Stage s;
    bool const moving = state.range(0) != 0;
    ProjektInfo* show = moving ? s.rolling : s.still;
    state.SetLabel(moving ? "rolling title" : "still title");
    bench::Pairs pairs;
    int64_t n = 0;
    uint64_t firstSum = 0;
    bool changed = false;
    for (auto _ : state) {
        int32_t const time = int32_t(n % kFrames) * kFrame;
        auto titled = [&] { benchmark::DoNotOptimize(bench::RenderFullHdFrame(show, time, s.buffers)); };
        auto bare = [&] { benchmark::DoNotOptimize(bench::RenderFullHdFrame(s.plain, time, s.plainBuffers)); };
        bench::Timing a, b;
        if (n % 2 == 0)
            a = bench::Timed(titled), b = bench::Timed(bare);
        else
            b = bench::Timed(bare), a = bench::Timed(titled);
        pairs.Add(a, b);
        state.SetIterationTime(a.wall);
        // The title must show: the titled frame differs from the bare one,
        // and a rolling title differs from frame to frame.
        uint64_t sum = 0;
        const uint8_t* px = PackedDIBPixels(s.buffers.Buffers().frame);
        const uint8_t* bp = PackedDIBPixels(s.plainBuffers.Buffers().frame);
        size_t const bytes = size_t(s.buffers.Buffers().bufferSize) - 64;
        bool differs = false;
        for (size_t i = 0; i < bytes; i += 997) {
            sum = sum * 31 + px[i];
            differs = differs || px[i] != bp[i];
        }
        if (n == 0)
            firstSum = sum;
        changed = changed || sum != firstSum;
        if (n == kFrames / 2 && !differs) {
            state.SkipWithError("the title does not show in the frame");
            return;
        }
        ++n;
    }
    if (moving && !changed) {
        state.SkipWithError("the rolling title does not move");
        return;
    }
    bench::Timing const mine = pairs.OursMedian(), base = pairs.BaselineMedian();
    state.counters["fps_cpu"] = 1 / mine.cpu;
    state.counters["extra_cost_cpu_percent"] = (mine.cpu / base.cpu - 1) * 100;
    state.counters["bare_over_titled_cpu"] = pairs.CpuRatio();
    std::printf("\n%s: %.0f frames/s by CPU clock, %.0f by wall clock; the frame without the title %.0f frames/s\n"
                "  the title costs %+.1f %% by CPU clock (goal: still <= 20 %%, moving >= 150 frames/s)\n"
                "  frame without title time / with title time: %s\n",
        moving ? "rolling title" : "still title", 1 / mine.cpu, 1 / mine.wall, 1 / base.cpu,
        (mine.cpu / base.cpu - 1) * 100, pairs.Describe().c_str());
}
BENCHMARK(RenderTitleOverFrame)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2 * kFrames)
    ->UseManualTime();

} // namespace
