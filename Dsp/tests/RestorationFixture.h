/*
 * Lets a test run the restoration engine without building the compound effect around it. One small
 * effect class takes a type id and registers the parameters and buffers that go with it, and the
 * test class owns three such faces next to the engine. A derived test calls MakeEngine once SetUp
 * has started the engine state; the engine then reaches the faces through bare pointers, so they
 * have to outlive it. Input frames and reference spectra come from child processes that exchange
 * raw files with the test through a temporary directory.
 */
#pragma once
// Shared fixture of the FFT restoration engine tests: the engine state, the
// three effect faces the engine reads (parameters, ranges, defaults and
// buffers as the compound restoration effect gives its faces; switched off
// at creation, active when on and not bypassed), frames made by sox and
// spectra by numpy.

#include "AudioEffects/VirtualAudioEffect.h"
#include "Dsp/restoration/FFTRestorationEngine.h"
#include "engine/core/EngineState.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace vistrel::testing {

// The type id given at construction picks the parameter set: 200, 201, or the filter set for any
// other value. Parameter and buffer ids are counted apart, so in type 200 the id 12 names both
// RemovedNoiseFlag and the buffer NBQKanal2.
class RestorationFace : public CVirtualAudioEffect {
public:
    explicit RestorationFace(int32_t typeId)
        : CVirtualAudioEffect(nullptr, FXF_EDITOR_OPENED)
        , m_typeId(typeId)
    {
        if (typeId == 200) {
            AddParameter(0, "strenghtdehiss", 0, 100, 50);
            AddParameter(1, "mix", 0, 40, 12);
            AddParameter(2, "SubBassFilterFlag", 0, 1, 0);
            AddParameter(3, "Length", 500, 25000, 2500);
            AddParameter(4, "AutoLengthFlag", 0, 1, 1);
            AddParameter(50, "SpektrMin", 1, 100000, 8);
            AddParameter(51, "SpektrMax", 1, 100000, 1600);
            AddParameter(12, "RemovedNoiseFlag", 0, 1, 0);
            AddParameter(26, "CamcorderNoiseFlag", 0, 1, 0);
            AddParameter(27, "LanguageOptimizedFlag", 0, 1, 0);
            AddParameter(28, "HumNoiseRatio", 0, 100, 0);
            AddParameter(24, "SpektrMinBackup", 1, 100000, 8);
            AddParameter(25, "SpektrMaxBackup", 1, 100000, 1600);
            std::vector<float> const zeros(1025, 0.0f);
            AddParameterBuffer(11, "NBQKanal1", 1025, zeros.data());
            AddParameterBuffer(12, "NBQKanal2", 1025, zeros.data());
            AddParameterBuffer(13, "Analysebuffer", 1025, zeros.data());
        } else if (typeId == 201) {
            AddParameter(0, "strenghtdehiss", 0, 100, 35);
            AddParameter(1, "mix", 0, 30, 6);
            AddParameter(6, "bypdehissflag", 0, 1, 0);
            AddParameter(11, "removedhissflag", 0, 1, 0);
            AddParameter(15, "modefftfilter", 1, 2, 1);
            AddParameter(20, "histo", 1, 2, 1);
            AddParameter(21, "hznote", 1, 2, 1);
            AddParameter(22, "scalex", 1, 2, 2);
            AddParameter(23, "scaley", 1, 2, 2);
            AddParameter(17, "scrolly", 0, 1000, 500);
        } else {
            // An id shared between types need not mean the same default: scrolly (17) starts at
            // 500 in type 201 and at 0 here.
            AddParameter(7, "vol2", -40, 20, 0);
            AddParameter(9, "vol2old", -20, 20, 1);
            AddParameter(17, "scrolly", 0, 1000, 0);
            AddParameter(18, "scrollyfilter", 0, 1000, 714);
            AddParameter(16, "scrollx", 0, 10000, 0);
            AddParameter(19, "zoomx", 0, 1000, 0);
            AddParameter(20, "histo", 1, 2, 1);
            AddParameter(21, "hznote", 1, 2, 1);
            AddParameter(22, "scalex", 1, 2, 2);
            AddParameter(23, "scaley", 1, 2, 2);
            std::vector<float> const ones(2048, 1.0f);
            AddParameterBuffer(10, "bufferfilter", 2048, ones.data());
        }
    }
    int32_t GetTypeId() override { return m_typeId; }
    bool IsActive() override { return IsOn(false) && !IsBypassed(false); }

