// Takes recorded from the file-fed input device on the manual sound clock:
// the rate conversion per buffer, the take names and numbers, discarding,
// overrun markers, the names of take files, and a take recorded while the
// slideshow plays.
#include "audio/tests/RecordingFixture.h"

#include "audio/RecordDisplays.h"
#include "editing/DropFiles.h"
#include "editing/PlaceSources.h"
#include "editing/Markers.h"
#include "editing/Ranges.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/samples/VPointer.h"

#include <cmath>
#include <filesystem>

namespace vistrel::testing {

namespace {
    /// Milliseconds of the clock that bring exactly one more buffer.
    int64_t BufferMs(int32_t buffers) { return int64_t(std::ceil(double(buffers) * kBufferFrames * 1000.0 / 44100.0)); }
}

// Each test feeds a sox-made file as the input device, starts a recording, then moves the clock by
// whole buffers through RecordUpTo, so the frames a take must hold are known exactly.
class RecordingTakesTest : public RecordingTest {
protected:
    // The two channels carry different tones, so swapped or mixed channels cannot pass a
    // comparison with the input. `frames` is chosen larger than what a test records.
    void UseFileInput(int32_t frames)
    {
        input = RawInput("in.raw", frames, { "sine", "440", "sine", "660", "vol", "0.7" });
        sound::SetSoundInputDevicesForTests({ sound::FileSoundInputEntry(input) });
    }

    // A memory take; `buffers` is how many buffers the device gets to fill, which the overrun test
    // lowers to 2. Without a host the take belongs to no slideshow.
    RecordRequest MemoryRequest(ProjektInfo* host = nullptr, int32_t buffers = 4)
    {
        RecordRequest r;
        r.host = host;
        r.inFile = false;
        r.framesPerBuffer = kBufferFrames;
        r.bufferCount = buffers;
        return r;
    }

    /// Advances the clock to the end of buffer `n` since the start and
    /// hands the buffers to the recording.
    void RecordUpTo(int32_t n)
    {
        // Targets are rounded up from the start rather than summed per buffer, so rounding never
        // piles up: buffers 1, 2 and 3 end at 93, 186 and 279 ms, where adding 93 each time would
        // drift ahead.
        int64_t const target = BufferMs(n);
        sound::AdvanceSoundClock(target - elapsed);
        elapsed = target;
        Deliver();
    }

    // The track's length counts the values of all channels, so a stereo take of 12288 frames gives
    // 24576 values, left and right alternating.
    static std::vector<int16_t> TrackValues(SampleInfo* track)
    {
        std::vector<int16_t> v(size_t(track->length));
        if (v.empty())
            return v;
        VPointer* p = CreateShortPointer(track, 0, kPointerRead, __FILE__, __LINE__);
        EXPECT_EQ(ReadShortSamples(p, v.data(), int64_t(v.size())), int64_t(v.size()));
        FreeVPointer(p, __FILE__, __LINE__);
        return v;
    }

    static bool HasMarker(const ProjektInfo* p, const char* name) { return FindCursorEntry(p, name) != nullptr; }

