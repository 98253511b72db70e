// The compressor as the factory makes it: untouched sound when it has
// nothing to do, the volume-only path, the gate, the limiter's ceiling on a
// level sweep, its static curve against sox compand, its gain ramps on
// level ramps against a python model, and the meters (including a gate
// closed for a whole block).

#include "AudioEffects/Compressor.h"
#include "SlotEffectHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace vistrel;
using namespace vistrel::testing;

namespace {

std::vector<float> SoxSineFloat(double seconds, double frequency)
{
    TempDir dir;
    EXPECT_TRUE(Sox({ "-n" }, RawFormat(true), dir / "sine.f32",
        { "synth", std::to_string(seconds), "sine", std::to_string(frequency) }));
    return ReadSamples<float>(dir / "sine.f32");
}

std::vector<int16_t> Sine16(double amplitude, int32_t frames)
{
    std::vector<int16_t> s(size_t(2 * frames));
    for (int32_t f = 0; f < frames; ++f)
        s[size_t(2 * f)] = s[size_t(2 * f + 1)] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * 1000.0 * f / 44100)));
    return s;
}

template <typename T> double PeakOfLastHalf(const std::vector<T>& s)
{
    double peak = 0;
    for (size_t i = s.size() / 2; i < s.size(); ++i)
        peak = std::max(peak, std::fabs(double(s[i])));
    return peak;
}

TEST(Compressor, NothingToDoLeavesTheBufferAndAnswersNotOpen)
{
    CAudioEffect* none = SwitchedOnIn(84);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetTypeId(), 84);
    EXPECT_FALSE(none->IsActive());
    std::vector<int16_t> buffer = Sine16(20000, 1000);
    std::vector<int16_t> const before = buffer;
    EXPECT_EQ(none->ProcessBlock(buffer.data(), int32_t(buffer.size() * 2)), -6);
    EXPECT_EQ(buffer, before);
    EXPECT_EQ(none->ProcessBlock(nullptr, 64), -8);
    none->Release();
}

TEST(Compressor, VolumeAloneScalesAndMetersAfterTheGain)
{
    CAudioEffect* c = SwitchedOnIn(84);
    ASSERT_NE(c, nullptr);
    c->SetParameterValue(kCompVolume, 6.0f);
    EXPECT_TRUE(c->IsActive());
    std::vector<int16_t> const got = RunInPlace(c, std::vector<int16_t> { 1000, -1000, 20000, 3 });
    EXPECT_EQ(got, (std::vector<int16_t> { 1995, -1995, 32767, 6 }));
    // The left peak after the gain (32767 = the clamped 39905), then a
    // quarter of it at the next read.
    EXPECT_NEAR(c->GetParameterValue(kCompPeakLeft), 0.0f, 0.01f);
    EXPECT_NEAR(c->GetParameterValue(kCompPeakLeft), -12.04f, 0.01f);
    EXPECT_NEAR(c->GetParameterValue(kCompPeakRight), 20 * std::log10(1996.0 / 32768), 0.01f);
    c->Release();
}

TEST(Compressor, AGateAtMinus40ClosesBelow327)
{
    struct Row {
        double amplitude;
        bool closed;
    } const rows[] = { { 300, true }, { 360, false }, { 3000, false } };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.amplitude);
        CAudioEffect* c = SwitchedOnIn(85); // "Normal": ratio 2
        ASSERT_NE(c, nullptr);
        c->SetParameterValue(kCompGate, -40.0f);
        std::vector<int16_t> const got = RunInPlace(c, Sine16(r.amplitude, 44100));
        EXPECT_EQ(PeakOfLastHalf(got) == 0, r.closed);
        if (r.closed) {
            // Closed for whole blocks: the reduction reads its maximum.
            EXPECT_NEAR(c->GetParameterValue(kCompReductionLeft), 20 * std::log10(163836.0 / 32768), 0.01);
        }
        c->Release();
    }
}

TEST(Compressor, TheLimiterKeepsASweepUnderItsCeiling)
{
    // A sox sine at full scale swept from -20 to +6 dBFS in 4 s, in floats.
    CAudioEffect* limiter = SwitchedOnIn(84, 7);
    ASSERT_NE(limiter, nullptr);
    limiter->ApplyPreset(PresetIndexOf(limiter, "Limiter"));
    std::vector<float> in = SoxSineFloat(4.0, 997);
    size_t const frames = in.size() / 2;
    for (size_t f = 0; f < frames; ++f) {
        float const gain = std::pow(10.0f, (-20.0f + 26.0f * float(f) / float(frames)) / 20.0f);
        in[2 * f] *= gain;
        in[2 * f + 1] *= gain;
    }
    std::vector<float> const got = RunInPlace(limiter, in);
    // Above the knee (0.2) the target brings every peak to full scale, the
    // volume of -7 dB lowers it to 0.447.
    double const ceiling = std::pow(10.0, -7.0 / 20);
    double worst = 0;
    for (size_t i = 0; i < got.size(); ++i)
        worst = std::max(worst, std::fabs(double(got[i])));
    EXPECT_LE(worst, ceiling * std::pow(10.0, 0.1 / 20));
    EXPECT_GE(PeakOfLastHalf(got), ceiling * std::pow(10.0, -0.3 / 20));
    limiter->Release();
}

