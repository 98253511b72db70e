// Transitions through the frame renderer: a real slideshow of two panning
// photos (2400 x 1800 picture files, loaded and placed as a drop does) with
// a one-second transition between them, applied as the transition menu does
// for each built-in kind (the cross-fade and through-black of the objects'
// fades, each shipped plug-in and an alpha-matte video), rendered at
// 1920 x 1080 at every frame of the transition. Each frame of the kind is
// paired in the same run with the same frame of the plain cross-fade (a
// second slideshow) and with a memcpy of the frame, the order turning every
// frame; wall and CPU clock of each are kept. Goal: every built-in kind at
// least 150 frames per second on one core (by the thread's CPU clock).

#include "BenchTools.h"
#include "FrameBenchStage.h"
#include "editing/PlaceSources.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/RubberCurves.h"
#include "engine/samples/SampleInfo.h"
#include "engine/wave/MediaOpen.h"
#include "video/FrameRenderer.h"
#include "video/GraphicBuffers.h"
#include "video/VideoFields.h"
#include "video/transitions/ShippedTransitions.h"
#include "video/transitions/TransitionInfo.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
namespace fs = std::filesystem;

constexpr int32_t kRate = 44100;
constexpr int32_t kFrame = 1764; // 25 frames per second
constexpr int kFrames = 25;
constexpr int kRounds = 8;

struct Kind {
    const char* label;
    int32_t kind; ///< built-in kind, or 5/6 with a file
    const char* file;
};

const Kind kKinds[] = {
    { "cross-fade", kTransitionCrossfade, nullptr },
    { "through black", kTransitionThroughBlack, nullptr },
    { "Wipe from Left.vfx", kTransitionPlugIn, "Wipe from Left.vfx" },
    { "Wipe from Top.vfx", kTransitionPlugIn, "Wipe from Top.vfx" },
    { "Iris.avi (matte)", kTransitionMatte, "Iris.avi" },
};

void LineCurve(PlayListEntry* object, int key, int32_t from, int32_t to)
{
    RubberCurve* curve = FindRubberCurve(object, key, true);
    AppendRubberPoint(curve, object->sourceStart, from, 0, 0.0);
    AppendRubberPoint(curve, object->sourceStart + (object->end - object->start), to, 0, 1.0);
    object->curveSwitches.SetBit(key);
}

// The program's state of one benchmark: two slideshows of the same two
// photos, one for the kind under test, one keeping the plain cross-fade.
struct Stage {
    Stage()
        : stage("transition")
        , dir(stage.dir)
    {
        Settings().SlideDirectory = (dir / "Plugins").string() + "/";
        fs::create_directories(dir / "Plugins");
        for (const Kind& k : kKinds)
            if (k.file)
                fs::copy_file(ShippedTransitionsRoot() / k.file, dir / "Plugins" / k.file,
                    fs::copy_options::skip_existing);
        for (int i = 0; i < 2; ++i) {
            photos[i] = (dir / ("photo" + std::to_string(i) + ".png")).string();
            bench::BenchPhoto(i + 1).save(QString::fromStdString(photos[i]));
        }
        tested = NewShow("Tested.DSQ", testedA);
        plain = NewShow("Plain.DSQ", plainA);
        Apply(plainA, kKinds[0]);
        buffers.Resize(1920, 1080);
        plainBuffers.Resize(1920, 1080);
    }
    ~Stage()
    {
        DeleteProjekt(tested);
        DeleteProjekt(plain);
    }

