// The slot reverb as the factory makes it: its line lengths and limits, the
// inactive default member, and the impulse response of "Long" against an
// independent numpy model of its combs, all-passes and cross-mix.

#include "AudioEffects/DarkReverb.h"
#include "AudioEffects/EffectPersistence.h"
#include "AudioEffects/Reverb.h"
#include "SlotEffectHelpers.h"
#include "platform/testing/TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

using namespace vistrel;
using namespace vistrel::testing;

namespace {

TEST(Reverb, LineLengthsFollowTheFirstReflectionAt44100)
{
    struct Row {
        float firstReflection;
        int32_t rate;
        std::vector<int32_t> lengths;
    } const rows[] = {
        { 50, 44100, { 2205, 2502, 2860, 2979, 3575, 3933, 4410, 4767, 2324, 2383, 2622, 3218, 1543, 1543, 1543, 1543 } },
        // Another stream rate keeps the lengths of 44100 Hz.
        { 50, 22050, { 2205, 2502, 2860, 2979, 3575, 3933, 4410, 4767, 2324, 2383, 2622, 3218, 1543, 1543, 1543, 1543 } },
        { 1, 44100, { 44, 50, 57, 59, 71, 78, 88, 95, 46, 47, 52, 64, 30, 30, 30, 30 } },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.firstReflection);
        auto* reverb = static_cast<CReverb*>(SwitchedOnIn(22));
        ASSERT_NE(reverb, nullptr);
        reverb->SetFormat(1, r.rate);
        reverb->SetParameterValue(kReverbFirstReflection, r.firstReflection);
        std::vector<int32_t> got;
        for (int32_t i = 0; i < kReverbLineCount; ++i)
            got.push_back(reverb->LineLength(i));
        EXPECT_EQ(got, r.lengths);
        reverb->Release();
    }
}

TEST(Reverb, ReverbTimeIsKeptBetween20And10000)
{
    auto* reverb = static_cast<CReverb*>(SwitchedOnIn(22));
    ASSERT_NE(reverb, nullptr);
    for (auto [set, taken] : { std::pair { 5.0f, 20.0f }, { 20000.0f, 10000.0f }, { 700.0f, 700.0f } }) {
        reverb->SetParameterValue(kReverbTime, set, true, false);
        EXPECT_FLOAT_EQ(reverb->ReverbTime(), taken) << set;
    }
    reverb->Release();
}

TEST(Reverb, TheDefaultMemberLeavesASoxWaveByteIdentical)
{
    TempDir dir;
    std::filesystem::path const in = dir / "in.wav", out = dir / "out.wav";
    ASSERT_TRUE(Sox({ "-n" }, { "-b", "16", "-c", "2", "-r", "44100" }, in,
        { "synth", "0.5", "sine", "440", "pinknoise", "vol", "0.7" }));
    std::vector<uint8_t> const file = ReadSamples<uint8_t>(in);
    ASSERT_GT(file.size(), 44u + 80000u);
    // The samples after the data chunk's header go through the reverb the
    // default pairs hold (type 24, and 25..30 on their presets: "None" is 24).
    size_t data = 12;
    while (data + 8 <= file.size() && std::memcmp(&file[data], "data", 4) != 0)
        data += 8 + (file[data + 4] | file[data + 5] << 8 | file[data + 6] << 16 | size_t(file[data + 7]) << 24);
    ASSERT_LT(data + 8, file.size());
    std::vector<uint8_t> samples(file.begin() + std::ptrdiff_t(data + 8), file.end());
    CAudioEffect* none = SwitchedOnIn(24);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetTypeId(), 24);
    EXPECT_FALSE(none->IsActive());
    samples = RunInPlace(none, samples);
    std::vector<uint8_t> written(file.begin(), file.begin() + std::ptrdiff_t(data + 8));
    written.insert(written.end(), samples.begin(), samples.end());
    WriteSamples(out, written);
    EXPECT_EQ(ReadSamples<uint8_t>(out), file);
    none->Release();
}

