// The mixer's reading of its sources on slideshows made as the program makes
// them, with WAVE files written by sox dropped on them: the read pointers
// are let go when playback stops and before a source is closed; an object
// that runs past its source's end plays what the source has and silence
// after it; a loop up to the source's end repeats for hundreds of passes
// without an error; 8- and 24-bit sources. The mix is checked against a
// model worked out from the source files as sox reads them.

#include "audio/tests/PlaybackFixture.h"

#include "audio/MixSettings.h"
#include "audio/SampleWidths.h"
#include "editing/DropFiles.h"
#include "editing/EditingServices.h"
#include "editing/PlaceSources.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/AudioService.h"
#include "engine/services/EditingService.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vistrel::testing {

namespace {

    // One value of a source as the mixer takes it: the file's sample as 16
    // bits (8-bit data is unsigned; 24-bit data is read as a float of full
    // scale 1 and taken to 16 bits without dither).
    std::vector<int16_t> SixteenBitValues(const std::vector<uint8_t>& raw, int bits)
    {
        std::vector<int16_t> values;
        if (bits == 8) {
            for (uint8_t u : raw)
                values.push_back(int16_t((int32_t(u) - 128) * 256));
        } else if (bits == 16) {
            for (size_t i = 0; i + 1 < raw.size(); i += 2)
                values.push_back(int16_t(uint16_t(raw[i] | (raw[i + 1] << 8))));
        } else {
            for (size_t i = 0; i + 2 < raw.size(); i += 3) {
                int32_t const word = int32_t(uint32_t(raw[i]) << 8 | uint32_t(raw[i + 1]) << 16 | uint32_t(raw[i + 2]) << 24);
                float const x = float(word) * 4.6566134e-10f;
                double const y = std::nearbyint(double(x) * 32767.99609375);
                values.push_back(int16_t(std::clamp(y, -32768.0, 32767.0)));
            }
        }
        return values;
    }

} // namespace