    std::string input;
    // Milliseconds the clock has moved since the current recording started. A test that records a
    // second time must set it back to 0, or RecordUpTo(2) after RecordUpTo(3) would ask for 186 -
    // 279 = -93 ms.
    int64_t elapsed = 0;
};

// One row of the ratio table. The ratio is input frames per written frame, so 0.5 writes two
// frames for each one read.
struct RatioCase {
    double ratio;
    int32_t firstFrames; ///< frames written by the first buffer
    int32_t laterFrames; ///< and by each later one
    // Input frames held over to the next buffer, expected to be the same after every buffer.
    int32_t carry;
    bool unchanged; ///< the take holds the input as it is
};

class RecordingRatioTable : public RecordingTakesTest, public ::testing::WithParamInterface<RatioCase> {};

TEST_P(RecordingRatioTable, EachBufferIsConvertedByTheRatio)
{
    RatioCase const c = GetParam();
    UseFileInput(8 * kBufferFrames);
    Settings().Flags |= 0x400000; // the play speed stays as the mixer window set it
    // The ratio is the inverse of the play speed: a speed of 2.0 gives 0.5.
    MixerGlobals().playSpeed = 1.0 / c.ratio;
    ASSERT_TRUE(Record(MemoryRequest()));
    AudioInputUnit* unit = AudioInputUnitAt(0);
    for (int32_t n = 1; n <= 4; ++n) {
        RecordUpTo(n);
        ASSERT_EQ(unit->framesRecorded, int64_t(n) * kBufferFrames);
        // With ratio 0.5 the ends are 8190, 16382, 24574 and 32766: always two written frames
        // short of double the input, which is the one input frame carried over.
        EXPECT_EQ(unit->takes[0].takeEnd, c.firstFrames + (n - 1) * c.laterFrames) << "after buffer " << n;
        EXPECT_EQ(unit->carryFrames, c.carry);
        EXPECT_LE(unit->carryFrames, 3);
    }
    EXPECT_NEAR(TheRecordingState().recordRatio, c.ratio, 1e-12);
    control->StopRecording();
    ProjektInfo* take = control->LastTake();
    ASSERT_NE(take, nullptr);
    if (c.unchanged) {
        std::vector<int16_t> in = Values(ReadBytes(input));
        // The input file holds eight buffers and only four were recorded, so the comparison covers
        // the first 32768 values.
        in.resize(size_t(4 * 2 * kBufferFrames));
        EXPECT_EQ(TrackValues(FirstTrack(take)), in);
    }
}

// Ratios within 0.00001 of 1 must leave the input untouched, and so must 0.49999, just below the
// half; only exactly 0.5 is expected to convert here.
INSTANTIATE_TEST_SUITE_P(Ratios, RecordingRatioTable,
    ::testing::Values(RatioCase { 1.0, kBufferFrames, kBufferFrames, 0, true }, RatioCase { 1.00001, kBufferFrames, kBufferFrames, 0, true },
        RatioCase { 0.99999, kBufferFrames, kBufferFrames, 0, true }, RatioCase { 0.49999, kBufferFrames, kBufferFrames, 0, true },
        RatioCase { 0.5, 2 * (kBufferFrames - 1), 2 * kBufferFrames, 1, false }));

TEST_F(RecordingTakesTest, FirstTakeInASlideshowIsTake1AndLiesOnItsTrack)
{
    NewShow();
    TheTakeSettings().intoArrangement = true;
    UseFileInput(4 * kBufferFrames);
    ASSERT_TRUE(Record(MemoryRequest(show)));
    RecordUpTo(3);
    control->StopRecording();
    ProjektInfo* take = control->LastTake();
    ASSERT_NE(take, nullptr);
    EXPECT_TRUE(HasMarker(take, "Take1"));
    EXPECT_NE(FindRangeEntry(take, "Take1"), nullptr);
    PlayListEntry* object = FirstTrackEntry(TrackAt(show, 0));
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->name, "Take1");
    EXPECT_EQ(object->start, 0);
    EXPECT_EQ(object->end - object->start, 3 * kBufferFrames);
    // Asked once Take1 is in the slideshow, the answer is still 1, the number of the take just
    // made, and not 2.
    EXPECT_EQ(NextTakeNumber(show), 1);
}

TEST_F(RecordingTakesTest, AnObjectNamedTake7InAnyCaseMakesTheNextTake8)
{
    NewShow();
    TheTakeSettings().intoArrangement = true;
    std::string const wave = PathOf("music.wav");
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wave, "synth", "1", "sine", "300" }), 0);
    PlayListEntry* music = InsertFileAtPosition(wave, wave.c_str(), 1, 0, show, kInsertAll, true, 0, 1);
    ASSERT_NE(music, nullptr);
    // Lower case on purpose: the number has to be found whatever the case, so that the recorded
    // take becomes Take8.
    std::strcpy(music->name, "take7"); // as the user renamed it
    UseFileInput(4 * kBufferFrames);
    ASSERT_TRUE(Record(MemoryRequest(show)));
    RecordUpTo(2);
    control->StopRecording();
    ProjektInfo* take = control->LastTake();
    ASSERT_NE(take, nullptr);
    EXPECT_TRUE(HasMarker(take, "Take8"));
    EXPECT_EQ(NextTakeNumber(show), 8);
}

// Two recordings go into one project, the second is thrown away, and the track must be back to the
// very values it held after the first.
TEST_F(RecordingTakesTest, DiscardingASecondTakeCutsTheTrackBackExactly)
{
    UseFileInput(16 * kBufferFrames);
    ASSERT_TRUE(Record(MemoryRequest()));
    RecordUpTo(3);
    control->StopRecording();
    ProjektInfo* take = control->LastTake();
    ASSERT_NE(take, nullptr);
    std::vector<int16_t> const before = TrackValues(FirstTrack(take));
    ASSERT_EQ(before.size(), size_t(2 * 3 * kBufferFrames));

    // The same take name records on in the same project; the user deletes it.
    requesters.QueueChoiceAnswer(1); // "Delete"
    ASSERT_TRUE(Record(MemoryRequest()));
    control->keepForm = 2;
    // The second recording counts its buffers from its own start.
    elapsed = 0;
    RecordUpTo(2);
    // Checked before the stop, since cutting back would prove nothing if the second take had never
    // reached the track.
    ASSERT_GT(FirstTrack(take)->length, int64_t(before.size()));
    control->StopRecording();
    EXPECT_EQ(control->keepAnswer, 0);
    EXPECT_TRUE(Reported("Keep that take?"));
    // The track length is in values, 24576, and the project length below in frames, 12288; both
    // have to go back.
    EXPECT_EQ(FirstTrack(take)->length, int64_t(before.size()));
    EXPECT_EQ(take->length, 3 * kBufferFrames);
    EXPECT_EQ(TrackValues(FirstTrack(take)), before);
}