TEST(Reverb, LongMatchesAnIndependentModel)
{
    // Creation id 26 is the default reverb on its preset 2, "Long".
    CAudioEffect* reverb = SwitchedOnIn(26, 7);
    ASSERT_NE(reverb, nullptr);
    EXPECT_FLOAT_EQ(reverb->GetParameterValue(kReverbFirstReflection), 40.0f);
    EXPECT_FLOAT_EQ(reverb->GetParameterValue(kReverbTime), 3000.0f);
    ASSERT_TRUE(reverb->IsActive());

    int32_t const frames = 16384;
    std::vector<float> in(size_t(2 * frames), 0.0f);
    in[0] = 0.5f; // an impulse on the left
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
    for (int32_t f = 300; f < 700; ++f)
        in[size_t(2 * f + 1)] = noise(random); // a burst on the right
    std::vector<float> const got = RunInPlace(reverb, in, 4096);

    TempDir dir;
    std::vector<float> scaled(in);
    for (float& v : scaled)
        v *= 32768.0f;
    WriteSamples(dir / "in.f32", scaled);
    ASSERT_EQ(RunProgram({ "python3", std::string(VISTREL_TEST_DATA) + "/reverb-model.py", "40", "3000", "0.5",
                  "0.75", std::to_string(frames), (dir / "in.f32").string(), (dir / "out.f32").string() }),
        0);
    std::vector<float> const want = ReadSamples<float>(dir / "out.f32");
    ASSERT_EQ(want.size(), got.size());
    double worst = 0, tail = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        worst = std::max(worst, std::fabs(double(got[i]) - want[i] / 32768.0));
        if (i > 2 * 8000)
            tail = std::max(tail, std::fabs(double(got[i])));
    }
    EXPECT_LT(worst, 1e-4);
    EXPECT_GT(tail, 1e-3); // the tail still rings long after the input
    reverb->Release();
}

// A click gets its reverb: a one-sample impulse in 16 bits, in the blocks a
// chain hands over, rings on as the model says, and sox still measures the
// tail above -60 dB half a second later (the silence check may not take
// the few values a click leaves in the lines for a died-away tail).
TEST(Reverb, AOneSampleClickRingsOnForHalfASecond)
{
    struct Row {
        int32_t creationId;
        const char* name;
        const char* model[4]; ///< first reflection, reverb time, mix, cutoff
    } const rows[] = {
        { 26, "Long", { "40", "3000", "0.5", "0.75" } },
        { 29, "Dark", { "35", "4500", "0.7", "0.4" } },
        { 25, "Medium", { "20", "1500", "0.5", "0.75" } },
    };
    TempDir dir;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CAudioEffect* reverb = SwitchedOnIn(r.creationId);
        ASSERT_NE(reverb, nullptr);
        EXPECT_EQ(PresetIndexOf(reverb, r.name), r.creationId - 24);
        int32_t const frames = 44100;
        std::vector<int16_t> in(size_t(2 * frames), 0);
        // The click on the left only, a while in, where the lines have moved on.
        in[size_t(2 * 1000)] = 32767;
        std::vector<int16_t> const got = RunInPlace(reverb, in, 4096);
        reverb->Release();

        std::vector<float> scaled(in.begin(), in.end());
        WriteSamples(dir / "click.f32", scaled);
        ASSERT_EQ(RunProgram({ "python3", std::string(VISTREL_TEST_DATA) + "/reverb-model.py", r.model[0], r.model[1],
                      r.model[2], r.model[3], std::to_string(frames), (dir / "click.f32").string(),
                      (dir / "model.f32").string() }),
            0);
        std::vector<float> const want = ReadSamples<float>(dir / "model.f32");
        ASSERT_EQ(want.size(), got.size());
        double worst = 0;
        for (size_t i = 0; i < got.size(); ++i)
            worst = std::max(worst, std::fabs(double(got[i]) - double(want[i])));
        EXPECT_LE(worst, 1.0); // 16 bits take the value cut toward zero

        WriteSamples(dir / "out.raw", got);
        std::string command = "sox -D";
        for (const std::string& a : RawFormat(false))
            command += " " + a;
        command += " '" + (dir / "out.raw").string() + "' -n trim 0.5 stat 2>&1";
        std::string stat;
        ASSERT_EQ(RunProgram({ "sh", "-c", command }, &stat), 0);
        size_t const at = stat.find("Maximum amplitude:");
        ASSERT_NE(at, std::string::npos) << stat;
        double const tail = std::atof(stat.c_str() + at + std::strlen("Maximum amplitude:"));
        EXPECT_GT(tail, 0.001) << stat; // -60 dB
    }
}

TEST(Reverb, ADecayedTailBecomesExactSilenceAndStopFreesTheMemory)
{
    // In floats the tail would fade on without end; cleared, it is exact zeros.
    auto* reverb = static_cast<CReverb*>(SwitchedOnIn(27, 7)); // "Short": 900 ms
    ASSERT_NE(reverb, nullptr);
    std::vector<float> in(size_t(2 * 44100 * 4), 0.0f);
    in[0] = 0.9f;
    std::vector<float> const out = RunInPlace(reverb, in);
    EXPECT_NE(std::count(out.begin(), out.begin() + 2 * 4410, 0.0f), 2 * 4410);
    EXPECT_TRUE(std::all_of(out.end() - 2 * 44100, out.end(), [](float v) { return v == 0.0f; }));
    EXPECT_TRUE(reverb->HasDelayMemory());
    reverb->LocalPlayStop();
    EXPECT_FALSE(reverb->HasDelayMemory());
    reverb->Release();
}

} // namespace

