// The echo and delay family as the factory makes it: the feedback echo and
// the multi-tap delay against an independent model of their kernels, a
// single echo against sox's echo, saturation instead of wrapping, and the
// size of the ring each takes.

#include "AudioEffects/EchoDelay.h"
#include "AudioEffects/EffectClipCount.h"
#include "SlotEffectHelpers.h"
#include "platform/testing/TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace vistrel;
using namespace vistrel::testing;

namespace {

std::vector<int16_t> Model(const std::vector<std::string>& settings, const std::vector<int16_t>& in)
{
    TempDir dir;
    WriteSamples(dir / "in.s16", in);
    std::vector<std::string> args = { "python3", std::string(VISTREL_TEST_DATA) + "/echo-model.py" };
    args.insert(args.end(), settings.begin(), settings.end());
    args.push_back((dir / "in.s16").string());
    args.push_back((dir / "out.s16").string());
    EXPECT_EQ(RunProgram(args), 0);
    return ReadSamples<int16_t>(dir / "out.s16");
}

// 440 Hz on the left, 1000 Hz on the right; volume "0" puts both at 0 dBFS.
std::vector<int16_t> SoxSine(double seconds, const std::string& volume)
{
    TempDir dir;
    std::vector<std::string> effects = { "synth", std::to_string(seconds), "sine", "440", "sine", "1000" };
    if (volume == "0")
        effects.insert(effects.end(), { "gain", "-n", "0" });
    else
        effects.insert(effects.end(), { "vol", volume });
    EXPECT_TRUE(Sox({ "-n" }, RawFormat(false), dir / "sine.s16", effects));
    return ReadSamples<int16_t>(dir / "sine.s16");
}

TEST(EchoDelay, NoEchoIsInactiveAndLeavesTheSound)
{
    CAudioEffect* none = SwitchedOnIn(46);
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->IsActive());
    std::vector<int16_t> const in = SoxSine(0.2, "0.5");
    EXPECT_EQ(RunInPlace(none, in), in);
    none->Release();
}

TEST(EchoDelay, NormalRecirculatesEvery22048Samples)
{
    auto* echo = static_cast<CEchoDelay*>(SwitchedOnIn(50));
    ASSERT_NE(echo, nullptr);
    EXPECT_FLOAT_EQ(echo->GetParameterValue(kEchoWet), 0.6f);
    EXPECT_FLOAT_EQ(echo->GetParameterValue(kEchoDelay), 22050.0f);
    EXPECT_FLOAT_EQ(echo->GetParameterValue(kEchoFeedback), 5.0f);
    std::vector<int16_t> in(size_t(22048 * 6), 0);
    in[0] = 30000;
    std::vector<int16_t> const got = RunInPlace(echo, in);
    // At the highest feedback the ring holds the maximum delay once.
    EXPECT_EQ(echo->RingBytes(), 88200 * 4);
    // The input is normalised by 1 + w + ... + w^4; each round multiplies
    // by trunc(0.6 x 32767) / 32768.
    int32_t v = (30000 * int32_t(32767.0f / (1 + 0.6f + 0.36f + 0.216f + 0.1296f))) >> 15;
    for (int32_t k = 1; k < 6; ++k) {
        v = (v * 19660) >> 15;
        EXPECT_EQ(got[size_t(22048 * k)], v) << k;
    }
    int32_t nonzero = 0;
    for (size_t i = 1; i < got.size(); ++i)
        nonzero += got[i] != 0 && i % 22048 != 0;
    EXPECT_EQ(nonzero, 0);
    EXPECT_EQ(got, Model({ "feedback", "0.6", "22050", "5", "5", std::to_string(88200 * 2) }, in));
    echo->Release();
}

TEST(EchoDelay, FeedbackBelowItsMaximumLeavesTapsInALargerRing)
{
    auto* echo = static_cast<CEchoDelay*>(SwitchedOnIn(50));
    ASSERT_NE(echo, nullptr);
    echo->SetParameterValue(kEchoFeedback, 4.0f);
    echo->SetParameterValue(kEchoDelay, 4000.0f);
    std::vector<int16_t> in = SoxSine(0.5, "0.4");
    in[10] = 20000;
    std::vector<int16_t> const got = RunInPlace(echo, in);
    EXPECT_EQ(echo->RingBytes(), 88200 * 4 * 5);
    EXPECT_EQ(got, Model({ "feedback", "0.6", "4000", "4", "5", std::to_string(88200 * 2 * 5) }, in));
    echo->Release();
}

