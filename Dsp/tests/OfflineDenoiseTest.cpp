// Offline restoration of a project range and the noise print estimation, on
// sox-made files, measured with sox.

#include "AudioEffects/CompoundDenoisDehiss.h"
#include "AudioEffects/EffectFactory.h"
#include "Dsp/restoration/FFTOfflineDenoiser.h"
#include "Dsp/restoration/NoisePrintAnalysis.h"
#include "Dsp/restoration/OfflineRange.h"
#include "Dsp/restoration/RangeAnalysis.h"
#include "Dsp/tests/StreamFixture.h"
#include "platform/ui/ScriptedRequesters.h"

namespace vistrel {
namespace {

    using testing::StreamTest;

    class OfflineDenoiseTest : public StreamTest {
    protected:
        /// 2 s of white noise at -30 dBFS RMS, then 3 s of a 1 kHz sine
        /// (-9 dBFS) over the same noise, with `channels` channels.
        ProjektInfo* NoiseThenTone(const std::string& name, int channels)
        {
            std::string const c = std::to_string(channels);
            std::string const noise = PathOf(name + "-noise.wav");
            std::string const tone = PathOf(name + "-tone.wav");
            std::string const mixed = PathOf(name + ".wav");
            EXPECT_TRUE(Sox({ "-R", "-D", "-n", "-r", "44100", "-c", c, "-b", "16", noise, "synth", "5",
                "whitenoise", "vol", "0.0548" }));
            EXPECT_TRUE(Sox({ "-R", "-D", "-n", "-r", "44100", "-c", c, "-b", "16", tone, "synth", "3", "sine", "1000",
                "vol", "0.5", "pad", "2" }));
            EXPECT_TRUE(Sox({ "-R", "-D", "-m", "-v", "1", noise, "-v", "1", tone, mixed }));
            ProjektInfo* project = ImportFileAsProjekt(mixed, 0, nullptr, 120.0, 0);
            if (project)
                projects.push_back(project);
            return project;
        }

        /// The denoiser face of a new compound restorer, put in `compound`
        /// (the caller releases it), with the noise print of the first
        /// `printFrames` of `project` captured into it; null when no
        /// restorer is made.
        static CAudioEffect* DenoiserWithPrint(
            ProjektInfo* project, int32_t printFrames, CCompoundDenoisDehiss*& compound)
        {
            compound = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
            if (!compound)
                return nullptr;
            CAudioEffect* denoiser = compound->Face(200);
            CFFTOfflineDenoiser analysis(denoiser);
            analysis.RunDenoiserAnalysis(project, 0, 0, printFrames);
            return denoiser;
        }

        /// `engine` restoring with the three faces of `compound`.
        static void UseCompoundFaces(CFFTRestorationEngine& engine, CCompoundDenoisDehiss* compound)
        {
            engine.denoiserFace = compound->Face(200);
            engine.dehisserFace = compound->Face(201);
            engine.filterFace = compound->Face(202);
        }

        /// sox's RMS level (dB) of channel `channel` (1-based) of `path`
        /// after `effects`.
        double SoxRmsDb(const std::string& path, int channel, const std::vector<std::string>& effects)
        {
            std::string command = "sox '" + path + "' -n remix " + std::to_string(channel);
            for (const std::string& e : effects)
                command += " " + e;
            command += " stats 2>&1";
            std::string out;
            EXPECT_EQ(testing::RunProgram({ "sh", "-c", command }, &out), 0);
            auto const at = out.find("RMS lev dB");
            EXPECT_NE(at, std::string::npos) << out;
            return at == std::string::npos ? 0.0 : std::stod(out.substr(at + 10));
        }
    };