namespace {

// The dark reverb's room size drives the first reflection and the reverb
// time together (clamped into 0..1); its mix is the reverb's; other ids
// are unknown; a reset forgets the room size.
TEST(Reverb, TheDarkReverbsRoomSizeSetsReflectionAndTimeTogether)
{
    auto* dark = static_cast<CDarkReverb*>(SwitchedOnIn(23));
    ASSERT_NE(dark, nullptr);
    EXPECT_EQ(dark->GetTypeId(), 23);
    struct Row {
        float size, kept, reflection, time;
    };
    for (Row r : { Row { 0.0f, 0.0f, 1.0f, 20.0f }, Row { 0.5f, 0.5f, 25.5f, 5010.0f }, Row { 1.0f, 1.0f, 50.0f, 10000.0f },
             Row { 2.0f, 1.0f, 50.0f, 10000.0f }, Row { -1.0f, 0.0f, 1.0f, 20.0f } }) {
        SCOPED_TRACE(r.size);
        dark->SetParameterValue(0, r.size);
        EXPECT_EQ(dark->GetParameterValue(0), r.kept);
        EXPECT_FLOAT_EQ(dark->CReverb::GetParameterValue(kReverbFirstReflection), r.reflection);
        EXPECT_FLOAT_EQ(dark->CReverb::GetParameterValue(kReverbTime), r.time);
    }
    dark->SetParameterValue(1, 0.25f);
    EXPECT_FLOAT_EQ(dark->GetParameterValue(1), 0.25f);
    EXPECT_FLOAT_EQ(dark->CReverb::GetParameterValue(kReverbMix), 0.25f);

    float lo = -1, hi = -1, def = -1;
    EXPECT_EQ(dark->GetParameterInfo(1, &lo, &hi, &def), 1);
    EXPECT_EQ(std::vector<float>({ lo, hi, def }), std::vector<float>({ 0.0f, 1.0f, 0.0f }));
    EXPECT_EQ(dark->GetParameterInfo(2, &lo, &hi, &def), 0);
    EXPECT_EQ(std::vector<float>({ lo, hi, def }), std::vector<float>({ 0.0f, 0.0f, 0.0f }));
    EXPECT_EQ(dark->GetParameterValue(3), 0.0f);

    dark->SetParameterValue(0, 0.8f);
    dark->Reset();
    EXPECT_EQ(dark->RoomSize(), 0.0f);
    dark->Release();
}

// The dark reverb sounds as the room reverb whose first reflection and
// reverb time its room size gives, with its mix and the reverb's own cut
// off: at its start (the room reverb's preset "Medium": the room size of a
// 20 ms first reflection and the mix 0.5) and with its two parameters set.
TEST(Reverb, TheDarkReverbSoundsAsTheReverbOfItsRoomSizeAndMix)
{
    std::vector<int16_t> in(2 * 44100, 0);
    in[2 * 3000] = 20000;
    in[2 * 3100 + 1] = -12000;
    struct Row {
        float size, mix; ///< below 0: left at the start
    };
    for (Row r : { Row { -1, -1 }, Row { 0.5f, 0.5f }, Row { 0.2f, 1.0f }, Row { 0.9f, 0.3f } }) {
        SCOPED_TRACE(r.size);
        auto* dark = static_cast<CDarkReverb*>(SwitchedOnIn(23));
        ASSERT_NE(dark, nullptr);
        if (r.size < 0) {
            EXPECT_FLOAT_EQ(dark->GetParameterValue(0), 19.0f / 49.0f);
            EXPECT_FLOAT_EQ(dark->GetParameterValue(1), 0.5f);
            r = { dark->GetParameterValue(0), dark->GetParameterValue(1) };
        } else {
            dark->SetParameterValue(0, r.size);
            dark->SetParameterValue(1, r.mix);
        }
        EXPECT_TRUE(dark->IsActive());
        CAudioEffect* reverb = SwitchedOnIn(22);
        ASSERT_NE(reverb, nullptr);
        reverb->SetParameterValue(kReverbFirstReflection, r.size * 49.0f + 1.0f);
        reverb->SetParameterValue(kReverbTime, r.size * 9980.0f + 20.0f);
        reverb->SetParameterValue(kReverbMix, r.mix);
        reverb->SetParameterValue(kReverbCutoff, 0.5f);
        std::vector<int16_t> const got = RunInPlace(dark, in);
        EXPECT_NE(got, in);
        EXPECT_EQ(got, RunInPlace(reverb, in));
        reverb->Release();
        dark->Release();
    }
}

// The dark reverb has one set of parameters, asked by id or by position:
// two of them, position i being id i, with the same name, range and value
// either way, and a value set at a position lands where the id puts it. The
// roads that walk parameters by position (a state block, the effect file,
// an edit copy taken position by position) carry its room size and mix
// over unchanged, never the room reverb's own four.
TEST(Reverb, TheDarkReverbsParametersAreTheSameByIdAndByPosition)
{
    auto* dark = static_cast<CDarkReverb*>(SwitchedOnIn(23));
    ASSERT_NE(dark, nullptr);
    ASSERT_EQ(dark->GetParameterCount(), 2);
    dark->SetParameterValue(0, 0.3f);
    dark->SetParameterValue(1, 0.4f);
    struct Row {
        int32_t position;
        const char* name;
        float value; ///< after setting it by id, then by position
        float setByPosition;
    };
    for (Row r : { Row { 0, "room size", 0.3f, 0.6f }, Row { 1, "dry/wet mix", 0.4f, 0.7f } }) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(dark->GetParameterId(r.position), r.position);
        EXPECT_STREQ(dark->GetParameterNameByIndex(r.position), r.name);
        EXPECT_STREQ(dark->GetParameterName(r.position), r.name);
        float idInfo[3] = { -1, -1, -1 }, positionInfo[3] = { -2, -2, -2 };
        EXPECT_EQ(dark->GetParameterInfo(r.position, &idInfo[0], &idInfo[1], &idInfo[2]), 1);
        EXPECT_EQ(dark->GetParameterInfoByIndex(r.position, &positionInfo[0], &positionInfo[1], &positionInfo[2]), 1);
        EXPECT_EQ(std::vector<float>(idInfo, idInfo + 3), std::vector<float>({ 0.0f, 1.0f, 0.0f }));
        EXPECT_EQ(std::vector<float>(positionInfo, positionInfo + 3), std::vector<float>({ 0.0f, 1.0f, 0.0f }));
        EXPECT_FLOAT_EQ(dark->GetParameterValueByIndex(r.position), r.value);
        dark->SetParameterValueByIndex(r.position, r.setByPosition);
        EXPECT_FLOAT_EQ(dark->GetParameterValue(r.position), r.setByPosition);
    }
    EXPECT_EQ(dark->GetParameterId(2), -1);
    EXPECT_EQ(dark->GetParameterInfoByIndex(2, nullptr, nullptr, nullptr), 0);
    // The room size 0.6 and the mix 0.7 inside: reflection, time and mix.
    EXPECT_FLOAT_EQ(dark->CReverb::GetParameterValue(kReverbFirstReflection), 0.6f * 49.0f + 1.0f);
    EXPECT_FLOAT_EQ(dark->CReverb::GetParameterValue(kReverbTime), 0.6f * 9980.0f + 20.0f);
    EXPECT_FLOAT_EQ(dark->CReverb::GetParameterValue(kReverbMix), 0.7f);

