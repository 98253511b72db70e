// vistrel_mix_job: one whole offline mixdown through the program's own code,
// as one process that the audio benchmark starts fresh and times from
// outside: the engine starts, the source WAVE files are opened as wave
// projects, an arrangement of one object per track is laid over them (full
// object and track volume, centre pan, the tracks' mix settings as a new
// track's: nothing on), MixdownProjektToWave renders it into a new WAVE file,
// the projects are closed and the engine ends.
//
//   vistrel_mix_job OUTPUT SOURCE...
//
// Every source must be 16-bit stereo at one rate; the mix is as long as the
// longest. Exit code 0 when the mix was written.

#include "audio/Mixdown.h"
#include "audio/ObjectRendering.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/Projects.h"
#include "engine/samples/Tracks.h"
#include "engine/testing/FakeSlideshow.h"
#include "engine/wave/SoundImport.h"
#include "platform/win/Mmio.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace vistrel;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: vistrel_mix_job OUTPUT SOURCE...\n");
        return 2;
    }
    if (InitEngine() != 1)
        return 1;
    int const tracks = argc - 2;
    std::vector<ProjektInfo*> sources;
    bool ok = true;
    int32_t rate = 0, length = 0;
    for (int i = 0; i < tracks && ok; ++i) {
        // The engine names a source's side files after its folder: a
        // bare file name is taken in the current folder.
        std::string const path = std::filesystem::absolute(argv[i + 2]).string();
        ProjektInfo* source = OpenProjektFile(path, 1, kOpenWaveFileToRead, win::MMIO_READ);
        ok = source != nullptr;
        if (!ok) {
            std::fprintf(stderr, "%s could not be opened\n", argv[i + 2]);
            break;
        }
        sources.push_back(source);
        rate = source->rate;
        length = std::max(length, source->length);
    }
    int result = 1;
    if (ok) {
        auto* slideshow = new testing::FakeSlideshow(tracks);
        ProjektInfo* p = slideshow->Project();
        p->rate = rate;
        p->length = length;
        for (int i = 0; i < tracks; ++i) {
            SampleInfo* t = slideshow->Track(i);
            t->channels = 2;
            t->sampleFlags = kSampleInMemory | kSampleStereo;
            t->volume = 32767;
            t->pan = 0;
            t->state = kTrackStateDefault;
            t->minValue = -32768;
            t->maxValue = 32767;
            t->trackNumber = i;
            int32_t const frames = sources[size_t(i)]->length;
            PlayListEntry* o = slideshow->AddObject(i, 0, frames);
            o->sourceTrack = reinterpret_cast<SampleInfo*>(FirstNode(&sources[size_t(i)]->tracks));
            LockSample(o->sourceTrack);
            o->sourceEnd = frames;
            o->volume = 65535;
        }
        if (MixdownProjektToWave(p, argv[1], length, false, -1) == 1)
            result = 0;
        ReleaseMixReadPointers();
        delete slideshow;
    }
    for (ProjektInfo* p : sources)
        DeleteProjekt(p);
    ExitEngine();
    return result;
}
