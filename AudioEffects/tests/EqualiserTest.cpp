// The graphic and parametric equalisers pulled through an effect chain the
// way the mixer pulls an object, on WAVE files written by sox, with levels
// compared against an independent numpy model of the band design.

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/EffectFactory.h"
#include "AudioEffects/FilterPresets.h"
#include "AudioEffects/GraphicEQ.h"
#include "AudioEffects/ParametricEQ.h"
#include "ByteSource.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace vistrel;
using namespace vistrel::testing;

namespace {

// Keeps the whole file and marks where its samples lie, so comparing `bytes` of two waves covers
// the headers too. Samples() copies with memcpy because the data lies at a byte offset in a byte
// buffer.
struct Wave {
    std::vector<uint8_t> bytes;
    size_t dataOffset = 0;
    size_t dataSize = 0;

    std::vector<int16_t> Samples() const
    {
        std::vector<int16_t> s(dataSize / 2);
        std::memcpy(s.data(), bytes.data() + dataOffset, s.size() * 2);
        return s;
    }
};

// Does not check bounds: the caller makes sure that four bytes exist at `at`, as ReadWave does
// with its loop condition.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Walks the chunks from offset 12, behind "RIFF", the size and "WAVE", up to the first "data". A
// file that is missing or has no such chunk gives a dataSize of 0, not an error.
Wave ReadWave(const std::filesystem::path& path)
{
    Wave w;
    std::ifstream in(path, std::ios::binary);
    w.bytes.assign(std::istreambuf_iterator<char>(in), {});
    for (size_t at = 12; at + 8 <= w.bytes.size();) {
        uint32_t const size = Le32(w.bytes, at + 4);
        if (std::memcmp(w.bytes.data() + at, "data", 4) == 0) {
            w.dataOffset = at + 8;
            // A size larger than what is left in the file is cut to the bytes present, so later
            // copies stay inside the buffer.
            w.dataSize = std::min<size_t>(size, w.bytes.size() - at - 8);
            break;
        }
        // RIFF pads odd chunks to an even length: a chunk of 5 bytes is followed by one filler, so
        // the step is 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return w;
}

// A 16-bit stereo 44.1 kHz WAVE made by sox from `synth` arguments.
Wave SoxWave(const TempDir& dir, const std::string& name, const std::vector<std::string>& synth)
{
    // -n takes no input file, so the sound comes from synth alone, and -D keeps sox from adding
    // dither noise to the samples.
    std::vector<std::string> args = { "sox", "-D", "-n", "-b", "16", "-c", "2", "-r", "44100", (dir / name).string(),
        "synth" };
    args.insert(args.end(), synth.begin(), synth.end());
    EXPECT_EQ(RunProgram(args), 0);
    return ReadWave(dir / name);
}

// `effect` in a chain, its data chunk pulled through in blocks of 4096
// bytes; the effect is released with the chain.
Wave PullThrough(CAudioEffect* effect, const Wave& input)
{
    auto* chain = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
    chain->Append(effect);
    // Starts as a copy of the input and has only its data chunk overwritten, so an effect that
    // changes nothing gives back an identical file.
    Wave out = input;
    ByteSource source { std::vector<uint8_t>(input.bytes.begin() + long(input.dataOffset),
        input.bytes.begin() + long(input.dataOffset + input.dataSize)) };
    std::vector<uint8_t> block(4096);
    int32_t position = 0;
    for (size_t done = 0; done < input.dataSize; done += block.size()) {
        // The last block may be shorter than 4096 bytes; asking for more would run past the source
        // and the output.
        int32_t const bytes = int32_t(std::min(block.size(), input.dataSize - done));
        EXPECT_EQ(chain->RenderThroughEffect(
                      block.data(), bytes, &source.description, kFillSourceObject, position, 6, 6, &FillFromByteSource),
            0);
        std::copy(block.begin(), block.begin() + bytes, out.bytes.begin() + long(input.dataOffset + done));
        // The position counts frames, and a 16-bit stereo frame has 4 bytes: a full block moves it
        // by 1024.
        position += bytes / 4;
    }
    chain->GlobalPlayStop();
    chain->Release();
    return out;
}

// `effect` in a chain that processes the data chunk in place in blocks of
// 4096 bytes, as the mixer runs an object's second chain; the effect is
// released with the chain.
Wave ProcessInPlaceThrough(CAudioEffect* effect, const Wave& input)
{
    auto* chain = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
    chain->Append(effect);
    // In this mode the processing call takes only a buffer and its length, so the formats are set
    // beforehand and the chain is started. PullThrough passes the format with each call instead.
    chain->SetFormat(4, 6);
    chain->SetFormat(5, 6);
    EXPECT_EQ(chain->LocalPlayStart(), 0);
    Wave out = input;
    for (size_t done = 0; done < input.dataSize; done += 4096) {
        int32_t const bytes = int32_t(std::min<size_t>(4096, input.dataSize - done));
        chain->ProcessInPlace(out.bytes.data() + input.dataOffset + done, bytes);
    }
    chain->GlobalPlayStop();
    chain->Release();
    return out;
}

// RMS of the left channel over the second half of the samples.
double SecondHalfRms(const std::vector<int16_t>& stereo)
{
    // The first half is left out so that the filter's settling at the start does not count towards
    // the level. An odd count is covered by dividing by frames - frames / 2: of 5 frames, numbers
    // 2 to 4 are summed and divided by 3.
    size_t const frames = stereo.size() / 2;
    double sum = 0;
    for (size_t i = frames / 2; i < frames; ++i)
        sum += double(stereo[2 * i]) * stereo[2 * i];
    return std::sqrt(sum / double(frames - frames / 2));
}

// Half the RMS gives about -6.02 dB. Waves without samples give NaN, which fails EXPECT_NEAR and
// so cannot pass unnoticed.
double LevelChangeDb(const Wave& in, const Wave& out)
{
    return 20.0 * std::log10(SecondHalfRms(out.Samples()) / SecondHalfRms(in.Samples()));
}

int32_t PresetIndex(CAudioEffect* effect, const char* name)
{
    for (int32_t i = 0; i < effect->GetPresetCount(); ++i)
        if (std::strcmp(effect->GetPresetName(i), name) == 0)
            return i;
    return -1;
}

// The graphic equaliser as a user gets it: made by the factory, a preset
// chosen, switched on.
CGraphicEQ* GraphicWithPreset(const char* preset)
{
    // The preset comes before the switch: gains set while the equaliser is off are only stored,
    // and SetOn then designs every band from them.
    auto* eq = static_cast<CGraphicEQ*>(CreateAudioEffect(101));
    int32_t const index = PresetIndex(eq, preset);
    EXPECT_GE(index, 0) << preset;
    eq->ApplyPreset(index);
    eq->SetOn(true, false, false);
    return eq;
}

// The model's levels in dB at `frequencies` for bands "f0:gain:quality,...".
std::vector<double> ModelLevels(const std::string& bands, const std::vector<int>& frequencies)
{
    // The script gets the frequencies as arguments and its output is read as one number for each,
    // in the same order. If it fails, the list comes back short or empty, and the failure is
    // already recorded by the EXPECT below.
    std::vector<std::string> args
        = { "python3", std::string(VISTREL_TEST_DATA) + "/peaking-band-model.py", "44100", bands };
    for (int f : frequencies)
        args.push_back(std::to_string(f));
    std::string out;
    EXPECT_EQ(RunProgram(args, &out), 0) << "numpy (python3-numpy) must be installed";
    std::istringstream lines(out);
    std::vector<double> levels;
    for (double v; lines >> v;)
        levels.push_back(v);
    return levels;
}

// Describes the bands from the gains the effect holds, so the model follows the preset without a
// second copy of its numbers. Each band is passed with quality 1.
std::string GraphicBands(CGraphicEQ* eq)
{
    std::string bands;
    for (int i = 0; i < 10; ++i)
        bands += (i ? "," : "") + std::to_string(kGraphicEqFrequencies[i]) + ":"
            + std::to_string(eq->GetParameterValue(i)) + ":1";
    return bands;
}

} // namespace

TEST(GraphicEqualiser, PresetNoneLeavesASoxWaveByteIdentical)
{
    TempDir dir;
    Wave const input = SoxWave(dir, "pink.wav", { "2", "pinknoise" });
    // Two seconds of 16-bit stereo are 352800 bytes. Without this check a missing sox would leave
    // two empty files, which compare as identical.
    ASSERT_GT(input.dataSize, 100000u);
    CGraphicEQ* eq = GraphicWithPreset("None");
    // Switched on but with nothing to do: the two states are separate, and the input has to pass
    // untouched because no band is active.
    EXPECT_TRUE(eq->IsOn(false));
    EXPECT_FALSE(eq->IsActive());
    Wave const output = PullThrough(eq, input);
    EXPECT_TRUE(output.bytes == input.bytes);
}

TEST(GraphicEqualiser, PhoneMatchesTheBandModelAndCutsTheBass)
{
    TempDir dir;
    std::vector<int> const frequencies = { 60, 300, 1000, 3000, 12000 };
    // Serves only to read the preset's gains for the model; no audio goes through it.
    CGraphicEQ* probe = GraphicWithPreset("Phone");
    std::vector<double> const model = ModelLevels(GraphicBands(probe), frequencies);
    probe->Release();
    ASSERT_EQ(model.size(), frequencies.size());
    for (size_t i = 0; i < frequencies.size(); ++i) {
        std::string const name = "sine" + std::to_string(frequencies[i]) + ".wav";
        // -24 dBFS leaves room for the +15 dB the model gives around 1 kHz.
        Wave const input = SoxWave(dir, name, { "1", "sine", std::to_string(frequencies[i]), "vol", "0.063" });
        // Every tone gets a fresh equaliser, as PullThrough releases the one it is given. No
        // filter history passes from one tone to the next.
        Wave const output = PullThrough(GraphicWithPreset("Phone"), input);
        double const change = LevelChangeDb(input, output);
        EXPECT_NEAR(change, model[i], 0.5) << frequencies[i] << " Hz";
        if (frequencies[i] == 60) {
            // A fixed limit besides the model's value, so the bass cut is still checked if the
            // model and the equaliser were wrong in the same way.
            EXPECT_LE(change, -10.0);
        }
    }
}

TEST(GraphicEqualiser, BandsFollowTheGainsOnlyWhileSwitchedOn)
{
    auto* eq = static_cast<CGraphicEQ*>(CreateAudioEffect(101));
    EXPECT_FALSE(eq->IsOn(false));
    EXPECT_EQ(eq->GetPresetCount(), 15);
    EXPECT_STREQ(eq->GetParameterName(9), "eq band 9");
    // Gains set while off are only stored.
    eq->ApplyPreset(PresetIndex(eq, "Air"));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(eq->Band(i)->DesignedGainDb(), 0.0f) << i;
    EXPECT_FALSE(eq->IsActive());
    // Switching on hands every band its gain.
    eq->SetOn(true, false, false);
    EXPECT_FLOAT_EQ(eq->Band(8)->DesignedGainDb(), 5.2f);
    EXPECT_FLOAT_EQ(eq->Band(9)->DesignedGainDb(), 7.3f);
    EXPECT_TRUE(eq->IsActive());
    // The equaliser counts as active although its first band does not: one band with a gain is
    // enough.
    EXPECT_FALSE(eq->Band(0)->IsActive());
    EXPECT_TRUE(eq->Band(9)->IsActive());
    // A change of one gain reaches that band only.
    eq->SetParameterValue(3, 4.0f, false, false);
    eq->ParametersChanged(3);
    EXPECT_FLOAT_EQ(eq->Band(3)->DesignedGainDb(), 4.0f);
    // The gain of band 5 changes, but the notice names band 3, so band 5 keeps its old design. The
    // notice with -1 then brings all bands up to date.
    eq->SetParameterValue(5, 2.0f, false, false);
    eq->ParametersChanged(3);
    EXPECT_EQ(eq->Band(5)->DesignedGainDb(), 0.0f);
    eq->ParametersChanged(-1);
    EXPECT_FLOAT_EQ(eq->Band(5)->DesignedGainDb(), 2.0f);
    // Bypass makes the equaliser inactive even though it is still switched on and its bands hold
    // gains.
    eq->SetBypass(true, false, false);
    EXPECT_FALSE(eq->IsActive());
    eq->Release();
}

TEST(ParametricEqualiser, GainWithinATenthOfADecibelIsInactiveAndBitIdentical)
{
    TempDir dir;
    Wave const input = SoxWave(dir, "pink.wav", { "1", "pinknoise" });
    CAudioEffect* quiet = CreateAudioEffect(121);
    // kEqDamping carries the band's gain in decibels. 0.05 lies inside the limit of a tenth and
    // 0.11 just outside, one value for each side. Neither effect is released here, because
    // PullThrough does that with its chain.
    quiet->SetParameterValue(kEqDamping, 0.05f);
    EXPECT_FALSE(quiet->IsActive());
    EXPECT_TRUE(PullThrough(quiet, input).bytes == input.bytes);

    CAudioEffect* active = CreateAudioEffect(121);
    active->SetParameterValue(kEqDamping, 0.11f);
    EXPECT_TRUE(active->IsActive());
    EXPECT_FALSE(PullThrough(active, input).bytes == input.bytes);
}

TEST(ParametricEqualiser, VolumeStage)
{
    // A volume below 0 counts three times: -12.5 attenuates by 37.5 dB;
    // +12.5 amplifies by 12.5 dB; exactly 0 skips the stage. The stage runs
    // when the filter processes in place (an object's second chain) even
    // while the section is inactive.
    TempDir dir;
    Wave const loud = SoxWave(dir, "loud.wav", { "1", "sine", "440", "vol", "0.5" });
    // +12.5 dB multiplies by about 4.22: a tone at 0.1 rises to 0.42 of full scale, while the one
    // at 0.5 would clip and miss the expected level.
    Wave const soft = SoxWave(dir, "soft.wav", { "1", "sine", "440", "vol", "0.1" });
    struct Case { float volume; const Wave& input; double wantDb; };
    for (const Case& c : { Case { -12.5f, loud, -37.5 }, Case { 12.5f, soft, 12.5 }, Case { -4.0f, loud, -12.0 } }) {
        CAudioEffect* eq = CreateAudioEffect(121);
        eq->SetParameterValue(kEqVolume, c.volume);
        // The band itself has nothing to do here, so the level change measured next comes from the
        // volume stage alone.
        EXPECT_FALSE(eq->IsActive());
        EXPECT_NEAR(LevelChangeDb(c.input, ProcessInPlaceThrough(eq, c.input)), c.wantDb, 0.05) << c.volume;
    }
    CAudioEffect* unity = CreateAudioEffect(121);
    unity->SetParameterValue(kEqVolume, 0.0f);
    EXPECT_TRUE(ProcessInPlaceThrough(unity, loud).bytes == loud.bytes);
}

TEST(ParametricEqualiser, BoostMatchesTheBandModelOnBothSidesOfAnEighthOfTheRate)
{
    // Below rate / 8 the band is normalised at bin 255, above at bin 0.
    TempDir dir;
    // The centres are 20 x 10^1.7, about 1002 Hz, and 20 x 10^2.9, about 15887 Hz, on either side
    // of 44100 / 8 = 5512.5 Hz.
    for (float exponent : { 1.7f, 2.9f }) {
        float const centre = 20.0f * std::pow(10.0f, exponent);
        // The test tones are whole numbers of hertz, while the band keeps its exact centre in both
        // the model and the effect.
        int const f = int(std::lround(centre));
        std::vector<double> const model
            = ModelLevels(std::to_string(centre) + ":9:2", { f, f / 4, 40, 20000 });
        for (size_t i = 0; i < model.size(); ++i) {
            // Must list the same tones in the same order as the ModelLevels call above, since
            // model[i] is matched by position.
            int const tone = std::vector<int> { f, f / 4, 40, 20000 }[i];
            Wave const input
                = SoxWave(dir, "t" + std::to_string(tone) + ".wav", { "1", "sine", std::to_string(tone), "vol", "0.1" });
            CAudioEffect* eq = CreateAudioEffect(121);
            eq->SetParameterValue(kEqFrequency, exponent);
            eq->SetParameterValue(kEqQuality, 2.0f);
            eq->SetParameterValue(kEqDamping, 9.0f);
            EXPECT_NEAR(LevelChangeDb(input, PullThrough(eq, input)), model[i], 0.2) << centre << " Hz band, " << tone;
        }
    }
}

struct PresetRow {
    int32_t typeId;
    float frequency, damping, quality;
    int32_t axis1; ///< the parameter easy-control axis 1 moves
};
// Expected starting values by type id. Type 123 differs from the rest in that its axis 1 moves the
// quality and not the damping.
const PresetRow kPresetRows[] = {
    { 122, 2.0f, 0.0f, 1.0f, kEqDamping },
    { 123, 2.0f, 16.0f, 1.0f, kEqQuality },
    { 124, 1.0f, -16.0f, 4.0f, kEqDamping },
    { 125, 2.8f, -16.0f, 4.0f, kEqDamping },
    { 126, 2.0f, 16.0f, 2.0f, kEqDamping },
    { 127, 2.8f, 16.0f, 2.0f, kEqDamping },
};

TEST(FilterPresets, StartSwitchedOffWithTheirDefaultsAndMapTheEasyControls)
{
    for (const PresetRow& row : kPresetRows) {
        CAudioEffect* f = CreateAudioEffect(row.typeId);
        ASSERT_NE(f, nullptr) << row.typeId;
        EXPECT_EQ(f->GetTypeId(), row.typeId);
        EXPECT_FALSE(f->IsOn(false)) << row.typeId;
        EXPECT_FALSE(f->IsActive()) << row.typeId;
        EXPECT_EQ(f->GetParameterCount(), 4);
        EXPECT_FLOAT_EQ(f->GetParameterValue(kEqFrequency), row.frequency) << row.typeId;
        EXPECT_FLOAT_EQ(f->GetParameterValue(kEqDamping), row.damping) << row.typeId;
        EXPECT_FLOAT_EQ(f->GetParameterValue(kEqQuality), row.quality) << row.typeId;
        // Position 120 of 240 is the middle of the parameter's range.
        float lo = 0, hi = 0, def = 0;
        ASSERT_TRUE(f->GetParameterInfo(row.axis1, &lo, &hi, &def));
        // The result lists the parameters that were moved and ends with -1, so one entry followed
        // by -1 means that nothing else changed.
        const int32_t* moved = f->SetControlPosition(1, 120.0f);
        EXPECT_EQ(moved[0], row.axis1);
        EXPECT_EQ(moved[1], -1);
        EXPECT_FLOAT_EQ(f->GetParameterValue(row.axis1), (lo + hi) / 2) << row.typeId;
        EXPECT_EQ(f->GetControlPosition(1), 120.0f) << row.typeId;
        // Axis 0 moves the frequency; position 0 has to give the lower end of its range.
        f->SetControlPosition(0, 0.0f);
        ASSERT_TRUE(f->GetParameterInfo(kEqFrequency, &lo, &hi, &def));
        EXPECT_FLOAT_EQ(f->GetParameterValue(kEqFrequency), lo);
        // There is no axis 2 on these filters: it reads as 0, and moving it returns a list that is
        // empty from the start.
        EXPECT_EQ(f->GetControlPosition(2), 0.0f);
        EXPECT_EQ(f->SetControlPosition(2, 10.0f)[0], -1);
        f->SetOn(true, false, false);
        // The expectation uses the present damping, not the one in the table, because axis 1 has
        // meanwhile moved it to the middle of its range. Type 123 moved its quality instead, keeps
        // a damping of 16 and so must be active.
        EXPECT_EQ(f->IsActive(), f->GetParameterValue(kEqDamping) != 0.0f) << row.typeId;
        f->Release();
    }
    // The plain parametric equaliser moves nothing with its easy controls.
    CAudioEffect* plain = CreateAudioEffect(121);
    EXPECT_EQ(plain->SetControlPosition(0, 100.0f)[0], -1);
    EXPECT_EQ(plain->GetControlPosition(0), 0.0f);
    plain->Release();
}
