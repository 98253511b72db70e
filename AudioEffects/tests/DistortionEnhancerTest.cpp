// The distortion family and the stereo enhancer as the factory makes them,
// switched on and run in place the way the mixer runs an object's second
// chain; the karaoke preset checked against sox's own channel mix.

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/Distortion.h"
#include "AudioEffects/EffectFactory.h"
#include "AudioEffects/Enhancer.h"
#include "platform/gdi/DcPixels.h"
#include "platform/gdi/Gdi.h"
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace vistrel;
using namespace vistrel::testing;

namespace {

// The factory's effect `typeId`, switched on, in 16-bit stereo at 44.1 kHz.
CAudioEffect* SwitchedOn(int32_t typeId)
{
    CAudioEffect* e = CreateAudioEffect(typeId);
    EXPECT_NE(e, nullptr) << typeId;
    if (!e)
        return nullptr;
    e->SetFormat(4, 6);
    e->SetFormat(5, 6);
    e->SetOn(true, true, false);
    return e;
}

// `samples` run through `effect` in place in blocks of 4096 bytes.
std::vector<int16_t> InPlace(CAudioEffect* effect, std::vector<int16_t> samples)
{
    int32_t const total = int32_t(samples.size() * 2);
    for (int32_t done = 0; done < total; done += 4096)
        effect->ProcessInPlace(reinterpret_cast<uint8_t*>(samples.data()) + done, std::min(4096, total - done));
    return samples;
}

int32_t PresetIndex(CAudioEffect* effect, const char* name)
{
    for (int32_t i = 0; i < effect->GetPresetCount(); ++i)
        if (std::strcmp(effect->GetPresetName(i), name) == 0)
            return i;
    return -1;
}

std::vector<int16_t> Sine(double frequency, int32_t frames, double amplitude)
{
    std::vector<int16_t> s(size_t(2 * frames));
    for (int32_t f = 0; f < frames; ++f)
        s[size_t(2 * f)] = s[size_t(2 * f + 1)] = int16_t(amplitude * std::sin(2.0 * M_PI * frequency * f / 44100.0));
    return s;
}

double LeftRmsOfSecondHalf(const std::vector<int16_t>& s)
{
    size_t const frames = s.size() / 2;
    double sum = 0;
    for (size_t f = frames / 2; f < frames; ++f)
        sum += double(s[2 * f]) * s[2 * f];
    return std::sqrt(sum / double(frames - frames / 2));
}

std::vector<int16_t> ReadRaw(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

TEST(Distortion, TheFamilyIsMadeWithItsDefaults)
{
    struct Row {
        int32_t type;
        float distortion, cutOff, volume, threshold;
    } const rows[] = { { 62, 0, 1, 0, -20 }, { 63, 2.5f, 1, 0, -20 }, { 64, 5, 1, 0, -20 }, { 65, 10, 1, -2.3f, -6 },
        { 66, 4, 1, 0, -80 }, { 67, 2.5f, 0.5f, 0, -20 } };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        CAudioEffect* e = CreateAudioEffect(r.type);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->GetTypeId(), r.type);
        EXPECT_STREQ(e->GetParameterName(1), "cut off");
        EXPECT_FLOAT_EQ(e->GetParameterValue(0), r.distortion);
        EXPECT_FLOAT_EQ(e->GetParameterValue(1), r.cutOff);
        EXPECT_FLOAT_EQ(e->GetParameterValue(2), r.volume);
        EXPECT_FLOAT_EQ(e->GetParameterValue(3), r.threshold);
        EXPECT_TRUE(e->TestStateBits(FXSW_OFF));
        e->Release();
    }
    CAudioEffect* shaper = CreateAudioEffect(61);
    ASSERT_NE(shaper, nullptr);
    EXPECT_STREQ(shaper->GetParameterName(1), "threshold");
    EXPECT_EQ(shaper->GetParameterCount(), 3);
    shaper->Release();
}

TEST(Distortion, NoDistortionLeavesTheSoundAsItIs)
{
    CAudioEffect* none = SwitchedOn(62);
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->IsActive());
    std::vector<int16_t> const in = Sine(440, 4096, 20000);
    EXPECT_EQ(InPlace(none, in), in);
    none->Release();
}

TEST(Distortion, TheShaperAmplifiesBelowTheKneeAndLimitsAbove)
{
    // Soft: distortion 2.5 (gain 10^2.5), threshold -20 dB (3276.8), so the
    // knee lies at 10.36.
    CAudioEffect* soft = SwitchedOn(63);
    ASSERT_NE(soft, nullptr);
    ASSERT_TRUE(soft->IsActive());
    std::vector<int16_t> out = InPlace(soft, { 5, -5, 0, 1 });
    EXPECT_EQ(out[0], 1581); // trunc(5 x 316.2278)
    EXPECT_EQ(out[1], -1581);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 316);
    soft->Release();

    // Hard on a full-scale ramp: the curve rises with the input, keeps its
    // sign and never passes 32767.
    CAudioEffect* hard = SwitchedOn(65);
    ASSERT_NE(hard, nullptr);
    std::vector<int16_t> ramp;
    for (int32_t v = -32768; v <= 32767; v += 7) {
        ramp.push_back(int16_t(v));
        ramp.push_back(int16_t(v));
    }
    out = InPlace(hard, ramp);
    for (size_t i = 2; i < out.size(); i += 2) {
        EXPECT_LE(out[i - 2], out[i]) << ramp[i];
        EXPECT_LE(std::abs(int32_t(out[i])), 32767);
        if (ramp[i] > 0) {
            EXPECT_GT(out[i], 0);
        }
    }
    hard->Release();
}

