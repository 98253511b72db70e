// The fetch ring of a stretched object: its capacity from the playback
// buffer, fills through the object's read callback (split at the storage's
// end) and reads by source frame number.

#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "tempo/FetchRing.h"

#include <gtest/gtest.h>

#include <vector>

namespace vistrel::testing {

namespace {

    // The object's read callback: writes each frame's source number into
    // both channels and records the byte counts asked for.
    std::vector<int32_t> s_requests;

    void NumberedFrames(EntryPlayState* state)
    {
        s_requests.push_back(state->inputBytes);
        int32_t const frames = state->inputBytes / 4;
        auto* out = static_cast<int16_t*>(state->inputBuffer);
        for (int32_t i = 0; i < frames; ++i) {
            int32_t const frame = state->counters[0] + i;
            out[2 * i] = int16_t(frame % 30000);
            out[2 * i + 1] = int16_t(-(frame % 30000));
        }
        state->counters[0] += frames;
    }

    class FetchRingTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            // The wave-out playback buffer of 1024 frames: 2048 values.
            saved = Settings();
            Settings().StudioBuffer = 1024;
            Settings().Flags2 &= ~0x20;
            ConstructFetchRing(&ring, kFetchRing16);
            state.refill = NumberedFrames;
            s_requests.clear();
        }
        void TearDown() override
        {
            FreeFetchRing(&ring);
            Settings() = saved;
        }
        ProgramSettings saved;
        FetchRing ring {};
        EntryPlayState state {};
    };

} // namespace

TEST_F(FetchRingTest, APlayBufferOf2048HoldsFrames91024)
{
    EXPECT_EQ(ring.capacity, 91024);
    EXPECT_EQ(ring.restartPending, 1);
    ASSERT_NE(ring.buffer16, nullptr);
}

TEST_F(FetchRingTest, AFillAcrossTheStorageEndAsksTwiceWithBytesAddingToTheNeed)
{
    ReadFetchRing(&ring, nullptr, nullptr, 0, 90000, &state, 0, nullptr);
    ASSERT_EQ(s_requests, (std::vector<int32_t> { 90000 * 4 }));
    s_requests.clear();
    ReadFetchRing(&ring, nullptr, nullptr, 90000, 5000, &state, 0, nullptr);
    ASSERT_EQ(s_requests.size(), 2u);
    EXPECT_EQ(s_requests[0], 1024 * 4);
    EXPECT_EQ(s_requests[0] + s_requests[1], 5000 * 4);
    EXPECT_EQ(ring.wrapped, 1);
    EXPECT_EQ(ring.fetchedEnd, 95000);
    // The newest frames read back as the callback wrote them.
    std::vector<int16_t> out(2 * 100);
    EXPECT_EQ(ReadRingAs16(&ring, out.data(), 94900, 100, &state), 100);
    for (int32_t i = 0; i < 100; ++i)
        ASSERT_EQ(out[size_t(2 * i)], int16_t((94900 + i) % 30000)) << i;
}

TEST_F(FetchRingTest, AReadBeforeTheOldestFrameStartsAtTheOldest)
{
    ReadFetchRing(&ring, nullptr, nullptr, 0, 95000, &state, 0, nullptr);
    EXPECT_EQ(s_requests.size(), 0u) << "a need of the capacity or more is refused";
    ReadFetchRing(&ring, nullptr, nullptr, 0, 60000, &state, 0, nullptr);
    ReadFetchRing(&ring, nullptr, nullptr, 60000, 60000, &state, 0, nullptr);
    ASSERT_EQ(ring.fetchedEnd, 120000);
    // The ring holds the newest capacity - 1 frames: the slot at the write
    // cursor is the next to be overwritten and does not count.
    int32_t const oldest = ring.oldestFrame;
    EXPECT_EQ(oldest, 120000 - 91024 + 1);
    std::vector<float> out(2 * 10);
    EXPECT_EQ(ReadRingAsFloat(&ring, out.data(), 0, 10, &state), 10);
    for (int32_t i = 0; i < 10; ++i)
        ASSERT_FLOAT_EQ(out[size_t(2 * i)], float((oldest + i) % 30000) / 32768.0f) << i;
}

} // namespace vistrel::testing
