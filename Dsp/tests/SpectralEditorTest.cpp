// The spectral editor's engine: its filter passes give sox-made sound back
// with flat curves and take a band out with a drawn one, the preset file
// pair, the range analysis and the vocoder's carrier.

#include "Dsp/spectral/SpectralAnalysis.h"
#include "Dsp/spectral/SpectralEditSettings.h"
#include "Dsp/spectral/SpectralEditorRun.h"
#include "Dsp/spectral/SpectralFilterPass.h"
#include "Dsp/spectral/VocoderCarrierSettings.h"
#include "Dsp/spectral/WolaFilterBank.h"
#include "Dsp/tests/StreamFixture.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "platform/win/Profile.h"

#include <fstream>
#include <sstream>

namespace vistrel {
namespace {

    using testing::StreamTest;

    class SpectralEditorTest : public StreamTest {
    protected:
        void SetUp() override
        {
            StreamTest::SetUp();
            FreeSpectralBuffers();
            ApplySpectralDefaults(kSpectralDrawableFilter);
            SpectralEditor().settings.Vol = 0.0f;
            SpectralPass() = SpectralPassControl {};
            ResetVocoderCarrier();
            VocoderCarrier().carrier = nullptr;
        }
        void TearDown() override
        {
            FreeSpectralBuffers();
            StreamTest::TearDown();
        }

        /// 10 s of stereo pink noise and a tone, the sort of sound the
        /// editor filters.
        ProjektInfo* StereoMusic(const std::string& name, const std::string& seconds = "10")
        {
            return ImportSox(name, { "-r", "44100", "-n", "-c", "2", "-b", "16", "-e", "signed-integer", "OUT",
                                       "synth", seconds, "pinknoise", "sine", "440", "vol", "0.5" });
        }

        static float WorstDifference(
            const std::vector<float>& a, const std::vector<float>& b, int64_t first, int64_t end, int channels)
        {
            float worst = 0.0f;
            for (int64_t i = first * channels; i < end * channels; ++i)
                worst = std::max(worst, std::abs(a[size_t(i)] - b[size_t(i)]));
            return worst;
        }

        /// numpy's level drop (dB) of each band from `before` to `after`:
        /// the smallest and the largest over the channels.
        static std::vector<std::pair<double, double>> BandDrops(
            const std::string& before, const std::string& after, const std::vector<std::pair<int, int>>& bands)
        {
            std::vector<std::string> args = { "python3", std::string(VISTREL_TEST_DATA) + "/band-drop.py",
                before, after };
            for (const auto& [lo, hi] : bands) {
                args.push_back(std::to_string(lo));
                args.push_back(std::to_string(hi));
            }
            std::string out;
            EXPECT_EQ(testing::RunProgram(args, &out), 0) << "numpy (python3-numpy) must be installed";
            std::istringstream in(out);
            std::vector<std::pair<double, double>> drops;
            double lo = 0.0, hi = 0.0;
            while (in >> lo >> hi)
                drops.emplace_back(lo, hi);
            return drops;
        }
    };

    // With flat gain curves every overlap kind gives the samples back
    // within 2 LSB over the processed range, and the samples outside it are
    // not touched at all. (Kind 10, with two frames to a window 1.5 N long,
    // cannot cancel what the folding brings in from N samples away.)
    TEST_F(SpectralEditorTest, FlatCurvesGiveTheSoundBackForEveryOverlapKind)
    {
        ProjektInfo* project = StereoMusic("flat.wav");
        ASSERT_NE(project, nullptr);
        std::vector<float> const before = ReadAll(FirstTrack(project));
        int64_t const first = 30011, end = project->length - 40000;
        for (int32_t kind : { 0, 1, 2, 3, 4, 5, 7, 8 }) {
            SCOPED_TRACE("kind " + std::to_string(kind));
            SpectralEditor().settings.Filter_Precision = kind;
            ASSERT_EQ(RunSpectralEditor(project, project, first, end, kSpectralDrawableFilter), 1);
            std::vector<float> const after = ReadAll(FirstTrack(project));
            EXPECT_LE(WorstDifference(before, after, first, end, 2), 2.0f);
            EXPECT_EQ(WorstDifference(before, after, 0, first, 2), 0.0f);
            EXPECT_EQ(WorstDifference(before, after, end, project->length, 2), 0.0f);
        }
        WolaLayout const l = WolaLayoutOf(3, 1024);
        EXPECT_EQ(l.M, 1024);
        EXPECT_EQ(l.H, 341);
    }