    // Photo A from 0 to 5 s panning right, photo B from 5 s to 10 s panning
    // left (the transition moves B onto A's last second).
    ProjektInfo* NewShow(const char* name, PlayListEntry*& first)
    {
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.name = name;
        info.tracks = 2;
        ProjektInfo* show = CreateProjekt(&info, 0);
        show->tempo = 120.0;
        PlayListEntry* objects[2] = {};
        for (int i = 0; i < 2; ++i) {
            ProjektInfo* source = LoadMediaFile(photos[i], show, false, 0);
            objects[i] = InsertProjektAt(source, photos[i].c_str(), 0, i * 5 * kRate, show, 0, 0, 0);
            objects[i]->end = objects[i]->displayEnd = (i + 1) * 5 * kRate;
            objects[i]->sourceEnd = objects[i]->sourceStart + 5 * kRate;
        }
        LineCurve(objects[0], kParamXPos, -24000, 24000);
        LineCurve(objects[1], kParamXPos, 24000, -24000);
        first = objects[0];
        return show;
    }

    static bool Apply(PlayListEntry* a, const Kind& k)
    {
        CTransitionInfo info;
        std::string const path = k.file ? Settings().SlideDirectory + k.file : std::string();
        return info.SetKind(k.kind, path) && info.ApplyToObject(a, kRate, false);
    }

    // Before the stage: they outlive the engine, as they came before it.
    CGraphicBuffers buffers;
    CGraphicBuffers plainBuffers;
    bench::FrameBenchStage stage;
    fs::path const dir;
    std::string photos[2];
    ProjektInfo* tested = nullptr;
    ProjektInfo* plain = nullptr;
    PlayListEntry* testedA = nullptr;
    PlayListEntry* plainA = nullptr;
};

void RenderTransition(benchmark::State& state)
{
    // The program's state for this benchmark alone (other benchmarks make
    // and end the engine state of their own).
    Stage s;
    const Kind& k = kKinds[state.range(0)];
    state.SetLabel(k.label);
    if (!Stage::Apply(s.testedA, k)) {
        state.SkipWithError("the transition could not be applied");
        return;
    }
    int32_t const start = s.testedA->end - kRate;
    int32_t const plainStart = s.plainA->end - kRate;
    size_t const frameBytes = size_t(s.buffers.Buffers().bufferSize);
    std::vector<uint8_t> copy(frameBytes);
    bench::Pairs withPlain, withCopy;
    int64_t n = 0;
    for (auto _ : state) {
        int32_t const f = int32_t(n % kFrames);
        auto ours = [&] { benchmark::DoNotOptimize(bench::RenderFullHdFrame(s.tested, start + f * kFrame, s.buffers)); };
        auto crossfade = [&] {
            benchmark::DoNotOptimize(bench::RenderFullHdFrame(s.plain, plainStart + f * kFrame, s.plainBuffers));
        };
        auto memcpyFrame = [&] {
            std::memcpy(copy.data(), s.buffers.Buffers().frame, frameBytes);
            benchmark::ClobberMemory();
        };
        bench::Timing a, b, c;
        if (n % 2 == 0) {
            a = bench::Timed(ours), b = bench::Timed(crossfade), c = bench::Timed(memcpyFrame);
        } else {
            c = bench::Timed(memcpyFrame), b = bench::Timed(crossfade), a = bench::Timed(ours);
        }
        withPlain.Add(a, b);
        withCopy.Add(a, c);
        state.SetIterationTime(a.wall);
        ++n;
    }
    bench::Timing const mine = withPlain.OursMedian();
    state.counters["fps_cpu"] = 1 / mine.cpu;
    state.counters["fps_wall"] = 1 / mine.wall;
    state.counters["crossfade_over_ours_cpu"] = withPlain.CpuRatio();
    state.counters["memcpy_over_ours_cpu"] = withCopy.CpuRatio();
    std::printf("\n%-20s %4.0f frames/s by CPU clock, %4.0f by wall clock (goal >= 150 on one core)\n"
                "  plain cross-fade time / this time: %s\n  memcpy time / this time: %s\n",
        k.label, 1 / mine.cpu, 1 / mine.wall, withPlain.Describe().c_str(), withCopy.Describe().c_str());
}
BENCHMARK(RenderTransition)
    ->DenseRange(0, int(std::size(kKinds)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kFrames * kRounds)
    ->UseManualTime();

} // namespace
