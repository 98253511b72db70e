// Normalizing a wave project loaded from WAVE files made by sox: 16-bit and
// 8-bit tracks are raised to their full level (0x7F00, 127), a float track
// is measured but kept, and a silent project is left alone.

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
#include "engine/wave/MediaOpen.h"

#include <gtest/gtest.h>

#include <cmath>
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

    TEST_F(NormalizeTest, IntegerTracksReachTheirFullLevel)
    {
        struct Case {
            const char* what;
            std::vector<std::string> format;
            float full; ///< the peak after normalizing
            int shift;
        } const cases[] = {
            { "16-bit stereo", { "-c", "2", "-b", "16" }, 32512.0f, 7 },
            { "8-bit mono", { "-c", "1", "-b", "8" }, 127.0f, 15 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ProjektInfo* project = Load(std::string(c.what) + ".wav", c.format, { "sine", "440", "vol", "0.25" });
            ASSERT_NE(project, nullptr);
            std::vector<float> const before = Values(project);
            int32_t const changes = project->changeCounter;
            float const peak = Peak(before);
            ASSERT_GT(peak, 0.0f);
            NormalizeProjekt(project);
            std::vector<float> const after = Values(project);
            ASSERT_EQ(after.size(), before.size());
            EXPECT_LE(Peak(after), c.full);
            EXPECT_GE(Peak(after), c.full * (1.0f - 1.0f / 128.0f) - 1.0f);
            int64_t const k = 128 * 0x7F00 / int64_t(peak);
            for (size_t i = 0; i < after.size(); ++i)
                ASSERT_EQ(after[i], float(std::clamp<int64_t>((k * int64_t(before[i])) >> c.shift, -32768, 32767)))
                    << i;
            // A project with a file of its own is saved into it at once: sox
            // reads the normalized samples back.
            if (project->sampleFlags & kSampleInFile) {
                std::string const raw = PathOf("back.raw");
                ASSERT_EQ(RunProgram({ "sox", PathOf(std::string(c.what) + ".wav"), "-t", "raw", "-e", "signed", "-b", "16", raw }), 0);
                std::vector<uint8_t> const bytes = vistrel::testing::ReadBytes(raw);
                ASSERT_EQ(bytes.size(), 2 * after.size());
                for (size_t i = 0; i < after.size(); ++i)
                    ASSERT_EQ(int16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)), int32_t(after[i]) * (c.shift == 15 ? 256 : 1)) << i;
            } else {
                EXPECT_EQ(project->changeCounter, changes + 1);
            }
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