    // A gain curve of 0 over 1-2 kHz takes that band down by at least 40 dB
    // inside its edges while the rest stays within 0.5 dB (numpy measures
    // both), with the editor's default kind and others.
    TEST_F(SpectralEditorTest, ACurveThatRemovesABandTakesItOut)
    {
        for (int32_t kind : { 3, 4, 8, 2 }) {
            SCOPED_TRACE("kind " + std::to_string(kind));
            ProjektInfo* project = ImportSox("band" + std::to_string(kind) + ".wav",
                { "-r", "44100", "-n", "-c", "2", "-b", "16", "-e", "signed-integer", "OUT", "synth", "4",
                    "whitenoise", "vol", "0.3" });
            ASSERT_NE(project, nullptr);
            std::string const before = PathOf("band-before.wav");
            ASSERT_EQ(SaveProjektAsWave(before, project), 1);
            SpectralEditSettings& s = SpectralEditor().settings;
            s.Filter_Precision = kind;
            ResizeSpectralCurves();
            SpectralCurveSet& st = CurveSet(1);
            for (int32_t b = 0; b < s.Resolution / 2; ++b) {
                double const hz = b * 44100.0 / s.Resolution;
                st.gain[size_t(b)] = hz >= 1000.0 && hz <= 2000.0 ? 0.0f : 1.0f;
            }
            ASSERT_EQ(ApplySpectralEditorToRange(project, 0, project->length), 1);
            std::string const after = PathOf("band-after.wav");
            ASSERT_EQ(SaveProjektAsWave(after, project), 1);
            std::vector<std::pair<double, double>> const drops = BandDrops(before, after,
                { { 1200, 1800 }, { 3000, 20000 }, { 50, 800 } });
            ASSERT_EQ(drops.size(), 3u);
            EXPECT_GE(drops[0].first, 40.0);
            EXPECT_LT(std::max(std::abs(drops[1].first), std::abs(drops[1].second)), 0.5);
            EXPECT_LT(std::max(std::abs(drops[2].first), std::abs(drops[2].second)), 0.5);
        }
    }

    // Kind 2 at N = 1024 over 10240 samples from 5000 reads from 3976 and
    // runs 24 frames; the dynamic linear morph from gain 1 to 0 keeps
    // 1 - t/T of a frame.
    TEST_F(SpectralEditorTest, TheSimplePassLeadsInAndMorphs)
    {
        ProjektInfo* project = StereoMusic("lead.wav", "1");
        ASSERT_NE(project, nullptr);
        SpectralEditor().settings.Filter_Precision = 2;
        ASSERT_EQ(RunSpectralEditor(project, project, 5000, 15240, kSpectralDrawableFilter), 1);
        EXPECT_EQ(SpectralPass().firstReadPosition, 3976);
        EXPECT_EQ(SpectralPass().framesProcessed, 24);

        SpectralEditSettings& s = SpectralEditor().settings;
        s.Mode = 2;
        s.Morph_Mode = 1;
        ResizeSpectralCurves();
        std::fill(CurveSet(3).gain.begin(), CurveSet(3).gain.end(), 0.0f);
        // From gain 1 at the start to 0 at the end the frame at t keeps
        // 1 - t/T of its amplitude: a quarter of the way 0.75, three
        // quarters 0.25 (the morph counts a frame one on before it runs).
        struct Point {
            float t, T, kept;
        };
        for (Point p : { Point { 5, 10, 0.5f }, Point { 2, 8, 0.75f }, Point { 6, 8, 0.25f },
                 Point { 1, 40, 0.975f }, Point { 40, 40, 0.0f } }) {
            SCOPED_TRACE(std::to_string(p.t) + "/" + std::to_string(p.T));
            SpectralPass().T = p.T;
            SpectralPass().t = p.t - 1.0f;
            std::vector<float> frame(size_t(s.Resolution) + 2, 0.0f);
            for (int32_t i = 0; i < s.Resolution; ++i)
                frame[size_t(i)] = float(1000.0 * std::sin(i * 0.3));
            std::vector<float> const in = frame;
            ApplySpectralFrame(frame.data(), s.Resolution);
            for (int32_t i = 100; i < 110; ++i)
                EXPECT_NEAR(frame[size_t(i)], in[size_t(i)] * p.kept, 1.0f);
        }

        // Shift only: the start peak at 100, the end peak at 60; at t = T the
        // start curve is read 40 bins higher.
        s.Morph_Mode = 3;
        std::fill(CurveSet(2).gain.begin(), CurveSet(2).gain.end(), 1.0f);
        std::fill(CurveSet(3).gain.begin(), CurveSet(3).gain.end(), 1.0f);
        CurveSet(2).gain[100] = 4.0f;
        CurveSet(3).gain[60] = 4.0f;
        SpectralPass().T = 10.0f;
        SpectralPass().t = 10.0f;
        EXPECT_EQ(MorphShift(s.Resolution), 40);
    }