class MixSourceTest : public PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        RegisterEditingServices();
        RegisterPlaybackService();
        savedDither = DitherEnabled();
        savedOptions = RunTimeOptionWord();
        Settings().MaxWaveLen = 100000000;
        Settings().HDDirectory = PathOf("") + "/";
        RunTimeOptionWord() = kRunTimeFollowSourceRate;
    }

    void TearDown() override
    {
        EndPlaybackAndFreeShow(show);
        RegisterAudioService(nullptr);
        RegisterEditingService(nullptr);
        DitherEnabled() = savedDither;
        RunTimeOptionWord() = savedOptions;
        PlaybackTest::TearDown();
    }

    /// A new slideshow of two tracks at 44100 Hz, as the program makes one.
    void NewShow()
    {
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.name = "Show.DSQ";
        info.tracks = 2;
        info.rate = 44100;
        show = CreateProjekt(&info, 0);
        ASSERT_NE(show, nullptr);
        ASSERT_EQ(show->kind, kProjektSlideshow);
    }

    /// A stereo WAVE file of `frames` frames at 44100 Hz with `bits` bits.
    std::string Wave(const std::string& name, int32_t frames, int bits, std::vector<std::string> synth)
    {
        std::string const path = PathOf(name);
        std::vector<std::string> args { "sox", "-r", "44100", "-c", "2", "-n", "-b", std::to_string(bits), path,
            "synth", std::to_string(frames) + "s" };
        args.insert(args.end(), synth.begin(), synth.end());
        EXPECT_EQ(RunProgram(args), 0);
        return path;
    }

    /// The file's values as the mixer takes them, from sox's raw reading.
    std::vector<int16_t> SourceValues(const std::string& path, int bits)
    {
        std::string const raw = PathOf("source.raw");
        EXPECT_EQ(RunProgram({ "sox", path, "-t", "raw", "-e", bits == 8 ? "unsigned" : "signed", "-b",
                      std::to_string(bits), raw }),
            0);
        return SixteenBitValues(ReadBytes(raw), bits);
    }

    /// The file dropped on track `track` at `position`, as the arranger drops it.
    PlayListEntry* Drop(const std::string& path, int32_t track, int32_t position)
    {
        PlayListEntry* e = InsertFileAtPosition(path, path.c_str(), track, position, show, kInsertAll, true, 0, 1);
        EXPECT_NE(e, nullptr);
        return e;
    }

    /// The model of one object alone on the slideshow: at timeline frame t
    /// in [start, end) the source frame t - start + sourceStart, wrapped into
    /// the loop when there is one, or silence past the source's end; each
    /// value shifted right by the slideshow's headroom shift.
    std::vector<int16_t> Model(const std::vector<int16_t>& source, const PlayListEntry& e, int32_t frames) const
    {
        int32_t const shift = show->volumeChoice == 1 || show->volumeChoice == 2 ? show->volumeChoice : 0;
        int64_t const sourceFrames = int64_t(source.size() / 2);
        std::vector<int16_t> mix(size_t(2 * frames), 0);
        for (int32_t t = std::max(0, e.start); t < std::min(frames, e.end); ++t) {
            int64_t p = int64_t(t) - e.start + e.sourceStart;
            if ((e.flags & kEntryLoop) && p >= e.loopStart)
                p = e.loopStart + (p - e.loopStart) % (e.loopEnd - e.loopStart);
            if (p >= sourceFrames)
                continue;
            mix[size_t(2 * t)] = int16_t(source[size_t(2 * p)] >> shift);
            mix[size_t(2 * t + 1)] = int16_t(source[size_t(2 * p + 1)] >> shift);
        }
        return mix;
    }

    /// The slideshow mixed offline from 0 in buffers of `buffer` frames.
    std::vector<int16_t> OfflineMix(int32_t frames, int32_t buffer)
    {
        unit = MixUnit {};
        unit.project = show;
        unit.framesPerBuffer = buffer;
        unit.bufferBytes = 4 * buffer;
        unit.playMode = kPlayModeStopAtStart;
        unit.rangeEnd = show->length;
        output.assign(size_t(2 * buffer), 0);
        trackBuffer.assign(size_t(2 * buffer), 0);
        objectBuffer.assign(size_t(2 * buffer), 0);
        unit.ring[0] = output.data();
        unit.trackBuffer = trackBuffer.data();
        unit.objectBuffer = objectBuffer.data();
        return Mixdown(frames);
    }

    /// Plays the marked range [0, frames) once.
    void MarkAndPlayOnce(int32_t frames)
    {
        show->markedRange.start = 0;
        show->markedRange.end = frames;
        show->playbackWord |= kPlayFlagOnce;
        show->arrangerMode = 1;
    }

    ProjektInfo* show = nullptr;
    bool savedDither = true;
    int32_t savedOptions = 0;
};

// Seventy sources, one after another, are dropped, played to the end of
// their object, taken off the slideshow again and closed: the mixer holds
// none of their tracks or pages, so closing them reports nothing, and the
// 65th source does not free the pointer of a closed one.
TEST_F(MixSourceTest, ClosingSeventyPlayedSourcesOneAfterAnotherShowsNothing)
{
    NewShow();
    int32_t const frames = 3000;
    std::string const wave = Wave("tone.wav", frames, 16, { "sine", "440", "vol", "0.5" });
    for (int i = 0; i < 70; ++i) {
        SCOPED_TRACE(i);
        PlayListEntry* e = Drop(wave, 1, 0);
        ASSERT_NE(e, nullptr);
        ProjektInfo* source = e->sourceProjekt;
        ASSERT_NE(source, nullptr);
        MarkAndPlayOnce(frames);
        ASSERT_EQ(StartProjektPlayback(show, 0), 1);
        RunToEnd();
        ASSERT_EQ(ThePlaybackState().playing, 0);
        // Stopped, the mixer holds no pointer on the source.
        ASSERT_EQ(e->sourceTrack->pointerCount, 0);
        // The object goes, then its source.
        RemoveObjectFromTrack(TrackAt(show, 1), e);
        DeleteProjekt(source);
        ASSERT_TRUE(requesters.Shown().empty()) << requesters.Shown().front().text;
    }
}

