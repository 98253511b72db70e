// Offline mixdown of an arrangement as a whole job, paired with sox in the
// same run:
//   Vistrel  the eight source WAVE files opened as wave projects, an
//            arrangement of one object per track built over them, the
//            arrangement rendered by MixdownProjektToWave into a new WAVE
//            file, the projects closed again;
//   sox      `sox -m -v 1 <eight files> <out.wav>`: the same files mixed at
//            unity gain into a WAVE file.
// Eight stereo 16-bit tracks of 60 s (sox-made noise and tones at -9 dB),
// unity track volumes, centre pans, effects off. Before every run of either
// side the sources are dropped from the system's file cache, so both read
// them cold. The runs are paired (Vistrel, sox, sox, Vistrel, ...); the
// printed ratios are the medians over the pairs of sox time / Vistrel time,
// by wall clock and by CPU clock (the process's own thread for Vistrel, the
// child's user and system time for sox). Goal: Vistrel at least 4x sox.
//
// Beside it, what bounds the job: reading the eight files cold with read(),
// and the parts of the Vistrel job (opening, rendering) on their own.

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
#include <iterator>
#include <filesystem>
#include <fstream>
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
        theirs = (m_folder / "sox-mix.wav").string();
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
        std::filesystem::remove(theirs, ec);
    }

    std::vector<std::string> files;
    std::string ours, theirs;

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

bool SoxMixdown(const MixFiles& f)
{
    std::vector<std::string> args { "sox", "-m" };
    for (const std::string& file : f.files)
        args.insert(args.end(), { "-v", "1", file });
    args.push_back(f.theirs);
    return bench::RunToolQuietly(args);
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

// The largest difference between the two mixes' samples (16-bit data after
// the 44-byte header sox writes; ours after its own header).
int LargestDifference(const MixFiles& f)
{
    auto samples = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int16_t> out;
        // Find the "data" chunk.
        for (size_t at = 12; at + 8 <= bytes.size();) {
            uint32_t size = 0;
            std::memcpy(&size, &bytes[at + 4], 4);
            if (std::string(&bytes[at], 4) == "data") {
                size_t const n = std::min<size_t>(size, bytes.size() - at - 8) / 2;
                out.resize(n);
                std::memcpy(out.data(), &bytes[at + 8], n * 2);
                break;
            }
            at += 8 + size + (size & 1);
        }
        return out;
    };
    std::vector<int16_t> const a = samples(f.ours), b = samples(f.theirs);
    if (a.size() != b.size() || a.empty())
        return -1;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

void WholeMixdownVersusSox(benchmark::State& state)
{
    MixFiles const& f = Files();
    // One untimed round of each, so that the program's and sox's own code
    // is in memory alike.
    f.DropAll();
    if (!VistrelMixdown(f) || !SoxMixdown(f))
        return state.SkipWithError("a mixdown failed");
    int const difference = LargestDifference(f);
    bench::Pairs pairs;
    int round = 0;
    for (auto _ : state) {
        bench::Timing ours, theirs;
        bool ok = true;
        auto runOurs = [&] {
            f.DropAll();
            ours = bench::Timed([&] { ok = VistrelMixdown(f) && ok; });
        };
        auto runTheirs = [&] {
            f.DropAll();
            theirs = bench::Timed([&] { ok = SoxMixdown(f) && ok; });
        };
        if (round++ % 2 == 0)
            runOurs(), runTheirs();
        else
            runTheirs(), runOurs();
        if (!ok)
            return state.SkipWithError("a mixdown failed");
        pairs.Add(ours, theirs);
        state.SetIterationTime(ours.wall);
    }
    bench::Timing const mine = pairs.OursMedian(), sox = pairs.BaselineMedian();
    state.counters["vistrel_s"] = mine.wall;
    state.counters["sox_s"] = sox.wall;
    state.counters["sox_over_vistrel_wall"] = pairs.WallRatio();
    state.counters["sox_over_vistrel_cpu"] = pairs.CpuRatio();
    std::printf("\nwhole mixdown, 8 tracks x 60 s, sources cold: Vistrel %.3f s (cpu %.3f), sox -m %.3f s (cpu %.3f)\n"
                "  sox time / Vistrel time: %s (goal >= 4x)\n  largest sample difference to sox's mix: %d\n",
        mine.wall, mine.cpu, sox.wall, sox.cpu, pairs.Describe().c_str(), difference);
}
BENCHMARK(WholeMixdownVersusSox)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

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