TEST(EchoDelay, MultiTapMatchesTheModel)
{
    auto* multi = static_cast<CEchoDelay*>(SwitchedOnIn(55));
    ASSERT_NE(multi, nullptr);
    EXPECT_FLOAT_EQ(multi->GetParameterValue(kEchoWet), 0.66f);
    std::vector<int16_t> in = SoxSine(1.0, "0.3");
    in[0] = 25000;
    std::vector<int16_t> const got = RunInPlace(multi, in);
    EXPECT_EQ(multi->RingBytes(), 88200 * 2);
    EXPECT_EQ(got, Model({ "multitap", "0.66", "34839", "88200" }, in));
    multi->Release();
}

TEST(EchoDelay, AFullScaleSineSaturatesInsteadOfWrapping)
{
    std::vector<int16_t> const in = SoxSine(1.0, "0");
    ASSERT_EQ(*std::max_element(in.begin(), in.end()), 32767);
    struct Row {
        int32_t type;
        std::vector<std::string> model;
    } const rows[] = {
        { 50, { "feedback", "0.6", "22050", "5", "5", std::to_string(88200 * 2) } },
        { 55, { "multitap", "0.66", "34839", "88200" } },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        CAudioEffect* e = SwitchedOnIn(r.type);
        ASSERT_NE(e, nullptr);
        TakeEffectClipCount();
        std::vector<int16_t> const got = RunInPlace(e, in);
        EXPECT_EQ(got, Model(r.model, in));
        // A wrap would flip the sign of a loud sample.
        int32_t flips = 0;
        for (size_t i = 0; i < got.size(); ++i)
            flips += std::abs(int32_t(in[i])) > 30000 && (in[i] > 0) != (got[i] > 0);
        EXPECT_EQ(flips, 0);
        if (r.type == 55) {
            EXPECT_GT(TakeEffectClipCount(), 0); // the mixer marks the track as clipped
        }
        e->Release();
    }
}

TEST(EchoDelay, OneEchoMatchesSoxEcho)
{
    // 1/8 delay: one tap (feedback 1) of wet 0.75 on the input normalised by
    // 1.75; a delay length of 8822 puts the tap 8820 samples (100 ms) behind.
    CAudioEffect* echo = SwitchedOnIn(47);
    ASSERT_NE(echo, nullptr);
    echo->SetParameterValue(kEchoDelay, 8822.0f);
    TempDir dir;
    std::vector<int16_t> const in = SoxSine(1.0, "0.5");
    WriteSamples(dir / "in.s16", in);
    double const decay = double(int32_t(32767.0f / 1.75f)) / 32768.0 * 24575.0 / 32768.0;
    std::vector<std::string> input = RawFormat(false);
    input.push_back((dir / "in.s16").string());
    ASSERT_TRUE(Sox(input, RawFormat(false), dir / "want.s16", { "echo", "1", "1", "100", std::to_string(decay) }));
    std::vector<int16_t> const want = ReadSamples<int16_t>(dir / "want.s16");
    std::vector<int16_t> const got = RunInPlace(echo, in);
    ASSERT_GE(want.size(), got.size());
    int32_t worst = 0;
    for (size_t i = 0; i < got.size(); ++i)
        worst = std::max(worst, std::abs(int32_t(got[i]) - want[i]));
    EXPECT_LE(worst, 2); // the effect works in Q15 and truncates
    echo->Release();
}

TEST(EchoDelay, UltraShortWithDelay0StillTakesItsRing)
{
    auto* robot = static_cast<CEchoDelay*>(SwitchedOnIn(43));
    ASSERT_NE(robot, nullptr);
    EXPECT_FLOAT_EQ(robot->GetParameterValue(kEchoDelay), 0.0f);
    std::vector<int16_t> const got = RunInPlace(robot, std::vector<int16_t> { 1000, -1000, 0, 0 });
    EXPECT_EQ(robot->RingBytes(), 441 * 4);
    EXPECT_EQ(got, Model({ "feedback", "0.78", "0", "5", "5", "882" }, { 1000, -1000, 0, 0 }));
    robot->LocalPlayStop();
    EXPECT_EQ(robot->RingBytes(), 0);
    robot->Release();
}

} // namespace