    /// The face's float buffer `id`.
    float* Buffer(int32_t id) { return static_cast<float*>(GetParameterBufferData(id, 0)); }

private:
    int32_t m_typeId;
};

// Faces are given back through Release instead of delete. unique_ptr skips the call when it holds
// null, so a test that makes no engine needs no check.
struct FaceRelease {
    void operator()(CAudioEffect* e) const { e->Release(); }
};
using FacePtr = std::unique_ptr<RestorationFace, FaceRelease>;

/// An engine state for the test, and an engine of `kind` with the three
/// faces bound (switched off, as the compound creates them).
class RestorationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitEngine(), 1); }
    // The engine goes first because it holds bare pointers to the faces, and ExitEngine comes
    // after both are gone. The members' own destruction would not do: it runs in reverse order of
    // declaration, faces before engine, and only after ExitEngine.
    void TearDown() override
    {
        engine.reset();
        denoiser.reset();
        dehisser.reset();
        filter.reset();
        ExitEngine();
    }

    // May be called again within a test: the assignment destroys the old engine while its faces
    // are still alive, and the resets replace them afterwards. With bindFaces false the faces
    // exist, but the engine is not given them.
    void MakeEngine(int32_t kind, bool bindFaces = true)
    {
        engine = std::make_unique<CFFTRestorationEngine>(kind);
        denoiser.reset(new RestorationFace(200));
        dehisser.reset(new RestorationFace(201));
        filter.reset(new RestorationFace(202));
        if (bindFaces) {
            engine->denoiserFace = denoiser.get();
            engine->dehisserFace = dehisser.get();
            engine->filterFace = filter.get();
        }
    }

    /// `n` samples of sox's white noise at half scale (repeatable), on the
    /// 16-bit scale, in a buffer of n + 2 floats.
    std::vector<float> SoxNoiseFrame(int n, const std::string& kind = "whitenoise")
    {
        std::string const raw = (dir / "noise.raw").string();
        EXPECT_EQ(RunProgram({ "sox", "-R", "-n", "-r", "44100", "-c", "1", "-b", "16", "-e", "signed-integer",
                      "-t", "raw", raw, "synth", std::to_string(n) + "s", kind, "vol", "0.5" }),
            0);
        std::ifstream in(raw, std::ios::binary);
        // Zeroed beforehand, so a short or missing file leaves zeros behind whatever was read.
        std::vector<int16_t> samples(size_t(n), 0);
        in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(n) * 2);
        // The two extra floats stay 0. They leave room for an in-place real transform, whose n / 2
        // + 1 complex bins take n + 2 floats: 2048 samples give 1025 bins, or 2050 floats.
        std::vector<float> frame(size_t(n) + 2, 0.0f);
        for (int i = 0; i < n; ++i)
            frame[size_t(i)] = float(samples[size_t(i)]);
        return frame;
    }

    /// numpy's rfft of each of `frames` (n samples each): (re, im) pairs.
    std::vector<std::vector<double>> NumpySpectra(const std::vector<std::vector<float>>& frames, int n)
    {
        std::string const in = (dir / "in.f32").string();
        std::string const out = (dir / "out.f64").string();
        std::vector<std::string> args = { "python3", std::string(VISTREL_TEST_DATA) + "/numpy-rfft.py", in, out };
        {
            // The inner scope closes the file, so its buffered bytes are written out before python
            // opens it.
            std::ofstream file(in, std::ios::binary);
            for (const auto& s : frames) {
                // Writes the first n floats of a frame, so the two spare ones of SoxNoiseFrame
                // stay out of the transform.
                file.write(reinterpret_cast<const char*>(s.data()), std::streamsize(n) * 4);
                args.push_back(std::to_string(n));
            }
        }
        EXPECT_EQ(RunProgram(args), 0) << "numpy (python3-numpy) must be installed";
        std::ifstream file(out, std::ios::binary);
        std::vector<std::vector<double>> spectra;
        for (size_t s = 0; s < frames.size(); ++s) {
            // This size fits an even n: 8 samples give 5 pairs, 10 doubles. An odd n gives one
            // double fewer than n + 2, and the next spectrum would be read from the wrong offset.
            std::vector<double> pairs(size_t(n) + 2, 0.0);
            file.read(reinterpret_cast<char*>(pairs.data()), std::streamsize(pairs.size()) * 8);
            spectra.push_back(pairs);
        }
        return spectra;
    }

    TempDir dir;
    std::unique_ptr<CFFTRestorationEngine> engine;
    FacePtr denoiser;
    FacePtr dehisser;
    FacePtr filter;
};

} // namespace vistrel::testing