TEST(Distortion, WithoutDistortionOnlyTheVolumeActs)
{
    auto* shaper = static_cast<CDistortionEff*>(SwitchedOn(61));
    ASSERT_NE(shaper, nullptr);
    struct Row {
        float volume;
        std::vector<int16_t> in, want;
    } const rows[] = {
        { 6.0f, { 1000, -1000, 20000, -20000 }, { 2000, -2000, 32767, -32767 } },
        // -2.3 dB counts three times below 0: 2^(-6.9 / 6) = 0.4506.
        { -2.3f, { 10000, -10000, 0, 1 }, { 4506, -4506, 0, 0 } },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.volume);
        shaper->SetParameterValue(2, r.volume);
        EXPECT_FALSE(shaper->IsActive());
        std::vector<int16_t> buffer = r.in;
        EXPECT_EQ(shaper->ProcessBlock(buffer.data(), int32_t(buffer.size() * 2)), 0);
        EXPECT_EQ(buffer, r.want);
    }
    EXPECT_EQ(shaper->ProcessBlock(nullptr, 8), -3);
    shaper->Release();
}

TEST(Distortion, TheCutOffIsAResonatorHeardFromTheNextBuffer)
{
    // Sweep without distortion: the shaper passes the sound, the cut off
    // 0.5 puts the resonator at 1000 Hz (bandwidth 125 Hz). The levels a
    // plain model of the two-pole resonator gives: +20.5 dB at the centre,
    // -15.5 dB at 3000 Hz, and -1.8 dB for 1000 Hz at a centre of 3162 Hz.
    CAudioEffect* sweep = SwitchedOn(67);
    ASSERT_NE(sweep, nullptr);
    sweep->SetParameterValue(0, 0.0f);
    ASSERT_TRUE(sweep->IsActive());
    auto changeDb = [&](const std::vector<int16_t>& in) {
        return 20 * std::log10(LeftRmsOfSecondHalf(InPlace(sweep, in)) / LeftRmsOfSecondHalf(in));
    };
    std::vector<int16_t> const centre = Sine(1000, 22050, 500);
    EXPECT_NEAR(changeDb(centre), 20.5, 0.3);
    EXPECT_NEAR(changeDb(Sine(3000, 22050, 500)), -15.5, 0.3);

    // A new cut off is heard from the buffer after the change on: the
    // first buffer still rings at 1000 Hz.
    sweep->SetParameterValue(1, 0.75f);
    std::vector<int16_t> const first(centre.begin(), centre.begin() + 2048);
    EXPECT_GT(changeDb(first), 15.0);
    EXPECT_NEAR(changeDb(centre), -1.8, 0.3);
    sweep->Release();
}

TEST(Enhancer, ThePresetsMixTheChannels)
{
    struct Row {
        const char* preset;
        bool active;
        std::vector<int16_t> in, want;
    } const rows[] = {
        { "None", false, { 3000, -600, 100, 200 }, { 3000, -600, 100, 200 } },
        { "Mono", true, { 3000, -600, 100, 200 }, { 1600, 1600, 200, 200 } },
        { "Karaoke", true, { 3000, 1000, 500, 500 }, { 2666, -2666, 0, 0 } },
        // The left muted before the mix: the right output gets nothing of it.
        { "Side signal right", true, { 3000, 900, 3000, 900 }, { -1200, 1200, -1200, 1200 } },
        { "Left loud", true, { 1000, 1000, -1000, 0 }, { 1995, 1000, -1995, 0 } },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.preset);
        CAudioEffect* e = SwitchedOn(171);
        ASSERT_NE(e, nullptr);
        int32_t const preset = PresetIndex(e, r.preset);
        ASSERT_GE(preset, 0);
        e->ApplyPreset(preset);
        EXPECT_EQ(e->IsActive(), r.active);
        EXPECT_EQ(InPlace(e, r.in), r.want);
        e->Release();
    }
}

