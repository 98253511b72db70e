// The spectral editor's drawable filter (precision filter bank, overlap
// kind 7, N = 4096) as a band-pass 300 Hz - 3 kHz over 60 s of 16-bit
// stereo music-like sound (pink noise, a chord of sines and a sweep), in
// place on a wave project opened on a copy of the file, beside
// `sox in.wav out.wav sinc 300-3000` (a linear-phase band-pass of the same
// band) on the same file, in pairs, by the CPU clock. Goals: at least 50x
// real time on one core, and at most 3x sox's time.

#include "BenchTools.h"
#include "Dsp/spectral/SpectralEditSettings.h"
#include "Dsp/spectral/SpectralEditorRun.h"
#include "editing/EditingServices.h"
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

constexpr double kSeconds = 60.0;

struct Files {
    std::string folder, input, out;
    Files()
    {
        folder = (std::filesystem::temp_directory_path() / ("vistrel-spectral-bench-" + std::to_string(getpid())))
                     .string();
        std::filesystem::create_directories(folder);
        input = folder + "/music.wav";
        out = folder + "/sox.wav";
        bench::RunToolQuietly({ "sox", "-D", "-n", "-b", "16", "-c", "2", "-r", "44100", input, "synth", "60",
            "pinknoise", "sine", "220", "sine", "277", "sine", "330", "sine", "100-8000", "gain", "-12" });
    }
    ~Files() { std::filesystem::remove_all(folder); }
};

const Files& TheFiles()
{
    static Files files;
    return files;
}

// The band-pass drawn as the gain curve: 1 from 300 Hz to 3 kHz, else 0.
void BandPassCurve()
{
    ApplySpectralDefaults(kSpectralDrawableFilter);
    SpectralEditSettings& s = SpectralEditor().settings;
    s.Resolution = 4096;
    s.Filter_Precision = 7;
    ResizeSpectralCurves();
    SpectralCurveSet& set = CurveSet(1);
    for (int32_t b = 0; b < s.Resolution / 2; ++b) {
        double const hz = b * 44100.0 / s.Resolution;
        set.gain[size_t(b)] = hz >= 300.0 && hz <= 3000.0 ? 1.0f : 0.0f;
    }
}

void SpectralFilterVsSox(benchmark::State& state)
{
    const Files& files = TheFiles();
    InitEngine();
    RegisterEditingServices();
    Settings().HDDirectory = files.folder + "/";
    BandPassCurve();
    bench::Pairs pairs;
    int round = 0;
    for (auto _ : state) {
        std::string const copy = files.folder + "/work" + std::to_string(round++) + ".wav";
        std::filesystem::copy_file(files.input, copy, std::filesystem::copy_options::overwrite_existing);
        ProjektInfo* project = OpenProjektFile(copy, 1, kOpenWaveFile, win::MMIO_READWRITE);
        if (!project) {
            state.SkipWithError("cannot open the wave project");
            break;
        }
        bench::Timing const ours
            = bench::Timed([&] { ApplySpectralEditorToRange(project, 0, project->length); });
        DeleteProjekt(project);
        bench::Timing const sox
            = bench::Timed([&] { bench::RunToolQuietly({ "sox", files.input, files.out, "sinc", "300-3000" }); });
        pairs.Add(ours, sox);
        state.SetIterationTime(ours.wall);
    }
    FreeSpectralBuffers();
    ExitEngine();
    double const realTime = kSeconds / std::max(pairs.OursMedian().cpu, 1e-9);
    double const ratio = pairs.CpuRatio();
    state.counters["x_real_time"] = realTime;
    state.counters["sox_over_ours"] = ratio;
    std::printf("spectral filter (kind 7, N 4096) vs sox sinc 300-3000: %.0fx real time by CPU; %s\n", realTime,
        pairs.Describe().c_str());
    bench::TableRow("spectral filter", "x real time (CPU)", bench::Text("%.0f", realTime), ">= 50", realTime >= 50.0);
    bench::TableRow("spectral filter", "sox time / ours (CPU)", bench::Text("%.2f", ratio), ">= 0.33",
        ratio >= 1.0 / 3.0);
}
BENCHMARK(SpectralFilterVsSox)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