    // The print captured from the noise-only lead-in into the compound's
    // denoiser face, the face switched on, the whole project restored in
    // place: the lead-in loses at least 10 dB while the band-passed tone
    // stays within 1 dB, and the noise above the tone goes down to the end;
    // on a stereo file both channels alike.
    TEST_F(OfflineDenoiseTest, APrintFromTheLeadInTakesTheNoiseDownOverTheWholeRange)
    {
        for (int channels : { 1, 2 }) {
            SCOPED_TRACE(std::to_string(channels) + " channels");
            std::string const name = "take" + std::to_string(channels);
            ProjektInfo* project = NoiseThenTone(name, channels);
            ASSERT_NE(project, nullptr);
            std::string const before = PathOf(name + "-before.wav");
            ASSERT_EQ(SaveProjektAsWave(before, project), 1);

            CCompoundDenoisDehiss* compound = nullptr;
            CAudioEffect* denoiser = DenoiserWithPrint(project, 2 * 44100, compound);
            ASSERT_NE(compound, nullptr);
            const float* print = static_cast<const float*>(denoiser->GetParameterBufferData(11, 4096));
            ASSERT_NE(print, nullptr);
            EXPECT_GT(print[100], 0.0f);
            const float* print2 = static_cast<const float*>(denoiser->GetParameterBufferData(12, 4096));
            EXPECT_GT(print2[100], 0.0f);
            ASSERT_TRUE(denoiser->SetOn(true, true, false));

            CFFTRestorationEngine engine(kEngineOffline);
            UseCompoundFaces(engine, compound);
            EXPECT_EQ(ProcessProjektRange(engine, project, project, 0, project->length, kProcDenoise), 1);
            compound->Release();

            std::string const after = PathOf(name + "-after.wav");
            ASSERT_EQ(SaveProjektAsWave(after, project), 1);
            for (int c = 1; c <= channels; ++c) {
                SCOPED_TRACE("channel " + std::to_string(c));
                double const noiseDrop
                    = SoxRmsDb(before, c, { "trim", "0", "2" }) - SoxRmsDb(after, c, { "trim", "0", "2" });
                EXPECT_GE(noiseDrop, 10.0);
                std::vector<std::string> const band = { "trim", "2.2", "2.6", "sinc", "900-1100" };
                EXPECT_LT(std::abs(SoxRmsDb(before, c, band) - SoxRmsDb(after, c, band)), 1.0);
                // The noise under the tone goes down too, up to the range's
                // last sample.
                std::vector<std::string> const highs = { "trim", "4.9", "sinc", "4000-16000" };
                EXPECT_GE(SoxRmsDb(before, c, highs) - SoxRmsDb(after, c, highs), 10.0);
            }
        }
    }

    // What the denoiser's attack does to what is heard, on 1 s of noise, 1 s
    // of a 1 kHz tone over the noise and 1 s of noise again (the print taken
    // from the first second). Attack is the share (percent) of the last
    // frame's gain that a rising gain keeps, so with attack 90 the tone's
    // bins open over several frames: sox's 900-1100 Hz level of the tone's
    // first 30 ms loses at least 4 dB against the input, where without
    // smoothing it stays within 2 dB; half a second on, both are within
    // 1 dB. (Release cannot be heard this way: a bin below the print is
    // removed whatever its smoothed gain, and the tone's bins fall below it
    // at once.)
    TEST_F(OfflineDenoiseTest, AttackSoftensTheToneOnset)
    {
        std::string const noise = PathOf("smooth-noise.wav");
        std::string const tone = PathOf("smooth-tone.wav");
        std::string const mixed = PathOf("smooth.wav");
        ASSERT_TRUE(Sox({ "-R", "-D", "-n", "-r", "44100", "-c", "1", "-b", "16", noise, "synth", "3",
            "whitenoise", "vol", "0.0548" }));
        ASSERT_TRUE(Sox({ "-R", "-D", "-n", "-r", "44100", "-c", "1", "-b", "16", tone, "synth", "1", "sine",
            "1000", "vol", "0.5", "pad", "1", "1" }));
        ASSERT_TRUE(Sox({ "-R", "-D", "-m", "-v", "1", noise, "-v", "1", tone, mixed }));
        std::vector<std::string> const onset = { "trim", "1.0", "0.03", "sinc", "900-1100" };
        std::vector<std::string> const later = { "trim", "1.5", "0.2", "sinc", "900-1100" };
        struct Case {
            int16_t attack;
            double onsetDrop = 0, laterDrop = 0;
        };
        std::vector<Case> cases = { { 0 }, { 90 } };
        for (Case& c : cases) {
            SCOPED_TRACE("attack " + std::to_string(c.attack));
            ProjektInfo* project = ImportFileAsProjekt(mixed, 0, nullptr, 120.0, 0);
            ASSERT_NE(project, nullptr);
            projects.push_back(project);
            CCompoundDenoisDehiss* compound = nullptr;
            CAudioEffect* denoiser = DenoiserWithPrint(project, 44100, compound);
            ASSERT_NE(compound, nullptr);
            ASSERT_TRUE(denoiser->SetOn(true, true, false));
            CFFTRestorationEngine engine(kEngineOffline);
            UseCompoundFaces(engine, compound);
            ASSERT_NE(engine.smoothingSettings, nullptr);
            engine.smoothingSettings->attack = c.attack;
            engine.smoothingSettings->release = 0;
            engine.smoothingSettings->resetTime = 1;
            EXPECT_EQ(ProcessProjektRange(engine, project, project, 0, project->length, kProcDenoise), 1);
            compound->Release();
            std::string const after = PathOf("smooth-" + std::to_string(c.attack) + "-after.wav");
            ASSERT_EQ(SaveProjektAsWave(after, project), 1);
            c.onsetDrop = SoxRmsDb(mixed, 1, onset) - SoxRmsDb(after, 1, onset);
            c.laterDrop = SoxRmsDb(mixed, 1, later) - SoxRmsDb(after, 1, later);
        }
        EXPECT_LT(std::abs(cases[0].onsetDrop), 2.0);
        EXPECT_LT(std::abs(cases[0].laterDrop), 1.0);
        EXPECT_GE(cases[1].onsetDrop, 4.0) << "a slow attack softens the onset";
        EXPECT_LT(std::abs(cases[1].laterDrop), 1.0);
    }

