// Where the time of an offline mixdown goes, in process: reading the eight
// source files cold with read() (what the job cannot go below), and the
// parts of the job (opening the sources, rendering cold and warm, closing).
// Eight stereo 16-bit tracks of 60 s (sox-made noise and tones at -9 dB),
// unity track volumes, centre pans, effects off. The ratio against sox is
// measured on whole processes by vistrel_audio_bench (bench/audio).

#include "BenchTools.h"
#include "audio/Mixdown.h"
#include "audio/MixSettings.h"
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
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace vistrel;

constexpr int kTracks = 8;
constexpr int32_t kSeconds = 60;
constexpr int32_t kRate = 44100;
constexpr int32_t kFrames = kSeconds * kRate;

// Drops a file's pages from the system's file cache (written back first).
void DropFromCache(const std::string& path)
{
    int const fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
}

// The eight source files, made once, removed when the program ends.
class MixFiles {
public:
    MixFiles()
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
            if (!bench::RunToolQuietly(args))
                std::abort();
            files.push_back(path);
        }
        ours = (m_folder / "vistrel-mix.wav").string();
        if (InitEngine() != 1)
            std::abort();
    }
    ~MixFiles()
    {
        ExitEngine();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    void DropAll() const
    {
        for (const std::string& f : files)
            DropFromCache(f);
        std::error_code ec;
        std::filesystem::remove(ours, ec);
    }

    std::vector<std::string> files;
    std::string ours;

private:
    std::filesystem::path m_folder;
};

MixFiles& Files()
{
    static MixFiles files;
    return files;
}

// The Vistrel job, in its parts.
struct Job {
    std::vector<ProjektInfo*> sources;
    testing::FakeSlideshow* slideshow = nullptr;

    bool Open(const MixFiles& f)
    {
        for (const std::string& path : f.files) {
            ProjektInfo* source = OpenProjektFile(path, 1, kOpenWaveFile, win::MMIO_READ);
            if (!source)
                return false;
            sources.push_back(source);
        }
        slideshow = new testing::FakeSlideshow(kTracks);
        ProjektInfo* p = slideshow->Project();
        p->rate = kRate;
        p->length = kFrames;
        for (int i = 0; i < kTracks; ++i) {
            SampleInfo* t = slideshow->Track(i);
            t->channels = 2;
            t->sampleFlags = kSampleInMemory | kSampleStereo;
            t->volume = 32767;
            t->pan = 0;
            t->state = kTrackStateDefault;
            t->minValue = -32768;
            t->maxValue = 32767;
            t->trackNumber = i;
            DefaultTrackMixSettings(TrackMix(*t), true);
            PlayListEntry* o = slideshow->AddObject(i, 0, kFrames);
            o->sourceTrack = reinterpret_cast<SampleInfo*>(FirstNode(&sources[size_t(i)]->tracks));
            LockSample(o->sourceTrack);
            o->sourceEnd = kFrames;
            o->volume = 65535;
        }
        return true;
    }

    bool Render(const MixFiles& f) { return MixdownProjektToWave(slideshow->Project(), f.ours, kFrames, false, -1) == 1; }

    void Close()
    {
        ReleaseMixReadPointers();
        delete slideshow;
        slideshow = nullptr;
        for (ProjektInfo* p : sources)
            DeleteProjekt(p);
        sources.clear();
    }
};

bool VistrelMixdown(const MixFiles& f)
{
    Job job;
    bool const ok = job.Open(f) && job.Render(f);
    job.Close();
    return ok;
}

// read() of the eight files, 1 MiB at a time.
void ReadAll(const MixFiles& f)
{
    static std::vector<char> buffer(1 << 20);
    for (const std::string& path : f.files) {
        int const fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        while (fd >= 0 && read(fd, buffer.data(), buffer.size()) > 0) {
        }
        if (fd >= 0)
            close(fd);
    }
}

// The parts of the job beside the cold read() of the files: what the job
// cannot go below, and where its time goes.
void MixdownParts(benchmark::State& state)
{
    MixFiles const& f = Files();
    // One untimed job first: the first opening of each source builds its
    // overview file, which later openings find.
    if (!VistrelMixdown(f))
        return state.SkipWithError("a mixdown failed");
    double readWall = 0, openWall = 0, openCpu = 0, renderWall = 0, renderCpu = 0, closeWall = 0, warmRenderWall = 0;
    for (auto _ : state) {
        f.DropAll();
        readWall += bench::Timed([&] { ReadAll(f); }).wall;
        f.DropAll();
        Job job;
        bool ok = true;
        bench::Timing const open = bench::Timed([&] { ok = job.Open(f); });
        openWall += open.wall;
        openCpu += open.cpu;
        bench::Timing const render = bench::Timed([&] { ok = ok && job.Render(f); });
        renderWall += render.wall;
        renderCpu += render.cpu;
        // The same render again, the sources now in the file cache.
        warmRenderWall += bench::Timed([&] { ok = ok && job.Render(f); }).wall;
        closeWall += bench::Timed([&] { job.Close(); }).wall;
        if (!ok)
            return state.SkipWithError("a mixdown failed");
        state.SetIterationTime(render.wall);
    }
    double const n = double(state.iterations());
    state.counters["cold_read_s"] = readWall / n;
    state.counters["open_s"] = openWall / n;
    state.counters["open_cpu_s"] = openCpu / n;
    state.counters["render_cold_s"] = renderWall / n;
    state.counters["render_cold_cpu_s"] = renderCpu / n;
    state.counters["render_warm_s"] = warmRenderWall / n;
    state.counters["close_s"] = closeWall / n;
    std::printf("\nmixdown parts (mean of %d): read() of the 8 files cold %.3f s; open %.3f s (cpu %.3f), render "
                "%.3f s (cpu %.3f), render again %.3f s, close %.3f s\n",
        int(n), readWall / n, openWall / n, openCpu / n, renderWall / n, renderCpu / n, warmRenderWall / n,
        closeWall / n);
}
BENCHMARK(MixdownParts)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
