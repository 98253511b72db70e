// The stretch engine of one play state, fed by a read callback that knows
// each source frame's value: the rates kept just off 1, the limits of speed
// and pitch, a restart after a seek, and the renderer's slices and grains.

#include "engine/projects/PlayListEntry.h"
#include "tempo/ObjectStretcher.h"
#include "tempo/StretchCore.h"
#include "tempo/StretchRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace vistrel::testing {

namespace {

    constexpr int32_t kFrames = 1024;

    // The source: a value for each frame, read at the state's own position.
    std::function<int16_t(int32_t)> s_source;

    void ReadSource(EntryPlayState* state)
    {
        if (!state->inputBuffer || state->inputBytes <= 0)
            return;
        auto* out = static_cast<int16_t*>(state->inputBuffer);
        int32_t const frames = state->inputBytes / 4;
        for (int32_t i = 0; i < frames; ++i)
            out[2 * i] = out[2 * i + 1] = s_source(state->counters[0] + i);
        state->counters[0] += frames;
    }

    class StretchEngineTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            s_source = [](int32_t) { return int16_t(8000); };
            state.refill = ReadSource;
            state.sampleFormat = 0;
            state.stretchKind = kStretchMethodGrains;
            state.speed = 0.5f;
            output.assign(2 * kFrames, 0);
        }
        void TearDown() override { DestroyObjectStretcher(&state); }

        void Block()
        {
            state.output = output.data();
            state.outputBytes = 4 * kFrames;
            ASSERT_EQ(StretchObjectBlock(&state, nullptr), 2 * kFrames);
        }

        StretchEngine& Engine() { return *static_cast<ObjectStretcher*>(state.stretchEngine)->engine; }
        StretchCore& Core() { return Engine().core; }

        // A core of its own over the state's ring, as a block sets it up.
        StretchCore& PreparedCore()
        {
            CreateObjectStretcher(&state);
            StretchCore& core = Core();
            core.source.fetchRing = static_cast<ObjectStretcher*>(state.stretchEngine)->ring;
            core.source.playState = &state;
            core.blockValues = 2 * kFrames;
            EXPECT_TRUE(AllocStretchBuffers(&core));
            return core;
        }

        EntryPlayState state {};
        std::vector<int16_t> output;
    };

    struct RateCase {
        float speed;
        float pitch;
        float rate;
        float pitchUsed;
    };

} // namespace

TEST_F(StretchEngineTest, RatesAndPitchesAreLimitedAndKeptOffOne)
{
    RateCase const cases[] = {
        { 0.999995f, 0.0f, 1.0000100136f, 0.0f }, // just above 1 stretches by the float nearest 1.00001
        { 1.0000005f, 0.0f, 0.99999898672f, 0.0f }, // just below 1 by the float nearest 0.999999
        { 1.0f, 0.0f, 1.0f, 0.0f }, // exactly 1 stays
        { 0.3f, 0.0f, 2.0f, 0.0f }, // plays as 0.5
        { 3.0f, 0.0f, 0.5f, 0.0f }, // plays as 2
        { 1.0f, 15.0f, 1.0f, 12.0f }, // pitch 15 as 12
        { 1.0f, -15.0f, 1.0f, -12.0f },
    };
    for (RateCase const& c : cases) {
        SCOPED_TRACE(c.speed);
        state.speed = c.speed;
        state.pitch = c.pitch;
        Block();
        EXPECT_FLOAT_EQ(Engine().settings.rate, c.rate);
        EXPECT_FLOAT_EQ(Engine().settings.pitch, c.pitchUsed);
        DestroyObjectStretcher(&state);
    }
}

TEST_F(StretchEngineTest, AfterASeekTheFirstBlockReadsFromTheNewPositionWithoutAFadeIn)
{
    s_source = [](int32_t frame) { return int16_t(1000 + frame / 8); };
    for (int i = 0; i < 4; ++i)
        Block();
    // The seek: the object's reading position moves, the engine restarts.
    state.counters[0] = 100000;
    ResetObjectStretcher(&state);
    Block();
    EXPECT_EQ(output[0], s_source(100000));
    EXPECT_EQ(output[1], s_source(100000));
    EXPECT_EQ(Core().outPos, kFrames) << "the core restarted at the block";
}

