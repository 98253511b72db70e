// The resample / time-stretch command of wave projects with the stretch
// engine registered: the engine's grains for factors away from 1, the
// plain kernels close to 1, checked by the length and the tone's frequency
// of sox-made sines.
#include "audio/DestructiveProcessing.h"
#include "editing/EditingServices.h"
#include "editing/ObjectProcessing.h"
#include "engine/core/ProgramSettings.h"
#include "engine/services/EditingService.h"
#include "engine/wave/MediaOpen.h"
#include "engine/projects/PlayListEntry.h"
#include "tempo/BeatMarkers.h"
#include "tempo/tests/StretchingMixerFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    class ProjektStretchingTest : public testing::StretchingMixerTest {
    protected:
        void SetUp() override
        {
            StretchingMixerTest::SetUp();
            RegisterEditingServices();
            Settings().HDDirectory = PathOf("") + "/";
            Settings().Flags = 0;
        }

        void TearDown() override
        {
            RegisterEditingService(nullptr);
            StretchingMixerTest::TearDown();
        }

        // A 1 kHz sine at half the full level, 16-bit or (with `bits` 32)
        // 32-bit float samples.
        ProjektInfo* Tone(const std::string& name, const std::string& channels, const std::string& seconds,
            const std::string& bits = "16")
        {
            std::string const path = PathOf(name);
            EXPECT_EQ(testing::RunProgram({ "sox", "-D", "-r", "44100", "-n", "-r", "44100", "-e",
                          bits == "32" ? "floating-point" : "signed-integer", "-b", bits, "-c", channels, path, "synth",
                          seconds, "sine", "1000", "vol", "0.5" }),
                0);
            return LoadMediaFile(path, nullptr, false, 0);
        }

        // The source processed by `command` and `factor` into a new project.
        ProjektInfo* Processed(ProjektInfo* source, int32_t command, float factor, ProcessStep* result = nullptr)
        {
            ProcessCommand c {};
            c.command = command;
            c.factor = factor;
            ProjektInfo* dest = NewProcessedProjekt(source, c, 0);
            EXPECT_NE(dest, nullptr);
            if (!dest)
                return nullptr;
            ProcessStep step { command, factor, -1 };
            ResampleOrStretchProjekt(source, dest, step);
            if (result)
                *result = step;
            return dest;
        }

        // The values of the first track (the left channel of interleaved
        // stereo when `channels` is 2).
        static std::vector<double> Left(ProjektInfo* project, int channels)
        {
            auto* track = reinterpret_cast<SampleInfo*>(FirstNode(&project->tracks));
            std::vector<float> values(size_t(track->length));
            VPointer* p = CreateSamplePointer(track, 0, kPointerRead, __FILE__, __LINE__);
            if (p)
                ReadFloatSamples(p, values.data(), int64_t(values.size()));
            DeleteVPointer(p, __FILE__, __LINE__);
            std::vector<double> out;
            for (size_t i = 0; i < values.size(); i += size_t(channels))
                out.push_back(values[i]);
            return out;
        }

        // The strongest frequency in [low, high] (0.5 Hz steps, Goertzel)
        // over the middle eight tenths.
        static double Frequency(const std::vector<double>& v, double low, double high)
        {
            size_t const from = v.size() / 10, to = v.size() - v.size() / 10;
            double best = 0.0, bestPower = -1.0;
            for (double f = low; f <= high; f += 0.5) {
                double const w = 2.0 * std::cos(2.0 * M_PI * f / 44100.0);
                double s1 = 0.0, s2 = 0.0;
                for (size_t i = from; i < to; ++i) {
                    double const s0 = v[i] + w * s1 - s2;
                    s2 = s1;
                    s1 = s0;
                }
                double const power = s1 * s1 + s2 * s2 - w * s1 * s2;
                if (power > bestPower) {
                    bestPower = power;
                    best = f;
                }
            }
            return best;
        }

        // The strongest frequency of `values` read at 44100 Hz, by numpy's
        // FFT over the middle eight tenths with a Hann window and the peak
        // refined between its neighbouring bins.
        double NumpyFrequency(const std::vector<double>& values)
        {
            std::string const path = PathOf("values.f64");
            {
                std::ofstream out(path, std::ios::binary);
                out.write(reinterpret_cast<const char*>(values.data()),
                    std::streamsize(values.size() * sizeof(double)));
            }
            std::string text;
            EXPECT_EQ(testing::RunProgram({ "/usr/bin/python3", "-c",
                          "import numpy as np, sys\n"
                          "v = np.fromfile(sys.argv[1], '<f8'); v = v[len(v) // 10 : len(v) - len(v) // 10]\n"
                          "m = np.abs(np.fft.rfft(v * np.hanning(len(v)))); k = int(np.argmax(m[1:-1])) + 1\n"
                          "a, b, c = np.log(m[k - 1 : k + 2]); d = 0.5 * (a - c) / (a - 2 * b + c)\n"
                          "print((k + d) * 44100 / len(v))\n",
                          path },
                          &text),
                0);
            return text.empty() ? 0.0 : std::stod(text);
        }

        static double Rms(const std::vector<double>& v, size_t from, size_t to)
        {
            double sum = 0.0;
            for (size_t i = from; i < to; ++i)
                sum += v[i] * v[i];
            return std::sqrt(sum / double(to - from));
        }
    };

    TEST_F(ProjektStretchingTest, TheEngineStretchKeepsThePitchOverTheWholeLength)
    {
        struct Case {
            const char* channels;
            float factor;
            const char* bits;
        } const cases[] = { { "2", 1.5f, "16" }, { "1", 0.6f, "16" }, { "2", 1.998f, "16" }, { "2", 1.5f, "32" },
            { "1", 0.6f, "32" } };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.channels) + " " + std::to_string(c.factor) + " " + c.bits);
            ProjektInfo* source = Tone("tone" + std::to_string(&c - cases) + ".wav", c.channels, "2", c.bits);
            ASSERT_NE(source, nullptr);
            int const channels = std::stoi(c.channels);
            ProcessStep step {};
            ProjektInfo* dest = Processed(source, kCommandTimeStretch, c.factor, &step);
            ASSERT_NE(dest, nullptr);
            EXPECT_EQ(step.method, 0);
            EXPECT_NEAR(double(dest->length), source->length * double(c.factor), 2.0);
            std::vector<double> const out = Left(dest, channels);
            EXPECT_NEAR(Frequency(out, 950, 1050), 1000.0, 1.0);
            // The tone fills the output from its start to its end at the
            // source's level (0.5 x 32767 / sqrt 2 in 16 bits, 0.5 / sqrt 2
            // in float).
            std::vector<double> const in = Left(source, channels);
            double const level = Rms(in, 0, in.size());
            EXPECT_NEAR(level, c.bits == std::string("32") ? 0.35355 : 11585.0, level * 0.01);
            size_t const n = out.size();
            for (size_t part = 0; part < 10; ++part) {
                size_t const a = n * part / 10 + (part == 0 ? 2000 : 0), b = n * (part + 1) / 10 - (part == 9 ? 2000 : 0);
                EXPECT_NEAR(Rms(out, a, b), level, level * 0.1) << part;
            }
        }
    }

    // The plain kernels on 32-bit float samples: a resample (always plain)
    // and stretches too close to 1 for the engine. A resample by 0.5 halves
    // the length, so the 1 kHz tone reads 2 kHz at the old rate, and the
    // project takes half the rate; a stretch keeps the tone. The level stays
    // from start to end.
    TEST_F(ProjektStretchingTest, TheFloatProjectsOfThePlainKernelsKeepTheirSound)
    {
        struct Case {
            int32_t command;
            const char* channels;
            float factor;
            double frequency; ///< read at 44100 Hz
        } const cases[] = { { kCommandResample, "1", 0.5f, 2000.0 }, { kCommandResample, "2", 0.5f, 2000.0 },
            { kCommandResample, "2", 1.25f, 800.0 }, { kCommandTimeStretch, "2", 1.002f, 1000.0 },
            { kCommandTimeStretch, "1", 0.997f, 1000.0 } };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.command) + " " + c.channels + " " + std::to_string(c.factor));
            ProjektInfo* source = Tone("float" + std::to_string(&c - cases) + ".wav", c.channels, "2", "32");
            ASSERT_NE(source, nullptr);
            int const channels = std::stoi(c.channels);
            ProjektInfo* dest = Processed(source, c.command, c.factor);
            ASSERT_NE(dest, nullptr);
            EXPECT_NEAR(double(dest->length), source->length * double(c.factor), 2.0);
            EXPECT_EQ(dest->rate, c.command == kCommandResample ? int32_t(std::trunc(c.factor * 44100.0f)) : 44100);
            std::vector<double> const out = Left(dest, channels);
            EXPECT_NEAR(NumpyFrequency(out), c.frequency, 1.0);
            double const level = Rms(Left(source, channels), 0, size_t(source->length));
            EXPECT_NEAR(level, 0.35355, level * 0.01);
            size_t const n = out.size();
            for (size_t part = 0; part < 10; ++part) {
                size_t const a = n * part / 10, b = n * (part + 1) / 10 - (part == 9 ? 2 : 0);
                EXPECT_NEAR(Rms(out, a, b), level, level * 0.02) << part;
            }
        }
    }

    TEST_F(ProjektStretchingTest, PitchUpAnOctaveByStretchAndResampleReadsTheOctave)
    {
        ProjektInfo* source = Tone("octave.wav", "1", "3");
        ASSERT_NE(source, nullptr);
        auto const f = float(std::pow(1.0594, 12.0));
        ProjektInfo* stretched = Processed(source, kCommandTimeStretch, f);
        ASSERT_NE(stretched, nullptr);
        ProjektInfo* shifted = Processed(stretched, kCommandResample, 1.0f / f);
        ASSERT_NE(shifted, nullptr);
        EXPECT_NEAR(double(shifted->length), double(source->length), 3.0);
        EXPECT_NEAR(Frequency(Left(shifted, 1), 1900, 2100), 1000.0 * f, 5.0);
    }

    TEST_F(ProjektStretchingTest, FactorsCloseToOneTakeThePlainKernels)
    {
        ProjektInfo* source = Tone("near.wav", "2", "1");
        ASSERT_NE(source, nullptr);
        // With the engine registered and without it: the same samples for
        // factors inside the window, different ones outside.
        struct Case {
            float factor;
            bool plain;
        } const cases[] = { { 1.002f, true }, { 0.997f, true }, { 1.0f, true }, { 1.005f, false }, { 0.996f, false } };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.factor);
            std::vector<double> const engine = Left(Processed(source, kCommandTimeStretch, c.factor), 2);
            InstallObjectStretching(false);
            std::vector<double> const plain = Left(Processed(source, kCommandTimeStretch, c.factor), 2);
            InstallObjectStretching(true);
            EXPECT_EQ(engine == plain, c.plain);
        }
    }

    // A click every 11025 frames (240 per minute) of a 4 s mono track made by
    // sox, marked by "Beat" markers on the clicks: a stretch by the markers
    // puts every click at its marker's scaled position, the stretch engine's
    // grains do not.
    TEST_F(ProjektStretchingTest, AStretchByBeatMarkersKeepsTheClicksOnTheScaledMarkers)
    {
        std::string const click = PathOf("click.wav");
        ASSERT_EQ(testing::RunProgram({ "sox", "-D", "-r", "44100", "-n", "-r", "44100", "-b", "16", "-c", "1", click, "synth", "200s",
                      "square", "2000", "vol", "0.8", "pad", "0", "10825s" }),
            0);
        std::string const clicks = PathOf("clicks.wav");
        ASSERT_EQ(testing::RunProgram({ "sox", "-D", click, clicks, "repeat", "15" }), 0);
        struct Case {
            int32_t flags;
            float factor;
            bool onMarkers;
            int32_t tolerance; ///< frames
        } const cases[] = { { 0x40, 1.25f, true, 20 }, { 0x40, 0.8f, true, 20 }, { 0, 1.25f, false, 20 },
            // Without markers the detected beats lie some 400 frames
            // before the clicks; the slices cut there keep the clicks
            // whole, a little off their scaled places.
            { 0x80, 1.25f, true, 150 } };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.flags) + " " + std::to_string(c.factor));
            std::string const copy = PathOf("clicks" + std::to_string(&c - cases) + ".wav");
            std::filesystem::copy_file(clicks, copy, std::filesystem::copy_options::overwrite_existing);
            ProjektInfo* source = LoadMediaFile(copy, nullptr, false, 0);
            ASSERT_NE(source, nullptr);
            ASSERT_EQ(source->length, 16 * 11025);
            if (c.flags == 0x40 || c.flags == 0) {
                for (int32_t k = 0; k < 16; ++k)
                    ASSERT_NE(AddNamedMarker(k * 11025, "Beat", source), nullptr);
            }
            Settings().Flags = c.flags;
            ProcessStep step {};
            ProjektInfo* dest = Processed(source, kCommandTimeStretch, c.factor, &step);
            ASSERT_NE(dest, nullptr);
            EXPECT_EQ(step.method, c.flags ? 2 : 0);
            std::vector<double> const out = Left(dest, 1);
            ASSERT_EQ(out.size(), size_t(dest->length));
            // Each click starts within the tolerance of its scaled position.
            int32_t missed = 0;
            for (int32_t k = 1; k < 15; ++k) {
                auto const at = int64_t(std::trunc(c.factor * float(k * 11025)));
                int64_t first = -1;
                for (int64_t i = at - 300; i < at + 300; ++i)
                    if (std::fabs(out[size_t(i)]) > 8000.0) {
                        first = i;
                        break;
                    }
                if (first < at - c.tolerance || first > at + c.tolerance)
                    ++missed;
            }
            if (c.onMarkers)
                EXPECT_EQ(missed, 0);
            else
                EXPECT_GT(missed, 3);
            // The markers follow the clicks in every case (a shortened
            // project keeps the copied markers beyond its end after them).
            if (c.flags != 0x80) {
                ASSERT_GE(dest->markerCount, 16);
                int32_t k = 0;
                for (ListNode* n = FirstNode(&dest->markers); n && k < 16; n = NextNode(n), ++k)
                    EXPECT_EQ(reinterpret_cast<PlayListEntry*>(n)->start, int32_t(std::trunc(c.factor * float(k * 11025))));
            }
        }
    }

} // namespace
} // namespace vistrel