    // The preset pair at 2048: the 26 keys in order, "Vol" whole and
    // "Volold" with its fraction, 12288 bytes of curves; read back, the
    // resolution and the three curves return; a resolution of 3000 or 0
    // keeps the current one.
    TEST_F(SpectralEditorTest, ThePresetPairKeepsSettingsAndCurves)
    {
        std::string const folder = PathOf("fx-preset");
        SpectralEditSettings& s = SpectralEditor().settings;
        s.Resolution = 2048;
        ResizeSpectralCurves();
        s.Vol = 6.7f;
        s.Volold = 2.1627f;
        s.Threshold = -90;
        for (int m = 1; m <= 3; ++m)
            for (int32_t b = 0; b < 1024; ++b)
                CurveSet(m).gain[size_t(b)] = float(m) + float(b) * 0.001f;
        ASSERT_TRUE(SaveSpectralPreset(folder));
        std::ifstream tfi(folder + "/fftfilt.tfi");
        std::vector<std::string> keys;
        std::string line, vol, volold;
        while (std::getline(tfi, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            auto const eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            keys.push_back(line.substr(0, eq));
            if (keys.back() == "Vol")
                vol = line.substr(eq + 1);
            if (keys.back() == "Volold")
                volold = line.substr(eq + 1);
        }
        std::vector<std::string> const order = { "Resolution", "Mode", "Analyse_Precision", "Morph_Mode", "Drawmode",
            "Notes_vs_kHz", "Threshold", "Freq_lin_vs_log", "dB_lin_vs_log", "Edit_Mode", "Max_Range", "Min_Range",
            "Channels", "Gitter", "Number_Figures", "Filter_Precision", "Filter_Precision_Realtime",
            "Analyse_Accuracy", "Scrollx", "Scrolly", "Zoomx", "Zoomy", "Zoomy_Filter", "Anal_Frames", "Vol",
            "Volold" };
        EXPECT_EQ(keys, order);
        EXPECT_EQ(vol, "6");
        EXPECT_EQ(volold, "2.162700");
        EXPECT_EQ(std::filesystem::file_size(folder + "/fftfilt.tfix"), 12288u);

        FreeSpectralBuffers();
        ApplySpectralDefaults(kSpectralDrawableFilter);
        ASSERT_EQ(s.Resolution, 1024);
        ASSERT_TRUE(LoadSpectralPreset(folder));
        EXPECT_EQ(s.Resolution, 2048);
        EXPECT_EQ(SpectralEditor().resolutionIndex, 3);
        EXPECT_EQ(s.Threshold, -90);
        for (int m = 1; m <= 3; ++m)
            EXPECT_FLOAT_EQ(CurveSet(m).gain[500], float(m) + 0.5f);

        for (const char* bad : { "3000", "0", "-4096", "1048576" }) {
            SCOPED_TRACE(bad);
            ASSERT_TRUE(win::WritePrivateProfileString(
                "Spektral-Filter-Parameter", "Resolution", bad, (folder + "/fftfilt.tfi").c_str()));
            ASSERT_TRUE(LoadSpectralPreset(folder));
            EXPECT_EQ(s.Resolution, 2048);
            EXPECT_EQ(CurveSet(1).gain.size(), 2048u);
        }
        // Growing repeats each bin; shrinking averages.
        std::vector<float> gain(1024, 1.0f), target(1024, 0.0f), g2, t2, g3, t3;
        for (int b = 0; b < 512; ++b)
            gain[size_t(b)] = float(b);
        ResampleSpectralCurve(gain, target, t2, g2, 4096);
        EXPECT_EQ(g2[7], 1.0f);
        EXPECT_EQ(g2[8], 2.0f);
        ResampleSpectralCurve(g2, t2, t3, g3, 1024);
        EXPECT_EQ(g3[10], 10.0f);
    }

    // The analysis: 3 frames plus the partial fourth, silence gives
    // 100/(N F), a range too short for 4096 shows its message and analyses
    // nothing, and the "Direct/  Match" mode without an analysis writes no
    // NaN.
    TEST_F(SpectralEditorTest, TheAnalysisCountsFramesAndRefusesShortRanges)
    {
        ui::ScriptedRequesters requesters;
        SpectralEditSettings& s = SpectralEditor().settings;
        ProjektInfo* silence = MemoryProjekt(3 * 1024 + 100, 16, false);
        ASSERT_NE(silence, nullptr);
        {
            std::vector<float> const zeros(3 * 1024 + 100, 0.0f);
            ASSERT_TRUE(WriteSpectralFrames(SpectralSourceOf(silence), 0, int32_t(zeros.size()), zeros.data()));
        }
        SpectralAnalysisFrames const f = SpectralAnalysisLayout(3 * 1024 + 100);
        EXPECT_EQ(f.frames, 3);
        EXPECT_TRUE(f.partial);
        EXPECT_FALSE(SpectralAnalysisLayout(10 * 1024 + 100).partial);
        ASSERT_EQ(AnalyseProjektRange(silence, 0), 1);
        for (int b : { 0, 1, 100, 511 })
            EXPECT_FLOAT_EQ(CurveSet(1).analysis[size_t(b)], 100.0f / (1024.0f * 3.0f));

        // A tone of amplitude A gives A N / 2 per frame in its bin: 4 frames
        // summed (the partial one with 100 samples adds little), divided by 3.
        ProjektInfo* tone = MemoryProjekt(3 * 1024 + 100, 16, false);
        ASSERT_NE(tone, nullptr);
        {
            std::vector<float> wave(3 * 1024 + 100);
            for (size_t i = 0; i < wave.size(); ++i)
                wave[i] = float(std::round(10000.0 * std::cos(2.0 * M_PI * 64.0 * double(i) / 1024.0)));
            SpectralSource const src = SpectralSourceOf(tone);
            ASSERT_TRUE(WriteSpectralFrames(src, 0, int32_t(wave.size()), wave.data()));
        }
        ASSERT_EQ(AnalyseProjektRange(tone, 0), 1);
        double const perFrame = 10000.0 * 1024 / 2;
        EXPECT_NEAR(CurveSet(1).analysis[64], (3.0 * perFrame + 10000.0 * 100 / 2) / 3.0 / 1024 * 100, 600.0);
        EXPECT_TRUE(requesters.Shown().empty());

        // Too short for 4096: the message, and the analysis stays as it was.
        FreeSpectralBuffers();
        s.Resolution = 4096;
        ProjektInfo* shortOne = MemoryProjekt(2000, 16, false);
        ASSERT_EQ(AnalyseProjektRange(shortOne, 0), 1);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text, kSpectralRangeTooShortLower);
        EXPECT_EQ(CurveSet(1).analysis[10], 0.0f);

        // Edit_Mode 3 with no analysis: gain stays finite.
        s.Edit_Mode = 3;
        CurveSet(1).gain[20] = 0.5f;
        CurveSet(1).target[20] = 3.0f;
        DeriveCurvesForEditMode();
        PreventClipping();
        for (const SpectralCurveSet& set : SpectralEditor().sets)
            for (int b = 0; b < 2048; ++b) {
                ASSERT_TRUE(std::isfinite(set.gain[size_t(b)])) << b;
                ASSERT_TRUE(std::isfinite(set.target[size_t(b)])) << b;
            }
    }