// The same with each source mixed offline, as an export mixes it, without
// playback that stops: closing the source lets go of the mixer's pointer on
// its track first.
TEST_F(MixSourceTest, ClosingSeventySourcesMixedOfflineShowsNothing)
{
    NewShow();
    int32_t const frames = 3000;
    std::string const wave = Wave("tone.wav", frames, 16, { "sine", "440", "vol", "0.5" });
    for (int i = 0; i < 70; ++i) {
        SCOPED_TRACE(i);
        PlayListEntry* e = Drop(wave, 1, 0);
        ASSERT_NE(e, nullptr);
        ProjektInfo* source = e->sourceProjekt;
        OfflineMix(frames, 1024);
        ASSERT_EQ(e->sourceTrack->pointerCount, 1);
        RemoveObjectFromTrack(TrackAt(show, 1), e);
        DeleteProjekt(source);
        ASSERT_TRUE(requesters.Shown().empty()) << requesters.Shown().front().text;
    }
}

// A source track deleted on its own (as a track is removed from its project)
// after a mix: the mixer lets go of it first, so its pages are written back
// and given up without a word.
TEST_F(MixSourceTest, DeletingAMixedSourceTrackShowsNothing)
{
    NewShow();
    int32_t const frames = 3000;
    PlayListEntry* e = Drop(Wave("tone.wav", frames, 16, { "sine", "440" }), 1, 0);
    ASSERT_NE(e, nullptr);
    ProjektInfo* source = e->sourceProjekt;
    OfflineMix(frames, 1024);
    ASSERT_EQ(e->sourceTrack->pointerCount, 1);
    RemoveObjectFromTrack(TrackAt(show, 1), e);
    SampleInfo* track = AsTrack(RemHead(&source->tracks, &source->trackCount));
    DeleteOneSample(source, track);
    EXPECT_TRUE(requesters.Shown().empty()) << requesters.Shown().front().text;
    ReleaseMixReadPointers(); // nothing left to free: the pointer went with the track
}

// A tool that mixes without the playback service installed: closing the
// source's project still lets go of the mixer's read pointer on its track
// before the track is freed, so that nothing holds a freed track.
TEST_F(MixSourceTest, ClosingAMixedSourceWithoutThePlaybackServiceLetsGoOfItsPointer)
{
    RegisterAudioService(nullptr);
    NewShow();
    int32_t const frames = 3000;
    PlayListEntry* e = Drop(Wave("tone.wav", frames, 16, { "sine", "440" }), 1, 0);
    ASSERT_NE(e, nullptr);
    ProjektInfo* source = e->sourceProjekt;
    OfflineMix(frames, 1024);
    ASSERT_EQ(e->sourceTrack->pointerCount, 1);
    RemoveObjectFromTrack(TrackAt(show, 1), e);
    DeleteProjekt(source);
    EXPECT_TRUE(requesters.Shown().empty()) << requesters.Shown().front().text;
    ReleaseMixReadPointers(); // nothing left to free: the pointer went with the track
}

// A row of the model table: a source of `sourceFrames` frames with `bits`
// bits, dropped at `start`, its object made `objectFrames` long (looped over
// [loopStart, loopEnd) when loopEnd > 0), mixed in buffers of `buffer`.
struct SourceCase {
    const char* name;
    int bits;
    int32_t sourceFrames;
    int32_t start;
    int32_t objectFrames;
    int32_t loopStart, loopEnd;
    int32_t buffer;
};

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

