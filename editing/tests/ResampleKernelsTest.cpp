// The resample and time-stretch kernels on memory tracks: exact values of
// the fixed-point interpolation, the lengths and ends of a stretch, and the
// cases that must leave the destination alone or stay inside the source;
// the float kernels against the 16-bit ones.

#include "editing/ResampleKernels.h"

#include "engine/core/KeepProcessing.h"
#include "engine/samples/PageCache.h"
#include "engine/samples/VPointer.h"
#include "engine/testing/SampleStoreFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vistrel {
namespace {

    using testing::SampleStoreTest;

    class ResampleKernelsTest : public SampleStoreTest {
    protected:
        void TearDown() override
        {
            for (SampleInfo* t : made)
                DeleteSample(nullptr, t);
            SampleStoreTest::TearDown();
        }

        SampleInfo* Track(const std::vector<int>& values, int bits, bool stereo = false)
        {
            SampleInfo* t = MemoryTrack(int64_t(values.size()) / (stereo ? 2 : 1), bits, stereo);
            made.push_back(t);
            VPointer* p = CreateSamplePointer(t, 0, kPointerWrite, __FILE__, __LINE__);
            for (int v : values)
                WriteFloatSample(p, float(v));
            DeleteVPointer(p, __FILE__, __LINE__);
            return t;
        }

        SampleInfo* Filled(int64_t samples, int bits, int value, bool stereo = false)
        {
            return Track(std::vector<int>(size_t(samples), value), bits, stereo);
        }

        SampleInfo* FloatTrack(const std::vector<float>& values, bool stereo = false)
        {
            SampleInfo* t = MemoryTrack(int64_t(values.size()) / (stereo ? 2 : 1), 32, stereo);
            made.push_back(t);
            VPointer* p = CreateSamplePointer(t, 0, kPointerWrite, __FILE__, __LINE__);
            WriteFloatSamples(p, values.data(), int64_t(values.size()));
            DeleteVPointer(p, __FILE__, __LINE__);
            return t;
        }

        static std::vector<float> FloatValues(SampleInfo* t)
        {
            std::vector<float> v(size_t(t->length));
            VPointer* p = CreateSamplePointer(t, 0, kPointerRead, __FILE__, __LINE__);
            ReadFloatSamples(p, v.data(), int64_t(v.size()));
            DeleteVPointer(p, __FILE__, __LINE__);
            return v;
        }

        static std::vector<int> Values(SampleInfo* t)
        {
            std::vector<int> v(size_t(t->length));
            VPointer* p = CreateSamplePointer(t, 0, kPointerRead, __FILE__, __LINE__);
            for (int& x : v)
                x = int(ReadFloatSample(p));
            DeleteVPointer(p, __FILE__, __LINE__);
            return v;
        }

        std::vector<SampleInfo*> made;
    };

    std::vector<int> Ramp(int n, int bits)
    {
        std::vector<int> v(static_cast<size_t>(n));
        int const range = bits == 8 ? 100 : 30000;
        for (int i = 0; i < n; ++i)
            v[size_t(i)] = int(std::lround(range * std::sin(i * 0.37) * ((i % 7) - 3) / 3.0));
        return v;
    }

    TEST_F(ResampleKernelsTest, ResamplingByTwoGivesTheMidpointsBetweenTheSourceSamples)
    {
        for (int bits : { 16, 8 }) {
            SCOPED_TRACE(bits);
            std::vector<int> const src = Ramp(64, bits);
            SampleInfo* source = Track(src, bits);
            SampleInfo* dest = Filled(128, bits, 0);
            (bits == 16 ? ResampleSample16 : ResampleSample8)(source, dest, 0, 1, 2.0);
            std::vector<int> const out = Values(dest);
            for (size_t k = 0; k + 1 < src.size(); ++k) {
                int const a = src[k];
                int const b = src[k + 1];
                ASSERT_EQ(out[2 * k], a + (((b - a) * 16384) >> 15)) << k;
                ASSERT_EQ(out[2 * k + 1], b) << k;
            }
            EXPECT_EQ(out[127], 0); // the last sample keeps its value
        }
    }

