#pragma once
// Fixture of the stream, offline and noise print tests: an engine state
// with a sample store, sox-made WAVE files imported as the user imports
// them, an engine with the three restoration faces bound (switched off),
// and helpers that read a track back and measure it.

#include "Dsp/SampleBlockIO.h"
#include "Dsp/restoration/EngineBuffers.h"
#include "Dsp/tests/RestorationFixture.h"
#include "engine/core/KeepProcessing.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/testing/WaveFileFixture.h"
#include "engine/wave/SoundImport.h"
#include "engine/wave/WaveFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace vistrel::testing {

class StreamTest : public WaveFileTest {
protected:
    void SetUp() override
    {
        WaveFileTest::SetUp();
        saved = Settings();
        std::filesystem::create_directory(PathOf("hd"));
        Settings().HDDirectory = PathOf("hd") + "/";
    }
    void TearDown() override
    {
        engine.reset();
        denoiser.reset();
        dehisser.reset();
        filter.reset();
        KeepProcessing = 1;
        Settings() = saved;
        WaveFileTest::TearDown();
    }

    void MakeEngine(int32_t kind)
    {
        engine = std::make_unique<CFFTRestorationEngine>(kind);
        denoiser.reset(new RestorationFace(200));
        dehisser.reset(new RestorationFace(201));
        filter.reset(new RestorationFace(202));
        engine->denoiserFace = denoiser.get();
        engine->dehisserFace = dehisser.get();
        engine->filterFace = filter.get();
    }

    /// A WAVE made by sox with `synth` arguments, imported.
    ProjektInfo* ImportSox(const std::string& name, const std::vector<std::string>& soxArgs)
    {
        std::string const path = PathOf(name);
        std::vector<std::string> args = { "-R", "-D" };
        args.insert(args.end(), soxArgs.begin(), soxArgs.end());
        for (auto& a : args)
            if (a == "OUT")
                a = path;
        EXPECT_TRUE(Sox(args));
        ProjektInfo* project = ImportFileAsProjekt(path, 0, nullptr, 120.0, 0);
        if (project)
            projects.push_back(project);
        return project;
    }

    /// Every frame of an interleaved stereo or mono track.
    static std::vector<float> ReadAll(SampleInfo* track)
    {
        bool const stereo = track->channels == 2;
        int64_t const frames = stereo ? track->length / 2 : track->length;
        std::vector<float> all(size_t(frames) * (stereo ? 2 : 1));
        BlockIoArgs args;
        args.workBuffer = all.data();
        args.trackA = track;
        args.sourceLength = frames;
        args.end = int32_t(frames);
        args.singleChannelOrSkipFloor = stereo ? 0 : 1;
        args.floatScaleOrSingleChannel = 1;
        EXPECT_EQ(ReadSampleBlockAsFloat(args), 1);
        return all;
    }

    /// RMS in dB (16-bit full scale) of channel `channel` of `channels`
    /// interleaved, over frames [first, end).
    static double RmsDb(const std::vector<float>& v, int channels, int channel, int64_t first, int64_t end)
    {
        double sum = 0.0;
        for (int64_t i = first; i < end; ++i) {
            double const x = v[size_t(i * channels + channel)];
            sum += x * x;
        }
        return 10.0 * std::log10(std::max(sum / double(end - first), 1e-12) / (32768.0 * 32768.0));
    }

    ProgramSettings saved;
    std::unique_ptr<CFFTRestorationEngine> engine;
    FacePtr denoiser;
    FacePtr dehisser;
    FacePtr filter;
};

} // namespace vistrel::testing
