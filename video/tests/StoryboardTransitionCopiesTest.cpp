// The storyboard's slide cuts and moves with the real transitions: the
// transition of the slide before a cut slide joins it to the one after, and
// a moved slide takes its own transition along.

#include "editing/PlaceSources.h"
#include "editing/StoryboardMoves.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/core/EngineState.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/wave/MediaOpen.h"
#include "imaging/ImagingServices.h"
#include "platform/testing/TestMain.h"
#include "video/FrameRenderer.h"
#include "video/transitions/TransitionInfo.h"
#include "video/tests/SampleTimes.h"

#include <gtest/gtest.h>

#include <vector>

namespace vistrel {
namespace {

    // At 44100 Hz and 25 frames per second one frame is 1764 samples.
    using vistrel::testing::kFrame;

    // Builds slides from small generated pictures on a slideshow with the real video services
    // registered, so that cutting and pasting run the actual transition code.
    class StoryboardTransitionCopies : public testing::SlideshowPlacingTest {
    protected:
        void SetUp() override
        {
            SlideshowPlacingTest::SetUp();
            RegisterImagingServices();
            RegisterVideoServices();
            show = NewShow(2);
        }
        void TearDown() override
        {
            // The storyboard clipboard and the registered service live outside the fixture. Both
            // are cleared here, before the base tears down, so that a slide copied in one test
            // cannot be pasted in the next.
            FreeStoryboardRecords(StoryboardClipboard(), true);
            RegisterStoryboardTransitionService(nullptr);
            SlideshowPlacingTest::TearDown();
        }

        // Makes a one-colour PNG, loads it and places it at `start`, then sets its length by hand.
        // Times are in samples. A slide that starts before the previous one ends gives the overlap
        // that the tests treat as a crossfade.
        PlayListEntry* Picture(int32_t start, int32_t end)
        {
            // The counter gives each slide a file of its own within the test.
            std::string const path = (dir / ("p" + std::to_string(count++) + ".png")).string();
            EXPECT_EQ(testing::RunProgram({ "convert", "-size", "16x16", "xc:red", "PNG24:" + path }), 0);
            ProjektInfo* source = LoadMediaFile(path, show, false, 0);
            EXPECT_NE(source, nullptr);
            PlayListEntry* object = InsertProjektAt(source, path.c_str(), 0, start, show, 0, 0, 0);
            EXPECT_NE(object, nullptr);
            object->end = object->displayEnd = end;
            // The source range has to stay as long as the object: a slide from frame 8 to frame 20
            // plays 12 frames, or 21168 samples, of its source.
            object->sourceEnd = object->sourceStart + end - start;
            return object;
        }

        // Walks the first track from its head, so the result is in track order and holds the
        // objects themselves, not copies.
        std::vector<PlayListEntry*> Slides()
        {
            std::vector<PlayListEntry*> out;
            for (PlayListEntry* e = FirstTrackEntry(TrackAt(show, 0)); e; e = NextEntry(e))
                out.push_back(e);
            return out;
        }

        ProjektInfo* show = nullptr;
        int count = 0;
    };

    TEST_F(StoryboardTransitionCopies, CuttingAMiddleSlideJoinsItsNeighboursWithThePreviousCrossfade)
    {
        PlayListEntry* a = Picture(0, 10 * kFrame);
        PlayListEntry* b = Picture(8 * kFrame, 20 * kFrame); // a crossfade of two frames into b
        PlayListEntry* c = Picture(20 * kFrame, 30 * kFrame); // a cut into c
        // Read before the cut, which moves c: the slide may change its place but not its length.
        const int32_t cLength = c->end - c->start;
        // The cut takes the slide that carries the selection flag.
        b->flags |= kEntrySelected;
        CutStoryboardObject(show);
        // Compares pointers: a and c must be the same objects as before. b is not used after this
        // point, since the cut took it off the track.
        ASSERT_EQ(Slides(), (std::vector<PlayListEntry*> { a, c }));
        CTransitionInfo joined;
        ASSERT_TRUE(joined.ReadFromObject(a));
        EXPECT_EQ(joined.kind, kTransitionCrossfade);
        EXPECT_EQ(joined.overlap, 2 * kFrame);
        // a still ends at frame 10 and the joined crossfade takes two frames, so c moves from
        // frame 20 to frame 8, which is sample 14112.
        EXPECT_EQ(c->start, 8 * kFrame);
        EXPECT_EQ(c->end - c->start, cLength);
    }

    TEST_F(StoryboardTransitionCopies, APastedSlideBringsItsOwnTransition)
    {
        PlayListEntry* a = Picture(0, 10 * kFrame);
        PlayListEntry* b = Picture(8 * kFrame, 20 * kFrame);
        a->flags |= kEntrySelected;
        CopyStoryboardObject(show);
        // The selection is taken away before pasting; with no slide selected the copy is expected
        // behind the last one.
        a->flags &= ~kEntrySelected;
        PasteStoryboardObjects(show);
        const std::vector<PlayListEntry*> now = Slides();
        ASSERT_EQ(now.size(), 3u);
        EXPECT_EQ(now[1], b);
        CTransitionInfo between;
        // a's crossfade leads into b and is copied with a; the join between b and the copy belongs
        // to b, which had no slide after it.
        ASSERT_TRUE(between.ReadFromObject(b));
        EXPECT_EQ(between.kind, kTransitionCut) << "b led out into nothing";
        // A cut has no overlap, so the copy starts exactly where b ends, at frame 20.
        EXPECT_EQ(now[2]->start, b->end);
    }

} // namespace
} // namespace vistrel
