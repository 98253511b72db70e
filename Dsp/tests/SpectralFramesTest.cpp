/*
 * Runs the denoiser, dehisser and curve filter of a realtime engine on single frames of sox-made
 * sound and checks what each one removes and what it leaves alone. Start builds the engine with
 * one of the three switched on; a test then sets parameters and fills the print or curve, and only
 * then filters a copy of the input in place. Results are judged either sample by sample or through
 * numpy spectra of the frames before and after. Most decibel checks are ratios of two such
 * spectra, so the transform's own scale cancels out.
 */
#include "Dsp/restoration/SpectralFrames.h"

#include "Dsp/restoration/EngineBuffers.h"
#include "RestorationFixture.h"

#include <algorithm>
#include <cmath>

namespace vistrel {
namespace {

    // A frame of 2048 samples has kN / 2 + 1 = 1025 bins, 44100 / 2048 or about 21.5 Hz apart. The
    // 1025 in Denoise and in the print fill, and the 2048 in the curve fill, are written out and
    // have to follow if this changes.
    constexpr int kN = 2048;

    // Looks at the first kN samples only, so the two extra floats at the end of a frame don't
    // count. Both vectors must hold at least kN values.
    double MaxDifference(const std::vector<float>& a, const std::vector<float>& b)
    {
        double most = 0.0;
        for (int i = 0; i < kN; ++i)
            most = std::max(most, double(std::fabs(a[size_t(i)] - b[size_t(i)])));
        return most;
    }

    // Each bin is a real and an imaginary part side by side, so bin 3 sits at indices 6 and 7. The
    // result is the squared magnitude, hence 10 x log10, not 20, wherever it is turned into dB.
    double Power(const std::vector<double>& pairs, int k) { return pairs[2 * k] * pairs[2 * k] + pairs[2 * k + 1] * pairs[2 * k + 1]; }

    // Energy of bins from .. to (inclusive), by Parseval from numpy's rfft.
    double Energy(const std::vector<double>& pairs, int from, int to)
    {
        // Inner bins are counted once, not twice as a full two-sided sum would, so the result only
        // means something against another sum over the same bins.
        double sum = 0.0;
        for (int k = from; k <= to; ++k)
            sum += Power(pairs, k);
        return sum;
    }

    // A realtime engine, started, with the three faces bound and the face
    // under test switched on (the others off, hence bypassed).
    class SpectralFramesTest : public testing::RestorationTest {
    protected:
        // Takes 200 for the denoiser and 201 for the dehisser; any other value, 202 in these
        // tests, picks the filter. The switch is set before the buffers are started, and tests
        // touch the engine's stores and buffers only after this returns.
        void Start(int32_t typeOn)
        {
            MakeEngine(kEngineRealtime);
            (typeOn == 200 ? denoiser : typeOn == 201 ? dehisser : filter)->SetOn(true, false, false);
            StartEngineBuffers(*engine);
        }
        // Overwrites the frame. Every call in a test is handed the same left-channel time state,
        // so whatever is kept there carries over from one call to the next.
        void Denoise(std::vector<float>& frame)
        {
            DenoiseFrame(*engine, frame.data(), kN, denoiser->Buffer(kNoisePrint1Id), 1025,
                engine->smoothingBuffers->timeStateLeft);
        }
    };

