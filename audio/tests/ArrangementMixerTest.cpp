#include "ArrangementMixerFixture.h"

#include "audio/MixUnit.h"
#include "audio/PeakMetering.h"
#include "engine/core/EngineState.h"
#include "engine/core/Pools.h"
#include "engine/samples/PeakPositionListEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vistrel::testing {

namespace {

    std::vector<PeakPositionListEntry> DrainPeaks()
    {
        std::vector<PeakPositionListEntry> events;
        EngineInfo* e = Engine();
        while (ListNode* n = RemHead(&e->peakQueue, &e->peakQueueCount)) {
            events.push_back(*reinterpret_cast<PeakPositionListEntry*>(n));
            FreePeakPositionListEntry(reinterpret_cast<PeakPositionListEntry*>(n));
        }
        return events;
    }

    struct PositionCall {
        int32_t position;
        int32_t frames;
        bool operator==(const PositionCall&) const = default;
    };
    std::vector<PositionCall> s_calls;
    void RecordPositions(MixUnit*, int32_t position, int32_t frames) { s_calls.push_back({ position, frames }); }

} // namespace

// One object whose source is a sox WAVE, unit volumes, centre pan, mixed
// offline in buffers that do not divide the length: the mix is the file's
// samples as sox reads them.
TEST_F(ArrangementMixerTest, OfflineMixOfOneObjectIsTheSoxFile)
{
    int32_t const frames = 10000;
    std::string const wave = SoxWave("in.wav", frames, { "sine", "440", "whitenoise", "gain", "-1" });
    std::vector<int16_t> const want = SoxRaw(wave);
    ASSERT_EQ(want.size(), size_t(2 * frames));
    MakeSlideshow(1, frames);
    Place(0, WaveSource(wave), 0, frames);
    MakeUnit(4096, kPlayModeStopAtStart);
    EXPECT_EQ(Mixdown(frames), want);
    EXPECT_EQ(unit.endState, kMixEndReached);
}

// Track volume v (and an object volume above unity) scale every value by
// (x x g) >> 16 with g = (v + 32768) x objectVolume / 65535, saturating.
struct VolumeCase {
    const char* name;
    int32_t trackVolume;
    int32_t objectVolume;
};
const VolumeCase kVolumeCases[] = {
    { "Unity", 32767, 65535 },
    { "Half", 0, 65535 },
    { "Quarter", -16384, 65535 },
    { "Silent", -32768, 65535 },
    { "AlmostUnity", 32766, 65535 },
    { "TwiceSaturates", 32767, 131070 },
};

class TrackVolumes : public ArrangementMixerTest, public ::testing::WithParamInterface<VolumeCase> { };

