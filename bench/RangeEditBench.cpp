// Range edits of a 10-minute 44.1 kHz 16-bit stereo HD wave project, each
// paired with sox doing the whole job on the same file: Delete of
// [60 s, 120 s) against "trim 0 =60 =120", Extract of the same against
// "trim 60 =120", and a paste of a 60-second clipboard at 30 s (against the
// splice of sox's delete job, the nearest whole job it has). Timed by the
// CPU clock, ours in process (the track file moved in place), sox as a
// child. Goal: each edit within 2x of sox's job (ratio sox / ours >= 0.5).

#include "BenchTools.h"
#include "editing/ClipboardProjekts.h"
#include "editing/EditingServices.h"
#include "editing/RangeClipboardCommands.h"
#include "editing/RangeCommands.h"
#include "editing/Rud4Doc.h"
#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/wave/SoundImport.h"
#include "platform/win/Mmio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

using namespace vistrel;

constexpr int32_t kRate = 44100;

struct Files {
    std::string folder, input, copy, out;
    Files()
    {
        folder = (std::filesystem::temp_directory_path() / ("vistrel-range-bench-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder);
        input = folder + "/in.wav";
        out = folder + "/out.wav";
        bench::RunToolQuietly({ "sox", "-D", "-n", "-b", "16", "-c", "2", "-r", "44100", input, "synth", "600",
            "sine", "440", "vol", "0.5" });
    }
    ~Files() { std::filesystem::remove_all(folder); }
};

const Files& TheFiles()
{
    static Files files;
    return files;
}

// A fresh HD project on a copy of the input file.
ProjektInfo* OpenCopy(const Files& files, int round)
{
    const std::string path = files.folder + "/work" + std::to_string(round) + ".wav";
    std::filesystem::copy_file(files.input, path, std::filesystem::copy_options::overwrite_existing);
    return OpenProjektFile(path, 1, kOpenWaveFile, win::MMIO_READWRITE);
}

void CloseAll()
{
    for (int32_t kind : { kProjektWave, kProjektSlideshow })
        if (ProjektInfo* clip = GetClipboardProjekt(kind))
            CloseProjekt(clip);
    while (ListNode* n = FirstNode(&Engine()->waveProjekts))
        DeleteProjekt(AsProjekt(n));
}

void RangeEditsVsSox(benchmark::State& state)
{
    const Files& files = TheFiles();
    InitEngine();
    RegisterEditingServices();
    Settings().HDDirectory = files.folder + "/";
    bench::Pairs pairs[3];
    int round = 0;
    for (auto _ : state) {
        for (int job = 0; job < 3; ++job) {
            ProjektInfo* project = OpenCopy(files, round);
            if (!project) {
                state.SkipWithError("cannot open the wave project");
                break;
            }
            bench::Timing ours;
            if (job == 2) {
                project->markedRange.start = 60 * kRate;
                project->markedRange.end = 120 * kRate;
                CopyRange(project);
                project->markedRange.start = project->markedRange.end = 30 * kRate;
                ours = bench::Timed([&] { PasteRange(project, 1); });
            } else {
                project->markedRange.start = 60 * kRate;
                project->markedRange.end = 120 * kRate;
                ours = bench::Timed([&] {
                    if (job == 0)
                        DeleteRange(project, kDeletingRangeText);
                    else
                        ExtractRange(project);
                });
            }
            CloseAll();
            const bench::Timing sox = bench::Timed([&] {
                if (job == 1)
                    bench::RunToolQuietly({ "sox", files.input, files.out, "trim", "60", "=120" });
                else
                    bench::RunToolQuietly({ "sox", files.input, files.out, "trim", "0", "=60", "=120" });
            });
            pairs[job].Add(ours, sox);
        }
        ++round;
    }
    ExitEngine();
    state.counters["delete"] = pairs[0].CpuRatio();
    state.counters["extract"] = pairs[1].CpuRatio();
    state.counters["paste"] = pairs[2].CpuRatio();
    std::printf("range edits vs sox, sox time / our time (goal 0.5):\n  delete: %s\n  extract: %s\n  paste: %s\n",
        pairs[0].Describe().c_str(), pairs[1].Describe().c_str(), pairs[2].Describe().c_str());
}
BENCHMARK(RangeEditsVsSox)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