    // The denoiser's "mix" as heard: the noise it takes out comes back that
    // many dB below the input (the dry share 10^(-mix/20)), so on the noise
    // alone (the print taken from it) sox finds the level down by about the
    // mix: 6, 12 and 20 dB.
    TEST_F(OfflineDenoiseTest, TheMixSetsHowFarTheNoiseGoesDown)
    {
        std::string const noise = PathOf("mix-noise.wav");
        ASSERT_TRUE(Sox({ "-R", "-D", "-n", "-r", "44100", "-c", "1", "-b", "16", noise, "synth", "2",
            "whitenoise", "vol", "0.0548" }));
        std::vector<std::string> const middle = { "trim", "0.5", "1" };
        for (float mix : { 6.0f, 12.0f, 20.0f }) {
            SCOPED_TRACE("mix " + std::to_string(mix));
            ProjektInfo* project = ImportFileAsProjekt(noise, 0, nullptr, 120.0, 0);
            ASSERT_NE(project, nullptr);
            projects.push_back(project);
            CCompoundDenoisDehiss* compound = nullptr;
            CAudioEffect* denoiser = DenoiserWithPrint(project, 2 * 44100, compound);
            ASSERT_NE(compound, nullptr);
            ASSERT_TRUE(denoiser->SetOn(true, true, false));
            denoiser->SetParameterValue(1, mix, false, false);
            CFFTRestorationEngine engine(kEngineOffline);
            UseCompoundFaces(engine, compound);
            EXPECT_EQ(ProcessProjektRange(engine, project, project, 0, project->length, kProcDenoise), 1);
            compound->Release();
            std::string const after = PathOf("mix-" + std::to_string(int(mix)) + "-after.wav");
            ASSERT_EQ(SaveProjektAsWave(after, project), 1);
            double const drop = SoxRmsDb(noise, 1, middle) - SoxRmsDb(after, 1, middle);
            EXPECT_NEAR(drop, mix, 0.5);
        }
    }

