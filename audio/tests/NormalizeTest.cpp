// Normalizing a wave project loaded from WAVE files made by sox: 16-bit and
// 8-bit tracks are raised to their full level (0x7F00, 127) by their larger
// magnitude, as sox measures it, a float track is measured but kept, and a
// silent project is left alone.

#include "audio/DestructiveProcessing.h"
#include "audio/tests/PlaybackFixture.h"
#include "editing/EditingServices.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"
#include "engine/services/EditingService.h"
#include "engine/testing/SampleStoreFixture.h"
#include "engine/wave/MediaOpen.h"
#include "engine/wave/WaveFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    using vistrel::testing::PlaybackTest;
    using vistrel::testing::RunProgram;

    class NormalizeTest : public PlaybackTest {
    protected:
        void SetUp() override
        {
            PlaybackTest::SetUp();
            RegisterEditingServices();
        }
        void TearDown() override
        {
            while (ListNode* n = FirstNode(&Engine()->waveProjekts))
                DeleteProjekt(AsProjekt(n));
            RegisterEditingService(nullptr);
            PlaybackTest::TearDown();
        }

        // A wave project of the WAVE file sox makes with `format` and `synth`.
        ProjektInfo* Load(const std::string& name, std::vector<std::string> format, std::vector<std::string> synth)
        {
            std::string const path = PathOf(name);
            std::vector<std::string> args = { "sox", "-D", "-n", "-r", "44100" };
            args.insert(args.end(), format.begin(), format.end());
            args.push_back(path);
            args.insert(args.end(), { "synth", "20000s" });
            args.insert(args.end(), synth.begin(), synth.end());
            EXPECT_EQ(RunProgram(args), 0);
            return LoadMediaFile(path, nullptr, false, 0);
        }

        static std::vector<float> Values(ProjektInfo* project)
        {
            SampleInfo* track = FirstTrack(project);
            std::vector<float> values(size_t(track->length));
            VPointer* p = CreateSamplePointer(track, 0, kPointerRead, __FILE__, __LINE__);
            EXPECT_EQ(ReadFloatSamples(p, values.data(), int64_t(values.size())), int64_t(values.size()));
            DeleteVPointer(p, __FILE__, __LINE__);
            return values;
        }

        static float Peak(const std::vector<float>& values)
        {
            float peak = 0;
            for (float v : values)
                peak = std::max(peak, std::fabs(v));
            return peak;
        }
    };

    // sox's "Maximum amplitude" and "Minimum amplitude" of a file, as
    // fractions of full scale.
    std::pair<double, double> SoxAmplitudes(const std::string& path)
    {
        std::string stat;
        EXPECT_EQ(RunProgram({ "sh", "-c", "sox '" + path + "' -n stat 2>&1" }, &stat), 0);
        auto value = [&](const char* label) {
            size_t const at = stat.find(label);
            EXPECT_NE(at, std::string::npos) << stat;
            return at == std::string::npos ? 0.0 : std::atof(stat.c_str() + at + std::strlen(label));
        };
        return { value("Maximum amplitude:"), value("Minimum amplitude:") };
    }

    // Material whose negative peak is the larger: a sine shifted down by
    // sox, and a quiet sine with one short negative pulse. The larger
    // magnitude goes to the stated level (0x7F00, 127 for 8 bits) within
    // one step, so nothing clips, and every sample keeps its share of it.
    TEST_F(NormalizeTest, TheLargerMagnitudeReachesTheFullLevelWhicheverSignItHas)
    {
        struct Case {
            const char* what;
            std::vector<std::string> format;
            std::vector<std::string> synth;
            double full; ///< the larger magnitude after normalizing
            double scale; ///< full scale of the width
        } const cases[] = {
            { "16-bit stereo shifted down", { "-c", "2", "-b", "16" },
                { "sine", "440", "vol", "0.25", "dcshift", "-0.3" }, 32512, 32768 },
            { "16-bit mono with a negative pulse", { "-c", "1", "-b", "16" }, {}, 32512, 32768 },
            { "8-bit mono shifted down", { "-c", "1", "-b", "8" }, { "sine", "440", "vol", "0.25", "dcshift", "-0.3" },
                127, 128 },
            { "16-bit mono, a negative peak at full scale", { "-c", "1", "-b", "16" }, { "sine", "440", "vol", "0.5",
                "dcshift", "-0.5" }, 32512, 32768 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            std::string const path = PathOf(std::string(c.what) + ".wav");
            ProjektInfo* project = nullptr;
            if (c.synth.empty()) {
                std::vector<uint8_t> raw;
                for (int i = 0; i < 20000; ++i) {
                    auto v = int16_t(std::lround(3000.0 * std::sin(2.0 * M_PI * 440.0 * i / 44100.0)));
                    if (i >= 9000 && i < 9040)
                        v = -21000;
                    raw.insert(raw.end(), { uint8_t(uint16_t(v) & 0xFF), uint8_t(uint16_t(v) >> 8) });
                }
                vistrel::testing::WriteBytes(PathOf("pulse.raw"), raw);
                ASSERT_EQ(RunProgram({ "sox", "-D", "-t", "raw", "-r", "44100", "-e", "signed", "-b", "16", "-c", "1",
                              PathOf("pulse.raw"), path }),
                    0);
                project = LoadMediaFile(path, nullptr, false, 0);
            } else {
                project = Load(std::string(c.what) + ".wav", c.format, c.synth);
            }
            ASSERT_NE(project, nullptr);
            auto const [high, low] = SoxAmplitudes(path);
            ASSERT_GT(-low, high); // the negative peak is the larger
            std::vector<float> const before = Values(project);
            double peak = 0; // -32768 counts as 32767
            for (float v : before)
                peak = std::max(peak, std::min<double>(std::fabs(v), 32767));
            ASSERT_GT(peak, 0.0);

            NormalizeProjekt(project);
            std::vector<float> const after = Values(project);
            ASSERT_EQ(after.size(), before.size());
            for (size_t i = 0; i < after.size(); ++i)
                ASSERT_NEAR(after[i], before[i] * c.full / peak, 1.0) << i;

            std::string const out = PathOf(std::string(c.what) + "-out.wav");
            ASSERT_EQ(SaveProjektAsWave(out, project), 1);
            auto const [newHigh, newLow] = SoxAmplitudes(out);
            EXPECT_NEAR(-newLow * c.scale, c.full, 1.0);
            EXPECT_LT(newHigh * c.scale, c.full);
            // The positive peak keeps its share of the negative one.
            EXPECT_NEAR(newHigh / -newLow, high / -low, 2.0 / c.full);
            DeleteProjekt(project);
        }
    }

    TEST_F(NormalizeTest, AFloatTrackAndASilentProjectStayAsTheyWere)
    {
        ProjektInfo* floats = Load("float.wav", { "-c", "1", "-e", "floating-point", "-b", "32" }, { "sine", "440", "vol", "0.25" });
        ProjektInfo* silent = Load("silent.wav", { "-c", "1", "-b", "16" }, { "sine", "440", "vol", "0" });
        for (ProjektInfo* project : { floats, silent }) {
            ASSERT_NE(project, nullptr);
            std::vector<float> const before = Values(project);
            NormalizeProjekt(project);
            EXPECT_TRUE(Values(project) == before);
        }
        EXPECT_EQ(FirstTrack(floats)->memBytesPerSample, 4);
    }

} // namespace
} // namespace vistrel
