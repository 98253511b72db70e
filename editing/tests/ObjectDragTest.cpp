/*
 * Runs drag steps on a small three-track project and checks where objects end up. Add turns a
 * short description into a real entry on a track, and the main test feeds a table of such
 * descriptions through capture, begin, apply and end, in that order. Drag state, mouse mode and
 * settings flags are shared by the whole program, so they are set before each case. The distance
 * is handed over by reference, and the tests read back how far the step was allowed to go.
 * Separate tests cover the sort order, the volume drag and the crossfade.
 */
#include "editing/ObjectDrag.h"

#include "editing/EditingServices.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vistrel {
namespace {

    // One object of a table row: where it lies, what it plays and whether it
    // is selected, locked or grabbed.
    struct ObjectSpec {
        // Counted from 0; SetUp creates three tracks, so 2 is the highest.
        int track;
        int32_t start, end;
        int32_t sourceStart = 0;
        // Add multiplies the source range by this to get the unstretched range.
        double speed = 1.0;
        bool audio = true;
        bool selected = true;
        bool locked = false;
        int32_t fadeIn = 0, fadeOut = 0;
    };

    // What the object looks like after the step.
    struct Expect {
        // Matched by index with the objects of the case, not by position on the track.
        int track;
        int32_t start, end;
        double speed = 1.0;
    };

    // One row of the table. `after` may not be longer than `objects`, as both are read with the
    // same index.
    struct DragCase {
        std::string name;
        DragEdit edit;
        int32_t mouseMode;
        // Replaces the whole flags word of the settings. With kLockMove a locked object stays at
        // 5000 while the grabbed one moves by 300; with kLockTrims a locked object is still
        // trimmed along with the grabbed one.
        int32_t lockWord;
        std::vector<ObjectSpec> objects; // the first one is grabbed
        // The distance asked for, which may lie far beyond a limit; the one expected back is
        // boundedDistance.
        int32_t distance, trackDelta;
        int32_t boundedDistance;
        std::vector<Expect> after;
    };

