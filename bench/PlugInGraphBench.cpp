// A track's plug-in graph during offline mixing: one stereo 16-bit track of
// 60 s (sox-made tones and noise) mixed to a WAVE file with an equaliser
// and swh's amplifier (-6 dB) in the track's graph, beside lv2apply running
// the same two plug-ins in series on the same file (two runs: equaliser,
// then the amplifier on each channel), paired, by CPU clock. The equaliser is swh's DJ EQ
// (stereo): x42's equaliser (fil4) has atom ports, which lv2apply cannot
// host ("Port 0 has unsupported type").
// Also printed: the same mix without the graph, so that the graph's own
// share shows. Goal: the mix through the graph takes at most 20 % more
// CPU than lv2apply.

#include "AudioEffects/AudioEffectsService.h"
#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/PlugInHost.h"
#include "BenchTools.h"
#include "audio/MixSettings.h"
#include "audio/Mixdown.h"
#include "audio/ObjectRendering.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/Projects.h"
#include "engine/samples/Tracks.h"
#include "engine/testing/FakeSlideshow.h"
#include "engine/wave/SoundImport.h"
#include "platform/win/Mmio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace vistrel;

constexpr int32_t kRate = 44100;
constexpr int32_t kFrames = 60 * kRate;
constexpr const char* kEqUri = "http://plugin.org.uk/swh-plugins/dj_eq";
constexpr const char* kAmpUri = "http://plugin.org.uk/swh-plugins/amp";

class GraphFiles {
public:
    GraphFiles()
    {
        std::string folder = (std::filesystem::temp_directory_path() / "vistrel-graphbench-XXXXXX").string();
        if (!mkdtemp(folder.data()))
            std::abort();
        m_folder = folder;
        source = Path("track.wav");
        if (!bench::RunToolQuietly({ "sox", "-r", std::to_string(kRate), "-c", "2", "-n", "-b", "16", source,
                "synth", "60", "sine", "440", "pinknoise", "gain", "-9" }))
            std::abort();
        if (InitEngine() != 1)
            std::abort();
        InstallAudioEffectsService(true);
        InitPlugInHost();
    }
    ~GraphFiles()
    {
        ExitPlugInHost();
        InstallAudioEffectsService(false);
        ExitEngine();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    std::string Path(const std::string& name) const { return (m_folder / name).string(); }
    std::string source;

private:
    std::filesystem::path m_folder;
};

GraphFiles& Files()
{
    static GraphFiles files;
    return files;
}

bool Insert(FilterGraph* graph, const char* uri)
{
    int number = 0;
    if (FindRegisteredPlugIn(PlugInClsidOfUri(uri), number) != 0)
        return false;
    return InsertPlugIn(graph, NodeCount(graph) - 1, number - 2) == 0;
}

void SetControl(FilterGraph* graph, const char* symbol, float value)
{
    PInNode* node = graph->nodes.back().get();
    const std::vector<PlugInControlPort>& controls = node->Instance()->Controls();
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i].symbol == symbol)
            node->SetControlValue(i, value);
}

// The slideshow of one track playing the source, with or without the graph.
struct Job {
    ProjektInfo* source = nullptr;
    testing::FakeSlideshow* slideshow = nullptr;

    bool Open(const GraphFiles& f, bool withGraph)
    {
        source = OpenProjektFile(f.source, 1, kOpenWaveFile, win::MMIO_READ);
        if (!source) {
            std::fprintf(stderr, "%s could not be opened\n", f.source.c_str());
            return false;
        }
        slideshow = new testing::FakeSlideshow(1);
        ProjektInfo* p = slideshow->Project();
        p->rate = kRate;
        p->length = kFrames;
        SampleInfo* t = slideshow->Track(0);
        t->channels = 2;
        t->sampleFlags = kSampleInMemory | kSampleStereo;
        t->volume = 32767;
        t->pan = 0;
        t->state = kTrackStateDefault;
        t->minValue = -32768;
        t->maxValue = 32767;
        t->trackNumber = 0;
        DefaultTrackMixSettings(TrackMix(*t), true);
        PlayListEntry* o = slideshow->AddObject(0, 0, kFrames);
        o->sourceTrack = reinterpret_cast<SampleInfo*>(FirstNode(&source->tracks));
        LockSample(o->sourceTrack);
        o->sourceEnd = kFrames;
        o->volume = 65535;
        if (!withGraph)
            return true;
        TrackMixSettings& mix = TrackMix(*t);
        auto** slot = reinterpret_cast<FilterGraph**>(&mix.graphRef);
        FilterGraph* graph = CreatePlugInGraph(slot, p, kGraphRealtime, kGraphTrack);
        if (!graph || !Insert(graph, kEqUri) || !Insert(graph, kAmpUri)) {
            std::fprintf(stderr, "the graph of %s and %s could not be made\n", kEqUri, kAmpUri);
            return false;
        }
        SetControl(graph, "gain", -6.0f);
        mix.flags |= kTrackMixGraphOn;
        return true;
    }