    TEST_F(SpectralFramesTest, DenoiserWithoutPrintPassesOrInvertsToSilence)
    {
        Start(200);
        CFFTParameterStore& store = *engine->paramStore;
        std::vector<float> const input = SoxNoiseFrame(kN);

        // Residual level 40 (none mixed) and a print of zeros: unchanged.
        store.SetDenoiserValue("mix", 40.0f);
        std::vector<float> frame = input;
        Denoise(frame);
        // The bound is about 32.8 steps of a 16-bit sample; the next line states the same bound
        // with full scale as 1.
        EXPECT_LT(MaxDifference(frame, input), 1e-3 * 32768.0) << "on the 16-bit scale";
        EXPECT_LT(MaxDifference(frame, input) / 32768.0, 1e-3);

        // The default residual level mixes the unchanged frame back in: still
        // the input.
        store.SetDenoiserValue("mix", 12.0f);
        frame = input;
        Denoise(frame);
        EXPECT_LT(MaxDifference(frame, input) / 32768.0, 1e-3);

        // What the denoiser removes, with nothing to remove: silence.
        store.SetDenoiserValue("inversflag", 1.0f);
        frame = input;
        Denoise(frame);
        std::vector<float> const silence(size_t(kN) + 2, 0.0f);
        // This bound is not scaled by 32768: a thousandth of one 16-bit step, far tighter than in
        // the other cases.
        EXPECT_LT(MaxDifference(frame, silence), 1e-3);

        // A print far above the signal: everything is removed, so the
        // inverted output is the input.
        std::fill_n(denoiser->Buffer(kNoisePrint1Id), 1025, 1e9f);
        frame = input;
        Denoise(frame);
        EXPECT_LT(MaxDifference(frame, input) / 32768.0, 1e-3);

        // A bypassed denoiser leaves the frame alone.
        store.SetDenoiserValue("inversflag", 0.0f);
        // The print is still 1e9 here, which would remove everything, so an unchanged frame can
        // only come from the bypass.
        store.SetDenoiserValue("bypflag", 1.0f);
        frame = input;
        Denoise(frame);
        EXPECT_LT(MaxDifference(frame, input) / 32768.0, 1e-3);
    }

    TEST_F(SpectralFramesTest, APrintOfTheFramesOwnPowerRemovesAtLeast20Db)
    {
        Start(200);
        CFFTParameterStore& store = *engine->paramStore;
        std::vector<float> const input = SoxNoiseFrame(kN);
        std::vector<double> const in = NumpySpectra({ input }, kN)[0];
        float* print = denoiser->Buffer(kNoisePrint1Id);
        // The print gets squared magnitudes here, while the tone test below fills it with mean
        // magnitudes. Bin kN / 2 is included, which makes the 1025 entries that Denoise announces.
        for (int k = 0; k <= kN / 2; ++k)
            print[k] = float(Power(in, k));
        store.SetDenoiserValue("ampfaktor", 100.0f);
        store.SetDenoiserValue("mix", 40.0f);

        std::vector<float> frame = input;
        Denoise(frame);
        std::vector<double> const out = NumpySpectra({ frame }, kN)[0];
        double const dropDb = 10.0 * std::log10(Energy(out, 0, kN / 2) / Energy(in, 0, kN / 2));
        // At most a hundredth of the energy may remain.
        EXPECT_LE(dropDb, -20.0);

        // The default residual level 12 mixes 10^(-12/20) of the input back
        // in: the frame ends 12 dB down.
        store.SetDenoiserValue("mix", 12.0f);
        frame = input;
        Denoise(frame);
        std::vector<double> const mixed = NumpySpectra({ frame }, kN)[0];
        double const mixedDb = 10.0 * std::log10(Energy(mixed, 0, kN / 2) / Energy(in, 0, kN / 2));
        // The mixed-in share is 10^(-0.6), about 0.251 of the amplitude or 0.063 of the energy,
        // which is -12 dB. The tolerance leaves room for what little the denoiser itself lets
        // through.
        EXPECT_NEAR(mixedDb, -12.0, 0.1);
    }