    class ObjectDragTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_EQ(InitEngine(), 1);
            RegisterEditingServices();
            NewProjektInfo info;
            InitNewProjektInfo(&info);
            info.name = "Drag.DSQ";
            info.tracks = 3;
            project = CreateProjekt(&info, 0);
            ASSERT_NE(project, nullptr);
            project->timeFormat = 2; // milliseconds: no frame grid
            audioSource.sampleFlags = kSampleInMemory;
            audioSource.channels = 2;
            // Two channels of 100000 frames each. An object that ends at 90000 can therefore be
            // lengthened by 10000 and no more, even when 50000 is asked for.
            audioSource.length = 2 * 100000;
            pictureSource.sampleFlags = kSamplePicture;
            pictureSource.channels = 1;
            // Much shorter than the picture objects of the table, which shows that a picture's
            // length does not bound its object.
            pictureSource.length = 10;
            // The table overwrites these flags, so TearDown needs the value from before.
            savedFlags = Settings().Flags;
            DragState() = ObjectDragState {};
        }
        void TearDown() override
        {
            Settings().Flags = savedFlags;
            // The shared drag state is emptied before the project and its objects are deleted.
            DragState() = ObjectDragState {};
            // The project has to go while the engine is still running, and while the two sources,
            // which are members here, still exist.
            DeleteProjekt(project);
            ExitEngine();
        }

        // Creates an entry and links it into its track, where it is freed with the track's list.
        // The track number must exist in the project.
        PlayListEntry* Add(const ObjectSpec& spec)
        {
            PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__, false);
            e->start = spec.start;
            e->end = spec.end;
            e->sourceStart = spec.sourceStart;
            // The source range is as long as the object on the track: 1000 to 3000 with source
            // start 200 gives 200 to 2200.
            e->sourceEnd = spec.sourceStart + spec.end - spec.start;
            SetEntrySpeed(e, spec.speed);
            // The same range before stretching. At speed 1.5 an object from 0 to 1000 takes 1500
            // of the unstretched source.
            e->unstretchedSourceStart = int32_t(spec.sourceStart * spec.speed);
            e->unstretchedSourceEnd = int32_t(e->sourceEnd * spec.speed);
            e->sourceTrack = spec.audio ? &audioSource : &pictureSource;
            LockSample(e->sourceTrack); // the object holds its source, as placing one does
            e->fadeIn = spec.fadeIn;
            e->fadeOut = spec.fadeOut;
            // Assigns the whole word, so an object carries no flags but these two.
            e->flags = (spec.selected ? kEntrySelected : 0u) | (spec.locked ? kEntryLocked : 0u);
            // Must come after the start is set, because the start decides the place in the list.
            InsertObjectSorted(e, TrackAt(project, spec.track), false);
            return e;
        }

        ProjektInfo* project = nullptr;
        SampleInfo audioSource {};
        SampleInfo pictureSource {};
        int32_t savedFlags = 0;
    };

    // Three entries start at 100. The last argument decides whether a new one goes behind the
    // others or in front of them.
    TEST_F(ObjectDragTest, InsertSortedPutsEqualStartsAfterOrBefore)
    {
        SampleInfo* track = TrackAt(project, 0);
        PlayListEntry* a = Add({ 0, 100, 200 });
        PlayListEntry* b = Add({ 0, 100, 300 }); // after a: equal starts keep their order
        PlayListEntry* c = CreatePlayListEntry(__FILE__, __LINE__, false);
        c->start = 100;
        InsertObjectSorted(c, track, true); // in front of all equal starts
        PlayListEntry* d = CreatePlayListEntry(__FILE__, __LINE__, false);
        // Added last but starts earliest, so it must still end up at the head of the list.
        d->start = 50;
        InsertObjectSorted(d, track, false);
        std::vector<PlayListEntry*> order;
        for (ListNode* n = FirstNode(&track->playList); n; n = NextNode(n))
            order.push_back(AsEntry(n));
        // d starts at 50; c was put in front of its equals; a and b keep the order in which they
        // were added.
        EXPECT_EQ(order, (std::vector<PlayListEntry*> { d, c, a, b }));
        EXPECT_EQ(track->entryCount, 4);
    }

    // Plays one drag step per row and compares bounded distance, track, start, end and speed. The
    // rows cover the limits: time 0, the ends of the source, fades, locks and the speed range.
    TEST_F(ObjectDragTest, DragSteps)
    {
        // Some limits worked out. Objects at 2000 and 500 moved by -800 both move by -500, as the
        // earlier one reaches 0. A 2000 long object with fades of 300 and 200 can lose 1500 at its
        // start, since 500 must remain. Stretching 1000 to 800 multiplies speeds by 1.25, so 1.5
        // becomes 1.875. A speed of 1.8 may grow by 2.0 / 1.8 at most, which leaves both objects
        // 900 long instead of 400.
        const std::vector<DragCase> cases = {
            { "move stops at 0", DragEdit::Move, 0, 0, { { 0, 1000, 3000 } }, -5000, 0, -1000, { { 0, 0, 2000 } } },
            { "the earliest selected object bounds the move", DragEdit::Move, 0, 0,
                { { 0, 2000, 3000 }, { 1, 500, 900 }, { 2, 100, 200, 0, 1.0, true, false } }, -800, 0, -500,
                { { 0, 1500, 2500 }, { 1, 0, 400 }, { 2, 100, 200 } } },
            { "a move to another track", DragEdit::Move, 0, 0, { { 0, 1000, 2000 } }, 500, 2, 500,
                { { 2, 1500, 2500 } } },
            { "a locked object stays; the move lock holds it", DragEdit::Move, 0, kLockMove,
                { { 0, 1000, 2000 }, { 1, 5000, 6000, 0, 1.0, true, true, true } }, 300, 0, 300,
                { { 0, 1300, 2300 }, { 1, 5000, 6000 } } },
            { "trim start stops at the source start", DragEdit::TrimStart, 0, 0, { { 0, 1000, 3000, 200 } }, -900,
                0, -200, { { 0, 800, 3000 } } },
            { "a picture is free in length", DragEdit::TrimStart, 0, 0,
                { { 0, 1000, 3000, 0, 1.0, false } }, -900, 0, -900, { { 0, 100, 3000 } } },
            { "trim start down to zero length without fades", DragEdit::TrimStart, 0, 0, { { 0, 1000, 3000 } },
                5000, 0, 2000, { { 0, 3000, 3000 } } },
            { "trim start stops where the fades meet", DragEdit::TrimStart, 0, 0,
                { { 0, 1000, 3000, 0, 1.0, true, true, false, 300, 200 } }, 5000, 0, 1500, { { 0, 2500, 3000 } } },
            { "trim end stops at the source end", DragEdit::TrimEnd, 0, 0, { { 0, 0, 90000 } }, 50000, 0, 10000,
                { { 0, 0, 100000 } } },
            { "starts that were equal stay equal: the later start", DragEdit::TrimStart, 0, kLockTrims,
                { { 0, 1000, 3000 }, { 1, 1000, 3000, 0, 1.0, true, true, true } }, 300, 0, 300,
                { { 0, 1300, 3000 }, { 1, 1300, 3000 } } },
            { "ends that were equal stay equal: the earlier end", DragEdit::TrimEnd, 0, kLockTrims,
                { { 0, 1000, 3000 }, { 1, 1000, 3000, 0, 1.0, true, true, true } }, -500, 0, -500,
                { { 0, 1000, 2500 }, { 1, 1000, 2500 } } },
            { "stretch trim end: speeds follow the grabbed one", DragEdit::TrimEnd, kMouseModeStretch, 0,
                { { 0, 0, 1000 }, { 1, 0, 1000, 0, 1.5 } }, -200, 0, -200,
                { { 0, 0, 800, 1.25 }, { 1, 0, 800, 1.875 } } },
            { "stretch trim end: no speed above 2", DragEdit::TrimEnd, kMouseModeStretch, 0,
                { { 0, 0, 1000 }, { 1, 0, 1000, 0, 1.8 } }, -600, 0, -600,
                { { 0, 0, 900, 2.0 / 1.8 }, { 1, 0, 900, 2.0 } } },
            { "stretch trim start: no speed below 0.5", DragEdit::TrimStart, kMouseModeStretch, 0,
                { { 0, 4000, 5000 }, { 1, 4000, 5000, 0, 0.6 } }, -3000, 0, -3000,
                { { 0, 3800, 5000, 0.5 / 0.6 }, { 1, 3800, 5000, 0.5 } } },
        };
        for (const DragCase& c : cases) {
            SCOPED_TRACE(c.name);
            for (int t = 0; t < project->trackCount; ++t) {
                SampleInfo* track = TrackAt(project, t);
                // The cases share one project, so each track is emptied first, and the list and
                // its count are set up afresh.
                FreePlayList(&track->playList);
                NewList(&track->playList, &track->entryCount);
            }
            Settings().Flags = c.lockWord;
            // Cleared as a whole before the edit is chosen, so nothing captured for the previous
            // row remains.
            DragState() = ObjectDragState {};
            DragState().edit = c.edit;
            MouseMode() = c.mouseMode;
            std::vector<PlayListEntry*> objects;
            for (const ObjectSpec& spec : c.objects)
                objects.push_back(Add(spec));
            PlayListEntry* grabbed = objects.front();
            // A copy from before the step, so it keeps the old start and end while the grabbed
            // object changes.
            PlayListEntry reference = *grabbed;
            // Taken while all objects still have their first lengths, because stretching scales
            // each speed from its starting value.
            CaptureDragSpeeds(project, grabbed);
            BeginObjectDrag(project, grabbed, grabbed->start, c.objects.front().track, 0);
            // A variable of its own, as the step writes the bounded distance back and the row is
            // constant.
            int32_t d = c.distance;
            ApplyObjectDrag(project, project, d, c.trackDelta, &reference, grabbed, false);
            // The speed limits do not show up here: the stretch row asking for -600 gets -600 back
            // although the end moves by only 100.
            EXPECT_EQ(d, c.boundedDistance);
            for (size_t i = 0; i < c.after.size(); ++i) {
                SCOPED_TRACE(i);
                const PlayListEntry* e = objects[i];
                EXPECT_EQ(GetEntryTrackNum(project, e), c.after[i].track);
                EXPECT_EQ(e->start, c.after[i].start);
                EXPECT_EQ(e->end, c.after[i].end);
                // Compared with a tolerance, since the speed comes from a division such as 2.0 /
                // 1.8.
                EXPECT_NEAR(GetEntrySpeed(e), c.after[i].speed, 1e-4);
                // The limits themselves get no tolerance: rounding may not push a speed outside
                // the range.
                EXPECT_GE(GetEntrySpeed(e), kMinEntrySpeed);
                EXPECT_LE(GetEntrySpeed(e), kMaxEntrySpeed);
            }
            // Closes the drag before the next row frees the objects it worked on.
            EndObjectDrag(project, false);
        }
    }

    // All three objects are selected, so only the kind of source can explain why the picture is
    // left alone.
    TEST_F(ObjectDragTest, VolumeDragReachesObjectsOfTheGrabbedKindOnly)
    {
        PlayListEntry* grabbed = Add({ 0, 0, 1000 });
        PlayListEntry* audio = Add({ 1, 0, 1000 });
        PlayListEntry* picture = Add({ 2, 0, 1000, 0, 1.0, false });
        grabbed->volume = 12345;
        audio->volume = picture->volume = 65535;
        DragState().edit = DragEdit::Volume;
        PlayListEntry reference = *grabbed;
        // The volume comes from the grabbed object itself, so a distance of 0 is enough to pass it
        // on.
        int32_t d = 0;
        ApplyObjectDrag(project, project, d, 0, &reference, grabbed, false);
        EXPECT_EQ(audio->volume, 12345);
        EXPECT_EQ(picture->volume, 65535);
    }

    TEST_F(ObjectDragTest, OverlapAfterAMoveBecomesACrossfade)
    {
        // Not selected, so it stays at 0 to 1000 while the other object moves onto it.
        PlayListEntry* first = Add({ 0, 0, 1000, 0, 1.0, true, false });
        PlayListEntry* second = Add({ 0, 2000, 3000 });
        DragState().edit = DragEdit::Move;
        PlayListEntry reference = *second;
        // Takes the second object to 500, so the two overlap from 500 to 1000.
        int32_t d = -1500;
        BeginObjectDrag(project, second, 2000, 0, 0);
        ApplyObjectDrag(project, project, d, 0, &reference, second, false);
        EXPECT_TRUE(first->flags & kEntryCrossfadeOut);
        EXPECT_TRUE(second->flags & kEntryCrossfadeIn);
        d = 1500;
        // Taken again, because the object now starts at 500 and the way back to 2000 is counted
        // from there.
        reference = *second;
        ApplyObjectDrag(project, project, d, 0, &reference, second, false);
        // The crossfade flags must go again once the objects no longer overlap.
        EXPECT_FALSE(first->flags & kEntryCrossfadeOut);
        EXPECT_FALSE(second->flags & kEntryCrossfadeIn);
    }

} // namespace
} // namespace vistrel