    struct Road {
        const char* name;
        std::function<CAudioEffect*(CAudioEffect*)> carry;
    };
    const Road roads[] = {
        { "state block",
            [](CAudioEffect* from) {
                int32_t words = 0;
                const uint32_t* block = from->GetStateBlock(&words);
                std::vector<uint32_t> const kept(block, block + words);
                CAudioEffect* to = SwitchedOnIn(23);
                EXPECT_EQ(to->SetStateBlock(kept.data(), int32_t(kept.size())), 0);
                return to;
            } },
        { "effect file",
            [](CAudioEffect* from) {
                EffectRiffWriter file;
                EXPECT_TRUE(WriteRiff(file, from));
                EffectChunkWalk walk(file.bytes, 0, file.bytes.size());
                EffectChunk list;
                EXPECT_TRUE(walk.Next(list));
                return ReadEffect(file.bytes, list, nullptr);
            } },
        { "copy by position",
            [](CAudioEffect* from) {
                CAudioEffect* to = SwitchedOnIn(23);
                for (int32_t p = 0; p < from->GetParameterCount(); ++p)
                    to->SetParameterValueByIndex(p, from->GetParameterValueByIndex(p), false, false);
                return to;
            } },
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        CAudioEffect* copy = road.carry(dark);
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->GetTypeId(), 23);
        auto* other = static_cast<CDarkReverb*>(copy);
        EXPECT_NEAR(other->GetParameterValue(0), 0.6f, 1e-6);
        EXPECT_NEAR(other->GetParameterValue(1), 0.7f, 1e-6);
        EXPECT_NEAR(other->CReverb::GetParameterValue(kReverbTime), dark->CReverb::GetParameterValue(kReverbTime), 1e-2);
        EXPECT_NEAR(other->CReverb::GetParameterValue(kReverbMix), 0.7f, 1e-6);
        copy->Release();
    }
    dark->Release();
}

} // namespace