const SourceCase kSourceCases[] = {
    { "PastTheSourceEnd", 16, 3000, 500, 12000, 0, 0, 4096 },
    { "LongLoopUpToTheSourceEnd", 16, 1200, 0, 1000 + 300 * 700, 500, 1200, 4096 },
    { "EightBit", 8, 6000, 100, 6000, 0, 0, 4096 },
    { "EightBitPastTheEnd", 8, 2500, 0, 7000, 0, 0, 1024 },
    { "TwentyFourBit", 24, 6000, 0, 6000, 0, 0, 4096 },
    { "TwentyFourBitLoopUpToTheEnd", 24, 2000, 0, 20000, 1500, 2000, 3000 },
};

class MixSourceTable : public MixSourceTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(MixSourceTable, MixIsTheModel)
{
    SourceCase const& c = GetParam();
    DitherEnabled() = false;
    NewShow();
    std::string const wave = Wave("source.wav", c.sourceFrames, c.bits, { "sine", "300-3000", "vol", "0.7" });
    PlayListEntry* e = Drop(wave, 1, c.start);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->end - e->start, c.sourceFrames);
    ASSERT_EQ(e->fadeIn, 0);
    ASSERT_EQ(e->fadeOut, 0);
    e->end = e->start + c.objectFrames;
    e->sourceEnd = e->sourceStart + c.objectFrames;
    if (c.loopEnd > 0) {
        e->flags |= kEntryLoop;
        e->loopStart = c.loopStart;
        e->loopEnd = c.loopEnd;
    }
    UpdateProjektLength(show, true);
    int32_t const frames = c.start + c.objectFrames + 777;

    std::vector<int16_t> const want = Model(SourceValues(wave, c.bits), *e, frames);
    std::vector<int16_t> const got = OfflineMix(frames, c.buffer);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(got[i], want[i]) << "frame " << i / 2 << (i % 2 ? " right" : " left");
    EXPECT_TRUE(std::any_of(want.begin(), want.end(), [](int16_t v) { return std::abs(v) > 4000; }));
    // Taking the read pointers back reports nothing: no pass counted an error.
    ReleaseMixReadPointers();
    EXPECT_TRUE(requesters.Shown().empty()) << requesters.Shown().front().text;
}

INSTANTIATE_TEST_SUITE_P(
    Mix, MixSourceTable, ::testing::ValuesIn(kSourceCases), [](const auto& info) { return std::string(info.param.name); });

// An object twice as long as its source plays on the file device from the
// first buffers on: the source's frames, then silence, and playback starts.
TEST_F(MixSourceTest, ObjectPastItsSourceEndPlaysItsFramesThenSilence)
{
    std::string const played = PathOf("played.wav");
    sound::SetSoundDevicesForTests({ sound::FileSoundDeviceEntry(played) });
    NewShow();
    int32_t const sourceFrames = 5000, objectFrames = 30000;
    std::string const wave = Wave("short.wav", sourceFrames, 16, { "sine", "440", "vol", "0.6" });
    PlayListEntry* e = Drop(wave, 1, 0);
    ASSERT_NE(e, nullptr);
    e->end = e->start + objectFrames;
    e->sourceEnd = e->sourceStart + objectFrames;
    UpdateProjektLength(show, true);
    MarkAndPlayOnce(objectFrames);

    ASSERT_EQ(StartProjektPlayback(show, 0), 1);
    EXPECT_EQ(ThePlaybackState().playing, 1);
    RunToEnd();
    EXPECT_EQ(ThePlaybackState().playing, 0);
    CloseAllPlaybackUnits();
    Deliver();
    EXPECT_TRUE(requesters.Shown().empty()) << requesters.Shown().front().text;

    std::vector<int16_t> const want = Model(SoxRaw(wave), *e, objectFrames);
    std::vector<int16_t> const heard = SoxRaw(played);
    ASSERT_GE(heard.size(), want.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), heard.begin()));
    EXPECT_TRUE(std::any_of(heard.begin(), heard.begin() + 2 * sourceFrames, [](int16_t v) { return v != 0; }));
    EXPECT_TRUE(std::all_of(heard.begin() + 2 * sourceFrames, heard.end(), [](int16_t v) { return v == 0; }));
}

} // namespace vistrel::testing