    TEST_F(ResampleKernelsTest, StereoResamplingKeepsTheChannelsApart)
    {
        std::vector<int> src;
        for (int i = 0; i < 50; ++i)
            src.insert(src.end(), { 1000 + i, -2000 - 10 * i });
        SampleInfo* source = Track(src, 16, true);
        SampleInfo* dest = Filled(200, 16, 0, true);
        ResampleSample16(source, dest, 0, 1, 2.0);
        std::vector<int> const out = Values(dest);
        for (size_t f = 0; f < 98; ++f) {
            ASSERT_GE(out[2 * f], 1000) << f;
            ASSERT_LE(out[2 * f + 1], -2000) << f;
        }
        EXPECT_EQ(out[2 * 10], 1005);
        EXPECT_EQ(out[2 * 10 + 1], -2055); // -2050 + ((-10 x 16384) >> 15)
    }

    TEST_F(ResampleKernelsTest, StretchingByOneCopiesAndAboveTwoHundredFiftyDoesNothing)
    {
        for (bool stereo : { false, true })
            for (int bits : { 16, 8 }) {
                SCOPED_TRACE(::testing::Message() << bits << (stereo ? " stereo" : " mono"));
                std::vector<int> const src = Ramp(6000, bits);
                SampleInfo* source = Track(src, bits, stereo);
                auto stretch = bits == 16 ? TimeStretchSample16 : TimeStretchSample8;
                SampleInfo* same = Filled(6000, bits, 7, stereo);
                stretch(source, same, 0, 1, 1.0);
                EXPECT_EQ(Values(same), src);
                SampleInfo* untouched = Filled(6000, bits, 7, stereo);
                stretch(source, untouched, 0, 1, 251.0);
                EXPECT_EQ(Values(untouched), std::vector<int>(6000, 7));
            }
    }

