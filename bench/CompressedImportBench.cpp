// The import of an MP3 into a wave project against ffmpeg decoding the same
// file to nowhere, paired in the same run and timed by the CPU clock: a
// 4-minute 44.1 kHz stereo MP3 (libmp3lame, 192 kbit/s) of a music-like sox
// signal (three tones and some noise). Goal: the import takes at most 1.3
// times ffmpeg's decode (the decoding is the same library; writing the
// project is ours). Counter "ffmpeg/import": above 0.77 meets the goal.

#include "BenchTools.h"
#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "media/import/CompressedAudioImport.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

const std::string& Folder()
{
    static std::string folder = [] {
        std::string dir
            = (std::filesystem::temp_directory_path() / ("vistrel-mp3-bench-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(dir + "/HDP");
        vistrel::bench::RunTool({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", dir + "/music.wav", "synth",
            "240", "sine", "220", "sine", "330", "synth", "240", "pinknoise", "mix", "vol", "0.5" });
        vistrel::bench::RunToolQuietly({ "ffmpeg", "-v", "error", "-y", "-i", dir + "/music.wav", "-c:a",
            "libmp3lame", "-b:a", "192k", dir + "/music.mp3" });
        return dir;
    }();
    return folder;
}

void Mp3ImportVsFfmpegDecode(benchmark::State& state)
{
    std::string const mp3 = Folder() + "/music.mp3";
    vistrel::InitEngine();
    vistrel::Settings().HDDirectory = Folder() + "/HDP/";
    vistrel::bench::Pairs pairs;
    for (auto _ : state) {
        vistrel::ProjektInfo* project = nullptr;
        vistrel::bench::Timing const ours = vistrel::bench::Timed([&] {
            project = vistrel::ImportCompressedAudio(mp3, nullptr, nullptr);
        });
        if (!project) {
            state.SkipWithError("the import failed");
            break;
        }
        state.counters["frames"] = project->length;
        vistrel::DeleteProjekt(project);
        std::filesystem::remove(Folder() + "/HDP/music.HDP");
        vistrel::bench::Timing const baseline = vistrel::bench::Timed([&] {
            vistrel::bench::RunToolQuietly({ "ffmpeg", "-v", "error", "-i", mp3, "-f", "s16le", "-y", "/dev/null" });
        });
        pairs.Add(ours, baseline);
    }
    vistrel::ExitEngine();
    state.counters["import_cpu_s"] = pairs.OursMedian().cpu;
    state.counters["ffmpeg_cpu_s"] = pairs.BaselineMedian().cpu;
    state.counters["ffmpeg/import"] = pairs.CpuRatio();
    state.SetLabel(pairs.Describe());
}

} // namespace

BENCHMARK(Mp3ImportVsFfmpegDecode)->Unit(benchmark::kMillisecond)->Iterations(5);
