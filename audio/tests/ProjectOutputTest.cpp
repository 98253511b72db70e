// The play range of wave projects, their fill forward and backward with
// short loops and play once, and the position events.

#include "audio/tests/PlaybackFixture.h"

#include "engine/core/EngineState.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/PeakPositionListEntry.h"

namespace vistrel::testing {

// One row of the range table: what is set on the project, and what UpdatePlaybackRange must leave
// in the unit and return.
struct RangeCase {
    const char* name;
    int32_t start, end, flags; ///< markers and play flags; length 5000
    // Compared in each row, the refused one included, where both stay 0.
    int32_t wantStart, wantEnd;
    // 1 where a range was found. 0 means refused, and the seek checks are then skipped.
    int32_t wantResult;
};

// Equal markers mean nothing is marked: the range runs from the marker to the end, or backward
// from 0 to the marker. Where that would be empty (forward at 5000, backward at 0), the whole 0 to
// 5000 is taken. Swapped markers are put in order, so 3000 and 1000 give 1000 to 3000. Lead-in
// takes the part before the marked range in play direction: 0 to 2000 forward, 3000 to 5000
// backward.
const RangeCase kRangeCases[] = {
    { "NothingMarkedForward", 1000, 1000, 0, 1000, 5000, 1 },
    { "NothingMarkedAtTheEnd", 5000, 5000, 0, 0, 5000, 1 },
    { "NothingMarkedBackward", 1000, 1000, kPlayFlagBackward, 0, 1000, 1 },
    { "NothingMarkedBackwardAtZero", 0, 0, kPlayFlagBackward, 0, 5000, 1 },
    { "MarkedBackwards", 3000, 1000, 0, 1000, 3000, 1 },
    { "Whole", 2000, 3000, kPlayFlagWhole, 0, 5000, 1 },
    { "LeadInForward", 2000, 3000, kPlayFlagLeadIn, 0, 2000, 1 },
    { "LeadInBackward", 2000, 3000, kPlayFlagLeadIn | kPlayFlagBackward, 3000, 5000, 1 },
    { "PreviewWithoutObject", 2000, 3000, kPlayFlagPreview, 0, 0, 0 },
};

// PlaybackTest already brings the ::testing::Test base, so the parameter comes in through
// WithParamInterface; TestWithParam would add that base a second time.
class PlaybackRangeTable : public PlaybackTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(PlaybackRangeTable, GivesTheRangeAndSeeksIntoIt)
{
    RangeCase const& c = GetParam();
    MakeSlideshow(1, 5000);
    ProjektInfo* p = slideshow->Project();
    p->kind = kProjektWave;
    p->markedRange.start = c.start;
    p->markedRange.end = c.end;
    p->playbackWord = c.flags;
    // A unit of its own on the stack, not one from PlaybackUnitAt, so no buffers or state of
    // another unit take part.
    PlaybackUnit unit;
    unit.mix.project = p;
    unit.mix.position = -5; // outside every range: the fill seeks
    EXPECT_EQ(UpdatePlaybackRange(&unit), c.wantResult);
    EXPECT_EQ(unit.mix.rangeStart, c.wantStart);
    EXPECT_EQ(unit.mix.rangeEnd, c.wantEnd);
    if (c.wantResult) {
        // Playback starts at the edge it moves away from: LeadInBackward, 3000 to 5000, seeks to
        // 5000, while LeadInForward, 0 to 2000, seeks to 0. Only the flag decides this, so the
        // swapped markers of MarkedBackwards still seek to 1000.
        int32_t const seek = (c.flags & kPlayFlagBackward) ? c.wantEnd : c.wantStart;
        EXPECT_EQ(unit.mix.position, seek);
        EXPECT_EQ(unit.seekPosition, seek);
    }
}

// The row name becomes the end of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Playback, PlaybackRangeTable, ::testing::ValuesIn(kRangeCases),
    [](const auto& info) { return std::string(info.param.name); });

// Fills one real send buffer of unit 0 from a track whose values give away their frame number, so
// a wrong position shows up as a wrong sample.
class WaveProjectFill : public PlaybackTest {
protected:
    /// A wave project of one mono memory track holding v[i] = i - 2000.
    ProjektInfo* MakeRamp(int32_t frames)
    {
        MakeSlideshow(0, frames);
        ProjektInfo* p = slideshow->Project();
        p->kind = kProjektWave;
        p->rate = 44100;
        track = MemoryTrack(frames, 16, false);
        std::vector<int16_t> values(static_cast<size_t>(frames));
        // A sample plus 2000 is its frame number. With 20000 frames the values run from -2000 to
        // 17999; beyond 34768 frames they would no longer fit 16 bits. Zero stands at frame 2000,
        // outside the short range 100 to 400, so silence there can't be taken for data.
        for (int32_t i = 0; i < frames; ++i)
            values[size_t(i)] = int16_t(i - 2000);
        VPointer* w = CreateShortPointer(track, 0, kPointerWrite, __FILE__, __LINE__);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method returns a
        // pointer.
        EXPECT_EQ(WriteShortSamples(w, values.data(), frames), frames);
        FreeVPointer(w, __FILE__, __LINE__);
        // The node goes into the project's list and its counter goes up; TearDown passes the same
        // counter when it takes the node out.
        AddTail(&p->tracks, &track->node, &p->trackCount);
        return p;
    }