TEST(Compressor, NormalFollowsTheCurveSoxCompandDraws)
{
    // The steady output peak of "Normal" for sines of several levels, beside
    // sox compand given the same curve: R S below the knee t / R, w S + 1 -
    // w above it (t = -6 dB, R = 2).
    double const t = std::pow(10.0, -6.0 / 20), ratio = 2, w = (1 - t) / (1.00001 - t / ratio);
    std::ostringstream points;
    points << "-90,-90";
    for (int32_t db = -80; db <= 0; db += 2) {
        double const s = std::pow(10.0, db / 20.0);
        double const out = s <= t / ratio ? ratio * s : w * s + 1 - w;
        points << "," << db << "," << 20 * std::log10(out);
    }
    TempDir dir;
    for (double level : { -30.0, -20.0, -12.0, -6.0, -2.0 }) {
        SCOPED_TRACE(level);
        std::vector<int16_t> const in = Sine16(32767 * std::pow(10.0, level / 20), 44100);
        WriteSamples(dir / "in.s16", in);
        std::vector<std::string> input = RawFormat(false);
        input.push_back((dir / "in.s16").string());
        ASSERT_TRUE(Sox(input, RawFormat(false), dir / "want.s16", { "compand", "0.0001,0.1", points.str() }));
        double const want = PeakOfLastHalf(ReadSamples<int16_t>(dir / "want.s16"));
        CAudioEffect* normal = SwitchedOnIn(85);
        ASSERT_NE(normal, nullptr);
        double const got = PeakOfLastHalf(RunInPlace(normal, in));
        EXPECT_NEAR(20 * std::log10(got / want), 0.0, 0.3);
        normal->Release();
    }
}

// "Normal" as heard on a level ramp and a level step: a 1 kHz sine rising
// from -40 to 0 dBFS over a second on the left; on the right one held at
// -1 dBFS that drops to -14 dBFS two segments (of 20 ms) before the volume
// is raised to +1 dB, so that the change stops the right channel's gain on
// its way up (the left one's keeps moving). Played in blocks of 4410
// frames; a python model works the output out from the rules of the
// curve and the gain ramps, and every sample matches within 2 steps.
TEST(Compressor, NormalOnLevelRampsSoundsAsTheCurveAndTheGainRampsSay)
{
    constexpr int32_t kFrames = 3 * 44100, kBlock = 4410, kDrop = 6 * kBlock - 2 * 882;
    std::vector<int16_t> in(size_t(2 * kFrames));
    for (int32_t f = 0; f < kFrames; ++f) {
        double const rise = std::min(1.0, f / 44100.0);
        double const up = std::pow(10.0, (-40 + 40 * rise) / 20),
                     right = std::pow(10.0, (f < kDrop ? -1 : -14) / 20.0);
        double const sine = std::sin(2 * M_PI * 1000.0 * f / 44100);
        in[size_t(2 * f)] = int16_t(std::lround(32000 * up * sine));
        in[size_t(2 * f + 1)] = int16_t(std::lround(32000 * right * sine));
    }
    CAudioEffect* normal = SwitchedOnIn(85);
    ASSERT_NE(normal, nullptr);
    std::vector<int16_t> got = in;
    for (int32_t b = 0, f = 0; f < kFrames; ++b, f += kBlock) {
        if (b == 6)
            normal->SetParameterValue(kCompVolume, 1.0f);
        normal->ProcessInPlace(
            reinterpret_cast<uint8_t*>(got.data() + 2 * f), 4 * std::min(kBlock, kFrames - f));
    }
    normal->Release();

    TempDir dir;
    WriteSamples(dir / "in.s16", in);
    std::string out;
    ASSERT_EQ(RunProgram({ "python3", std::string(VISTREL_TEST_DATA) + "/compressor-model.py",
                             (dir / "in.s16").string(), (dir / "want.s16").string(), "2", "-6", "20", "100",
                             "0", std::to_string(kBlock), "6:1" },
                  &out),
        0)
        << out;
    std::vector<int16_t> const want = ReadSamples<int16_t>(dir / "want.s16");
    ASSERT_EQ(want.size(), got.size());
    int worst = 0;
    size_t at = 0;
    for (size_t i = 0; i < got.size(); ++i)
        if (int d = std::abs(int(got[i]) - int(want[i])); d > worst) {
            worst = d;
            at = i;
        }
    EXPECT_LE(worst, 2) << "at frame " << at / 2 << (at % 2 ? " right" : " left") << ": " << got[at]
                        << " for " << want[at];
    // Held at -14 dBFS, below the knee, the right channel is raised by the
    // ratio 2 and the +1 dB of the volume.
    auto rightPeak = [](const std::vector<int16_t>& s) {
        int peak = 0;
        for (size_t i = s.size() - 2 * 44100 + 1; i < s.size(); i += 2)
            peak = std::max(peak, std::abs(int(s[i])));
        return double(peak);
    };
    EXPECT_NEAR(rightPeak(got) / rightPeak(in), 2 * std::pow(10.0, 1 / 20.0), 0.03);
}

TEST(Compressor, TheEasyControlsMoveRatioAndThreshold)
{
    CAudioEffect* c = CreateAudioEffect(84);
    ASSERT_NE(c, nullptr);
    c->SetControlPosition(0, 120.0f);
    EXPECT_FLOAT_EQ(c->GetParameterValue(kCompRatio), 3.0f);
    c->SetControlPosition(1, 240.0f);
    EXPECT_FLOAT_EQ(c->GetParameterValue(kCompThreshold), 0.0f);
    EXPECT_FLOAT_EQ(c->GetControlPosition(0), 120.0f);
    float lo = 0, hi = 0, def = 0;
    EXPECT_TRUE(c->GetParameterInfo(kCompReductionRight, &lo, &hi, &def));
    EXPECT_FLOAT_EQ(hi, 15.0f);
    EXPECT_FLOAT_EQ(c->GetParameterValue(12), -1.0f);
    c->Release();
}

} // namespace
