// Whole slides of the storyboard taken out, put back, cut, copied, pasted
// and joined: a slideshow of sound slides made from sox files, edited
// through the commands, and saved before and after to show what an undo
// gives back.

#include "engine/testing/FrozenClock.h"
#include "editing/StoryboardMoves.h"

#include "editing/DropFiles.h"
#include "editing/ObjectCopies.h"
#include "editing/PlaceSources.h"
#include "editing/RangesTrackViews.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/core/EngineState.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    // Show fills `row` with the track that received the slides, and Slides and Starts read that
    // track. A test that wants to look at another track sets `row` itself.
    class StoryboardMovesTest : public testing::SlideshowPlacingTest {
    protected:
        void TearDown() override
        {
            // The clipboard belongs to the engine state and not to one slideshow, so records left
            // by a cut would still be counted in the next test. The delete test expects a count of
            // 0 and depends on this.
            FreeStoryboardRecords(StoryboardClipboard(), true);
            SlideshowPlacingTest::TearDown();
        }

        // A slideshow of `seconds.size()` sound slides on its first track,
        // one after another, with the state after placing as its first undo
        // copy.
        ProjektInfo* Show(const std::vector<double>& seconds)
        {
            ProjektInfo* show = NewShow(3);
            // The views a window would give it: a slide's place is snapped in
            // the view it is dropped into.
            for (int32_t t = 0; t < show->trackCount; ++t)
                for (int32_t v = 0; v < kProjektViewCount; ++v) {
                    // The right edge at sample 441000 is ten seconds at 44100 Hz, more than the
                    // six seconds of the longest show built here.
                    TrackAt(show, t)->views[v][kViewWidth] = 1000;
                    TrackAt(show, t)->views[v][kViewRightSample] = 441000;
                }
            // Each slide is placed at the end of the one before it. If placing fails, the position
            // stays where it was and the failed check reports it.
            int32_t at = 0;
            for (size_t i = 0; i < seconds.size(); ++i) {
                const std::string file = testing::SoxSine(dir, "Slide" + std::to_string(i) + ".wav", 44100, 1, seconds[i]);
                PlayListEntry* e = InsertFileAtPosition(file, file.c_str(), 0, at, show, kInsertAll, true, 0, 1);
                EXPECT_NE(e, nullptr);
                at = e ? e->end : at;
            }
            // Sounds go to a sound track: that track is the row of slides here.
            for (row = 0; row < show->trackCount && TrackAt(show, row)->entryCount == 0; ++row) { }
            // The search ends with `row` equal to the track count when no track holds an entry,
            // and Slides would then ask for a track that does not exist.
            EXPECT_LT(row, show->trackCount);
            CreateUndoProjekt(show);
            return show;
        }

        // The pointers are those of the live entries, not copies. A vector taken before an edit
        // can therefore be compared with one taken afterwards to tell whether a slide was moved or
        // replaced.
        std::vector<PlayListEntry*> Slides(ProjektInfo* show)
        {
            std::vector<PlayListEntry*> out;
            for (PlayListEntry* e = FirstTrackEntry(TrackAt(show, row)); e; e = NextEntry(e))
                out.push_back(e);
            return out;
        }

        std::vector<int32_t> Starts(ProjektInfo* show)
        {
            std::vector<int32_t> out;
            for (PlayListEntry* e : Slides(show))
                out.push_back(e->start);
            return out;
        }

        static void Select(PlayListEntry* e) { e->flags |= kEntrySelected; }

        int32_t row = 0;

        // Two saves are compared byte for byte, so the clock stands still while the file is
        // written and a time stored in it cannot make equal slideshows differ. Each call needs its
        // own file name if the earlier file is to be kept.
        std::string Saved(ProjektInfo* show, const std::string& name)
        {
            const std::string path = (dir / name).string();
            vistrel::testing::FrozenClock clock;
            EXPECT_EQ(SaveProjektFile(show, path, 1, 0), 1);
            std::ifstream in(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }
    };

    TEST_F(StoryboardMovesTest, CuttingTheFirstSlideMovesTheRestToStartAtZero)
    {
        ProjektInfo* show = Show({ 1, 2, 3 });
        std::vector<PlayListEntry*> slides = Slides(show);
        ASSERT_EQ(slides.size(), 3u);
        // The length is taken before the cut, because the cut moves the slide. Afterwards the old
        // second slide starts at 0 and the old third one at exactly this length.
        const int32_t second = slides[1]->end - slides[1]->start;
        // The slide that becomes the first has no neighbour in front to fade from, so the cut is
        // expected to clear this flag.
        slides[1]->flags |= kEntryAutoCrossfade;
        Select(slides[0]);
        CutStoryboardObject(show);
        const std::vector<int32_t> starts = Starts(show);
        ASSERT_EQ(starts.size(), 2u);
        EXPECT_EQ(starts[0], 0);
        EXPECT_EQ(starts[1], second);
        EXPECT_EQ(Slides(show)[0]->flags & kEntryAutoCrossfade, 0u);
        EXPECT_EQ(Engine()->storyboardClipboardCount, 1);
        EXPECT_TRUE(CanPasteStoryboard());
    }

    TEST_F(StoryboardMovesTest, CuttingAMiddleSlideJoinsItsNeighbours)
    {
        ProjektInfo* show = Show({ 1, 2, 3 });
        std::vector<PlayListEntry*> slides = Slides(show);
        const int32_t firstEnd = slides[0]->end;
        Select(slides[1]);
        CutStoryboardObject(show);
        const std::vector<PlayListEntry*> left = Slides(show);
        ASSERT_EQ(left.size(), 2u);
        // Comparing pointers shows that the neighbours are the same entries as before. The third
        // one has only moved forward to close the gap.
        EXPECT_EQ(left[0], slides[0]);
        EXPECT_EQ(left[1], slides[2]);
        EXPECT_EQ(left[1]->start, firstEnd);
    }

    TEST_F(StoryboardMovesTest, TwoPastesGiveIndependentGroupsAndLinks)
    {
        ProjektInfo* show = Show({ 1, 2 });
        std::vector<PlayListEntry*> slides = Slides(show);
        Select(slides[0]);
        CopyStoryboardObject(show);
        EXPECT_EQ(Slides(show).size(), 2u) << "a copy changes nothing";
        // With the slide still selected, the pastes would go in front of it, as the next test
        // shows, and not to the first track.
        slides[0]->flags &= ~kEntrySelected;
        // Without a selection the copies go to the end of the first track.
        PasteStoryboardObjects(show);
        PasteStoryboardObjects(show);
        // The track with the sound slides still holds two, because the copies went to track 0.
        // Setting `row` to 0 makes Slides read the pasted ones.
        EXPECT_EQ(Slides(show).size(), 2u);
        row = 0;
        const std::vector<PlayListEntry*> now = Slides(show);
        ASSERT_EQ(now.size(), 2u);
        PlayListEntry* a = now[0];
        PlayListEntry* b = now[1];
        EXPECT_NE(a->linkId, b->linkId);
        EXPECT_NE(a->linkId, slides[0]->linkId);
        // A group id of 0 means that the slide has no group. The copies could then share that 0,
        // so only a real group is checked for new ids.
        if (slides[0]->groupId != 0) {
            EXPECT_NE(a->groupId, b->groupId);
            EXPECT_NE(a->groupId, slides[0]->groupId);
        }
        // The second paste lies behind the first.
        EXPECT_EQ(a->start, 0);
        EXPECT_EQ(b->start, a->end);
        EXPECT_EQ(b->end - b->start, slides[0]->end - slides[0]->start);
    }

    TEST_F(StoryboardMovesTest, PasteWithASelectionGoesInFrontOfIt)
    {
        ProjektInfo* show = Show({ 1, 2, 3 });
        std::vector<PlayListEntry*> slides = Slides(show);
        // The 3 second slide is cut and pasted in front of the 2 second one, so lengths of 1, 2, 3
        // become 1, 3, 2. The pasted slide is recognised by its length, the two others by their
        // pointers.
        Select(slides[2]);
        CutStoryboardObject(show);
        Select(slides[1]);
        PasteStoryboardObjects(show);
        const std::vector<PlayListEntry*> now = Slides(show);
        ASSERT_EQ(now.size(), 3u);
        EXPECT_EQ(now[0], slides[0]);
        EXPECT_EQ(now[1]->end - now[1]->start, slides[2]->end - slides[2]->start);
        EXPECT_EQ(now[2], slides[1]);
        EXPECT_EQ(now[1]->start, now[0]->end);
        EXPECT_EQ(now[2]->start, now[1]->end);
    }

    TEST_F(StoryboardMovesTest, MovingASlideByRecordsPutsItAtTheIndex)
    {
        ProjektInfo* show = Show({ 1, 2, 3 });
        std::vector<PlayListEntry*> slides = Slides(show);
        ListHeader list;
        int32_t count = 0;
        NewList(&list, &count);
        // The record list only points to the header and the count, so both locals must live as
        // long as the records are used.
        const StoryboardRecordList records { &list, &count };
        // A move has a fixed order: record the slide, take the recorded slides out, insert them at
        // an index, then free the records. Nothing may be taken out if recording failed, hence the
        // assert.
        ASSERT_TRUE(AddStoryboardMoveRecord(records, slides[0], TrackAt(show, row), show, false));
        TakeOutStoryboardRecords(records);
        // The index counts the slides left after taking out. Two remain here, at 0 and 1, so index
        // 2 puts the slide at the end.
        InsertStoryboardRecords(records, show, row, 2, false);
        // The slide is back in the show and is read below, so it must outlive its record. That is
        // why false is passed here, where TearDown passes true for the clipboard.
        FreeStoryboardRecords(records, false);
        const std::vector<PlayListEntry*> now = Slides(show);
        ASSERT_EQ(now.size(), 3u);
        EXPECT_EQ(now[0], slides[1]);
        EXPECT_EQ(now[1], slides[2]);
        EXPECT_EQ(now[2], slides[0]);
        EXPECT_EQ(now[0]->start, 0);
        EXPECT_EQ(now[1]->start, now[0]->end);
        EXPECT_EQ(now[2]->start, now[1]->end);
    }

    TEST_F(StoryboardMovesTest, DeleteSelectsTheNextSlide)
    {
        ProjektInfo* show = Show({ 1, 2, 3 });
        std::vector<PlayListEntry*> slides = Slides(show);
        Select(slides[1]);
        DeleteSelectedObject(show);
        const std::vector<PlayListEntry*> now = Slides(show);
        ASSERT_EQ(now.size(), 2u);
        // The deleted slide was at index 1, and the one that moved into its place is now selected.
        // Unlike a cut, a delete leaves nothing on the clipboard.
        EXPECT_TRUE(now[1]->flags & kEntrySelected);
        EXPECT_EQ(Engine()->storyboardClipboardCount, 0);
    }

    TEST_F(StoryboardMovesTest, JoinTakesOverOnlyAnExactContinuation)
    {
        ProjektInfo* show = Show({ 2 });
        PlayListEntry* whole = Slides(show)[0];
        // Split by hand into two halves that continue each other.
        PlayListEntry* second = DuplicatePlayListEntry(whole);
        ASSERT_NE(second, nullptr);
        SampleInfo* track = TrackAt(show, row);
        InsertNode(&track->playList, &second->node, &whole->node, &track->entryCount);
        // The half is worked out before the end of the first part is changed below. Two seconds at
        // 44100 Hz are 88200 samples, so each part gets 44100.
        const int32_t half = (whole->end - whole->start) / 2;
        // The place on the track and the place in the sound move by the same amount. The second
        // part then starts where the first one ends in both, which is what joining asks for.
        second->start = whole->start + half;
        second->sourceStart = whole->sourceStart + half;
        whole->end = whole->displayEnd = second->start;
        whole->sourceEnd = second->sourceStart;
        Select(whole);
        EXPECT_TRUE(CanJoinWithNext(show));
        // A single sample missing between the parts in the sound is enough to refuse the join,
        // even though they still touch on the track.
        second->sourceStart += 1;
        EXPECT_FALSE(CanJoinWithNext(show));
        second->sourceStart -= 1;
        // Kept in a local because the second entry is gone from the track after the join, and the
        // first one must reach up to its end.
        const int32_t end = second->end;
        JoinWithNextObject(show);
        ASSERT_EQ(Slides(show).size(), 1u);
        EXPECT_EQ(whole->end, end);
    }

    // Each kind of edit, undone, gives back the slideshow as it was saved.
    TEST_F(StoryboardMovesTest, UndoGivesBackTheSavedSlideshow)
    {
        const std::vector<std::pair<const char*, void (*)(ProjektInfo*)>> edits = {
            { "cut", CutStoryboardObject },
            { "delete", DeleteSelectedObject },
            { "paste", PasteStoryboardObjects },
        };
        for (const auto& [name, edit] : edits) {
            SCOPED_TRACE(name);
            // Every edit gets a slideshow of its own, so one undo has to lead back to the state
            // that was saved first.
            ProjektInfo* show = Show({ 1, 2, 3 });
            const std::string before = Saved(show, std::string(name) + "-before.dsq");
            Select(Slides(show)[1]);
            // A paste needs something on the clipboard. The copy is made before the change counter
            // is read, so that the counter measures the paste alone.
            if (std::string(name) == "paste")
                CopyStoryboardObject(show);
            const int32_t changes = show->changeCounter;
            edit(show);
            EXPECT_GT(show->changeCounter, changes);
            // The files are compared inside EXPECT_TRUE, because EXPECT_NE and EXPECT_EQ would
            // print both whole binary files on a failure.
            EXPECT_TRUE(Saved(show, std::string(name) + "-edited.dsq") != before);
            ASSERT_EQ(UndoProjekt(show), 0);
            EXPECT_TRUE(Saved(show, std::string(name) + "-after.dsq") == before);
        }
    }

} // namespace
} // namespace vistrel
