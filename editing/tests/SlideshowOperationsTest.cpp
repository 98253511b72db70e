// "Split slideshow" (Alt+T) and "Insert audio files" through the
// document's commands: split slideshows are numbered "_01", "_02", a
// number comes free again when its slideshow closes; a sound shorter than
// the pictures loops on to the end of the last picture and fades out.

#include "editing/SlideshowOperations.h"

#include "editing/ArrangementQueries.h"
#include "editing/DocumentWindowService.h"
#include "editing/DropFiles.h"
#include "editing/PlaceSources.h"
#include "editing/PositionCommands.h"
#include "editing/Rud4Doc.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/core/EngineState.h"
#include "engine/core/Paths.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/samples/SampleInfo.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    constexpr uint32_t kSplitSlideshow = 33808;
    constexpr uint32_t kInsertAudioFiles = 33818;

    // Slideshows come from two places here: NewShow in the base class lists them in `slideshows`,
    // while OpenShow and the split command leave theirs out of that list. TearDown has to clear
    // both groups before the engine stops.
    class SlideshowOperationsTest : public testing::SlideshowPlacingTest {
    protected:
        void SetUp() override
        {
            SlideshowPlacingTest::SetUp();
            // The base set-up has already copied the settings, so its TearDown puts these undo
            // values back as well.
            Settings().UndoOptions = 1;
            Settings().UndoDepth = 10;
            RegisterDocumentWindowService(&windows);
        }
        // Takes things down in order: the window service, the listed slideshows, those still open
        // in the engine, and last the base class, which ends the engine that all of them need.
        void TearDown() override
        {
            RegisterDocumentWindowService(nullptr);
            CurrentProjekt = nullptr;
            // The slideshows made without a window go first.
            for (ProjektInfo* p : slideshows)
                DeleteProjekt(p);
            // The base TearDown deletes whatever this list still holds, so leaving the pointers in
            // it would free each slideshow twice.
            slideshows.clear();
            // Splits and insertions change a slideshow; with the counters at zero, those left open
            // are closed as unchanged ones.
            for (ListNode* n = FirstNode(&Engine()->slideshows); n; n = NextNode(n))
                AsProjekt(n)->changeCounter = 0;
            EXPECT_TRUE(CloseAllProjekts());
            SlideshowPlacingTest::TearDown();
        }

        // The result is not entered in `slideshows`; CloseAllProjekts in TearDown closes it. The
        // cases that use Run take this one, as Run needs a document for its slideshow.
        ProjektInfo* OpenShow()
        {
            ProjektInfo* project = NewSlideshow(0);
            EXPECT_NE(project, nullptr);
            return project;
        }

        // A "picture" of `seconds` on track 0: an object made straight from a
        // sound's source (the picture decoder is not part of these tests).
        PlayListEntry* PlacePicture(ProjektInfo* show, double seconds) { return PlaceAt(show, 0, 0, seconds); }

        // An object of a sound of `seconds` exactly at `position` of `track`.
        PlayListEntry* PlaceAt(ProjektInfo* show, int32_t track, int32_t position, double seconds)
        {
            // Place serves here to make the sound's source project: it writes the file and inserts
            // it on track 1, and the object it leaves there is only a means to reach that source.
            PlayListEntry* sound = Place(show, 1, 0, seconds);
            // InsertSourceObject gets no source argument, so the active source has to be set
            // first, and read from the object before that object is removed.
            Engine()->activeSourceProjekt = sound->sourceProjekt;
            RemoveObjectFromTrack(FindTrackOfEntryIn(show, sound), sound);
            PlayListEntry* e = InsertSourceObject(show, position, track, 0xffffff, 0, 0, nullptr, nullptr, 0);
            EXPECT_NE(e, nullptr);
            return e;
        }

        PlayListEntry* Place(ProjektInfo* show, int32_t track, int32_t position, double seconds)
        {
            const std::string wav = testing::SoxSine(dir, "s" + std::to_string(serial++) + ".wav", 44100, 1, seconds);
            PlayListEntry* e = InsertFileAtPosition(wav, wav.c_str(), track, position, show, kInsertAll, true, 0, 1);
            EXPECT_NE(e, nullptr);
            return e;
        }

        static void Run(ProjektInfo* show, uint32_t id)
        {
            CRud4Doc* doc = FindDocumentOf(show);
            ASSERT_NE(doc, nullptr);
            EXPECT_TRUE(doc->OnCmdMsg(id, 0)) << id;
        }

        static std::vector<ProjektInfo*> Slideshows()
        {
            std::vector<ProjektInfo*> out;
            for (ListNode* n = FirstNode(&Engine()->slideshows); n; n = NextNode(n))
                out.push_back(AsProjekt(n));
            return out;
        }

        // The slideshow that "Split slideshow" on `show` opened.
        ProjektInfo* Split(ProjektInfo* show)
        {
            // The new slideshow is the one in the engine's list that this snapshot, taken before
            // the command, lacks; with no new one the result is null.
            const std::vector<ProjektInfo*> before = Slideshows();
            SlideshowOperationCommand(show, kSplitSlideshow);
            for (ProjektInfo* p : Slideshows())
                if (std::find(before.begin(), before.end(), p) == before.end())
                    return p;
            return nullptr;
        }

        DocumentWindowService windows;
        ui::ScriptedRequesters requesters;
        int serial = 0;
    };

    TEST_F(SlideshowOperationsTest, SplitSlideshowsAreNumberedAndANumberComesFreeWhenItsSlideshowCloses)
    {
        // A slideshow on the timeline: a second, then another from 2 s on.
        ProjektInfo* show = NewShow(4);
        PlaceAt(show, 1, 0, 1.0);
        // The two objects cover 0 to 44100 and 88200 to 132300, and the start marker set below at
        // 66150 falls in the gap, so the split moves a whole object and cuts none.
        PlayListEntry* tail = PlaceAt(show, 1, 88200, 1.0);
        ASSERT_EQ(tail->start, 88200);
        int32_t const tailLength = tail->end - tail->start;
        SetRangeAndMarkers(show, 66150, 70000);
        std::string const base = SplitPath(show->originFileName).name;

        ProjektInfo* first = Split(show);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(std::string(first->name), base + "_01.DSQ");
        EXPECT_EQ(SplitNumberOf(first), 1);
        // The tail from the start marker on moved into it, starting at 0.
        EXPECT_EQ(GetArrangementEnd(show), 44100);
        PlayListEntry* moved = GetLastEntryOfTrack(first, 1);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved->start, 88200 - 66150);
        EXPECT_EQ(moved->end - moved->start, tailLength);

        // Nothing of the slideshow lies past 66150 any more, yet this split still opens a
        // slideshow and takes the next number.
        ProjektInfo* second = Split(show);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(std::string(second->name), base + "_02.DSQ");

        first->changeCounter = 0;
        CloseProjekt(first);
        const std::vector<ProjektInfo*> open = Slideshows();
        // `first` is only compared as an address here; it must not be read after CloseProjekt.
        ASSERT_EQ(std::count(open.begin(), open.end(), first), 0) << "the first split closed";
        // Number 2 is still taken, so getting "_01" shows that the lowest free number is chosen,
        // not one above the highest.
        ProjektInfo* third = Split(show);
        ASSERT_NE(third, nullptr);
        EXPECT_EQ(std::string(third->name), base + "_01.DSQ");
        EXPECT_EQ(SplitNumberOf(show), 0) << "the slideshow split from has no number";
    }

    TEST_F(SlideshowOperationsTest, AShortSoundLoopsToTheLastPictureAndFadesOut)
    {
        ProjektInfo* show = OpenShow();
        ASSERT_GE(show->trackCount, 5);
        // The "pictures": three seconds on track 0.
        PlayListEntry* last = PlacePicture(show, 3.0);
        ASSERT_EQ(GetLastEntryOfTrack(show, 0), last);
        std::string const sound = testing::SoxSine(dir, "loop.wav", 44100, 1, 1.0);
        std::string const video = (dir / "clip.avi").string();
        ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -t 1 '" + video
                                  + "' -nostdin")
                                  .c_str()),
            0);
        // The video stands first in the answer, so passing over it must not end the handling of
        // the sound behind it.
        requesters.QueueFileDialogAnswer({ true, { video, sound }, 0 });
        int32_t const undo = show->undoCount;
        Run(show, kInsertAudioFiles);
        EXPECT_EQ(requesters.PendingAnswers(), 0u);
        PlayListEntry* s = GetLastEntryOfTrack(show, 4);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(TrackAt(show, 4)->entryCount, 1) << "the video is passed over";
        EXPECT_EQ(s->start, 0);
        // Three seconds of picture are 132300 samples, which the one-second loop of 44100 fills
        // exactly three times.
        EXPECT_EQ(s->end, last->end) << "the sound plays on to the end of the last picture";
        EXPECT_NE(s->flags & kEntryLoop, 0u);
        EXPECT_EQ(s->unstretchedLoopEnd - s->unstretchedLoopStart, 44100);
        EXPECT_EQ(s->fadeOut, 44100) << "its last second fades out";
        EXPECT_GT(show->undoCount, undo);
    }

    TEST_F(SlideshowOperationsTest, ALongSoundIsCutAtTheLastPictureAndTheRestIsNotInserted)
    {
        ProjektInfo* show = OpenShow();
        PlayListEntry* last = PlacePicture(show, 1.0);
        std::vector<std::string> files;
        for (int i = 0; i < 3; ++i)
            files.push_back(testing::SoxSine(dir, "long" + std::to_string(i) + ".wav", 44100, 1, 2.0));
        requesters.QueueFileDialogAnswer({ true, files, 0 });
        Run(show, kInsertAudioFiles);
        // Each sound is 88200 samples against a picture of 44100, so the first one fills the track
        // and the other two have no room.
        ASSERT_EQ(TrackAt(show, 4)->entryCount, 1) << "the first file already reaches past the picture";
        PlayListEntry* s = GetLastEntryOfTrack(show, 4);
        EXPECT_EQ(s->end, last->end);
        EXPECT_EQ(s->sourceEnd - s->sourceStart, last->end - s->start);
        EXPECT_EQ(s->flags & kEntryLoop, 0u);
        // The object is one second long, so the fade covers the whole of it.
        EXPECT_EQ(s->fadeOut, 44100);
    }

} // namespace
} // namespace vistrel