// Only two buffers are given to the device, so letting the time of three pass without a delivery
// leaves it nowhere to put the third.
TEST_F(RecordingTakesTest, TwoOverrunsLeaveTheMarkersE1AndE2)
{
    UseFileInput(40 * kBufferFrames);
    ASSERT_TRUE(Record(MemoryRequest(nullptr, 2)));
    AudioInputUnit* unit = AudioInputUnitAt(0);
    ProjektInfo* take = GetRecordTargetProjekt(unit);
    ASSERT_NE(take, nullptr);
    int32_t buffers = 0;
    for (int overrun = 0; overrun < 2; ++overrun) {
        // The interface thread is busy: the device fills both buffers and
        // then has none for the next one.
        buffers += 3;
        // The clock jumps three buffers at once, to the end of buffer 3 in the first round and of
        // buffer 7 in the second. The single buffer delivered on time afterwards keeps the two
        // overruns apart.
        int64_t const target = BufferMs(buffers);
        sound::AdvanceSoundClock(target - elapsed);
        elapsed = target;
        Deliver();
        RecordUpTo(++buffers);
    }
    EXPECT_TRUE(HasMarker(take, "E1"));
    EXPECT_TRUE(HasMarker(take, "E2"));
    EXPECT_FALSE(HasMarker(take, "E3"));
    // The number the next marker would get, one past E2.
    EXPECT_EQ(unit->markerNumber, 3);
    control->StopRecording();
}

TEST_F(RecordingTakesTest, RecordingWhileTheSlideshowPlaysPlacesTheTakeWhereRecordingStarted)
{
    std::string const played = PathOf("played.wav");
    sound::SetSoundDevicesForTests({ sound::FileSoundDeviceEntry(played) });
    NewShow();
    TheTakeSettings().intoArrangement = true;
    std::string const wave = PathOf("music.wav");
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wave, "synth", "200000s", "sine", "300" }), 0);
    ASSERT_NE(InsertFileAtPosition(wave, wave.c_str(), 0, 0, show, kInsertAll, true, 0, 1), nullptr);
    show->markedRange.start = 0;
    show->markedRange.end = 200000;
    show->playbackWord |= kPlayFlagOnce;
    ASSERT_EQ(StartProjektPlayback(show, 0), 1);
    for (int i = 0; i < 40; ++i)
        Tick();
    // Read just before the recording starts, as playback moves on while the take is recorded.
    int32_t const cursor = PlaybackUnitAt(0)->cursor;
    ASSERT_GT(cursor, 30000);

    UseFileInput(20 * kBufferFrames);
    RecordRequest request = MemoryRequest(show);
    ASSERT_TRUE(Record(request));
    for (int i = 0; i < 30; ++i)
        Tick();
    control->StopRecording();
    ProjektInfo* take = control->LastTake();
    ASSERT_NE(take, nullptr);
    PlayListEntry* placed = nullptr;
    // The take need not lie on the track of the music, so every track is searched for it by name.
    for (int32_t t = 0; t < show->trackCount && !placed; ++t)
        for (PlayListEntry* o = FirstTrackEntry(TrackAt(show, t)); o; o = NextEntry(o))
            if (std::strcmp(o->name, "Take1") == 0)
                placed = o;
    ASSERT_NE(placed, nullptr);
    // The start may be off by up to one buffer, 4096 frames, from the cursor read above.
    EXPECT_LE(std::abs(placed->start - cursor), kBufferFrames) << "recording started at " << cursor;
    EXPECT_EQ(placed->end - placed->start, take->length);
}