    // A tone in noise, with the print the average noise magnitude of eight
    // other noise frames: the noise goes, the tone stays.
    TEST_F(SpectralFramesTest, SubtractingANoisePrintLowersTheNoiseAndKeepsTheTone)
    {
        Start(200);
        CFFTParameterStore& store = *engine->paramStore;
        // One run of noise is cut into nine frames. The first eight make the print and the ninth
        // goes into the input, so the print never contains the very noise it has to remove.
        std::vector<float> const noise = SoxNoiseFrame(9 * kN);
        std::vector<std::vector<float>> noiseFrames;
        for (int f = 0; f < 9; ++f) {
            noiseFrames.emplace_back(noise.begin() + f * kN, noise.begin() + (f + 1) * kN);
            noiseFrames.back().resize(size_t(kN) + 2, 0.0f);
            for (float& v : noiseFrames.back())
                v *= 0.1f;
        }
        auto const noiseSpectra = NumpySpectra(noiseFrames, kN);
        float* print = denoiser->Buffer(kNoisePrint1Id);
        for (int k = 0; k <= kN / 2; ++k) {
            double sum = 0.0;
            for (int f = 0; f < 8; ++f)
                sum += std::sqrt(Power(noiseSpectra[size_t(f)], k));
            print[k] = float(sum / 8.0);
        }

        // The tone makes exactly 100 cycles in a frame, at about 2153.32 Hz, so it sits on the
        // centre of a bin. Between two bins it would spread into those that noiseDb counts as
        // noise.
        constexpr int kToneBin = 100; // 100 x 44100 / 2048 Hz
        std::vector<float> tone(size_t(kN) + 2, 0.0f);
        {
            std::string const raw = (dir / "tone.raw").string();
            // The -D option keeps sox from adding dither noise to the tone, the "s" suffix gives
            // the length in samples, and raw output has no header, so the file is read straight
            // into 16-bit values.
            ASSERT_EQ(testing::RunProgram({ "sox", "-R", "-D", "-r", "44100", "-n", "-c", "1", "-b", "16", "-e",
                          "signed-integer", "-t", "raw", raw, "synth", std::to_string(kN) + "s", "sine",
                          std::to_string(kToneBin * 44100.0 / kN), "vol", "0.3" }),
                0);
            std::ifstream in(raw, std::ios::binary);
            std::vector<int16_t> samples(static_cast<size_t>(kN));
            in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(kN) * 2);
            for (int i = 0; i < kN; ++i)
                tone[size_t(i)] = float(samples[size_t(i)]);
        }
        // The two floats past the samples make room for 1025 complex pairs, 2 x 1025 = 2050.
        std::vector<float> input(size_t(kN) + 2, 0.0f);
        for (int i = 0; i < kN; ++i)
            input[size_t(i)] = tone[size_t(i)] + noiseFrames[8][size_t(i)];

        store.SetDenoiserValue("ampfaktor", 50.0f);
        store.SetDenoiserValue("mix", 40.0f);
        std::vector<float> frame = input;
        Denoise(frame);
        auto const spectra = NumpySpectra({ tone, input, frame }, kN);
        // Leaves out bins 98 to 102, the tone and two neighbours on each side, and sums the rest.
        auto noiseDb = [&](const std::vector<double>& s) {
            double sum = 0.0;
            for (int k = 0; k <= kN / 2; ++k)
                if (std::abs(k - kToneBin) > 2)
                    sum += Power(s, k);
            return 10.0 * std::log10(sum);
        };
        EXPECT_LE(noiseDb(spectra[2]) - noiseDb(spectra[1]), -15.0) << "the noise drops";
        // The reference is the clean tone, not the input, whose bin 100 also holds noise.
        EXPECT_NEAR(10.0 * std::log10(Power(spectra[2], kToneBin) / Power(spectra[0], kToneBin)), 0.0, 0.5)
            << "the tone stays";
    }

    TEST_F(SpectralFramesTest, DehisserAtStrengthZeroLeavesTheFrame)
    {
        Start(201);
        engine->controlState->dehisserMode = 1;
        CFFTParameterStore& store = *engine->paramStore;
        store.SetValue(kDehisserStrengthId, 0.0f, false);
        std::vector<float> const input = SoxNoiseFrame(kN, "pinknoise");
        std::vector<float> frame = input;
        DehissFrame(*engine, frame.data(), kN);
        EXPECT_LT(MaxDifference(frame, input) / 32768.0, 1e-3);

        // At full strength and no residual the quiet bins go and the frame
        // loses energy.
        store.SetValue(kDehisserStrengthId, 100.0f, false);
        store.SetValue(kDehisserMixId, 30.0f, false);
        frame = input;
        DehissFrame(*engine, frame.data(), kN);
        auto const spectra = NumpySpectra({ input, frame }, kN);
        // Only some loss is asked for, not an amount; a frame that came back identical would fail.
        EXPECT_LT(Energy(spectra[1], 0, kN / 2), Energy(spectra[0], 0, kN / 2));
    }

