// The denoiser dialog's curve operations on the engine's arrays, and the
// analysis of a project range's channels (sox-made stereo with a different
// tone on each channel).

#include "Dsp/restoration/NoiseCurveOperations.h"
#include "Dsp/tests/StreamFixture.h"

namespace vistrel::testing {
namespace {

    // Gives the tests direct access to the arrays that the curve operations read and write: the
    // analysis, the gain curve and the spectrum. The accessors dereference the fixture's engine
    // and faces, so each test calls MakeDenoiserEngine() first, then sets bins by hand, runs one
    // operation and compares single bins.
    class NoiseCurveOperationsTest : public StreamTest {
    protected:
        void MakeDenoiserEngine()
        {
            MakeEngine(kEngineRealtime);
            StartEngineBuffers(*engine);
            // Covers the 2048 / 2 + 1 bins of a 2048-point frame. The ramp has no zero and no two
            // equal bins, so an expected value shows which bin it came from: bin 3 holds 4, bin 4
            // holds 5.
            for (int k = 0; k < 1025; ++k)
                denoiser->Buffer(13)[k] = float(k + 1);
        }
        float* Analysis() { return denoiser->Buffer(13); }
        float* Curve() { return filter->Buffer(10); }
        float* Spectrum() { return engine->spectrumBuffers->spectrum1; }
    };

    TEST_F(NoiseCurveOperationsTest, UserCurveOnTheNoisePrint)
    {
        MakeDenoiserEngine();
        Curve()[3] = 0.5f;
        Spectrum()[3] = 1.0f;
        Spectrum()[4] = 99.0f;
        engine->denoiserSettings->filterApply = 2;
        ApplyUserCurveToNoisePrint(*engine);
        // Gain times analysis: 0.5 * 4. The spectrum's former 1.0 plays no part, just as the 99 in
        // bin 4 gives way to the analysis value 5.
        EXPECT_EQ(Spectrum()[3], 2.0f);
        EXPECT_EQ(Spectrum()[4], 5.0f);
        // Target mode: unity bins take the analysis, the others a new gain.
        Spectrum()[3] = 1.0f;
        Spectrum()[4] = 99.0f;
        engine->denoiserSettings->filterApply = 3;
        ApplyUserCurveToNoisePrint(*engine);
        EXPECT_EQ(Spectrum()[4], 5.0f);
        // Bin 3 still has the gain 0.5, so it counts as not unity: its spectrum of 1 is kept as
        // the target and the gain becomes 1 / 4.
        EXPECT_EQ(Curve()[3], 0.25f);
        EXPECT_EQ(Spectrum()[3], 1.0f);
    }

    TEST_F(NoiseCurveOperationsTest, EnergyIsLimitedToTheAnalysis)
    {
        MakeDenoiserEngine();
        engine->denoiserSettings->spectrumTarget = 1;
        for (int k = 0; k < 1024; ++k)
            Spectrum()[k] = 2.0f * Analysis()[k];
        LimitNoiseCurveEnergy(*engine);
        EXPECT_NEAR(Spectrum()[10], Analysis()[10], 1e-3);
        // The curve follows the limited spectrum: at bin 10 the 22 comes down to the analysis
        // value 11, a ratio of 1.
        EXPECT_NEAR(Curve()[10], 1.0f, 1e-5);
        // A spectrum below the analysis stays.
        for (int k = 0; k < 1024; ++k)
            Spectrum()[k] = 0.5f * Analysis()[k];
        LimitNoiseCurveEnergy(*engine);
        EXPECT_EQ(Spectrum()[10], 0.5f * Analysis()[10]);
    }

    TEST_F(NoiseCurveOperationsTest, NoiseLevelAndFlatCurve)
    {
        MakeDenoiserEngine();
        engine->paramStore->SetDenoiserValue("ampfaktor", 3.0f);
        engine->smoothingSettings->width = 0;
        ApplyNoiseLevelToCurve(*engine);
        EXPECT_EQ(Spectrum()[0], 3.0f);
        // The last bin of the 1024 holds 1024 in the ramp, times the factor 3.
        EXPECT_EQ(Spectrum()[1023], 3072.0f);
        Curve()[7] = 0.1f;
        engine->spectrumSettings->spectrumTarget = 1;
        ResetCurveFromAnalysis(*engine);
        EXPECT_EQ(Curve()[7], 1.0f);
        EXPECT_EQ(Spectrum()[7], Analysis()[7]);
    }

    TEST_F(NoiseCurveOperationsTest, RangeChannelsAreAnalysedApartOrTogether)
    {
        MakeDenoiserEngine();
        ProjektInfo* project = ImportSox("tones.wav", { "-n", "-r", "44100", "-c", "2", "-b", "16", "OUT", "synth",
                                                           "1", "sine", "1000", "sine", "5000", "vol", "0.5" });
        ASSERT_NE(project, nullptr);
        project->markedRange.start = 4410;
        project->markedRange.end = 44100;
        SpectrumSettings& s = *engine->spectrumSettings;
        s.fftSize = 2048;
        s.spectrumTarget = 1;
        s.analysisHop = 1;
        // 1000 Hz falls at 46.44 bins and 5000 Hz at 232.2, so the peaks are read at bins 46 and
        // 232.
        int const low = int(std::lround(1000.0 * 2048 / 44100));
        int const high = int(std::lround(5000.0 * 2048 / 44100));
        // Indexed by the analysisChannels value (1 first, 2 second, 3 both), so row 0 stays zero.
        float peaks[4][2] = {};
        for (int channels = 1; channels <= 3; ++channels) {
            s.analysisChannels = channels;
            ASSERT_EQ(AnalyseRangeChannels(*engine, project, nullptr, 0.0f), 1);
            peaks[channels][0] = Analysis()[low];
            peaks[channels][1] = Analysis()[high];
        }
        EXPECT_GT(peaks[1][0], 100.0f * peaks[1][1]) << "first channel: 1 kHz";
        EXPECT_GT(peaks[2][1], 100.0f * peaks[2][0]) << "second channel: 5 kHz";
        // Both: the sum divided by twice the frames.
        EXPECT_NEAR(peaks[3][0], peaks[1][0] / 2, peaks[1][0] * 0.02f);
        // Each tone is on one channel only, so the other adds next to nothing to its bin and the
        // doubled divisor halves the peak.
        EXPECT_NEAR(peaks[3][1], peaks[2][1] / 2, peaks[2][1] * 0.02f);
    }

} // namespace
} // namespace vistrel::testing