TEST_F(RecordingTakesTest, LeftAndRightRecordsTwoMonoTakesOneChannelEach)
{
    UseFileInput(8 * kBufferFrames);
    RecordRequest request = MemoryRequest();
    request.channelMode = kChannelsLeftAndRight;
    ASSERT_TRUE(Record(request));
    AudioInputUnit* unit = AudioInputUnitAt(0);
    // Both take projects exist as soon as the recording has started, before any buffer arrives.
    ProjektInfo* left = unit->takes[0].projekt;
    ProjektInfo* right = unit->takes[1].projekt;
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    ASSERT_NE(left, right);
    RecordUpTo(3);
    control->StopRecording();
    std::vector<int16_t> const in = Values(ReadBytes(input));
    std::vector<int16_t> expectLeft, expectRight;
    // Frames are interleaved, left value first, so the step of 2 puts even positions into the left
    // take and odd ones into the right, 12288 values each.
    for (size_t i = 0; i < size_t(2 * 3 * kBufferFrames); i += 2) {
        expectLeft.push_back(in[i]);
        expectRight.push_back(in[i + 1]);
    }
    EXPECT_EQ(FirstTrack(left)->channels, 1);
    EXPECT_EQ(TrackValues(FirstTrack(left)), expectLeft);
    EXPECT_EQ(TrackValues(FirstTrack(right)), expectRight);
    EXPECT_TRUE(HasMarker(left, "Take1"));
    EXPECT_TRUE(HasMarker(right, "Take1"));
}

TEST_F(RecordingTakesTest, EscapeStopsTheRecordingUnlessTheOptionSaysNot)
{
    UseFileInput(16 * kBufferFrames);
    ui::SetKeyDownForTests(ui::VK_ESCAPE, true); // pressed before the start: dropped
    ui::SetKeyDownForTests(ui::VK_ESCAPE, false);
    ASSERT_TRUE(Record(MemoryRequest()));
    RecordUpTo(2);
    ASSERT_TRUE(control->Recording());
    // The key is down and up again before the next buffer arrives, so the press must be remembered
    // until the recording looks for it.
    ui::SetKeyDownForTests(ui::VK_ESCAPE, true);
    ui::SetKeyDownForTests(ui::VK_ESCAPE, false);
    RecordUpTo(3);
    EXPECT_FALSE(control->Recording());
    EXPECT_EQ(control->commandState, kRecordCommandEscape);
    ASSERT_NE(control->LastTake(), nullptr);
    // The clock had reached the end of the third buffer, but the take keeps only the two delivered
    // before the key.
    EXPECT_EQ(control->LastTake()->length, 2 * kBufferFrames);

    Settings().Flags |= kOptionEscapeDoesNotStop;
    // A new base name gives this part a take of its own; under the old one it would record on in
    // the project of the first part.
    TheTakeSettings().takeBaseName = "Other.HDP";
    elapsed = 0;
    ASSERT_TRUE(Record(MemoryRequest()));
    ui::SetKeyDownForTests(ui::VK_ESCAPE, true);
    ui::SetKeyDownForTests(ui::VK_ESCAPE, false);
    RecordUpTo(2);
    EXPECT_TRUE(control->Recording());
    control->StopRecording();
}

// A file already in the folder, or none if empty, the name asked for, and the name that must come
// back.
struct NameCase {
    const char* existing;
    const char* asked;
    const char* expected;
};

class TakeFileNameTable : public RecordingTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(TakeFileNameTable, ATakenNameContinuesWithANumber)
{
    NameCase const c = GetParam();
    std::string const folder = PathOf("names");
    std::filesystem::create_directories(folder);
    // Only the presence of the file matters, so one character will do as its content.
    if (*c.existing)
        std::ofstream(folder + "/" + c.existing) << "x";
    EXPECT_EQ(MakeUniqueTakeFileName(nullptr, c.asked, folder, kRecordInFile), c.expected);
}

// A wave file blocks the name although the answer ends in .HDP. Digits at the end are replaced
// rather than extended: Song12 and Song both go to Song1000, while Song2005 goes to Song2001,
// below the number that was taken.
INSTANTIATE_TEST_SUITE_P(Names, TakeFileNameTable,
    ::testing::Values(NameCase { "", "Song12", "Song12.HDP" }, NameCase { "Song12.WAV", "Song12", "Song1000.HDP" },
        NameCase { "Song2005.WAV", "Song2005", "Song2001.HDP" }, NameCase { "Song.WAV", "Song", "Song1000.HDP" }));

// A name that does not begin with the whole word gives 0, which stands for no take number.
TEST(TakeNumbers, TheNumberBehindTakeInAnyCase)
{
    EXPECT_EQ(TakeNumberOf("Take7"), 7);
    EXPECT_EQ(TakeNumberOf("take7"), 7);
    EXPECT_EQ(TakeNumberOf("TAKE12"), 12);
    EXPECT_EQ(TakeNumberOf("Tak7"), 0);
    EXPECT_EQ(TakeNumberOf("Song"), 0);
}

} // namespace vistrel::testing