TEST_F(StretchEngineTest, BlocksOfAnySizeFollowEachOther)
{
    s_source = [](int32_t frame) { return int16_t(10000 * std::sin(2.0 * std::numbers::pi * frame / 100.0)); };
    state.pitch = 3.0f;
    // A short piece, then blocks larger than the playback buffer.
    for (int32_t frames : { 100, 20000, 20000, 4096 }) {
        SCOPED_TRACE(frames);
        output.assign(size_t(2 * frames), 0);
        state.output = output.data();
        state.outputBytes = 4 * frames;
        ASSERT_EQ(StretchObjectBlock(&state, nullptr), 2 * frames);
    }
    int32_t peak = 0;
    for (int32_t i = 1000; i < 4096; ++i)
        peak = std::max(peak, std::abs(int32_t(output[size_t(2 * i)])));
    EXPECT_NEAR(peak, 10000, 800);
}

TEST_F(StretchEngineTest, ASliceOf10FramesHasFadesOf10)
{
    StretchCore& core = PreparedCore();
    core.fadeIn = 25;
    core.fadeOut = 600;
    core.slicePitchFactor = 1.0;
    ASSERT_EQ(CreateSlice(&core, 0, 0, 10, 0), 1);
    EXPECT_EQ(core.slices[0].fadeInLength, 10);
    EXPECT_EQ(core.slices[0].fadeOutLength, 10);
    EXPECT_EQ(core.activeSlices, 1);
    EXPECT_EQ(CreateSlice(&core, 0, 0, 300001, 0), 0) << "slices above 300000 frames are refused";
    EXPECT_EQ(CreateSlice(&core, 0, 0, -1, 0), 0);
    FreeAllSlices(&core);
}

TEST_F(StretchEngineTest, TwoSlicesAdding30000And10000Saturate)
{
    s_source = [](int32_t frame) { return int16_t(frame < 1000 ? 30000 : frame < 2000 ? 10000 : frame < 3000 ? -30000 : -10000); };
    StretchCore& core = PreparedCore();
    core.fadeIn = core.fadeOut = 0;
    core.slicePitchFactor = 1.0;
    ASSERT_EQ(CreateSlice(&core, 0, 0, 500, 0), 1);
    ASSERT_EQ(CreateSlice(&core, 1000, 0, 500, 0), 1);
    ASSERT_EQ(CreateSlice(&core, 2000, 500, 500, 0), 1);
    ASSERT_EQ(CreateSlice(&core, 3000, 500, 500, 0), 1);
    std::vector<float> mixed(2 * 1000);
    MixSlicesFloat(&core, mixed.data(), 0, 1000);
    std::vector<int16_t> block(2 * 1000);
    StretchBlockTo16(mixed.data(), block.data(), 2 * 1000);
    EXPECT_EQ(block[0], 32767);
    EXPECT_EQ(block[2 * 499 + 1], 32767);
    EXPECT_EQ(block[2 * 500], -32768);
    EXPECT_EQ(core.activeSlices, 0) << "slices mixed to their end are freed";
}

TEST_F(StretchEngineTest, GrainsAtTimeFactorHalfAreAbout1800FramesAndAdvanceTheSourceTwiceAsFast)
{
    s_source = [](int32_t frame) { return int16_t(10000 * std::sin(2.0 * std::numbers::pi * frame / 100.0)); };
    state.speed = 2.0f;
    for (int i = 0; i < 20; ++i)
        Block();
    StretchCore& core = Core();
    EXPECT_DOUBLE_EQ(core.timeFactor, 0.5);
    EXPECT_NEAR(double(core.nextSrc) / core.nextOut, 2.0, 0.05);
    int32_t seen = 0;
    for (const StretchSlice& s : core.slices)
        if (s.samplesFloat) {
            ++seen;
            EXPECT_NEAR(s.length, 1800, 10);
        }
    EXPECT_GT(seen, 0);
}

TEST_F(StretchEngineTest, AGrainEnds250FramesBeforeATrackerBeatInItsWindow)
{
    // A click at frame 2500 in silence: the tracker following the ring
    // puts a beat just before it, inside the first grain's window.
    s_source = [](int32_t frame) {
        return int16_t(frame >= 2500 && frame < 2800 ? 20000 * std::sin(2.0 * std::numbers::pi * frame / 44.1) : 0);
    };
    state.speed = 0.5f;
    Block();
    StretchCore& core = Core();
    int32_t beat = -1;
    for (int32_t b : core.tracker.beatRing)
        if (b >= 900 && b <= 2700)
            beat = b;
    ASSERT_GE(beat, 0) << "the tracker found the click";
    // t = 2: natural length 2 x 900 + 900, the window [900, 2700].
    int32_t const shift = std::max(beat - 2700 - 250, -3000);
    EXPECT_EQ(core.slices[0].srcStart, 0);
    EXPECT_EQ(core.slices[0].length, 2700 + shift);
    EXPECT_GE(core.transientHits, 1);
    EXPECT_EQ(core.slices[0].srcStart + core.slices[0].length, beat - 250);
}

} // namespace vistrel::testing
