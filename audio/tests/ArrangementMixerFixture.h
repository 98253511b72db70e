#pragma once
// A slideshow for the arrangement mixer tests: stereo tracks with one object
// each, sources made by sox (WAVE files opened as memory projects) or filled
// with constant values, and a mix unit whose buffers the test owns.

#include "audio/ArrangementMixer.h"
#include "audio/MixSettings.h"
#include "audio/MixUnit.h"
#include "audio/MixingState.h"
#include "audio/ObjectRendering.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/Projects.h"
#include "engine/samples/VPointer.h"
#include "engine/testing/FakeSlideshow.h"
#include "engine/testing/SampleStoreFixture.h"
#include "engine/wave/SoundImport.h"

#include <memory>
#include <string>
#include <vector>

namespace vistrel::testing {

class ArrangementMixerTest : public SampleStoreTest {
protected:
    void SetUp() override
    {
        SampleStoreTest::SetUp();
        saved = TheMixingState();
        savedGlobals = MixerGlobals();
        ResetClipCounters();
    }

    void TearDown() override
    {
        ReleaseMixReadPointers();
        if (slideshow && slideshow->Project()->masterMixSettings) {
            SetPlaybackMixProjekt(nullptr);
            DeleteMasterMixSettings(*slideshow->Project());
        }
        slideshow.reset();
        for (ProjektInfo* p : sources)
            DeleteProjekt(p);
        // Wave projects the program opened for the test's objects (a kept
        // mix loaded into the slideshow, say) go with the slideshow.
        while (ListNode* n = FirstNode(&Engine()->waveProjekts))
            DeleteProjekt(AsProjekt(n));
        for (SampleInfo* t : memoryTracks)
            DeleteSample(nullptr, t);
        TheMixingState() = saved;
        MixerGlobals() = savedGlobals;
        SampleStoreTest::TearDown();
    }

    /// A WAVE file made by sox with the given synth arguments (16-bit stereo, 44100 Hz).
    std::string SoxWave(const std::string& name, int32_t frames, std::vector<std::string> synth)
    {
        std::string const path = PathOf(name);
        std::vector<std::string> args { "sox", "-r", "44100", "-c", "2", "-n", "-b", "16", path, "synth",
            std::to_string(frames) + "s" };
        args.insert(args.end(), synth.begin(), synth.end());
        EXPECT_EQ(RunProgram(args), 0);
        return path;
    }

    /// sox's own reading of `args` (a file and effects) as raw 16-bit values.
    std::vector<int16_t> SoxRaw(const std::string& path, std::vector<std::string> effects = {})
    {
        std::string const raw = PathOf("out.raw");
        std::vector<std::string> args { "sox", path, "-t", "raw", "-e", "signed", "-b", "16", raw };
        args.insert(args.end(), effects.begin(), effects.end());
        EXPECT_EQ(RunProgram(args), 0);
        std::vector<uint8_t> const bytes = ReadBytes(raw);
        std::vector<int16_t> values(bytes.size() / 2);
        std::memcpy(values.data(), bytes.data(), values.size() * 2);
        return values;
    }

    /// The source track of the WAVE file, opened as a project on the file.
    SampleInfo* WaveSource(const std::string& path)
    {
        ProjektInfo* p = OpenProjektFile(path, 1, kOpenWaveFile, win::MMIO_READ);
        EXPECT_NE(p, nullptr);
        if (!p)
            return nullptr;
        sources.push_back(p);
        return reinterpret_cast<SampleInfo*>(FirstNode(&p->tracks));
    }

    /// A 16-bit stereo memory track of `frames` frames holding `left` and `right`.
    SampleInfo* ConstantSource(int32_t frames, int16_t left, int16_t right)
    {
        SampleInfo* t = MemoryTrack(frames, 16, true);
        memoryTracks.push_back(t);
        std::vector<int16_t> values(size_t(2 * frames));
        for (size_t i = 0; i < values.size(); i += 2) {
            values[i] = left;
            values[i + 1] = right;
        }
        VPointer* w = CreateShortPointer(t, 0, kPointerWrite, __FILE__, __LINE__);
        EXPECT_EQ(WriteShortSamples(w, values.data(), int64_t(values.size())), int64_t(values.size()));
        FreeVPointer(w, __FILE__, __LINE__);
        return t;
    }

    /// A slideshow of `tracks` stereo tracks at unit volume and centre pan.
    void MakeSlideshow(int tracks, int32_t length)
    {
        slideshow = std::make_unique<FakeSlideshow>(tracks);
        ProjektInfo* p = slideshow->Project();
        p->length = length;
        p->markedRange.start = 0;
        p->markedRange.end = length;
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
            DefaultTrackMixSettings(TrackMix(*t), true);
        }
    }

    /// An object on track `n` playing `source` from its start over [start, end).
    PlayListEntry* Place(int n, SampleInfo* source, int32_t start, int32_t end)
    {
        PlayListEntry* o = slideshow->AddObject(n, start, end);
        o->sourceTrack = source;
        LockSample(source); // the object holds its source, as placing one does
        o->sourceStart = 0;
        o->sourceEnd = end - start;
        o->volume = 65535;
        return o;
    }

    /// The unit over the slideshow with buffers of `frames` frames.
    void MakeUnit(int32_t frames, int32_t playMode)
    {
        unit = MixUnit {};
        unit.project = slideshow->Project();
        unit.framesPerBuffer = frames;
        unit.bufferBytes = 4 * frames;
        unit.playMode = playMode;
        unit.rangeEnd = slideshow->Project()->length;
        output.assign(size_t(2 * frames), 0);
        trackBuffer.assign(size_t(2 * frames), 0);
        objectBuffer.assign(size_t(2 * frames), 0);
        unit.ring[0] = output.data();
        unit.trackBuffer = trackBuffer.data();
        unit.objectBuffer = objectBuffer.data();
    }

    /// Mixes buffers until `frames` frames are collected.
    std::vector<int16_t> Mixdown(int32_t frames)
    {
        std::vector<int16_t> all;
        while (int32_t(all.size() / 2) < frames) {
            EXPECT_EQ(MixArrangementBuffer(&unit, -1), 1);
            all.insert(all.end(), output.begin(), output.end());
        }
        all.resize(size_t(2 * frames));
        return all;
    }

    MixingState saved;
    ArrangementMixerGlobals savedGlobals;
    std::unique_ptr<FakeSlideshow> slideshow;
    std::vector<ProjektInfo*> sources;
    std::vector<SampleInfo*> memoryTracks;
    MixUnit unit;
    std::vector<int16_t> output, trackBuffer, objectBuffer;
};

} // namespace vistrel::testing
