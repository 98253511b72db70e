// Range editing on real projects: Delete, Extract and Silence of wave
// projects made by sox (compared with sox's own trim after a save as WAVE),
// the object rules of slideshows, splitting, the range clipboard and the
// track insertion and removal.

#include "editing/ClipboardProjekts.h"
#include "editing/DocumentCommands.h"
#include "editing/Markers.h"
#include "editing/ObjectGroups.h"
#include "editing/ObjectSplitting.h"
#include "editing/PlaceSources.h"
#include "editing/RangeClipboardCommands.h"
#include "editing/RangeCommands.h"
#include "editing/Ranges.h"
#include "editing/Rud4Doc.h"
#include "editing/TrackInsertion.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/core/Lists.h"
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/samples/VPointer.h"
#include "engine/wave/SoundImport.h"
#include "engine/wave/WaveFile.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    using testing::SoxSine;

    // Sample frames per second. The five-second test wave is therefore 5 * 44100 = 220500 frames
    // long.
    constexpr int32_t kRate = 44100;

    class RangeCommandsTest : public testing::SlideshowPlacingTest {
    protected:
        // The clipboards are closed first, then the documents opened by the tests, then the base
        // fixture. Both lookups may find nothing, because a test need not use the clipboard and
        // may have closed a document itself.
        void TearDown() override
        {
            for (int32_t kind : { kProjektWave, kProjektSlideshow })
                if (ProjektInfo* clip = GetClipboardProjekt(kind))
                    CloseProjekt(clip);
            for (ProjektInfo* p : documents)
                if (CRud4Doc* doc = FindDocumentOf(p))
                    doc->OnCloseDocument();
            testing::SlideshowPlacingTest::TearDown();
        }

        // The wave file w.wav as sox makes it: 5 s of a 440 Hz sine, 16-bit
        // stereo; opened in memory or on its own file.
        ProjektInfo* SoxWave(bool onFile)
        {
            // A project opened on its own file can write to w.wav, so a copy is set aside as
            // orig.wav before opening. The expected results are made from that copy and stay
            // independent of the edits.
            const std::string path = SoxSine(dir, "w.wav", kRate, 2, 5);
            original = (dir / "orig.wav").string();
            Run("cp '" + path + "' '" + original + "'");
            ProjektInfo* p = onFile ? OpenProjektFile(path, 1, kOpenWaveFile, win::MMIO_READWRITE)
                                    : ImportFileAsProjekt(path, 0, nullptr, 120.0, 0);
            EXPECT_NE(p, nullptr);
            return p;
        }

        // Runs the line in the shell and expects exit status 0. File names go in single quotes, so
        // they must not contain one themselves.
        static void Run(const std::string& cmd) { EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd; }

        // The project saved as WAVE equals `expected` sample for sample.
        void ExpectSamples(ProjektInfo* p, const std::string& expected)
        {
            // Both files are decoded before comparing, so differences in their headers do not
            // matter. Channel count, length and each 16-bit value must agree, and the script turns
            // a difference into exit status 1, which Run reports. The script needs numpy.
            const std::string saved = (dir / "saved.wav").string();
            ASSERT_EQ(SaveProjektAsWave(saved, p), 1);
            Run("python3 -c \"import wave,numpy,sys\n"
                "def r(f):\n w=wave.open(f); return w.getnchannels(), numpy.frombuffer(w.readframes(w.getnframes()),'<i2')\n"
                "a=r(sys.argv[1]); b=r(sys.argv[2])\n"
                "sys.exit(0 if a[0]==b[0] and a[1].shape==b[1].shape and (a[1]==b[1]).all() else 1)\" '"
                + saved + "' '" + expected + "'");
        }

        // A slideshow object [start, end) on `track` playing `source` from
        // `sourceStart`.
        PlayListEntry* AddObject(SampleInfo* track, SampleInfo* source, int32_t start, int32_t end,
            int32_t sourceStart = 0, uint32_t flags = 0)
        {
            // The source part is as long as the object itself: [0, 10000) from source 50000 plays
            // up to 60000. Objects are appended, so tests add them in time order for each track.
            PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__, false);
            e->sourceTrack = source;
            e->start = start;
            e->end = end;
            e->displayEnd = end;
            e->sourceStart = sourceStart;
            e->sourceEnd = sourceStart + (end - start);
            e->flags = flags;
            // The object holds a lock on its source, as an entry made by hand does not take one by
            // itself.
            LockSample(source);
            AddTail(&track->playList, &e->node, &track->entryCount);
            return e;
        }

        // A wave project in memory that the test's objects play from.
        SampleInfo* Source()
        {
            // Made on first use and then shared by the objects of the test. It is just 100 long
            // although objects name parts of thousands, which is enough because these tests
            // compare positions and read no samples from it.
            if (!source) {
                NewProjektInfo info;
                InitNewProjektInfo(&info);
                info.name = "Source.RAP";
                info.kind = kProjektWave;
                info.length = 100;
                ProjektInfo* p = CreateProjekt(&info, 0);
                EXPECT_NE(p, nullptr);
                source = FirstTrack(p);
            }
            return source;
        }

        // The start and end of each object in list order, so a comparison also checks the order on
        // the track.
        static std::vector<std::pair<int32_t, int32_t>> Spans(const SampleInfo* track)
        {
            std::vector<std::pair<int32_t, int32_t>> spans;
            for (ListNode* n = FirstNode(&track->playList); n; n = NextNode(n))
                spans.emplace_back(AsEntry(n)->start, AsEntry(n)->end);
            return spans;
        }

        // A slideshow in a document of its own, as the program opens one.
        ProjektInfo* ShowInDocument(int32_t tracks)
        {
            NewProjektInfo info;
            InitNewProjektInfo(&info);
            info.name = "Doc.DSQ";
            info.tracks = tracks;
            // The document takes its settings from this global, which points to a local variable.
            // It must be cleared again before the function returns.
            GlobalNewProjekt = &info;
            CRud4Doc* doc = OpenWindowlessDocument();
            GlobalNewProjekt = nullptr;
            GlobalCreatedProjekt = nullptr;
            EXPECT_NE(doc, nullptr);
            // Remembered so that TearDown closes the document along with its project.
            documents.push_back(doc->Projekt());
            return doc->Projekt();
        }

        // Sets the time bounds alone. The track bounds of the marked range keep their values, and
        // tests that need them set them directly.
        static void Mark(ProjektInfo* p, int32_t s, int32_t e)
        {
            p->markedRange.start = s;
            p->markedRange.end = e;
        }

        ui::ScriptedRequesters requesters;
        // Path of the untouched copy of the wave; empty until SoxWave has run.
        std::string original;
        std::vector<ProjektInfo*> documents;
        // Belongs to the project made in Source and stays null until the first call there.
        SampleInfo* source = nullptr;
    };

    // The wave edits on a project in memory and on its own file.
    class WaveRangeTest : public RangeCommandsTest, public ::testing::WithParamInterface<bool> { };

    TEST_P(WaveRangeTest, DeleteExtractAndSilenceMatchSoxAndMoveTheEntries)
    {
        // Both positions count frames. The cut takes out 100000 - 44100 = 55900 of them.
        constexpr int32_t s = 44100;
        constexpr int32_t e = 100000;
        const std::string cut = (dir / "cut.wav").string();
        const std::string kept = (dir / "kept.wav").string();
        ProjektInfo* wave = SoxWave(GetParam());
        ASSERT_NE(wave, nullptr);
        // sox copies and skips in turn at these positions: it keeps up to s, drops up to e and
        // keeps the rest. The equals sign makes a position count from the start of the file and
        // not from the one before.
        Run("sox '" + original + "' '" + cut + "' trim 0 =" + std::to_string(s) + "s =" + std::to_string(e) + "s");
        Run("sox '" + original + "' '" + kept + "' trim " + std::to_string(s) + "s =" + std::to_string(e) + "s");
        const int32_t length = wave->length;
        // One stored range only: the length and entries follow all the same.
        ASSERT_NE(NewRangeEntry(wave, 150000, 180000, 0, 0, "R1"), nullptr);
        // The range and the cursor lie behind the cut, so they must move back with the material:
        // R1 from 150000 to 94100 and M1 from 160000 to 104100.
        ASSERT_NE(NewCursorEntry(wave, 160000, "M1", nullptr), nullptr);

        Mark(wave, s, e);
        ASSERT_EQ(DeleteRange(wave, kDeletingRangeText), 1);
        EXPECT_EQ(wave->length, length - (e - s));
        EXPECT_EQ(FindRangeEntry(wave, "R1")->start, 150000 - (e - s));
        EXPECT_EQ(FindRangeEntry(wave, "R1")->end, 180000 - (e - s));
        EXPECT_EQ(FindCursorEntry(wave, "M1")->start, 160000 - (e - s));
        // The marked range closes to an empty one at the place of the cut.
        EXPECT_EQ(wave->markedRange.start, s);
        EXPECT_EQ(wave->markedRange.end, s);
        ExpectSamples(wave, cut);
        // The track's length counts single samples, two for each stereo frame, while the project's
        // counts frames.
        EXPECT_EQ(TrackAt(wave, 0)->length, int64_t(wave->length) * 2);
    }

    // The second edit works on the result of the first, so positions 2000 and 3000 refer to the
    // project after the extract, where frame 0 is the old frame 1000.
    TEST_P(WaveRangeTest, ExtractKeepsTheRangeAndSilenceClearsExactlyIt)
    {
        ProjektInfo* wave = SoxWave(GetParam());
        ASSERT_NE(wave, nullptr);
        const std::string kept = (dir / "kept.wav").string();
        Run("sox '" + original + "' '" + kept + "' trim 1000s =90000s");
        Mark(wave, 1000, 90000);
        ASSERT_EQ(ExtractRange(wave), 1);
        EXPECT_EQ(wave->length, 89000);
        ExpectSamples(wave, kept);

        // Silence over [2000, 3000): zeros there, the rest as sox wrote it.
        const std::string silenced = (dir / "silenced.wav").string();
        // The array holds left and right in turn, hence the factor of two on both bounds. The copy
        // is needed because numpy gives a read-only view of the bytes read.
        Run("python3 -c \"import wave,numpy,sys\n"
            "w=wave.open(sys.argv[1]); a=numpy.frombuffer(w.readframes(w.getnframes()),'<i2').copy()\n"
            "a[2000*2:3000*2]=0\n"
            "o=wave.open(sys.argv[2],'wb'); o.setparams(w.getparams()); o.writeframes(a.tobytes())\" '"
            + kept + "' '" + silenced + "'");
        Mark(wave, 2000, 3000);
        ASSERT_EQ(SilenceRange(wave), 1);
        // Silence overwrites and does not remove, so the length stays at 89000.
        EXPECT_EQ(wave->length, 89000);
        ExpectSamples(wave, silenced);
    }

    INSTANTIATE_TEST_SUITE_P(InMemoryAndOnFile, WaveRangeTest, ::testing::Bool());

    TEST_F(RangeCommandsTest, AWaveRangeASlideshowPlaysIsNotDeleted)
    {
        ProjektInfo* wave = SoxWave(false);
        ASSERT_NE(wave, nullptr);
        ProjektInfo* show = NewShow(1);
        // The object plays [50000, 60000) of the wave, which lies inside the first range marked
        // for deletion.
        AddObject(FirstTrack(show), FirstTrack(wave), 0, 10000, 50000);
        Mark(wave, 40000, 60000);
        // Refused with 0 and one message, and the wave must still equal the original sample for
        // sample.
        EXPECT_EQ(DeleteRange(wave, kDeletingRangeText), 0);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(wave->length, 5 * kRate);
        ExpectSamples(wave, original);

        // Material after the object's part moves under it: its source follows.
        Mark(wave, 100000, 120000);
        // This range begins after the part the object plays, so the part keeps its place and the
        // source start stays at 50000.
        ASSERT_EQ(DeleteRange(wave, kDeletingRangeText), 1);
        EXPECT_EQ(FirstTrackEntry(FirstTrack(show))->sourceStart, 50000);
        Mark(wave, 1000, 2000);
        ASSERT_EQ(DeleteRange(wave, kDeletingRangeText), 1);
        // The 1000 frames removed before the part move it from 50000 to 49000 and its end from
        // 60000 to 59000, so the object plays the same sound as before.
        EXPECT_EQ(FirstTrackEntry(FirstTrack(show))->sourceStart, 49000);
        EXPECT_EQ(FirstTrackEntry(FirstTrack(show))->sourceEnd, 59000);
    }

    // The clipboard of a wave project on its own file is an HD project
    // beside it ("Clip" with its track and overview files). A second copy
    // closes the first clipboard, whose files go without a message; so do
    // the last clipboard's when it is closed.
    TEST_F(RangeCommandsTest, TheClipboardOfAWaveFileGoesWithItsFilesAndWithoutAMessage)
    {
        ProjektInfo* wave = SoxWave(true);
        ASSERT_NE(wave, nullptr);
        // Messages are counted from here, so what opening the wave may have shown does not matter.
        const size_t shown = requesters.Shown().size();
        Mark(wave, 1000, 3000);
        ASSERT_EQ(CopyRange(wave), 1);
        ASSERT_TRUE(std::filesystem::exists(dir / "Clip"));
        Mark(wave, 2000, 5000);
        ASSERT_EQ(CopyRange(wave), 1);
        ProjektInfo* clip = GetClipboardProjekt(kProjektWave);
        ASSERT_NE(clip, nullptr);
        // The first copy was 2000 frames long and the second is 3000, so this length shows that
        // the newer clipboard is the current one.
        EXPECT_EQ(clip->length, 3000);
        CloseProjekt(clip);
        // Reports the text of each message, which says more on a failure than a wrong count would.
        for (size_t i = shown; i < requesters.Shown().size(); ++i)
            ADD_FAILURE() << "a message: " << requesters.Shown()[i].text;
        // Compares the name without its extension, so the project file and the files beside it are
        // found alike.
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            EXPECT_NE(entry.path().stem(), "Clip") << entry.path() << " is left";
    }

    // A clipboard with fewer tracks than the project must be repeated, not leave the second track
    // short. Both tracks are checked for the pasted part and for what stood before it.
    TEST_F(RangeCommandsTest, AOneTrackClipboardFillsBothTracksOfAWaveProject)
    {
        ProjektInfo* wave = SoxWave(false);
        ASSERT_NE(wave, nullptr);
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.name = "Two.RAP";
        info.kind = kProjektWave;
        info.tracks = 2;
        info.length = 1000;
        info.sampleFlags = kSampleInMemory | kSampleStereo;
        ProjektInfo* two = CreateProjekt(&info, 0);
        ASSERT_NE(two, nullptr);
        ASSERT_EQ(two->trackCount, 2);

        Mark(wave, 1000, 3000);
        ASSERT_EQ(CopyRange(wave), 1);
        ProjektInfo* clip = GetClipboardProjekt(kProjektWave);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->length, 2000);
        EXPECT_EQ(clip->trackCount, 1);
        std::vector<std::vector<int16_t>> heads;
        for (int32_t t = 0; t < 2; ++t) {
            // Pointers into a stereo track count single samples: the 500 frames before the paste
            // position are 1000 values.
            heads.emplace_back(1000);
            VPointer* p = CreateShortPointer(TrackAt(two, t), 0, kPointerRead, __FILE__, __LINE__);
            ASSERT_EQ(ReadShortSamples(p, heads.back().data(), 1000), 1000);
            DeleteVPointer(p, __FILE__, __LINE__);
        }
        // An empty range marks a place, so the paste inserts there and replaces nothing.
        Mark(two, 500, 500);
        ASSERT_EQ(PasteRange(two, 1), 1);
        // The 1000 frames of the project and the 2000 of the clipboard add up, and the marked
        // range then covers the pasted part from 500 to 2500.
        EXPECT_EQ(two->length, 3000);
        EXPECT_EQ(two->markedRange.start, 500);
        EXPECT_EQ(two->markedRange.end, 2500);
        std::vector<int16_t> source(4000);
        // Frame 1000 of the wave is sample 2000, and the 2000 copied frames are 4000 samples.
        VPointer* from = CreateShortPointer(FirstTrack(wave), 2000, kPointerRead, __FILE__, __LINE__);
        ASSERT_EQ(ReadShortSamples(from, source.data(), 4000), 4000);
        DeleteVPointer(from, __FILE__, __LINE__);
        for (int32_t t = 0; t < 2; ++t) {
            std::vector<int16_t> pasted(6000);
            VPointer* p = CreateShortPointer(TrackAt(two, t), 0, kPointerRead, __FILE__, __LINE__);
            ASSERT_EQ(ReadShortSamples(p, pasted.data(), 6000), 6000);
            DeleteVPointer(p, __FILE__, __LINE__);
            // The paste at frame 500 begins at sample 1000 and ends 4000 samples later, at 5000.
            EXPECT_EQ(std::vector<int16_t>(pasted.begin() + 1000, pasted.begin() + 5000), source) << "track " << t;
            EXPECT_EQ(std::vector<int16_t>(pasted.begin(), pasted.begin() + 1000), heads[size_t(t)]);
        }
        // A count below 1 is refused, not pasted backwards.
        const size_t shown = requesters.Shown().size();
        EXPECT_EQ(PasteRange(two, 0), 0);
        ASSERT_EQ(requesters.Shown().size(), shown + 1);
        EXPECT_EQ(requesters.Shown().back().text, "Number <1");
        EXPECT_EQ(two->length, 3000);
        DeleteProjekt(two);
    }

    // Goes through the document's command instead of calling SilenceRange, so the way from the
    // command id to the marked range is covered too.
    TEST_F(RangeCommandsTest, SilenceThroughTheDocumentCommandClearsOnlyTheRange)
    {
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.name = "Wave.RAP";
        info.kind = kProjektWave;
        info.length = 4000;
        info.sampleFlags = kSampleInMemory | kSampleStereo;
        GlobalNewProjekt = &info;
        CRud4Doc* doc = OpenWindowlessDocument();
        GlobalNewProjekt = nullptr;
        GlobalCreatedProjekt = nullptr;
        ASSERT_NE(doc, nullptr);
        ProjektInfo* wave = doc->Projekt();
        documents.push_back(wave);
        std::vector<int16_t> ramp(8000);
        // The values run from 1 to 8000 and so contain no zero: a zero read back later can come
        // just from the silence.
        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = int16_t(i + 1);
        VPointer* to = CreateShortPointer(FirstTrack(wave), 0, kPointerWrite, __FILE__, __LINE__);
        ASSERT_EQ(WriteShortSamples(to, ramp.data(), 8000), 8000);
        DeleteVPointer(to, __FILE__, __LINE__);

        Mark(wave, 1000, 1500);
        EXPECT_TRUE(DispatchDocumentCommand(*doc, 32867));
        std::vector<int16_t> after(8000);
        VPointer* from = CreateShortPointer(FirstTrack(wave), 0, kPointerRead, __FILE__, __LINE__);
        ASSERT_EQ(ReadShortSamples(from, after.data(), 8000), 8000);
        DeleteVPointer(from, __FILE__, __LINE__);
        // Frames 1000 to 1500 are samples 2000 to 3000. Both neighbours of that part are checked
        // as well, so a bound wrong by a single sample is caught.
        for (size_t i = 0; i < after.size(); ++i)
            ASSERT_EQ(after[i], i >= 2000 && i < 3000 ? 0 : ramp[i]) << "sample " << i;
        EXPECT_EQ(wave->length, 4000);
    }

    // The place of the split and what each half must have afterwards. Values that are the same in
    // both cases are written out in the test itself.
    struct SplitCase {
        const char* name;
        int32_t at;
        int32_t leftEnd, leftSourceEnd, leftFadeIn;
        int32_t rightSourceStart, rightSourceEnd, rightFadeOut;
    };

    // The object covers [1000, 5000) and plays the source from 200 to 4200. Split at 2000, both
    // halves meet at source 200 + 1000 = 1200, and the fade-in of 3000 shrinks to the 1000 left.
    // Split at 4800, the right half is 200 long, so the fade-out of 500 shrinks to 200.
    TEST_F(RangeCommandsTest, CutObjectsSplitsAtTheRangeStartAsTheTableSays)
    {
        const SplitCase cases[] = {
            { "inside both fades", 2000, 2000, 1200, 1000, 1200, 4200, 500 },
            { "in the fade-out", 4800, 4800, 4000, 3000, 4000, 4200, 200 },
        };
        for (const SplitCase& c : cases) {
            SCOPED_TRACE(c.name);
            ProjektInfo* show = NewShow(2);
            PlayListEntry* object = AddObject(FirstTrack(show), Source(), 1000, 5000, 200, kEntrySelected);
            object->fadeIn = 3000;
            object->fadeOut = 500;
            object->groupId = 7;
            // This one shares the group and the track but begins after the split, while the next
            // shares the group on another track. Together they show how far the new group reaches.
            PlayListEntry* later = AddObject(FirstTrack(show), Source(), 6000, 7000, 0);
            later->groupId = 7;
            PlayListEntry* other = AddObject(TrackAt(show, 1), Source(), 1000, 2000, 0);
            other->groupId = 7;
            Mark(show, c.at, c.at);
            ASSERT_TRUE(SplitObjectsAtRangeStart(show, kSplitCutObjects));
            // The new half is linked in directly behind the old one. If it were the later object
            // instead, no split would have happened.
            PlayListEntry* right = AsEntry(NextNode(&object->node));
            ASSERT_NE(right, later);
            EXPECT_EQ(object->start, 1000);
            EXPECT_EQ(object->end, c.leftEnd);
            EXPECT_EQ(object->sourceStart, 200);
            EXPECT_EQ(object->sourceEnd, c.leftSourceEnd);
            EXPECT_EQ(object->fadeIn, c.leftFadeIn);
            EXPECT_EQ(object->fadeOut, 0);
            EXPECT_EQ(right->start, c.at);
            EXPECT_EQ(right->end, 5000);
            EXPECT_EQ(right->sourceStart, c.rightSourceStart);
            EXPECT_EQ(right->sourceEnd, c.rightSourceEnd);
            EXPECT_EQ(right->fadeIn, 0);
            EXPECT_EQ(right->fadeOut, c.rightFadeOut);
            // The selection passes from the left half to the right one.
            EXPECT_FALSE(object->flags & kEntrySelected);
            EXPECT_TRUE(right->flags & kEntrySelected);
            // The right part and the later member on its track form a new
            // group; the left part and the other track keep the old one.
            EXPECT_EQ(object->groupId, 7);
            EXPECT_EQ(other->groupId, 7);
            EXPECT_NE(right->groupId, 7);
            EXPECT_NE(right->groupId, 0);
            EXPECT_EQ(later->groupId, right->groupId);
            // The split must be recorded as an undo step.
            EXPECT_GT(show->undoCount, 0);
        }
    }

    TEST_F(RangeCommandsTest, SlideshowDeleteExtractAndInsertFollowTheObjectTable)
    {
        // Objects in each relation to the range [2000, 4000).
        auto fill = [&](ProjektInfo* show) {
            SampleInfo* t = FirstTrack(show);
            AddObject(t, Source(), 0, 1000);      // before
            AddObject(t, Source(), 1500, 2500);   // over the start
            AddObject(t, Source(), 2600, 3000);   // inside
            AddObject(t, Source(), 3500, 4500);   // over the end
            AddObject(t, Source(), 5000, 6000);   // after
            AddObject(TrackAt(show, 1), Source(), 1000, 5000); // around the range
            show->length = 10000;
            Mark(show, 2000, 4000);
        };
        using SpanList = std::vector<std::pair<int32_t, int32_t>>;
        ProjektInfo* deleted = NewShow(3);
        fill(deleted);
        AddObject(TrackAt(deleted, 2), Source(), 2500, 3500);
        // The protected track holds an object inside the range, which a delete would otherwise
        // remove.
        TrackAt(deleted, 2)->state |= kTrackProtected;
        ASSERT_EQ(DeleteRange(deleted, kDeletingRangeText), 1);
        // The part [3500, 4500) loses its first 500 and closes up to [2000, 2500), and the one
        // behind the range moves from 5000 to 3000. The object at 2600 lay wholly inside and is
        // gone. On the second track the long object falls into two pieces that meet at 2000.
        EXPECT_EQ(Spans(FirstTrack(deleted)), (SpanList { { 0, 1000 }, { 1500, 2000 }, { 2000, 2500 }, { 3000, 4000 } }));
        EXPECT_EQ(Spans(TrackAt(deleted, 1)), (SpanList { { 1000, 2000 }, { 2000, 3000 } }));
        EXPECT_EQ(Spans(TrackAt(deleted, 2)), (SpanList { { 2500, 3500 } })) << "a protected track stays";
        EXPECT_EQ(deleted->length, 10000) << "with a protected track the length stays";

        ProjektInfo* extracted = NewShow(2);
        fill(extracted);
        ASSERT_EQ(ExtractRange(extracted), 1);
        // The start of the range becomes 0: of [1500, 2500) the part from 2000 on is left and
        // lands at [0, 500), and the inner object moves from 2600 to 600. Objects outside the
        // range disappear.
        EXPECT_EQ(Spans(FirstTrack(extracted)), (SpanList { { 0, 500 }, { 600, 1000 }, { 1500, 2000 } }));
        EXPECT_EQ(Spans(TrackAt(extracted, 1)), (SpanList { { 0, 2000 } }));
        EXPECT_EQ(extracted->length, 2000);
        EXPECT_EQ(extracted->markedRange.end, 2000);

        // A paste of 2000 frames at 2000 opens the gap.
        ProjektInfo* source = NewShow(1);
        AddObject(FirstTrack(source), Source(), 0, 2000);
        source->length = 2000;
        Mark(source, 0, 2000);
        ASSERT_EQ(CopyRange(source), 1);
        ProjektInfo* pasted = NewShow(2);
        fill(pasted);
        Mark(pasted, 2000, 2000);
        ASSERT_EQ(PasteRange(pasted, 1), 1);
        // The object over the paste position is split there: [1500, 2000) stays and the rest goes
        // to [4000, 4500). What began later moves by 2000, and the pasted object fills the gap.
        EXPECT_EQ(Spans(FirstTrack(pasted)),
            (SpanList { { 0, 1000 }, { 1500, 2000 }, { 2000, 4000 }, { 4000, 4500 }, { 4600, 5000 }, { 5500, 6500 },
                { 7000, 8000 } }));
        // The clipboard has one track, so nothing is pasted here, yet the gap is opened all the
        // same and both tracks stay in step.
        EXPECT_EQ(Spans(TrackAt(pasted, 1)), (SpanList { { 1000, 2000 }, { 4000, 7000 } }));
        EXPECT_EQ(pasted->length, 12000);
        EXPECT_EQ(pasted->markedRange.start, 2000);
        EXPECT_EQ(pasted->markedRange.end, 4000);
    }

    // Both slideshows use group 5. If the pasted object kept that id, it would join a group it has
    // nothing to do with.
    TEST_F(RangeCommandsTest, PastedGroupsGetIdsNoOpenSlideshowUses)
    {
        ProjektInfo* source = NewShow(1);
        PlayListEntry* a = AddObject(FirstTrack(source), Source(), 0, 1000);
        a->groupId = 5;
        source->length = 1000;
        Mark(source, 0, 1000);
        ASSERT_EQ(CopyRange(source), 1);
        ProjektInfo* target = NewShow(1);
        AddObject(FirstTrack(target), Source(), 5000, 6000)->groupId = 5;
        target->length = 8000;
        Mark(target, 0, 0);
        ASSERT_EQ(PasteRange(target, 1), 1);
        // Pasted at 0, the object comes first on the track. Its id must not be 0 either, since it
        // was grouped before and must stay so.
        PlayListEntry* pasted = FirstTrackEntry(FirstTrack(target));
        EXPECT_NE(pasted->groupId, 5);
        EXPECT_NE(pasted->groupId, 0);
    }

    // Starts one below the limit, so a single command reaches it. At the limit the command is
    // disabled, and a direct call also returns 0 and adds nothing.
    TEST_F(RangeCommandsTest, TracksAreAddedUpToEightAndPairedWhenMono)
    {
        ProjektInfo* seven = ShowInDocument(7);
        ASSERT_EQ(seven->trackCount, 7);
        CRud4Doc* doc = FindDocumentOf(seven);
        EXPECT_TRUE(QueryDocumentCommand(*doc, 33564).enabled);
        EXPECT_TRUE(DispatchDocumentCommand(*doc, 33564));
        EXPECT_EQ(seven->trackCount, 8);
        EXPECT_FALSE(QueryDocumentCommand(*doc, 33564).enabled) << "no ninth track";
        EXPECT_EQ(InsertTracks(seven, false, true, false, true, 1), 0);
        EXPECT_EQ(seven->trackCount, 8);

        ProjektInfo* four = NewShow(4);
        // Twelve more tracks are asked for and four fit. The request is cut down to those and
        // still counts as a success.
        EXPECT_EQ(InsertTracks(four, false, true, false, false, 12), 1);
        EXPECT_EQ(four->trackCount, 8);

        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.name = "Mono.RAP";
        info.kind = kProjektWave;
        info.tracks = 3;
        info.length = 100;
        info.sampleFlags = kSampleInMemory | kSampleMono;
        ProjektInfo* mono = CreateProjekt(&info, 0);
        ASSERT_NE(mono, nullptr);
        ASSERT_EQ(FirstTrack(mono)->channels, 1);
        NormalizeTrackLayout(mono);
        ASSERT_EQ(mono->trackCount, 4) << "three mono tracks get a fourth";
        // Mono tracks pair up as left and right, even indexes on the left. A third track alone
        // would have no right partner, hence the fourth.
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(TrackAt(mono, i)->sampleFlags & (kSampleLeft | kSampleRight), i % 2 ? kSampleRight : kSampleLeft);
        DeleteProjekt(mono);
    }

    TEST_F(RangeCommandsTest, RemovingTracksKeepsTheOthersObjects)
    {
        ProjektInfo* show = NewShow(4);
        // Each track gets its object at a different time, so the spans tell which of the old
        // tracks are left.
        for (int32_t i = 0; i < 4; ++i)
            AddObject(TrackAt(show, i), Source(), i * 1000, i * 1000 + 500);
        // Both bounds are included: tracks 1 and 2 go, and the old tracks 0 and 3 remain.
        show->markedRange.firstTrack = 1;
        show->markedRange.lastTrack = 2;
        ASSERT_EQ(RemoveTracks(show, true, false, true), 1);
        ASSERT_EQ(show->trackCount, 2);
        EXPECT_EQ(Spans(TrackAt(show, 0)), (std::vector<std::pair<int32_t, int32_t>> { { 0, 500 } }));
        EXPECT_EQ(Spans(TrackAt(show, 1)), (std::vector<std::pair<int32_t, int32_t>> { { 3000, 3500 } }));
        // The old track 3 must also carry its new number, not just stand at the new place.
        EXPECT_EQ(TrackAt(show, 1)->trackNumber, 1);

        // A time range from every track closes the gap and shortens the
        // slideshow; from only some tracks it leaves the length.
        show->length = 5000;
        // Clears the track bounds left from the removal above. With the last track set to 1 the
        // range then takes in both remaining tracks.
        show->markedRange = {};
        show->markedRange.start = 0;
        show->markedRange.end = 1000;
        show->markedRange.lastTrack = 1;
        ASSERT_EQ(RemoveTracks(show, false, true, false), 1);
        // The 1000 removed from both tracks shorten the slideshow from 5000 to 4000, and the
        // object at 3000 moves to 2000.
        EXPECT_EQ(show->length, 4000);
        EXPECT_EQ(Spans(TrackAt(show, 1)), (std::vector<std::pair<int32_t, int32_t>> { { 2000, 2500 } }));
    }

    // The three objects begin with no group, group 3 and group 4. Grouping must therefore remember
    // each object's former id, or ungrouping could not give it back.
    TEST_F(RangeCommandsTest, GroupingGivesOneNewIdAndUngroupingRestoresTheOldOnes)
    {
        ProjektInfo* show = NewShow(2);
        PlayListEntry* a = AddObject(FirstTrack(show), Source(), 0, 1000, 0, kEntrySelected);
        PlayListEntry* b = AddObject(FirstTrack(show), Source(), 1000, 2000, 0, kEntrySelected);
        PlayListEntry* c = AddObject(TrackAt(show, 1), Source(), 0, 1000, 0, kEntrySelected);
        b->groupId = 3;
        c->groupId = 4;
        GroupSelectedObjects(show);
        EXPECT_NE(a->groupId, 0);
        EXPECT_NE(a->groupId, 3);
        // The new id must be none of the old ones; otherwise the selection would merge with
        // objects that still carry it.
        EXPECT_NE(a->groupId, 4);
        EXPECT_EQ(b->groupId, a->groupId);
        EXPECT_EQ(c->groupId, a->groupId);
        UngroupSelectedObjects(show);
        EXPECT_EQ(a->groupId, 0);
        EXPECT_EQ(b->groupId, 3);
        EXPECT_EQ(c->groupId, 4);
        // Ungrouping also takes the selection away, so a following command does not act on these
        // objects by accident.
        EXPECT_FALSE(a->flags & kEntrySelected);
    }

} // namespace
} // namespace vistrel