    TEST_F(ResampleKernelsTest, StretchingMonoByTwoDoublesTheLengthAndEndsWithTheLastSample)
    {
        int const n = 5000;
        std::vector<int> src(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            src[size_t(i)] = i + 1;
        SampleInfo* source = Track(src, 16);
        SampleInfo* dest = Filled(2 * n, 16, -1);
        TimeStretchSample16(source, dest, 0, 1, 2.0);
        std::vector<int> const out = Values(dest);
        // The first 1001 samples are copied, then 1001 samples fade from the
        // material ahead back into the one just heard.
        for (int i = 0; i < 1001; ++i)
            ASSERT_EQ(out[size_t(i)], i + 1) << i;
        EXPECT_EQ(out[1001], 1002); // the fade starts at r
        EXPECT_LT(out[2001], 1002); // and ends on the repeated material
        EXPECT_EQ(out[size_t(2 * n - 1)], n);
        for (int v : out)
            ASSERT_GT(v, 0); // every sample was written
    }

    TEST_F(ResampleKernelsTest, StereoStretchesKeepLeftAndRightOnTheirSides)
    {
        std::vector<int> src;
        for (int i = 0; i < 3000; ++i)
            src.insert(src.end(), { 1000 + i % 500, -1000 - i % 700 });
        SampleInfo* source = Track(src, 16, true);
        // 6000 x 1.2505 = 7503 samples: half a frame is left out.
        for (double x : { 1.2505, 2.0, 0.7 }) {
            SCOPED_TRACE(x);
            SampleInfo* dest = Filled(int64_t(6000 * x) + 2, 16, 0, true);
            TimeStretchSample16(source, dest, 0, 1, x);
            std::vector<int> const out = Values(dest);
            int64_t const written = int64_t(6000 * x) & ~int64_t(1);
            for (int64_t i = 0; i + 1 < written; i += 2) {
                ASSERT_GT(out[size_t(i)], 0) << i;
                ASSERT_LT(out[size_t(i + 1)], 0) << i;
            }
        }
    }

    TEST_F(ResampleKernelsTest, ShorteningKeepsTheLengthAndASourceShorterThanAGrainStaysInside)
    {
        std::vector<int> const src = Ramp(20000, 16);
        SampleInfo* source = Track(src, 16);
        SampleInfo* dest = Filled(16000, 16, 12345);
        TimeStretchSample16(source, dest, 0, 1, 0.8);
        std::vector<int> const out = Values(dest);
        for (int v : out)
            ASSERT_NE(v, 12345); // every sample was written
        EXPECT_EQ(std::vector<int>(out.begin(), out.begin() + 1001), std::vector<int>(src.begin(), src.begin() + 1001));

        // 300 stereo frames, less than a grain: no pointer goes before the
        // start (the sanitizer would see it), the output is the resampled
        // source from its first frame to near its end (the very last frame
        // reads past the source's end, which repeats its last sample).
        std::vector<int> shortSrc;
        for (int i = 0; i < 300; ++i)
            shortSrc.insert(shortSrc.end(), { 10 * i, -10 * i });
        SampleInfo* shortSource = Track(shortSrc, 16, true);
        for (double x : { 3.0, 0.5 }) {
            SampleInfo* shortDest = Filled(int64_t(600 * x), 16, 1, true);
            TimeStretchSample16(shortSource, shortDest, 0, 1, x);
            std::vector<int> const got = Values(shortDest);
            EXPECT_EQ(got[0], int(10 / x));
            EXPECT_EQ(got[1], int(std::floor(-10 / x))); // arithmetic shift
            EXPECT_NEAR(got[got.size() - 8], 2990, 40 / x + 1);
            EXPECT_NEAR(got[got.size() - 7], -2990, 40 / x + 1);
            EXPECT_TRUE(requesters.Shown().empty());
        }
    }

    // A file track is written whole without its pages being read first; a
    // cancelled run must still leave what it did not write as the new file
    // holds it (silence), not the old contents of reused pages.
    TEST_F(ResampleKernelsTest, FileDestinationMatchesMemoryAndACancelledRunLeavesSilence)
    {
        constexpr int64_t kSamples = 3 * 16384 + 100;
        auto fileTrack = [&](const std::string& name) {
            SampleInfo* t = CreateSample(nullptr, kSamples, 16, kSampleInFile | kSampleMono, PathOf(name), false);
            made.push_back(t);
            return t;
        };
        // Pages that held other samples go back to the pool.
        SampleInfo* used = fileTrack("used.S0");
        ASSERT_NE(used, nullptr);
        VPointer* fill = CreateSamplePointer(used, 0, kPointerWrite, __FILE__, __LINE__);
        for (int64_t i = 0; i < kSamples; ++i)
            WriteFloatSample(fill, 12345.0f);
        DeleteVPointer(fill, __FILE__, __LINE__);
        ASSERT_EQ(WriteAllPagesForSI(nullptr, used), 1);
        ASSERT_EQ(FreeAllPagesForSI(used), 1);

        std::vector<int> const src = Ramp(int(kSamples / 2), 16);
        SampleInfo* source = Track(src, 16);
        SampleInfo* inMemory = Filled(kSamples, 16, 0);
        ResampleSample16(source, inMemory, 0, 1, 2.0);
        SampleInfo* inFile = fileTrack("resampled.S0");
        ResampleSample16(source, inFile, 0, 1, 2.0);
        EXPECT_EQ(Values(inFile), Values(inMemory));

        KeepProcessing = 0;
        SampleInfo* cancelled = fileTrack("cancelled.S0");
        ResampleSample16(source, cancelled, 0, 1, 2.0);
        KeepProcessing = 1;
        EXPECT_EQ(Values(cancelled), std::vector<int>(size_t(kSamples), 0));
        ASSERT_EQ(WriteAllPagesForSI(nullptr, cancelled), 1);
        EXPECT_EQ(testing::ReadValues<int16_t>(PathOf("cancelled.S0")), std::vector<int16_t>(size_t(kSamples), 0));
    }

    // The float kernels take the 16-bit kernels' positions, grains and
    // crossfades: a float source of the 16-bit values / 32768 comes out as
    // the 16-bit output / 32768, within the integer kernels' cut of the
    // fraction, and the values keep their fractions (nothing is cut to
    // whole numbers, which would silence a float track).
    TEST_F(ResampleKernelsTest, FloatTracksFollowTheSixteenBitStepsWithTheirFractions)
    {
        std::vector<int> const src = Ramp(12000, 16);
        std::vector<float> srcFloat;
        for (int v : src)
            srcFloat.push_back(float(v) / 32768.0f);
        struct Case {
            bool stretch;
            double x;
            bool stereo;
        } const cases[] = { { false, 2.0, false }, { false, 0.7, true }, { false, 1.3, false }, { true, 1.0, false },
            { true, 2.0, false }, { true, 1.3, true }, { true, 0.8, false }, { true, 0.6, true } };
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message()
                << (c.stretch ? "stretch " : "resample ") << c.x << (c.stereo ? " stereo" : ""));
            auto const n = int64_t(12000 * c.x) + 2;
            SampleInfo* wide = Filled(n, 16, 0, c.stereo);
            SampleInfo* fl = FloatTrack(std::vector<float>(size_t(n), 0.0f), c.stereo);
            if (c.stretch) {
                TimeStretchSample16(Track(src, 16, c.stereo), wide, 0, 1, c.x);
                TimeStretchSampleFloat(FloatTrack(srcFloat, c.stereo), fl, 0, 1, c.x);
            } else {
                ResampleSample16(Track(src, 16, c.stereo), wide, 0, 1, c.x);
                ResampleSampleFloat(FloatTrack(srcFloat, c.stereo), fl, 0, 1, c.x);
            }
            std::vector<int> const expected = Values(wide);
            std::vector<float> const got = FloatValues(fl);
            ASSERT_EQ(got.size(), expected.size());
            int fractions = 0;
            for (size_t i = 0; i < got.size(); ++i) {
                ASSERT_NEAR(got[i] * 32768.0f, float(expected[i]), 1.01f) << i;
                fractions += got[i] * 32768.0f != std::trunc(got[i] * 32768.0f);
            }
            // A resample interpolates nearly every sample; a stretch only
            // its crossfades.
            if (c.x != 1.0)
                EXPECT_GT(fractions, c.stretch ? 0 : int(got.size()) / 4);
            else
                EXPECT_EQ(std::vector<float>(got.begin(), got.begin() + 12000), srcFloat);
        }
        // Exactly: the midpoints of a resample by 2, and the source's last
        // sample at the end of a stretch.
        std::vector<float> const small = { 0.1f, -0.3f, 0.25f, 0.7f };
        SampleInfo* halves = FloatTrack(std::vector<float>(8, 0.5f));
        ResampleSampleFloat(FloatTrack(small), halves, 0, 1, 2.0);
        std::vector<float> const midpoints = { 0.1f + (-0.3f - 0.1f) * 0.5f, -0.3f, -0.3f + (0.25f + 0.3f) * 0.5f, 0.25f,
            0.25f + (0.7f - 0.25f) * 0.5f, 0.7f, 0.7f, 0.5f };
        EXPECT_EQ(FloatValues(halves), midpoints);
        SampleInfo* longer = FloatTrack(std::vector<float>(24000, 0.0f));
        TimeStretchSampleFloat(FloatTrack(srcFloat), longer, 0, 1, 2.0);
        EXPECT_EQ(FloatValues(longer).back(), srcFloat.back());
        SampleInfo* untouched = FloatTrack(std::vector<float>(12000, 0.25f));
        TimeStretchSampleFloat(FloatTrack(srcFloat), untouched, 0, 1, 251.0);
        EXPECT_EQ(FloatValues(untouched), std::vector<float>(12000, 0.25f));
    }

} // namespace
} // namespace vistrel
