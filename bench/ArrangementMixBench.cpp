// Offline mixdown of an arrangement, side by side in one run with sox:
//   mixer   eight stereo 16-bit tracks of 60 s (sox-made noise and tones, one
//           object per track, track volumes and pans set, effects off) mixed
//           by the arrangement mixer into one stereo buffer, block by block;
//   sox -m  the same eight WAVE files mixed by sox into its null output.
// Throughput is track-seconds mixed per second of wall time; the ratio
// mixer / sox is printed at the end. Goal: at least 4x sox on one thread.
// The mixer's output is folded into a checksum so that no block is skipped.

#include "audio/ArrangementMixer.h"
#include "audio/MixSettings.h"
#include "audio/MixUnit.h"
#include "audio/ObjectRendering.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/Projects.h"
#include "engine/samples/Tracks.h"
#include "engine/testing/FakeSlideshow.h"
#include "engine/wave/SoundImport.h"
#include "platform/win/Mmio.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kTracks = 8;
constexpr int32_t kSeconds = 60;
constexpr int32_t kRate = 44100;
constexpr int32_t kFrames = kSeconds * kRate;
constexpr int32_t kBlockFrames = 4096;

// Runs a program with an argument list (no shell), its output discarded.
int Run(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

// The eight files, the engine and a slideshow with one object per track;
// made on first use, removed when the program ends.
class MixSetup {
public:
    MixSetup()
    {
        std::string folder = (std::filesystem::temp_directory_path() / "vistrel-mixbench-XXXXXX").string();
        if (!mkdtemp(folder.data()))
            std::abort();
        m_folder = folder;
        const char* kSynth[kTracks][2] = { { "whitenoise", "sine 220" }, { "pinknoise", "sine 330" },
            { "sine 440", "sine 660" }, { "brownnoise", "whitenoise" }, { "square 110", "sine 880" },
            { "sine 1000", "pinknoise" }, { "triangle 150", "sine 1500" }, { "whitenoise", "pinknoise" } };
        for (int i = 0; i < kTracks; ++i) {
            std::string const path = (m_folder / ("track" + std::to_string(i) + ".wav")).string();
            std::vector<std::string> args { "sox", "-r", std::to_string(kRate), "-c", "2", "-n", "-b", "16", path,
                "synth", std::to_string(kSeconds) };
            for (const char* channel : kSynth[i]) {
                std::string s = channel;
                size_t const space = s.find(' ');
                args.push_back(s.substr(0, space));
                if (space != std::string::npos)
                    args.push_back(s.substr(space + 1));
            }
            args.insert(args.end(), { "gain", "-9" });
            if (Run(args) != 0)
                std::abort();
            m_files.push_back(path);
        }
        if (vistrel::InitEngine() != 1)
            std::abort();
        m_slideshow = new vistrel::testing::FakeSlideshow(kTracks);
        vistrel::ProjektInfo* p = m_slideshow->Project();
        p->length = kFrames;
        p->markedRange.start = 0;
        p->markedRange.end = kFrames;
        for (int i = 0; i < kTracks; ++i) {
            vistrel::ProjektInfo* source
                = vistrel::OpenProjektFile(m_files[size_t(i)], 1, vistrel::kOpenWaveFile, win::MMIO_READ);
            if (!source)
                std::abort();
            m_sources.push_back(source);
            vistrel::SampleInfo* t = m_slideshow->Track(i);
            t->channels = 2;
            t->sampleFlags = vistrel::kSampleInMemory | vistrel::kSampleStereo;
            t->volume = 32767 - 3000 * i; // unity on the first track, quieter after
            t->pan = (i % 3 - 1) * 9000; // left, centre, right
            t->state = vistrel::kTrackStateDefault;
            t->minValue = -32768;
            t->maxValue = 32767;
            t->trackNumber = i;
            vistrel::DefaultTrackMixSettings(vistrel::TrackMix(*t), true);
            vistrel::PlayListEntry* o = m_slideshow->AddObject(i, 0, kFrames);
            o->sourceTrack = reinterpret_cast<vistrel::SampleInfo*>(vistrel::FirstNode(&source->tracks));
            vistrel::LockSample(o->sourceTrack);
            o->sourceEnd = kFrames;
            o->volume = 65535;
        }
        m_output.resize(2 * kBlockFrames);
        m_track.resize(2 * kBlockFrames);
        m_object.resize(2 * kBlockFrames);
    }

    ~MixSetup()
    {
        vistrel::ReleaseMixReadPointers();
        delete m_slideshow;
        for (vistrel::ProjektInfo* p : m_sources)
            vistrel::DeleteProjekt(p);
        vistrel::ExitEngine();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
        if (m_mixRate > 0 && m_soxRate > 0)
            std::printf("\nArrangement mix: %.1f track-s/s, sox -m: %.1f track-s/s, ratio %.2fx (goal >= 4x)\n",
                m_mixRate, m_soxRate, m_mixRate / m_soxRate);
    }

    // The whole arrangement once; returns a checksum of the output.
    uint64_t MixOnce()
    {
        vistrel::MixUnit unit;
        unit.project = m_slideshow->Project();
        unit.framesPerBuffer = kBlockFrames;
        unit.bufferBytes = 4 * kBlockFrames;
        unit.playMode = vistrel::kPlayModeStopAtStart;
        unit.rangeEnd = kFrames;
        unit.ring[0] = m_output.data();
        unit.trackBuffer = m_track.data();
        unit.objectBuffer = m_object.data();
        uint64_t sum = 0;
        while (unit.endState == vistrel::kMixEndNone) {
            if (!vistrel::MixArrangementBuffer(&unit, -1))
                std::abort();
            for (size_t i = 0; i < m_output.size(); i += 64)
                sum = sum * 31 + uint16_t(m_output[i]);
        }
        return sum;
    }

    void SoxOnce()
    {
        std::vector<std::string> args { "sox", "-m" };
        args.insert(args.end(), m_files.begin(), m_files.end());
        args.insert(args.end(), { "-t", "raw", "-e", "signed", "-b", "16", "/dev/null" });
        if (Run(args) != 0)
            std::abort();
    }

    double m_mixRate = 0;
    double m_soxRate = 0;

private:
    std::filesystem::path m_folder;
    std::vector<std::string> m_files;
    vistrel::testing::FakeSlideshow* m_slideshow = nullptr;
    std::vector<vistrel::ProjektInfo*> m_sources;
    std::vector<int16_t> m_output, m_track, m_object;
};

MixSetup& Setup()
{
    static MixSetup setup;
    return setup;
}

double TrackSecondsPerSecond(double seconds) { return kTracks * double(kSeconds) / seconds; }

void BM_ArrangementMix(benchmark::State& state)
{
    MixSetup& s = Setup();
    s.MixOnce(); // pages warm, as for sox after its first read
    double best = 1e30;
    for (auto _ : state) {
        auto const t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(s.MixOnce());
        double const t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(t);
        best = std::min(best, t);
    }
    s.m_mixRate = TrackSecondsPerSecond(best);
    state.counters["track_s_per_s"] = s.m_mixRate;
}

void BM_SoxMix(benchmark::State& state)
{
    MixSetup& s = Setup();
    double best = 1e30;
    for (auto _ : state) {
        auto const t0 = std::chrono::steady_clock::now();
        s.SoxOnce();
        double const t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(t);
        best = std::min(best, t);
    }
    s.m_soxRate = TrackSecondsPerSecond(best);
    state.counters["track_s_per_s"] = s.m_soxRate;
    if (s.m_mixRate > 0)
        state.counters["mixer_over_sox"] = s.m_mixRate / s.m_soxRate;
}

} // namespace

BENCHMARK(BM_ArrangementMix)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoxMix)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
