// The compound restoration effect (type 203) as the program makes it through
// the effect factory: its faces, switching, state blocks, user data, and
// playback of sox files pulled through it the way the mixer pulls an object.

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/CompoundDenoisDehiss.h"
#include "AudioEffects/EffectFactory.h"
#include "AudioEffects/EffectPersistence.h"
#include "AudioEffects/RestorationFaces.h"
#include "ByteSource.h"
#include "Dsp/restoration/FFTRestorationHost.h"
#include "engine/core/EngineState.h"
#include "engine/core/Memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

using namespace vistrel;
using namespace vistrel::testing;

namespace {

class CompoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(InitEngine(), 1);
        folder = std::filesystem::path(::testing::TempDir())
            / ("compound-" + std::to_string(getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        compound = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
        ASSERT_NE(compound, nullptr);
    }
    void TearDown() override
    {
        if (compound)
            compound->Release();
        std::filesystem::remove_all(folder);
        ExitEngine();
    }

    /// Raw 16-bit stereo samples made by sox with `synth` arguments.
    std::vector<uint8_t> SoxRaw(const std::string& synth)
    {
        std::string const raw = (folder / "in.raw").string();
        std::string const command = "sox -R -D -n -r 44100 -c 2 -b 16 -e signed-integer -t raw '" + raw + "' " + synth;
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(raw, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    /// `input` pulled through a chain that holds the compound, in blocks of
    /// `block` bytes of `format`.
    std::vector<uint8_t> Play(const std::vector<uint8_t>& input, int32_t format = 6, int32_t block = 4096)
    {
        auto* chain = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
        chain->Append(compound->Clone(0));
        ByteSource source { input };
        std::vector<uint8_t> out(input.size());
        int32_t position = 0;
        int32_t const frameBytes = format == 6 ? 4 : format == 7 ? 8 : format == 4 ? 2 : 4;
        memoryAfterBlock.clear();
        for (size_t done = 0; done < input.size(); done += size_t(block)) {
            int32_t const bytes = int32_t(std::min<size_t>(size_t(block), input.size() - done));
            EXPECT_EQ(chain->RenderThroughEffect(out.data() + done, bytes, &source.description, kFillSourceObject,
                          position, format, format, &FillFromByteSource),
                0);
            position += bytes / frameBytes;
            memoryAfterBlock.push_back(MemTypeCounter(kMemDsp));
        }
        chain->GlobalPlayStop();
        chain->Release();
        return out;
    }

    static double RmsDb(const std::vector<uint8_t>& bytes, size_t firstFrame)
    {
        double sum = 0.0;
        size_t n = 0;
        for (size_t i = firstFrame * 2; i + 1 < bytes.size() / 2; ++i, ++n) {
            int16_t v;
            std::memcpy(&v, bytes.data() + 2 * i, 2);
            sum += double(v) * v;
        }
        return 10.0 * std::log10(std::max(sum / double(n), 1e-9) / (32768.0 * 32768.0));
    }

    std::filesystem::path folder;
    CCompoundDenoisDehiss* compound = nullptr;
    std::vector<int32_t> memoryAfterBlock; ///< engine memory after each block of Play
};

// Created through the factory: three faces in order, all off, so the
// compound is inactive and has no engine yet; the dehisser carries the
// values of its preset "Schwach". Switching the dehisser on makes the host
// and asks for one stream reset; the denoiser switched on next asks for
// none.
TEST_F(CompoundTest, TheFirstFaceSwitchedOnMakesTheHostAndResetsOnce)
{
    ASSERT_EQ(compound->GetMemberCount(), 3);
    EXPECT_EQ(compound->MemberAt(0)->GetTypeId(), 200);
    EXPECT_EQ(compound->MemberAt(1)->GetTypeId(), 201);
    EXPECT_EQ(compound->MemberAt(2)->GetTypeId(), 202);
    EXPECT_EQ(CreateAudioEffect(200), nullptr);
    EXPECT_FALSE(compound->IsActive());
    EXPECT_EQ(compound->host, nullptr);
    CAudioEffect* dehisser = compound->Face(201);
    EXPECT_EQ(dehisser->GetParameterValue(0), 30.0f);
    EXPECT_EQ(dehisser->GetParameterValue(1), 12.0f);

    EXPECT_TRUE(dehisser->SetOn(true, true, false));
    EXPECT_TRUE(compound->IsActive());
    ASSERT_NE(compound->host, nullptr);
    EXPECT_EQ(compound->host->resetRequests, 1);
    EXPECT_EQ(compound->host->engine->dehisserFace, dehisser);
    EXPECT_EQ(compound->host->engine->denoiserFace, compound->Face(200));
    EXPECT_EQ(compound->host->engine->filterFace, compound->Face(202));
    compound->Face(200)->SetOn(true, true, false);
    EXPECT_TRUE(compound->Face(200)->IsOn(false));
    EXPECT_EQ(compound->host->resetRequests, 1);

    // A face that is on and bypassed when global play starts is switched off.
    compound->Face(202)->SetOn(true, true, false);
    compound->Face(202)->SetBypass(true, true, false);
    compound->GlobalPlayStart();
    EXPECT_FALSE(compound->Face(202)->IsOn(false));
    compound->GlobalPlayStop();
}

// Editors that nobody can answer (no dialog runner in a test) end as
// Cancel: 3, and the caller keeps no edit copy.
TEST_F(CompoundTest, EditorsAnswerCancel)
{
    for (int32_t id : { 200, 201, 202 })
        EXPECT_EQ(compound->Face(id)->EngineCommand(0), 3) << id;
    EXPECT_EQ(compound->EngineCommand(0), -2);
}

// The denoiser's noise print name and prints as user data: kinds 1 to 3 take
// exactly 4096 bytes (shorter or longer is refused and changes nothing); an
// empty name is refused.
TEST_F(CompoundTest, DenoiserUserDataAndControls)
{
    auto* denoiser = static_cast<CVirtualDenoiser*>(compound->Face(200));
    char name[256] = {};
    EXPECT_EQ(denoiser->Control(2, reinterpret_cast<intptr_t>(name)), 0);
    EXPECT_STREQ(name, "Buzz_50Hz_Bright_1");
    EXPECT_EQ(denoiser->Control(1, reinterpret_cast<intptr_t>("")), -1);
    EXPECT_EQ(denoiser->Control(1, 0), -3);
    EXPECT_EQ(denoiser->Control(1, reinterpret_cast<intptr_t>("Room tone")), 0);
    int32_t size = 0;
    const void* data = denoiser->GetUserData(&size, 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 10);
    EXPECT_STREQ(static_cast<const char*>(data), "Room tone");
    EXPECT_EQ(denoiser->GetUserData(&size, 1), nullptr) << "default and off: no print to save";

    std::vector<float> print(1100, 7.0f);
    float* buffer = static_cast<float*>(denoiser->GetParameterBufferData(11, 4096));
    ASSERT_NE(buffer, nullptr);
    for (int32_t bytes : { 4000, 4100, 0 }) {
        EXPECT_EQ(denoiser->SetUserData(print.data(), bytes, 1), -2) << bytes;
        EXPECT_EQ(buffer[0], 0.0f);
    }
    EXPECT_EQ(denoiser->SetUserData(print.data(), 4096, 1), 0);
    EXPECT_EQ(buffer[1023], 7.0f);
    EXPECT_EQ(buffer[1024], 0.0f);
    EXPECT_EQ(denoiser->SetUserData(print.data(), 4096, 4), -2);
}

// The state block: the compound's words, then the three faces and its own
// block; another compound takes it over. A block whose type word is not 203
// or whose part count is not 4 is refused.
TEST_F(CompoundTest, StateBlocksRoundTripAndRefuseOtherKinds)
{
    compound->Face(201)->SetParameterValue(0, 70.0f);
    compound->Face(201)->SetOn(true, true, false);
    int32_t words = 0;
    const uint32_t* b = compound->GetStateBlock(&words);
    ASSERT_NE(b, nullptr);
    std::vector<uint32_t> block(b, b + words);
    EXPECT_EQ(block[0], uint32_t(words));
    EXPECT_EQ(block[1], 203u);
    EXPECT_EQ(block[3], 4u);
    EXPECT_EQ(block[4], uint32_t(words - 5));

    auto* other = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
    for (auto [index, value] : { std::pair { 1, 202u }, std::pair { 3, 3u } }) {
        std::vector<uint32_t> bad = block;
        bad[size_t(index)] = value;
        EXPECT_EQ(other->SetStateBlock(bad.data(), words), -2);
    }
    EXPECT_FALSE(other->Face(201)->IsOn(false));
    EXPECT_EQ(other->SetStateBlock(block.data(), words - 1), -2) << "cut short";
    EXPECT_EQ(other->SetStateBlock(block.data(), words), 0);
    EXPECT_EQ(other->Face(201)->GetParameterValue(0), 70.0f);
    EXPECT_TRUE(other->Face(201)->IsOn(false));
    other->Release();
}

// A copy (as an edit copy or a pasted object gets it) carries every face's
// values, prints, curve and switches, and the noise print name.
TEST_F(CompoundTest, ACopyCarriesTheFacesSettings)
{
    auto* denoiser = static_cast<CVirtualDenoiser*>(compound->Face(200));
    ASSERT_EQ(denoiser->Control(1, reinterpret_cast<intptr_t>("Hum")), 0);
    std::vector<float> print(1024, 2.0f);
    ASSERT_EQ(denoiser->SetUserData(print.data(), 4096, 2), 0);
    static_cast<float*>(compound->Face(202)->GetParameterBufferData(10, 0))[5] = 0.25f;
    compound->Face(201)->SetParameterValue(1, 20.0f);
    ASSERT_TRUE(compound->Face(201)->SetOn(true, true, false));

    auto* copy = static_cast<CCompoundDenoisDehiss*>(compound->Clone(kCloneCopy));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, compound);
    auto* copied = static_cast<CVirtualDenoiser*>(copy->Face(200));
    EXPECT_STREQ(copied->noisePrintName, "Hum");
    EXPECT_EQ(static_cast<float*>(copied->GetParameterBufferData(12, 0))[1023], 2.0f);
    EXPECT_EQ(static_cast<float*>(copy->Face(202)->GetParameterBufferData(10, 0))[5], 0.25f);
    EXPECT_EQ(copy->Face(201)->GetParameterValue(1), 20.0f);
    EXPECT_TRUE(copy->Face(201)->IsOn(false));
    EXPECT_NE(copy->host, nullptr) << "a face on in the copy has its engine";
    copy->Release();
}

// An object's effect pair with the compound's denoiser on, written as the
// project file writes it and read back: the print name (user data kind 0),
// the print (buffer data) and the switch survive, and the second write is
// the first byte for byte.
TEST_F(CompoundTest, SavedAndLoadedKeepsThePrintNameAndSettings)
{
    auto* denoiser = static_cast<CVirtualDenoiser*>(compound->Face(200));
    ASSERT_EQ(denoiser->Control(1, reinterpret_cast<intptr_t>("Room tone")), 0);
    std::vector<float> print(1024, 3.5f);
    ASSERT_EQ(denoiser->SetUserData(print.data(), 4096, 1), 0);
    denoiser->SetParameterValue(0, 64.0f);
    ASSERT_TRUE(denoiser->SetOn(true, true, false));

    auto* chain = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
    chain->Append(compound->Clone(0));
    CAudioEffect* pair[2] = { chain, nullptr };
    EffectRiffWriter first;
    ASSERT_TRUE(WriteEffectArray(first, pair, 2));
    chain->Release();

    std::span<const uint8_t> const contents = std::span<const uint8_t>(first.bytes).subspan(12);
    CAudioEffect* read[2] = {};
    ASSERT_TRUE(ReadEffectArrayChunk(contents, WholeList(contents), read, 2));
    auto* readChain = static_cast<CAudioEffChain*>(read[0]);
    ASSERT_NE(readChain, nullptr);
    ASSERT_EQ(readChain->GetMemberCount(), 1);
    auto* loaded = static_cast<CCompoundDenoisDehiss*>(readChain->MemberAt(0));
    ASSERT_EQ(loaded->GetTypeId(), 203);
    auto* loadedDenoiser = static_cast<CVirtualDenoiser*>(loaded->Face(200));
    EXPECT_STREQ(loadedDenoiser->noisePrintName, "Room tone");
    EXPECT_TRUE(loadedDenoiser->IsOn(false));
    EXPECT_EQ(loadedDenoiser->GetParameterValue(0), 64.0f);
    const float* loadedPrint = static_cast<const float*>(loadedDenoiser->GetParameterBufferData(11, 4096));
    ASSERT_NE(loadedPrint, nullptr);
    EXPECT_EQ(loadedPrint[0], 3.5f);
    EXPECT_EQ(loadedPrint[1023], 3.5f);

    EffectRiffWriter second;
    ASSERT_TRUE(WriteEffectArray(second, read, 2));
    EXPECT_EQ(second.bytes, first.bytes);
    for (CAudioEffect* e : read)
        if (e)
            e->Release();
}

// In playback with every face off the chain passes the sound byte for byte.
TEST_F(CompoundTest, AllFacesOffPassByteForByte)
{
    std::vector<uint8_t> const input = SoxRaw("synth 1 sine 440 whitenoise vol 0.5");
    EXPECT_EQ(Play(input), input);
}

// With a face on but neutral (the dehisser at strength 0) the engine
// streams the sound through its frames and gives it back within 2 LSB, in
// step with the input: the output queue's latency is taken up by reading
// ahead of the input.
TEST_F(CompoundTest, NeutralFacesStreamTheInputBack)
{
    CAudioEffect* dehisser = compound->Face(201);
    dehisser->SetParameterValue(0, 0.0f);
    ASSERT_TRUE(dehisser->SetOn(true, true, false));
    std::vector<uint8_t> const input = SoxRaw("synth 2 sine 440 pinknoise vol 0.5");
    for (int32_t block : { 4096, 1000 }) {
        std::vector<uint8_t> const output = Play(input, 6, block);
        // The engine's arrays are made when play starts: the blocks after
        // it (the refill thread's work) allocate no engine memory.
        ASSERT_GT(memoryAfterBlock.size(), 2u);
        EXPECT_GT(memoryAfterBlock[0], 0);
        for (int32_t bytes : memoryAfterBlock)
            ASSERT_EQ(bytes, memoryAfterBlock[0]) << block;
        int worst = 0;
        for (size_t i = 0; i + 1 < input.size(); i += 2) {
            int16_t a, b;
            std::memcpy(&a, input.data() + i, 2);
            std::memcpy(&b, output.data() + i, 2);
            worst = std::max(worst, std::abs(int(a) - int(b)));
        }
        EXPECT_LE(worst, 2) << block;
    }
}

// The dehisser face on (strength 70, mix 6: a residual of -6 dB) in
// playback: quiet white noise (-60 dBFS RMS) goes down by the full 6 dB while
// a 440 Hz sine 20 dB above the noise keeps its level within 1 dB.
TEST_F(CompoundTest, DehisserInPlaybackLowersHissAndKeepsTheTone)
{
    CAudioEffect* dehisser = compound->Face(201);
    dehisser->SetParameterValue(0, 70.0f);
    dehisser->SetParameterValue(1, 6.0f);
    ASSERT_TRUE(dehisser->SetOn(true, true, false));
    std::vector<uint8_t> const noise = SoxRaw("synth 3 whitenoise vol 0.00173");
    std::vector<uint8_t> const noiseOut = Play(noise);
    size_t const settle = 16384; // frames after the stream has settled
    double const noiseDrop = RmsDb(noise, settle) - RmsDb(noiseOut, settle);
    EXPECT_GE(noiseDrop, 6.0);

    // The sine (-40 dBFS RMS) added to the same noise.
    std::vector<uint8_t> tone = SoxRaw("synth 3 sine 440 vol 0.01414");
    ASSERT_EQ(tone.size(), noise.size());
    for (size_t i = 0; i + 1 < tone.size(); i += 2) {
        int16_t a, b;
        std::memcpy(&a, tone.data() + i, 2);
        std::memcpy(&b, noise.data() + i, 2);
        int16_t const sum = int16_t(a + b);
        std::memcpy(tone.data() + i, &sum, 2);
    }
    std::vector<uint8_t> const toneOut = Play(tone);
    EXPECT_LT(std::abs(RmsDb(tone, settle) - RmsDb(toneOut, settle)), 1.0);
}

} // namespace