    // The order matters: the units are closed before the track they read goes away, the track is
    // unlinked before it is deleted, and the base comes last because slideshow is still needed for
    // the track counter.
    void TearDown() override
    {
        // Null when the test made no ramp; there is then nothing to unlink.
        if (track) {
            CloseAllPlaybackUnits();
            RemoveNode(&track->node, &slideshow->Project()->trackCount);
            DeleteSample(nullptr, track);
        }
        PlaybackTest::TearDown();
    }

    /// Prepares unit 0 without a device and fills one buffer.
    std::vector<int16_t> FillOne(ProjektInfo* p)
    {
        PlaybackUnit* unit = PlaybackUnitAt(0);
        // Prepares on the first call only. A further call in the same test finds the buffers and
        // goes on with the unit as it stands.
        if (unit->state == kUnitClosed && !unit->sendBuffers[0]) {
            EXPECT_EQ(PreparePlaybackUnit(unit, p, -1, nullptr), 1);
            unit->ringIndex = 100;
        }
        // Must come before the fill: it sets the range and moves the position into it.
        EXPECT_EQ(UpdatePlaybackRange(unit), 1);
        EXPECT_EQ(FillPlaybackBuffer(unit, 1, -1), 1);
        auto const* out = reinterpret_cast<const int16_t*>(unit->sendBuffers[unit->ringIndex]);
        // Bytes to 16-bit samples: 8192 values are 16384 bytes. The samples are copied, so the
        // result stays valid after the unit is closed.
        return { out, out + unit->bufferBytes / 2 };
    }

    // Deleted by TearDown, not by the project.
    SampleInfo* track = nullptr;
};

TEST_F(WaveProjectFill, ShortRangeLoopsSeveralTimesWithinOneBuffer)
{
    ProjektInfo* p = MakeRamp(20000);
    p->markedRange.start = 100;
    p->markedRange.end = 400; // 300 frames, 8192 per buffer
    std::vector<int16_t> const out = FillOne(p);
    ASSERT_EQ(out.size(), 8192u);
    // 8192 frames are 27 passes of 300 and 92 more. Frame 299 of the buffer is track frame 399,
    // frame 300 is track frame 100 again with the value -1900.
    for (size_t j = 0; j < out.size(); ++j)
        ASSERT_EQ(out[j], int16_t(100 + int32_t(j % 300) - 2000)) << "frame " << j;
    // 100 + 92 = 192: the position stays inside the range, ready for the next buffer.
    EXPECT_EQ(PlaybackUnitAt(0)->mix.position, 100 + 8192 % 300);
    // A looping range has no end, so nothing asks for a stop.
    EXPECT_EQ(ThePlaybackState().stopRequest, 0);
}

TEST_F(WaveProjectFill, BackwardOnceEndsWithSilenceAndRaisesTheStopRequest)
{
    ProjektInfo* p = MakeRamp(20000);
    p->markedRange.start = 100;
    p->markedRange.end = 400;
    p->playbackWord = kPlayFlagBackward | kPlayFlagOnce;
    std::vector<int16_t> const out = FillOne(p);
    // The end marker is exclusive: the first sample is frame 399 (-1601), the last, at j = 299, is
    // frame 100 (-1900).
    for (int32_t j = 0; j < 300; ++j)
        ASSERT_EQ(out[size_t(j)], int16_t(399 - j - 2000)) << "frame " << j;
    // The other 7892 samples must be written as zeros, or old buffer contents would be heard after
    // the end.
    EXPECT_TRUE(std::all_of(out.begin() + 300, out.end(), [](int16_t v) { return v == 0; }));
    EXPECT_EQ(ThePlaybackState().stopRequest, 1);
}

