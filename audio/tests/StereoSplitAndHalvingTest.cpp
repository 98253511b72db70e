// Splitting a stereo object into two mono objects (checked against sox's
// remix of each channel), the numbered names of the halves, a mono project
// that is left alone; halving a slideshow's rate after the warning; and the
// noise sample project that a second creation replaces.

#include "audio/tests/BakingFixture.h"
#include "editing/ArrangementQueries.h"
#include "editing/DocumentCommands.h"
#include "editing/DropFiles.h"
#include "editing/Rud4Doc.h"
#include "editing/StereoSplit.h"
#include "editing/TrackObjects.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/NoiseSample.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/samples/VPointer.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    using vistrel::testing::ReadBytes;
    using vistrel::testing::RunProgram;

    using testing::kNoLoopAdaptation;

    // Opens a slideshow for each test and supplies the way from a sox file to a comparison: Make
    // writes a wave, Drop places it in the show, Objects lists what the tracks hold, Values reads
    // a track back through the engine, and Sox gives the samples expected of it.
    class StereoSplitAndHalvingTest : public testing::BakingTest {
    protected:
        void SetUp() override
        {
            testing::BakingTest::SetUp();
            // Taken after the base set-up and before anything that can fail. TearDown runs even
            // when the assertion below stops SetUp, and by then savedFlags must hold the real
            // settings.
            savedFlags = Settings().Flags;
            Settings().Flags |= kNoLoopAdaptation;
            document = OpenShow();
            ASSERT_NE(document, nullptr);
        }
        void TearDown() override
        {
            // The settings outlive the fixture, so the flag has to be taken back or it would
            // affect later tests.
            Settings().Flags = savedFlags;
            testing::BakingTest::TearDown();
        }
        ProjektInfo* Show() { return document->Projekt(); }

        // The wave gets the show's own rate, so a length in the file is the same length in the
        // show: "10000s" gives a source of 10000 frames.
        std::string Make(const std::string& name, int channels, const std::vector<std::string>& synth)
        {
            std::string const path = PathOf(name);
            std::vector<std::string> args = { "sox", "-r", std::to_string(Show()->rate), "-n", "-b", "16", "-c",
                std::to_string(channels), path, "synth" };
            // sox expects the effect and its arguments after the output path, so they are appended
            // last.
            args.insert(args.end(), synth.begin(), synth.end());
            EXPECT_EQ(RunProgram(args), 0);
            return path;
        }
        PlayListEntry* Drop(const std::string& path, int32_t position)
        {
            PlayListEntry* e
                = InsertFileAtPosition(path, path.c_str(), 1, position, Show(), kInsertAll, true, 0, 1);
            // A fatal assertion cannot be used in a function that returns a value. Callers
            // therefore check the result again with ASSERT_NE before using it.
            EXPECT_NE(e, nullptr);
            return e;
        }
        // Reads the whole track in one go. The tests use it on mono halves, where one value is one
        // frame, so track->length is also the number of values.
        static std::vector<int16_t> Values(SampleInfo* track)
        {
            std::vector<int16_t> values(static_cast<size_t>(track->length));
            VPointer* p = CreateSamplePointer(track, 0, kPointerRead, __FILE__, __LINE__);
            EXPECT_EQ(ReadShortSamples(p, values.data(), track->length), track->length);
            DeleteVPointer(p, __FILE__, __LINE__);
            return values;
        }
        // Each call overwrites the same raw file, which is harmless because the bytes are loaded
        // before returning.
        std::vector<int16_t> Sox(const std::string& wave, const std::vector<std::string>& effect)
        {
            std::string const raw = PathOf("sox.raw");
            std::vector<std::string> args = { "sox", wave, "-t", "raw", "-e", "signed", "-b", "16", raw };
            args.insert(args.end(), effect.begin(), effect.end());
            EXPECT_EQ(RunProgram(args), 0);
            std::vector<uint8_t> const bytes = ReadBytes(raw);
            std::vector<int16_t> values(bytes.size() / 2);
            // Without an endian option sox writes raw data in the machine's own byte order, so the
            // bytes can be copied into 16-bit values without swapping.
            std::memcpy(values.data(), bytes.data(), values.size() * 2);
            return values;
        }
        // Lists the objects track by track and in list order within a track. The split test relies
        // on this order to find the left half first.
        std::vector<PlayListEntry*> Objects()
        {
            std::vector<PlayListEntry*> all;
            for (int32_t t = 0; t < Show()->trackCount; ++t)
                for (PlayListEntry* o = FirstTrackEntry(TrackAt(Show(), t)); o; o = NextEntry(o))
                    all.push_back(o);
            return all;
        }
        int32_t savedFlags = 0;
    };

    TEST_F(StereoSplitAndHalvingTest, AStereoObjectBecomesTwoMonoObjectsWithNumberedNames)
    {
        // The channels carry different tones, 440 and 660 Hz, so exchanged halves or a mixdown
        // would not match the reference.
        std::string const wave = Make("Drums.wav", 2, { "1", "sine", "440", "sine", "660" });
        PlayListEntry* sound = Drop(wave, 0);
        ASSERT_NE(sound, nullptr);
        TrackObjectOperation(FindTrackOfEntry(sound), sound->start, sound->end, TrackOperation::SelectOverlapping);
        // Copied before the command, since the test does not count on the stereo object surviving
        // the split.
        int32_t const start = sound->start, end = sound->end;
        // Projects of the first names are open already.
        ProjektInfo* const source = sound->sourceProjekt;
        // The extension depends on where the samples live, and the halves are expected to use the
        // same one as their source. The name occupied below must carry it too, or it would not
        // collide.
        std::string const extension = std::string(source->sampleFlags & kSampleInMemory ? "RAP" : "HDP");
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.kind = kProjektWave;
        info.windowFlag = 0;
        // Only the left name is occupied, so the left project has to become "Drums_Left1" while
        // the right one stays without a number. The string must live until CreateProjekt has run,
        // because info holds just a pointer to it.
        std::string const taken = "Drums_Left." + extension;
        info.name = taken.c_str();
        ProjektInfo* open = CreateProjekt(&info, 0);
        ASSERT_NE(open, nullptr);

        EXPECT_TRUE(QueryDocumentCommand(*document, 33589).enabled);
        EXPECT_TRUE(DispatchDocumentCommand(*document, 33589));
        std::vector<PlayListEntry*> const objects = Objects();
        // Exactly two objects also means that the stereo original has left the tracks.
        ASSERT_EQ(objects.size(), 2u);
        PlayListEntry* left = objects[0];
        PlayListEntry* right = objects[1];
        EXPECT_STREQ(left->name, "Drums_Left");
        EXPECT_STREQ(right->name, "Drums_Right");
        EXPECT_EQ(std::string(left->sourceProjekt->name), "Drums_Left1." + extension);
        EXPECT_EQ(std::string(right->sourceProjekt->name), "Drums_Right." + extension);
        // Both halves cover the same stretch of time, so each needs a track of its own.
        EXPECT_NE(FindTrackOfEntry(left), FindTrackOfEntry(right));
        for (PlayListEntry* half : { left, right }) {
            EXPECT_EQ(half->start, start);
            EXPECT_EQ(half->end, end);
            EXPECT_EQ(half->sourceTrack->channels, 1);
        }
        // Compared sample for sample with no tolerance: the split may neither scale nor dither.
        EXPECT_TRUE(Values(left->sourceTrack) == Sox(wave, { "remix", "1" }));
        EXPECT_TRUE(Values(right->sourceTrack) == Sox(wave, { "remix", "2" }));
    }

    TEST_F(StereoSplitAndHalvingTest, AMonoProjectIsNotSplit)
    {
        // Collects the message box so that the test can read its text.
        ui::ScriptedRequesters requesters;
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.kind = kProjektWave;
        info.windowFlag = 0;
        info.name = "Voice.RAP";
        info.length = 1000;
        info.sampleFlags = kSampleInMemory | kSampleOneChannel;
        ProjektInfo* mono = CreateProjekt(&info, 0);
        ASSERT_NE(mono, nullptr);
        ASSERT_EQ(FirstTrack(mono)->channels, 1);
        // Counted after the mono project exists, so an equal count later shows that the refused
        // split left no new project behind.
        int32_t const projekts = Engine()->waveProjektCount;
        ProjektInfo* left = nullptr;
        ProjektInfo* right = nullptr;
        EXPECT_EQ(SplitStereoToMono(mono, 0, 1000, true, true, &left, &right), 0);
        EXPECT_EQ(left, nullptr);
        EXPECT_EQ(right, nullptr);
        EXPECT_EQ(Engine()->waveProjektCount, projekts);
        // Fatal, because the next line reads the first entry.
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text, "Cannot split Channels in a mono project!");
        DeleteProjekt(mono);
    }

    TEST_F(StereoSplitAndHalvingTest, HalvingTheRateHalvesEveryObjectAfterTheWarning)
    {
        ui::ScriptedRequesters requesters;
        std::string const wave = Make("Music.wav", 2, { "10000s", "sine", "440" });
        // Position 996 makes the numbers after the cuts odd: the cut at 1001 falls 1001 - 996 = 5
        // frames into the source and the one at 3001 falls 2005 frames in.
        PlayListEntry* sound = Drop(wave, 996);
        ASSERT_NE(sound, nullptr);
        SampleInfo* track = FindTrackOfEntry(sound);
        TrackObjectOperation(track, sound->start, sound->end, TrackOperation::SelectOverlapping);
        TrackObjectOperation(track, 1001, 1001, TrackOperation::SplitAt);
        TrackObjectOperation(track, 3001, 3001, TrackOperation::SplitAt);
        PlayListEntry* middle = nullptr;
        // The two cuts leave three pieces on the track; the middle one is recognised by its start.
        for (PlayListEntry* o = FirstTrackEntry(track); o; o = NextEntry(o))
            if (o->start == 1001)
                middle = o;
        ASSERT_NE(middle, nullptr);
        ASSERT_EQ(middle->end, 3001);
        ASSERT_EQ(middle->sourceStart, 5);
        ASSERT_EQ(middle->sourceEnd, 2005);
        int32_t const rate = Show()->rate;
        ProjektInfo* const source = middle->sourceProjekt;

        // Declined: nothing changes.
        requesters.QueueBoxAnswer(ui::IDCANCEL);
        // The command reports true even when the user declines, so the return value says nothing
        // about whether the rate was halved.
        EXPECT_TRUE(DispatchDocumentCommand(*document, 32952));
        EXPECT_EQ(middle->start, 1001);
        EXPECT_EQ(source->length, 10000);
        EXPECT_EQ(Show()->rate, rate);

        // The answer has to be queued first, because the box opens while the command is running.
        requesters.QueueBoxAnswer(ui::IDOK);
        EXPECT_TRUE(DispatchDocumentCommand(*document, 32952));
        // Each odd value rounds down: 1001 to 500, 3001 to 1500, 5 to 2 and 2005 to 1002. Object
        // and source range both stay 1000 frames long. The same pointer is read as before, so the
        // object must be changed in place.
        EXPECT_EQ(middle->start, 500);
        EXPECT_EQ(middle->end, 1500);
        EXPECT_EQ(middle->sourceStart, 2);
        EXPECT_EQ(middle->sourceEnd, 1002);
        // The source project itself shrinks along with its rate, so the sound keeps its duration:
        // 10000 frames at the old rate last as long as 5000 at half of it.
        EXPECT_EQ(source->length, 5000);
        EXPECT_EQ(source->rate, rate / 2);
        EXPECT_EQ(Show()->rate, rate / 2);
        // One box for each of the two commands, the declined one included.
        ASSERT_EQ(requesters.Shown().size(), 2u);
    }

    TEST_F(StereoSplitAndHalvingTest, ASecondNoiseSampleReplacesTheFirst)
    {
        PlayListEntry* sound = Drop(Make("Hiss.wav", 2, { "0.2", "whitenoise" }), 0);
        ASSERT_NE(sound, nullptr);
        // Starts from no noise sample, so whatever is found later comes from this test.
        EXPECT_EQ(FindNoiseSample(), nullptr);
        ProjektInfo* first = CreateNoiseSample(sound->sourceProjekt, 4000);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(FindNoiseSample(), first);
        EXPECT_STREQ(first->name, "NoiseSample.HDP");
        EXPECT_EQ(first->length, 4000);
        EXPECT_GT(FirstTrack(first)->si_Users, 0);
        // Made while the first is still open. From here on first is used no more, as its project
        // is expected to be gone.
        ProjektInfo* second = CreateNoiseSample(sound->sourceProjekt, 8000);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(FindNoiseSample(), second);
        EXPECT_EQ(second->length, 8000);
        // FindNoiseSample returns a single project and could hide a leftover, so the engine's list
        // is searched by name: a first sample still open would make the count 2.
        int32_t samples = 0;
        for (ListNode* n = FirstNode(&Engine()->waveProjekts); n; n = NextNode(n))
            samples += std::string(AsProjekt(n)->name) == "NoiseSample.HDP";
        EXPECT_EQ(samples, 1);
        CloseNoiseSample(second);
        EXPECT_EQ(FindNoiseSample(), nullptr);
        // The folder for the samples is still there after the project has been closed.
        EXPECT_TRUE(std::filesystem::is_directory(ProgramFolder() / "NoisePrintSamples"));
    }

} // namespace
} // namespace vistrel