    // The cross-fade overlap-add of window modes 0 to 2 restores both
    // channels of a stereo track: with frames that pass unchanged the track
    // comes back as it was, left and right.
    TEST_F(OfflineDenoiseTest, CrossFadeModesRestoreBothChannelsOfStereo)
    {
        for (int32_t mode : { 0, 1, 2 }) {
            SCOPED_TRACE("mode " + std::to_string(mode));
            ProjektInfo* project = ImportSox("xfade" + std::to_string(mode) + ".wav",
                { "-r", "44100", "-n", "-c", "2", "-b", "16", "-e", "signed-integer", "OUT", "synth", "1", "sine",
                    "440", "pinknoise", "vol", "0.6" });
            ASSERT_NE(project, nullptr);
            std::vector<float> const before = ReadAll(FirstTrack(project));
            MakeEngine(kEngineOffline);
            engine->spectrumSettings->windowMode = mode;
            EXPECT_EQ(ProcessProjektRange(*engine, project, project, 1000, 40000, kProcPlain), 1);
            std::vector<float> const after = ReadAll(FirstTrack(project));
            float worst = 0.0f;
            for (size_t i = 0; i < after.size(); ++i)
                worst = std::max(worst, std::abs(after[i] - before[i]));
            EXPECT_LE(worst, 1.0f);
        }
    }

    // A noise print of digital silence is all zeros; the analysis of a
    // range shorter than 3N/4 is refused with its message at N = 2048 and
    // runs at N = 1024.
    TEST_F(OfflineDenoiseTest, SilencePrintsZerosAndShortRangesAreRefused)
    {
        ProjektInfo* silence = ImportSox("silence.wav",
            { "-n", "-r", "44100", "-c", "1", "-b", "16", "OUT", "trim", "0", "1" });
        ASSERT_NE(silence, nullptr);
        MakeEngine(kEngineOffline);
        std::vector<float> print(1025, 0.0f);
        ASSERT_EQ(EstimateNoisePrint(*engine, FirstTrack(silence), 0, 44100, 1, 0, print.data()), 1);
        for (float v : print)
            ASSERT_EQ(v, 0.0f);

        ui::ScriptedRequesters requesters;
        StartEngineBuffers(*engine);
        engine->spectrumSettings->analysisHop = 0;
        int64_t const tooShort = 3 * 2048 / 4 - 1;
        EXPECT_EQ(RunOfflineRange(*engine, 0, FirstTrack(silence), nullptr, 0, tooShort, tooShort, 0), 0);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text, "Sample or Range not long enough! Please increase the lenght! ");
        EXPECT_EQ(RunOfflineRange(*engine, 0, FirstTrack(silence), nullptr, 0, tooShort + 1, tooShort + 1, 0), 1);
        StopEngineBuffers(*engine);
        engine->spectrumSettings->fftSize = 1024;
        StartEngineBuffers(*engine);
        EXPECT_EQ(RunOfflineRange(*engine, 0, FirstTrack(silence), nullptr, 0, tooShort, tooShort, 0), 1);
        EXPECT_EQ(requesters.Shown().size(), 1u);
    }

    // The capture: start -1 takes the whole print; a print longer than
    // 100000 samples is estimated over 20000; a mono print fills both
    // channel prints alike.
    TEST_F(OfflineDenoiseTest, CaptureTakesTheWholeOrTheFirst20000Samples)
    {
        struct Case {
            const char* seconds;
            int32_t frames; ///< frames of mode 3 at N = 2048
        };
        // 1 s: floor(3 x 44032 / 2048) - 1 (44100 rounded down to half frames);
        // 3 s is longer than 100000 samples: 20000 -> 19456 samples.
        for (Case c : { Case { "1", 3 * 44032 / 2048 - 1 }, Case { "3", 3 * 19456 / 2048 - 1 } }) {
            SCOPED_TRACE(c.seconds);
            ProjektInfo* print = ImportSox(std::string("print") + c.seconds + ".wav",
                { "-n", "-r", "44100", "-c", "1", "-b", "16", "OUT", "synth", c.seconds, "pinknoise", "vol", "0.3" });
            ASSERT_NE(print, nullptr);
            MakeEngine(kEngineOffline);
            engine->noiseProfile->analysisEnabled = 1;
            CaptureNoisePrint(*engine, print, print, 2.0f, 0, -1, 10);
            EXPECT_EQ(engine->denoiserRunState->frameCount, c.frames);
            const float* a = denoiser->Buffer(11);
            const float* b = denoiser->Buffer(12);
            EXPECT_GT(a[50], 0.0f);
            for (int k = 0; k < 1024; ++k)
                ASSERT_EQ(a[k], b[k]) << k;
            EXPECT_EQ(a[1024], 0.0f);
        }
    }

} // namespace
} // namespace vistrel
