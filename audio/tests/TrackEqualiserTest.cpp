// The track equaliser's coefficients: the band table from the mixer
// settings, the shared band design, and the mixer's band filter running on
// them, measured on sox sines against the numpy model of the band design.

#include "audio/TrackEqualiser.h"
#include "platform/testing/TestPaths.h"

#include "Dsp/EqualiserBand.h"
#include "audio/EqBand.h"
#include "audio/MixSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

namespace vistrel {
namespace {

using testing::RunProgram;
using testing::TempDir;

// The block keeps the band's cosine as the bits of a float in reserved0. memcpy takes those bits
// as they are, where a conversion could change the number.
float CosineOf(const EqBandState& s)
{
    float c;
    std::memcpy(&c, &s.reserved0, sizeof c);
    return c;
}

// A track and a project at 44100 Hz with three flat bands at 100, 1000 and 10000 Hz, each of width
// 1. A test changes the bands it needs through Mix() and then calls LoadTrackEqualiser, which
// turns them into the coefficient blocks.
struct TrackBands {
    std::unique_ptr<SampleInfo> track = std::make_unique<SampleInfo>();
    std::unique_ptr<ProjektInfo> project = std::make_unique<ProjektInfo>();

    TrackBands()
    {
        project->rate = 44100;
        TrackMixSettings& mix = TrackMix(*track);
        float const frequencies[3] = { 100, 1000, 10000 };
        for (int b = 0; b < 3; ++b)
            mix.eqBands[b] = MixEqBand { 0.0f, frequencies[b], 1.0f, 0 };
    }
    TrackMixSettings& Mix() { return TrackMix(*track); }
};

// A boost gets frequency / width, 1000 / 2 = 500 Hz; a cut gets double that, 1000 Hz. A gain of
// exactly 0 counts as a cut.
TEST(TrackEqualiser, CutsGetTwiceTheWidthOfBoosts)
{
    EXPECT_FLOAT_EQ(EqualiserBandwidth(6.0f, 1000.0f, 2.0f), 500.0f);
    EXPECT_FLOAT_EQ(EqualiserBandwidth(-6.0f, 1000.0f, 2.0f), 1000.0f);
    EXPECT_FLOAT_EQ(EqualiserBandwidth(0.0f, 1000.0f, 2.0f), 1000.0f);
}

TEST(TrackEqualiser, BlocksGetTheSharedDesignAndKeepTheirHistory)
{
    TrackBands t;
    t.Mix().eqBands[0].gain = 6.0f;
    t.Mix().eqBands[1] = MixEqBand { -9.0f, 1500.0f, 2.0f, 0 };
    // A mark in the filter's history, which loading must leave alone so that only the coefficients
    // change.
    t.Mix().eqBandStates[1].state.leftY1 = 123.0f;
    LoadTrackEqualiser(t.project.get(), *t.track);

    struct Want { float gain, f0, bandwidth; };
    // The bandwidths follow from frequency and width: 100 / 1 = 100 for the boost, 2 x 1500 / 2 =
    // 1500 for the cut, and 2 x 10000 / 1 = 20000 for the flat band.
    Want const want[3] = { { 6.0f, 100.0f, 100.0f }, { -9.0f, 1500.0f, 1500.0f }, { 0.0f, 10000.0f, 20000.0f } };
    for (int b = 0; b < 3; ++b) {
        EqualiserBandDesign const d = DesignEqualiserBand(want[b].gain, want[b].f0, want[b].bandwidth, 44100);
        const EqBandState& s = t.Mix().eqBandStates[b].state;
        // Compared exactly, since the expected values come from the same design function with the
        // same inputs; a difference means a wrong input or a value put in the wrong field.
        EXPECT_EQ(s.inputGain, d.inputGain) << b;
        EXPECT_EQ(CosineOf(s), d.cosine) << b;
        EXPECT_EQ(s.c1, d.radius) << b;
        EXPECT_EQ(s.c2, (d.radius + 1.0f) * d.cosine) << b;
        EXPECT_EQ(s.k1, d.mix) << b;
        EXPECT_EQ(s.k2, 1.0f - d.mix) << b;
    }
    // A flat band: k = 0.5 and m = 1.
    EXPECT_FLOAT_EQ(t.Mix().eqBandStates[2].state.k1, 0.5f);
    EXPECT_NEAR(t.Mix().eqBandStates[2].state.inputGain, 1.0f, 1e-5f);
    EXPECT_EQ(t.Mix().eqBandStates[1].state.leftY1, 123.0f);

    EqualiserBandTable table;
    table.count = 1;
    // The order here is frequency, bandwidth, gain, while MixEqBand begins with the gain. These
    // are band 0's values, so the block must end with the same input gain as that band.
    table.bands[0] = { 100.0f, 100.0f, 6.0f };
    ComputeEqualiserBands(table, 44100);
    // A copy of block 1, which still carries the 123 in its history; passing true for the last
    // argument clears it.
    EqBandState block = t.Mix().eqBandStates[1].state;
    UpdateEqualiserBlocks(table, &block, 1, true);
    EXPECT_EQ(block.leftY1, 0.0f);
    EXPECT_EQ(block.inputGain, t.Mix().eqBandStates[0].state.inputGain);
}

TEST(TrackEqualiser, WithoutAProjectTheTrackKeepsItsBlocks)
{
    TrackBands t;
    t.Mix().eqBands[0].gain = 6.0f;
    // 7 is only a mark. The rate for a design comes from the project, so with a null project the
    // block must stay as it was.
    t.Mix().eqBandStates[0].state.inputGain = 7.0f;
    LoadTrackEqualiser(nullptr, *t.track);
    EXPECT_EQ(t.Mix().eqBandStates[0].state.inputGain, 7.0f);
}

// One second of interleaved 16-bit stereo, the same tone in both channels. At a tenth of full
// scale even the 9 and 5 dB boosts together, a factor of about 5, stay clear of clipping.
std::vector<int16_t> SoxSine(const TempDir& dir, int frequency)
{
    std::string const raw = (dir / "sine.raw").string();
    EXPECT_EQ(RunProgram({ "sox", "-r", "44100", "-c", "2", "-n", "-b", "16", "-e", "signed", "-t", "raw", raw,
                  "synth", "1", "sine", std::to_string(frequency), "vol", "0.1" }),
        0);
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// Measures only the second half, when the filter's start-up has died away. Half a second also
// holds whole periods of the test tones, such as 25 at 50 Hz, so the phase does not affect the
// result.
double SecondHalfRms(const std::vector<int16_t>& stereo, int channel)
{
    size_t const frames = stereo.size() / 2;
    double sum = 0;
    for (size_t i = frames / 2; i < frames; ++i)
        sum += double(stereo[2 * i + channel]) * stereo[2 * i + channel];
    return std::sqrt(sum / double(frames - frames / 2));
}

TEST(TrackEqualiser, MixerBandsOnTheCoefficientsMatchTheBandModel)
{
    TrackBands t;
    t.Mix().eqBands[0] = MixEqBand { 9.0f, 150.0f, 1.0f, 0 };
    t.Mix().eqBands[1] = MixEqBand { -12.0f, 2000.0f, 2.0f, 0 };
    t.Mix().eqBands[2] = MixEqBand { 5.0f, 9000.0f, 1.5f, 0 };
    LoadTrackEqualiser(t.project.get(), *t.track);
    std::vector<int> const tones = { 50, 150, 700, 2000, 9000, 15000 };
    // The model takes frequency:gain:width, so "150:9:1" is the band { 9, 150, 1 } above. The two
    // lists must be changed together.
    std::vector<std::string> args = { "python3", std::string(VISTREL_SOURCE_DIR)
            + "/AudioEffects/tests/data/peaking-band-model.py",
        "44100", "150:9:1,2000:-12:2,9000:5:1.5" };
    // One run answers for all the tones, one number each in this order, and the loop below reads
    // them back one by one.
    for (int f : tones)
        args.push_back(std::to_string(f));
    std::string out;
    ASSERT_EQ(RunProgram(args, &out), 0) << "numpy (python3-numpy) must be installed";
    std::istringstream model(out);
    TempDir dir;
    for (int f : tones) {
        double want = 0;
        model >> want;
        std::vector<int16_t> const input = SoxSine(dir, f);
        std::vector<int16_t> samples = input;
        int32_t const frames = int32_t(samples.size() / 2);
        // The bands run one after another in place, each on the output of the one before. The
        // state carries over between blocks of 1024 frames; 44100 frames make 43 full blocks and
        // one of 68. It also carries over to the next tone, whose measured half begins long after
        // that.
        for (int b = 0; b < 3; ++b)
            for (int32_t at = 0; at < frames; at += 1024)
                EqBand(t.Mix().eqBandStates[b].state, samples.data() + 2 * at, std::min(1024, frames - at), 2, 2);
        for (int channel = 0; channel < 2; ++channel) {
            // Level change in dB, measured against the unfiltered tone: an output of twice the
            // input's RMS gives about 6.02.
            double const got = 20 * std::log10(SecondHalfRms(samples, channel) / SecondHalfRms(input, channel));
            EXPECT_NEAR(got, want, 0.3) << f << " Hz, channel " << channel;
        }
    }
}

} // namespace
} // namespace vistrel