    // The preview's blocks, one after the other as the playback unit asks
    // for them, give the source back with flat curves (the precision bank
    // of the preview's default kind, with its latency taken up by the
    // ring), and the source wraps to its start at the end.
    TEST_F(SpectralEditorTest, PreviewBlocksWithFlatCurvesGiveTheSourceBack)
    {
        ProjektInfo* project = StereoMusic("preview.wav", "1");
        ASSERT_NE(project, nullptr);
        std::vector<float> const source = ReadAll(FirstTrack(project));
        for (int32_t kind : { 3, 7 }) {
            SCOPED_TRACE("kind " + std::to_string(kind));
            SpectralEditor().settings.Filter_Precision_Realtime = kind;
            SpectralPass() = SpectralPassControl {};
            SpectralPass().state = kPassStart;
            int32_t const frames = 2048;
            std::vector<int16_t> block(size_t(frames) * 2);
            int64_t position = 0;
            float worst = 0.0f;
            for (int b = 0; b < 30; ++b) {
                ASSERT_EQ(MakeSpectralPreviewBlock(project, position, frames, block.data()), frames);
                for (int32_t i = 0; i < frames * 2; ++i) {
                    float const want = source[size_t((position * 2 + i) % int64_t(source.size()))];
                    worst = std::max(worst, std::abs(float(block[size_t(i)]) - want));
                }
                position = (position + frames) % project->length;
            }
            EXPECT_LE(worst, 2.0f);
        }
        SpectralPass().preview = false;
    }