TEST(Enhancer, KaraokeMatchesSoxChannelMix)
{
    TempDir dir;
    std::filesystem::path const in = dir / "in.raw", want = dir / "want.raw";
    std::vector<std::string> const format = { "-t", "raw", "-e", "signed", "-b", "16", "-c", "2", "-r", "44100" };
    std::vector<std::string> args = { "sox", "-D", "-n" };
    args.insert(args.end(), format.begin(), format.end());
    args.insert(args.end(), { in.string(), "synth", "0.5", "sine", "300", "sine", "1250", "vol", "0.3" });
    ASSERT_EQ(RunProgram(args), 0);
    args = { "sox", "-D" };
    args.insert(args.end(), format.begin(), format.end());
    args.push_back(in.string());
    args.insert(args.end(), format.begin(), format.end());
    args.insert(args.end(), { want.string(), "remix", "1v1.3333333,2v-1.3333333", "2v1.3333333,1v-1.3333333" });
    ASSERT_EQ(RunProgram(args), 0);

    // The karaoke class starts at the widest setting, as the preset does.
    auto* own = new CKaraoke();
    EXPECT_EQ(own->GetTypeId(), 172);
    EXPECT_FLOAT_EQ(own->GetParameterValue(kEnhance), 200.0f);
    own->Release();
    CAudioEffect* karaoke = SwitchedOn(171);
    ASSERT_NE(karaoke, nullptr);
    karaoke->ApplyPreset(PresetIndex(karaoke, "Karaoke"));
    std::vector<int16_t> const got = InPlace(karaoke, ReadRaw(in));
    std::vector<int16_t> const expected = ReadRaw(want);
    ASSERT_EQ(got.size(), expected.size());
    ASSERT_GT(got.size(), 40000u);
    int32_t worst = 0;
    for (size_t i = 0; i < got.size(); ++i)
        worst = std::max(worst, std::abs(int32_t(got[i]) - int32_t(expected[i])));
    EXPECT_LE(worst, 1); // sox rounds, the enhancer truncates
    karaoke->Release();
}

TEST(Enhancer, TheLevelAxisMovesTheLouderChannel)
{
    CAudioEffect* e = SwitchedOn(171);
    ASSERT_NE(e, nullptr);
    e->SetParameterValue(kEnhancerLeftVol, 0.0f);
    e->SetParameterValue(kEnhancerRightVol, -6.0f);
    e->SetControlPosition(1, 240.0f);
    EXPECT_FLOAT_EQ(e->GetParameterValue(kEnhancerLeftVol), 6.0f);
    EXPECT_FLOAT_EQ(e->GetParameterValue(kEnhancerRightVol), 0.0f);
    EXPECT_FLOAT_EQ(e->GetControlPosition(1), 240.0f);
    e->SetControlPosition(0, 120.0f);
    EXPECT_FLOAT_EQ(e->GetParameterValue(kEnhance), 100.0f);
    e->Release();
}

TEST(Enhancer, TheScopeKeepsTheFirstFramesOfTheLastBuffer)
{
    CAudioEffect* e = CreateAudioEffect(171);
    ASSERT_NE(e, nullptr);
    // A display that shows the goniometer lets the effect feed it.
    e->interfaceMask = kInterfaceGraphicContexts;
    e->InitGraphicContexts();
    e->SetFormat(4, 6);
    e->SetFormat(5, 6);
    e->SetOn(true, true, false);
    e->ApplyPreset(PresetIndex(e, "Karaoke"));
    std::vector<int16_t> first(2048);
    for (size_t i = 0; i < first.size(); ++i)
        first[i] = int16_t(i % 2 ? -int32_t(i) : int32_t(i));
    std::vector<int16_t> const processed = InPlace(e, first);
    ASSERT_TRUE(e->IsContextActive(0));
    int32_t size = 0;
    auto* scope = static_cast<const int16_t*>(e->GetContextBuffer(0, &size));
    ASSERT_NE(scope, nullptr);
    ASSERT_EQ(size, 2048);
    EXPECT_TRUE(std::equal(scope, scope + 1024, processed.begin()));
    // A buffer of 400 bytes fills only its own size; the rest stays.
    std::vector<int16_t> const second = InPlace(e, std::vector<int16_t>(200, 900));
    EXPECT_TRUE(std::equal(scope, scope + 200, second.begin()));
    EXPECT_TRUE(std::equal(scope + 200, scope + 1024, processed.begin() + 200));
    e->RemoveGraphicContext(0); // the display lets go of it
    EXPECT_EQ(e->Release(), 0);
}

TEST(Enhancer, TheGoniometerDrawsMidUpwardsAndSideAcross)
{
    auto* e = static_cast<CEnhancer*>(CreateAudioEffect(171));
    ASSERT_NE(e, nullptr);
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    win::HDC dc = win::CreateImageDC(&image);
    std::vector<int16_t> frames(1024, 0);
    frames[0] = frames[1] = 6550; // mid only: straight up from the centre
    frames[2] = 6550; // left only: a diagonal
    win::RECT const rect { 0, 0, 100, 100 };
    gdi::DcPixels pixels(dc);
    EXPECT_EQ(e->DrawGraphicContext(&pixels, &rect, frames.data()), -2);
    EXPECT_EQ(e->DrawGraphicContext(&pixels, nullptr, frames.data()), -3);
    win::DeleteDC(dc);
    // Halves of 50: divisors 65536 / 50 = 1310.
    EXPECT_EQ(image.pixelColor(50, 40), QColor(255, 10, 10));
    EXPECT_EQ(image.pixelColor(45, 45), QColor(255, 10, 10));
    EXPECT_EQ(image.pixelColor(50, 50), QColor(255, 10, 10)); // the silent frames
    EXPECT_EQ(image.pixelColor(55, 45), QColor(Qt::black));
    e->Release();
}

} // namespace