TEST_P(TrackVolumes, ScaleAsTheGainKernelDoes)
{
    VolumeCase const c = GetParam();
    int32_t const frames = 3000;
    std::string const wave = SoxWave("noise.wav", frames, { "whitenoise", "gain", "-2" });
    std::vector<int16_t> const source = SoxRaw(wave);
    MakeSlideshow(1, frames);
    slideshow->Track(0)->volume = c.trackVolume;
    Place(0, WaveSource(wave), 0, frames)->volume = c.objectVolume;
    MakeUnit(1024, kPlayModeStopAtStart);
    std::vector<int16_t> const got = Mixdown(frames);
    int64_t const g = (int64_t(c.trackVolume) + 32768) * c.objectVolume / 65535;
    int clamped = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        int64_t const want = g == 65535 ? source[i] : std::clamp<int64_t>((source[i] * g) >> 16, -32768, 32767);
        clamped += want == 32767 || want == -32768;
        ASSERT_EQ(got[i], want) << i;
    }
    if (c.objectVolume > 65535) {
        EXPECT_GT(clamped, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(ArrangementMixer, TrackVolumes, ::testing::ValuesIn(kVolumeCases),
    [](const auto& info) { return std::string(info.param.name); });

// A loop of 1000 frames in a buffer of 4096: one pass mixed before the jump,
// one after it, then copies; five position calls; the position ends 96 frames
// into the loop.
TEST_F(ArrangementMixerTest, ShortLoopIsMixedOnceAndRepeated)
{
    int32_t const frames = 5000;
    std::string const wave = SoxWave("tone.wav", frames, { "sine", "300", "sine", "523" });
    std::vector<int16_t> const source = SoxRaw(wave);
    MakeSlideshow(1, frames);
    Place(0, WaveSource(wave), 0, frames);
    slideshow->Project()->markedRange.end = 1000;
    MakeUnit(4096, 0);
    s_calls.clear();
    unit.positionEvents = RecordPositions;
    ASSERT_EQ(MixArrangementBuffer(&unit, -1), 1);
    EXPECT_EQ(s_calls, (std::vector<PositionCall> { { 0, 1000 }, { 0, 1000 }, { 0, 1000 }, { 0, 1000 }, { 0, 96 } }));
    EXPECT_EQ(unit.position, 96);
    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_EQ(output[i], source[i % 2000]) << i;
}

// A backward block holds the forward frames in reverse order, as sox's
// "reverse" gives them.
TEST_F(ArrangementMixerTest, BackwardBlockIsTheForwardBlockReversed)
{
    int32_t const frames = 8192;
    std::string const wave = SoxWave("rev.wav", frames, { "sine", "200", "pinknoise" });
    std::vector<int16_t> const want = SoxRaw(wave, { "trim", "4096s", "4096s", "reverse" });
    ASSERT_EQ(want.size(), size_t(2 * 4096));
    MakeSlideshow(1, frames);
    Place(0, WaveSource(wave), 0, frames);
    MakeUnit(4096, kPlayModeStopAtStart);
    unit.position = frames;
    MixerGlobals().playSpeed = -1.0;
    ASSERT_EQ(MixArrangementBuffer(&unit, -1), 1);
    EXPECT_EQ(output, want);
    EXPECT_EQ(unit.position, 4096);
    EXPECT_TRUE(slideshow->Project()->playbackWord & kProjektPlayReversed);
}

// Two tracks whose sum overflows: each output value is clamped by the sign
// of the added value.
TEST_F(ArrangementMixerTest, OverflowingTracksSaturateInTheOutput)
{
    int32_t const frames = 600;
    MakeSlideshow(2, frames);
    Place(0, ConstantSource(frames, 30000, -30000), 0, frames);
    Place(1, ConstantSource(frames, 10000, -10000), 0, frames);
    MakeUnit(frames, kPlayModeStopAtStart);
    ASSERT_EQ(MixArrangementBuffer(&unit, -1), 1);
    for (size_t i = 0; i < output.size(); i += 2) {
        ASSERT_EQ(output[i], 32767) << i;
        ASSERT_EQ(output[i + 1], -32768) << i;
    }
}

// Both master channels clipping mark both master slots and queue one
// (66000, 66000) event; the peak events of a master block follow its size.
TEST_F(ArrangementMixerTest, MasterMetersMarkClipsAndCountEvents)
{
    int32_t const frames = 200;
    MakeSlideshow(1, 4 * frames);
    Place(0, ConstantSource(4 * frames, 20000, -20000), 0, 4 * frames);
    MasterMixSettings& master = MasterMix(*slideshow->Project());
    SetPlaybackMixProjekt(slideshow->Project());
    master.masterGainLeft = master.masterGainRight = 2.0f;
    MakeUnit(frames, kPlayModeStopAtStart);
    DrainPeaks();
    ASSERT_EQ(MixArrangementBuffer(&unit, 0), 1);
    EXPECT_EQ(master.peakLeft[0], kPeakClipped);
    EXPECT_EQ(master.peakRight[0], kPeakClipped);
    std::vector<PeakPositionListEntry> events = DrainPeaks();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].leftPeak, kPeakClipped);
    EXPECT_EQ(events[0].rightPeak, kPeakClipped);
    EXPECT_EQ(events[0].track, -1);

    master.masterGainLeft = master.masterGainRight = 1.0f;
    ResetMasterPeakHold();
    for (auto [blockFrames, wantEvents] : { std::pair { 4, 0 }, { 99, 1 }, { 100, 16 } }) {
        MakeUnit(blockFrames, kPlayModeStopAtStart);
        ASSERT_EQ(MixArrangementBuffer(&unit, 1), 1);
        events = DrainPeaks();
        EXPECT_EQ(int(events.size()), wantEvents) << blockFrames;
        if (wantEvents) {
            EXPECT_EQ(events.back().leftPeak, 20000);
            EXPECT_EQ(events.back().rightPeak, 20000);
        }
    }
    EXPECT_NEAR(MasterPeakHoldLeftDb(), 20.0 * std::log10(20000.1 / 32767.0), 1e-4);
}

// A play range of no length mixes silence, still runs the master stage and
// ends the pass.
TEST_F(ArrangementMixerTest, EmptyPlayRangeMixesSilence)
{
    MakeSlideshow(1, 0);
    MakeUnit(512, kPlayModeStopAtStart);
    std::fill(output.begin(), output.end(), int16_t(1234));
    s_calls.clear();
    unit.positionEvents = RecordPositions;
    ASSERT_EQ(MixArrangementBuffer(&unit, 0), 1);
    EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](int16_t v) { return v == 0; }));
    EXPECT_EQ(unit.endState, kMixEndReached);
    EXPECT_TRUE(unit.flags & kMixUnitSilentBlock);
    EXPECT_TRUE(s_calls.empty());
    // A looping mode over an empty range: the same, and no division.
    MakeUnit(512, 0);
    MixerGlobals().playSpeed = -1.0;
    ASSERT_EQ(MixArrangementBuffer(&unit, -1), 1);
    EXPECT_EQ(unit.endState, kMixEndReached);
}

} // namespace vistrel::testing
