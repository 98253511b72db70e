// vistrel_graph_job: a track's plug-in graph during offline mixing, as one
// process that the audio benchmark starts fresh and times from outside: the
// engine starts with the effects service and the plug-in host (which finds
// the installed LV2 plug-ins), the 16-bit stereo WAVE file is opened as a
// wave project, an arrangement of one object on one track is laid over it,
// the track's graph holds swh's DJ EQ (stereo) and swh's amplifier at
// -6 dB, MixdownProjektToWave renders it into a new WAVE file, the graph
// and the projects are closed and the engine ends.
//
//   vistrel_graph_job [--plain] OUTPUT SOURCE
//
// --plain mixes the same arrangement without the graph (so that the graph's
// own share shows). Exit code 0 when the mix was written.

#include "AudioEffects/AudioEffectsService.h"
#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/PlugInHost.h"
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

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace vistrel;

namespace {

constexpr const char* kEqUri = "http://plugin.org.uk/swh-plugins/dj_eq";
constexpr const char* kAmpUri = "http://plugin.org.uk/swh-plugins/amp";

bool Insert(FilterGraph* graph, const char* uri)
{
    int number = 0;
    if (FindRegisteredPlugIn(PlugInClsidOfUri(uri), number) != 0)
        return false;
    return InsertPlugIn(graph, NodeCount(graph) - 1, number - 2) == 0;
}

// Sets the control `symbol` of the graph's last plug-in.
void SetControl(FilterGraph* graph, const char* symbol, float value)
{
    PInNode* node = graph->nodes.back().get();
    const std::vector<PlugInControlPort>& controls = node->Instance()->Controls();
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i].symbol == symbol)
            node->SetControlValue(i, value);
}

} // namespace

int main(int argc, char** argv)
{
    bool const plain = argc > 1 && std::strcmp(argv[1], "--plain") == 0;
    int const first = plain ? 2 : 1;
    if (argc != first + 2) {
        std::fprintf(stderr, "usage: vistrel_graph_job [--plain] OUTPUT SOURCE\n");
        return 2;
    }
    if (InitEngine() != 1)
        return 1;
    InstallAudioEffectsService(true);
    InitPlugInHost();
    int result = 1;
    std::string const path = std::filesystem::absolute(argv[first + 1]).string();
    ProjektInfo* source = OpenProjektFile(path, 1, kOpenWaveFileToRead, win::MMIO_READ);
    if (!source)
        std::fprintf(stderr, "%s could not be opened\n", argv[first + 1]);
    testing::FakeSlideshow* slideshow = nullptr;
    FilterGraph** slot = nullptr;
    if (source) {
        slideshow = new testing::FakeSlideshow(1);
        ProjektInfo* p = slideshow->Project();
        p->rate = source->rate;
        p->length = source->length;
        SampleInfo* t = slideshow->Track(0);
        t->channels = 2;
        t->sampleFlags = kSampleInMemory | kSampleStereo;
        t->volume = 32767;
        t->pan = 0;
        t->state = kTrackStateDefault;
        t->minValue = -32768;
        t->maxValue = 32767;
        t->trackNumber = 0;
        TrackMixSettings& mix = TrackMix(*t);
        DefaultTrackMixSettings(mix, true);
        PlayListEntry* o = slideshow->AddObject(0, 0, source->length);
        o->sourceTrack = reinterpret_cast<SampleInfo*>(FirstNode(&source->tracks));
        LockSample(o->sourceTrack);
        o->sourceEnd = source->length;
        o->volume = 65535;
        bool ok = true;
        if (!plain) {
            slot = reinterpret_cast<FilterGraph**>(&mix.graphRef);
            FilterGraph* graph = CreatePlugInGraph(slot, p, kGraphRealtime, kGraphTrack);
            ok = graph && Insert(graph, kEqUri) && Insert(graph, kAmpUri);
            if (ok) {
                SetControl(graph, "gain", -6.0f);
                mix.flags |= kTrackMixGraphOn;
            } else {
                std::fprintf(stderr, "the graph of %s and %s could not be made\n", kEqUri, kAmpUri);
            }
        }
        if (ok && MixdownProjektToWave(p, argv[first], p->length, false, -1) == 1)
            result = 0;
        ReleaseMixReadPointers();
        if (slot)
            DestroyPlugInGraph(slot, true);
        delete slideshow;
        DeleteProjekt(source);
    }
    ExitPlugInHost();
    InstallAudioEffectsService(false);
    ExitEngine();
    return result;
}