    TEST_F(SpectralFramesTest, CurveFilterRemovesTheBinsAboveItsEdge)
    {
        Start(202);
        engine->spectrumSettings->spectrumTarget = 1;
        engine->spectrumSettings->filterApply = 2;
        constexpr int kEdge = 300;
        float* curve = filter->Buffer(kFilterCurveBufferId);
        // Bin 300 still passes and 301 is the first to go, which is why the sums below start at
        // kEdge + 1.
        for (int k = 0; k < 2048; ++k)
            curve[k] = k <= kEdge ? 1.0f : 0.0f;

        std::vector<float> const input = SoxNoiseFrame(kN);
        std::vector<float> frame = input;
        SpectralFilterFrame(*engine, frame.data(), kN);
        // One call counts one frame. The morph test below relies on this count to move from step
        // to step.
        EXPECT_EQ(engine->spectrumBuffers->frameCounter, 1.0f);
        auto const spectra = NumpySpectra({ input, frame }, kN);
        const std::vector<double>& in = spectra[0];
        const std::vector<double>& out = spectra[1];
        EXPECT_LE(10.0 * std::log10(Energy(out, kEdge + 1, kN / 2) / Energy(in, kEdge + 1, kN / 2)), -60.0);
        // Checks bin by bin, since a single leaking bin could hide in the sum above. The 1e-30
        // keeps the logarithm finite when a bin comes out as exactly zero.
        for (int k = kEdge + 1; k <= kN / 2; ++k)
            ASSERT_LE(10.0 * std::log10((Power(out, k) + 1e-30) / Power(in, k)), -60.0) << "bin " << k;
        for (int k = 0; k <= kEdge; ++k)
            ASSERT_NEAR(10.0 * std::log10(Power(out, k) / Power(in, k)), 0.0, 0.01) << "bin " << k;
    }

    // Curve set 2 morphs towards set 3 (absent: flat) as the run goes on;
    // the other dynamic modes and the peak track, with sets that hold no
    // shape, pass the frame.
    TEST_F(SpectralFramesTest, CurveMorphMovesFromSetTwoTowardsSetThree)
    {
        Start(202);
        SpectrumSettings& s = *engine->spectrumSettings;
        s.spectrumTarget = 2;
        s.dynamicMode = 1;
        s.filterApply = 2;
        // This is the F of the morph: the fourth frame reaches set 3 completely.
        engine->spectrumBuffers->framesTotal = 4.0f;
        constexpr int kEdge = 200;
        float* curve2 = engine->spectrumBuffers->curve2; // as the curve editor draws it
        for (int k = 0; k < kN; ++k)
            curve2[k] = k <= kEdge ? 1.0f : 0.0f;

        std::vector<float> const input = SoxNoiseFrame(kN);
        // The untouched input takes index 0, so the index of each filtered frame is also its
        // number in the run. Each starts from a fresh copy, or the gains would multiply.
        std::vector<std::vector<float>> frames { input };
        for (int f = 1; f <= 4; ++f) {
            frames.push_back(input);
            SpectralFilterFrame(*engine, frames.back().data(), kN);
        }
        auto const spectra = NumpySpectra(frames, kN);
        for (int f = 1; f <= 4; ++f) {
            double const gain = f / 4.0; // 0 + (1 - 0) x f / F
            double const db = 10.0 * std::log10(Energy(spectra[size_t(f)], kEdge + 1, kN / 2)
                / Energy(spectra[0], kEdge + 1, kN / 2));
            // Above the edge the four frames come out at about -12.04, -6.02, -2.50 and 0 dB. The
            // first is already a quarter of the way along, so a gain of 0 never reaches the
            // logarithm.
            EXPECT_NEAR(db, 20.0 * std::log10(gain), 0.01) << "frame " << f;
            // Up to the edge both sets are 1, so the morph has nothing to change there.
            EXPECT_NEAR(10.0 * std::log10(Energy(spectra[size_t(f)], 0, kEdge) / Energy(spectra[0], 0, kEdge)),
                0.0, 0.01);
        }

        for (int mode : { 2, 3, 4 }) {
            // Replaces the step at bin 200, which would otherwise still shape the frame. The frame
            // counter is not reset, so these frames follow on from the four above.
            std::fill_n(curve2, kN, 1.0f);
            s.dynamicMode = mode;
            s.filterApply = mode == 4 ? 3 : 2;
            std::vector<float> frame = input;
            SpectralFilterFrame(*engine, frame.data(), kN);
            EXPECT_LT(MaxDifference(frame, input) / 32768.0, 1e-3) << "mode " << mode;
        }
    }

} // namespace
} // namespace vistrel