TEST_F(WaveProjectFill, ForwardLongBufferReadsOnAndQueuesSixteenEvents)
{
    ProjektInfo* p = MakeRamp(20000);
    p->markedRange.start = 1000;
    p->markedRange.end = 1000; // nothing marked: from the marker to the end
    // Set before the fill, since the events are queued while the buffer is filled.
    ThePlaybackState().positionDisplayOpen = true;
    std::vector<int16_t> const out = FillOne(p);
    EXPECT_EQ(out[0], int16_t(1000 - 2000));
    // The range of 19000 frames is longer than the buffer, so there is no loop: the last sample is
    // frame 9191, value 7191.
    EXPECT_EQ(out[8191], int16_t(1000 + 8191 - 2000));
    // 8192 frames give 16 slices of 512, one event each, and the clock moves on by the whole
    // buffer.
    EXPECT_EQ(Engine()->positionQueueCount, 16);
    EXPECT_EQ(ThePlayClock().eventClock, 8192);
}

struct EventCase {
    const char* name;
    int32_t frames;
    float speed;
    int32_t wantEvents;
    int64_t wantClock;
};

// From 100 frames on there are 16 events, from 5 to 99 a single one, and with 4 neither an event
// nor a step of the clock. The clock counts frames divided by speed: 1600 at 0.5 are 3200. Speed 0
// counts as 1, as no division by it is possible.
const EventCase kEventCases[] = {
    { "HundredFrames", 100, 1.0f, 16, 100 },
    { "NinetyNineFrames", 99, 1.0f, 1, 99 },
    { "FiveFrames", 5, 1.0f, 1, 5 },
    { "FourFrames", 4, 1.0f, 0, 0 },
    { "HalfSpeed", 1600, 0.5f, 16, 3200 },
    { "SpeedZeroCountsAsOne", 1600, 0.0f, 16, 1600 },
};

class PositionEventTable : public PlaybackTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(PositionEventTable, QueuesEventsAndAdvancesTheClock)
{
    EventCase const& c = GetParam();
    MakeSlideshow(1, 100000);
    PlaybackUnit unit;
    unit.mix.project = slideshow->Project();
    unit.speedFactor = c.speed;
    QueuePositionEvents(&unit, 1000, c.frames);
    EXPECT_EQ(Engine()->positionQueueCount, c.wantEvents);
    EXPECT_EQ(ThePlayClock().eventClock, c.wantClock);
    // Without events the queue is empty and has no head to read.
    if (c.wantEvents) {
        // The newest event is at the head: the end of the last slice.
        auto* head = reinterpret_cast<PeakPositionListEntry*>(FirstNode(&Engine()->positionQueue));
        // Integer division: 100 frames give steps of 6, so the last event lies at 1000 + 16 * 6 =
        // 1096, though the clock moves by the full 100. Positions are not scaled by speed:
        // HalfSpeed ends at 1000 + 16 * 100 = 2600.
        int32_t const step = c.frames >= 100 ? c.frames / 16 : c.frames;
        EXPECT_EQ(head->position, 1000 + c.wantEvents * step);
    }
}

INSTANTIATE_TEST_SUITE_P(Playback, PositionEventTable, ::testing::ValuesIn(kEventCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlaybackTest, PositionQueueTakesItsThousandAndFirstEventThenDrops)
{
    // 1005 events are offered and 1001 are counted.
    for (int i = 0; i < 1005; ++i)
        QueuePositionEvent(i);
    EXPECT_EQ(Engine()->positionQueueCount, 1001);
    // Clearing must reset the counter too; otherwise the full queue would refuse the next event.
    ClearPositionQueue();
    QueuePositionEvent(7);
    EXPECT_EQ(Engine()->positionQueueCount, 1);
}

TEST(PlaybackKernels, PeakMagnitudeAndReversal)
{
    int16_t const a[] = { 3, -7, 5 };
    // The magnitude of -32768 is 32768, which 16 bits can't hold, so the result is held at 32767.
    int16_t const b[] = { 100, -32768 };
    // Negative values only: a plain maximum would give -1 instead of 3.
    int16_t const c[] = { -3, -1 };
    EXPECT_EQ(PeakMagnitude16(a, 3), 7);
    EXPECT_EQ(PeakMagnitude16(b, 2), 32767);
    EXPECT_EQ(PeakMagnitude16(c, 2), 3);
    // The count is in values, not frames: 6 values are three stereo frames. The frames change
    // places, but left and right keep their order within each.
    int16_t frames[] = { 1, 2, 3, 4, 5, 6 };
    ReverseFrames16(frames, 6);
    EXPECT_EQ(std::vector<int16_t>(frames, frames + 6), (std::vector<int16_t> { 5, 6, 3, 4, 1, 2 }));
    // Here the count is in samples: 3 samples of 3 bytes. The bytes inside a sample keep their
    // order, or its value would change.
    uint8_t packed[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    ReverseSamples24(packed, 3);
    EXPECT_EQ(std::vector<uint8_t>(packed, packed + 9), (std::vector<uint8_t> { 7, 8, 9, 4, 5, 6, 1, 2, 3 }));
}

} // namespace vistrel::testing