    // The carrier's pulses, smoothing and noise, and a vocoder run that
    // repeats exactly.
    TEST_F(SpectralEditorTest, TheVocoderIsRepeatable)
    {
        SetCarrierPitch(2400);
        EXPECT_EQ(VocoderCarrier().semitones, 24);
        EXPECT_NEAR(VocoderCarrier().pitch, 110.0, 1e-9);
        EXPECT_EQ(VocoderPulsePeriod(VocoderCarrier().pitch), 400);
        SetCarrierPitch(1250);
        EXPECT_NEAR(VocoderCarrier().pitch, 55.0, 1e-9);
        EXPECT_NEAR(VocoderSmoothingCoefficient(100), 0.97692, 1e-5);
        EXPECT_NEAR(VocoderSmoothingCoefficient(50), 0.5, 1e-12);
        VocoderCarrierSettings& vc = VocoderCarrier();
        SetCarrierLevel(0, vc.noiseFader, vc.noiseDb, vc.noiseFactor);
        EXPECT_EQ(vc.noiseDb, -100.0);
        EXPECT_NEAR(vc.noiseFactor, 0.00001, 1e-12);
        VocoderNoise noise;
        EXPECT_EQ(noise.Next(), 41);
        EXPECT_EQ(noise.Next(), 18467);

        ApplySpectralDefaults(kSpectralVocoder);
        SetCarrierPitch(2400);
        SetCarrierLevel(30, vc.pulseFader, vc.pulseDb, vc.pulseFactor);
        SetCarrierLevel(20, vc.noiseFader, vc.noiseDb, vc.noiseFactor);
        ProjektInfo* voice = StereoMusic("voice.wav", "1");
        ASSERT_NE(voice, nullptr);
        std::vector<float> const original = ReadAll(FirstTrack(voice));
        std::string const first = PathOf("voc1.wav");
        ASSERT_EQ(ApplySpectralEditorToRange(voice, 0, voice->length), 1);
        std::vector<float> const once = ReadAll(FirstTrack(voice));
        EXPECT_GT(WorstDifference(original, once, 0, voice->length, 2), 1000.0f);
        double energy = 0.0;
        for (float v : once)
            energy += double(v) * v;
        EXPECT_GT(energy / double(once.size()), 1e4);

        ProjektInfo* again = StereoMusic("voice.wav", "1");
        ASSERT_EQ(ApplySpectralEditorToRange(again, 0, again->length), 1);
        EXPECT_EQ(ReadAll(FirstTrack(again)), once);
    }

} // namespace
} // namespace vistrel