    bool Render(const GraphFiles& f)
    {
        bool const ok = MixdownProjektToWave(slideshow->Project(), f.Path("mix.wav"), kFrames, false, -1) == 1;
        if (!ok)
            std::fprintf(stderr, "the mix failed\n");
        return ok;
    }

    void Close()
    {
        ReleaseMixReadPointers();
        if (slideshow) {
            auto** slot = reinterpret_cast<FilterGraph**>(&TrackMix(*slideshow->Track(0)).graphRef);
            DestroyPlugInGraph(slot, true);
        }
        delete slideshow;
        slideshow = nullptr;
        if (source)
            DeleteProjekt(source);
        source = nullptr;
    }
};

// lv2apply runs one plug-in on a file whose channels match its audio
// ports: the stereo equaliser on the file, then the mono amplifier on each
// channel (split by sox, which the baseline's time includes).
bool Lv2applyInSeries(const GraphFiles& f)
{
    std::string const eq = f.Path("eq.wav");
    bool ok = bench::RunToolQuietly({ "lv2apply", "-i", f.source, "-o", eq, kEqUri });
    for (int channel = 1; ok && channel <= 2; ++channel) {
        std::string const part = f.Path("eq" + std::to_string(channel) + ".wav");
        std::string const amp = f.Path("amp" + std::to_string(channel) + ".wav");
        ok = bench::RunToolQuietly({ "sox", eq, part, "remix", std::to_string(channel) })
            && bench::RunToolQuietly({ "lv2apply", "-i", part, "-o", amp, "-c", "gain", "-6", kAmpUri });
    }
    if (!ok)
        std::fprintf(stderr, "lv2apply failed\n");
    return ok;
}

void PlugInGraphDuringOfflineMixing(benchmark::State& state)
{
    GraphFiles const& f = Files();
    bench::Pairs pairs;
    double plainCpu = 0;
    bool ok = true;
    int round = 0;
    for (auto _ : state) {
        bench::Timing ours, theirs;
        auto runOurs = [&] {
            Job job;
            ok = job.Open(f, true) && ok;
            ours = bench::TimedProcess([&] { ok = job.Render(f) && ok; });
            job.Close();
        };
        auto runTheirs = [&] { theirs = bench::TimedProcess([&] { ok = Lv2applyInSeries(f) && ok; }); };
        if (round++ % 2 == 0)
            runOurs(), runTheirs();
        else
            runTheirs(), runOurs();
        pairs.Add(ours, theirs);
        Job plain;
        ok = plain.Open(f, false) && ok;
        plainCpu += bench::TimedProcess([&] { ok = plain.Render(f) && ok; }).cpu;
        plain.Close();
        state.SetIterationTime(ours.wall);
    }
    if (!ok)
        return state.SkipWithError("a mix or an lv2apply run failed (are x42-plugins and swh-lv2 installed?)");
    bench::Timing const mine = pairs.OursMedian();
    double const plain = plainCpu / double(state.iterations());
    state.counters["mix_graph_cpu_s"] = mine.cpu;
    double const ratio = pairs.CpuRatio();
    std::printf("\noffline mix of a 60 s stereo track through DJ EQ (stereo) and amp (-6 dB):\n"
                "  mix with the graph %.3f s cpu, without %.3f s cpu (the graph's share %.3f s)\n"
                "  lv2apply of the two in series / mix with the graph: %s\n"
                "  goal: cpu ratio >= 0.83x (the mix takes at most 20 %% more than lv2apply)\n",
        mine.cpu, plain, mine.cpu - plain, pairs.Describe().c_str());
    bench::TableRow("PlugInGraphDuringOfflineMixing", "lv2apply cpu / mix through the graph cpu",
        bench::Text("%.2fx", ratio), ">= 0.83x", ratio >= 1.0 / 1.2);
}
BENCHMARK(PlugInGraphDuringOfflineMixing)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
