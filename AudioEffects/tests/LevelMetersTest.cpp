// The analyzer and object-volume meters as the factory makes them: readings
// in dB that fall by 12 dB per read, the floor, the analyzer's 2048-frame
// transforms across buffers, and its bands against numpy's FFT.

#include "AudioEffects/LevelMeters.h"
#include "SlotEffectHelpers.h"
#include "platform/testing/TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace vistrel;
using namespace vistrel::testing;

namespace {

// Interleaved stereo with the same sample on both channels. The start is a frame offset that keeps
// the phase running, so a second call with start 1024 continues a first one of 1024 frames without
// a jump.
std::vector<int16_t> Sine(double frequency, int32_t frames, double amplitude, int32_t start = 0)
{
    std::vector<int16_t> s(size_t(2 * frames));
    for (int32_t f = 0; f < frames; ++f)
        s[size_t(2 * f)] = s[size_t(2 * f + 1)]
            = int16_t(std::trunc(amplitude * std::sin(2 * M_PI * frequency * (f + start) / 44100)));
    return s;
}

// Takes the samples by value because ProcessInPlace gets a writable buffer. The size is passed in
// bytes: 250 stereo frames are 500 samples, so 1000.
void Feed(CAudioEffect* meter, std::vector<int16_t> s) { meter->ProcessInPlace(s.data(), int32_t(s.size() * 2)); }

TEST(LevelMeters, FullScaleReadsZeroThenFallsBy12)
{
    struct Row {
        int32_t type;
        int32_t bytes;
        float floor;
    } const rows[] = { { 190, 8192, -40.0f }, { 191, 8192, -70.0f } };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        CAudioEffect* meter = SwitchedOnIn(r.type);
        ASSERT_NE(meter, nullptr);
        EXPECT_FLOAT_EQ(meter->GetParameterValue(0), r.floor);
        std::vector<int16_t> full(size_t(r.bytes / 2), 0);
        // Frame 1 carries the peaks, positive on the left and negative on the right, so both signs
        // of full scale have to read 0 dB.
        full[2] = 32767;
        full[3] = -32768;
        Feed(meter, full);
        EXPECT_NEAR(meter->GetParameterValue(0), 0.0f, 0.01f);
        // Reading is what makes a meter fall: each read leaves a quarter of the value, and 20 *
        // log10(1/4) is -12.04. Parameter 1, not read yet, still stands at 0.
        EXPECT_NEAR(meter->GetParameterValue(0), -12.04f, 0.02f);
        EXPECT_NEAR(meter->GetParameterValue(1), 0.0f, 0.01f);
        // An index one past the last parameter answers the floor.
        EXPECT_FLOAT_EQ(meter->GetParameterValue(meter->GetParameterCount()), r.floor);
        meter->SetParameterValue(0, -3.0f); // read only
        Feed(meter, std::vector<int16_t>(size_t(r.bytes / 2), 0));
        // Twelve reads take off about 144 dB, more than either floor is deep, so the next one must
        // stop at the floor.
        for (int32_t i = 0; i < 12; ++i)
            meter->GetParameterValue(0);
        EXPECT_FLOAT_EQ(meter->GetParameterValue(0), r.floor);
        meter->Release();
    }
}

TEST(LevelMeters, AShortBufferIsMeasuredOnlyByTheObjectVolume)
{
    CAudioEffect* analyzer = SwitchedOnIn(190);
    CAudioEffect* volume = SwitchedOnIn(191);
    ASSERT_TRUE(analyzer && volume);
    // Ten buffers make 2500 frames, more than one transform of 2048. The analyzer still at its
    // floor shows that buffers this short are not gathered up.
    for (int32_t i = 0; i < 10; ++i) {
        Feed(analyzer, Sine(1000, 250, 30000)); // 1000 bytes
        Feed(volume, Sine(1000, 250, 30000));
    }
    EXPECT_FLOAT_EQ(analyzer->GetParameterValue(0), -40.0f);
    EXPECT_NEAR(volume->GetParameterValue(0), 20 * std::log10(30000.0 / 32736), 0.05);
    analyzer->Release();
    volume->Release();
}

TEST(LevelMeters, ATransformEvery2048FramesAcrossBuffers)
{
    CAudioEffect* analyzer = SwitchedOnIn(190);
    ASSERT_NE(analyzer, nullptr);
    Feed(analyzer, Sine(1000, 1024, 32000));
    EXPECT_FLOAT_EQ(analyzer->GetParameterValue(0), -40.0f);
    Feed(analyzer, Sine(1000, 1024, 32000, 1024));
    EXPECT_NEAR(analyzer->GetParameterValue(0), 20 * std::log10(32000.0 / 32736), 0.05);
    // The third buffer is only half a transform: the reading keeps falling.
    Feed(analyzer, Sine(1000, 1024, 32000, 2048));
    // 8000 is a quarter of 32000: the read before this buffer lowered the value, and without a
    // finished transform nothing raised it again. The fourth buffer completes the second transform
    // and brings it back.
    EXPECT_NEAR(analyzer->GetParameterValue(0), 20 * std::log10(8000.0 / 32736), 0.05);
    Feed(analyzer, Sine(1000, 1024, 32000, 3072));
    EXPECT_NEAR(analyzer->GetParameterValue(0), 20 * std::log10(32000.0 / 32736), 0.05);
    analyzer->Release();
}

TEST(LevelMeters, SinesAtTheBandEdgesAgreeWithNumpy)
{
    TempDir dir;
    int32_t const edges[] = { 115, 240, 455, 700, 900, 2000, 4500, 9000, 14000, 20000 };
    // The edges need one entry for each of the kAnalyzerBands bands.
    for (int32_t band = 0; band < kAnalyzerBands; ++band) {
        SCOPED_TRACE(edges[band]);
        // Exactly one transform long, so a single Feed fills the bands. Bins are 44100 / 2048,
        // about 21.5 Hz, apart: 115 Hz falls between bins 5 and 6.
        std::vector<int16_t> const s = Sine(edges[band], 2048, 12000);
        std::vector<float> left(2048);
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = s[2 * i];
        WriteSamples(dir / "block.f32", left);
        std::string text;
        ASSERT_EQ(RunProgram({ "python3", std::string(VISTREL_TEST_DATA) + "/analyzer-bands.py", "44100",
                      (dir / "block.f32").string() },
                      &text),
            0);
        std::istringstream values(text);
        CAudioEffect* analyzer = SwitchedOnIn(190);
        ASSERT_NE(analyzer, nullptr);
        Feed(analyzer, s);
        float loudest = -100;
        int32_t lit = -1;
        for (int32_t b = 0; b < kAnalyzerBands; ++b) {
            double want = 0;
            values >> want;
            // Kept in a variable because a second read of the same band would come out 12 dB
            // lower.
            float const got = analyzer->GetParameterValue(2 + b);
            EXPECT_NEAR(got, want, 1.0) << "band " << b;
            EXPECT_FLOAT_EQ(analyzer->GetParameterValue(12 + b), got); // the same sine on the right
            if (got > loudest) {
                loudest = got;
                lit = b;
            }
        }
        // The sine lights its band or, past the edge's bin, the next one.
        EXPECT_TRUE(lit == band || lit == band + 1) << lit;
        // With every band at the -40 floor the first would win and pass as lit for band 0; this
        // bound rules that out.
        EXPECT_GT(loudest, -30.0f);
        analyzer->Release();
    }
}

} // namespace
