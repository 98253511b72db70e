/*
 * Tests the helpers that name ranges, delete markers and find objects, against real projects made
 * by a running engine. The fixture starts the engine before a test and keeps a list of the
 * projects the test creates, so that teardown can delete them before the engine exits. Objects are
 * linked into a track's list by hand, while ranges and markers go in through the engine's own
 * entry functions. The results are read back as names, pointers and counts.
 */
#include "editing/RangeMarkerHelpers.h"

#include "editing/Markers.h"
#include "editing/Ranges.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/samples/SampleInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    class RangeMarkerHelpers : public ::testing::Test {
    protected:
        void SetUp() override { ASSERT_EQ(InitEngine(), 1); }
        void TearDown() override
        {
            for (ProjektInfo* p : projects)
                DeleteProjekt(p);
            ExitEngine();
        }

        ProjektInfo* NewProject(int32_t kind, int32_t length)
        {
            NewProjektInfo info;
            InitNewProjektInfo(&info);
            info.name = kind == kProjektWave ? "Helpers.RAP" : "Helpers.DSQ";
            info.kind = kind;
            info.tracks = 2;
            info.length = length;
            if (kind == kProjektWave)
                info.sampleFlags = kSampleInMemory | kSampleStereo;
            ProjektInfo* p = CreateProjekt(&info, kind == kProjektWave ? kCreateNoOverview : 0);
            // A failed creation is handed back as null and not recorded, so TearDown deletes only
            // projects that exist; the tests assert on the pointer before using it.
            if (p)
                projects.push_back(p);
            return p;
        }

        // Links a new object at the tail of the track's list and lets AddTail keep entryCount in
        // step. The source range equals the timeline range, and displayEnd is left as
        // CreatePlayListEntry made it.
        static PlayListEntry* AddObject(ProjektInfo* project, int track, int32_t start, int32_t end, ProjektInfo* source)
        {
            PlayListEntry* object = CreatePlayListEntry(__FILE__, __LINE__, true);
            object->start = object->sourceStart = start;
            object->end = object->sourceEnd = end;
            object->sourceProjekt = source;
            SampleInfo* t = TrackAt(project, track);
            AddTail(&t->playList, &object->node, &t->entryCount);
            return object;
        }

        // Gives each marker as name@start in list order, so that one comparison covers which
        // markers remain, where they are and how they are sorted.
        static std::vector<std::string> Markers(const ProjektInfo* project)
        {
            std::vector<std::string> names;
            for (const ListNode* node = FirstNode(&project->markers); node; node = NextNode(node))
                names.push_back(std::string(AsEntry(node)->name) + "@" + std::to_string(AsEntry(node)->start));
            return names;
        }

        std::vector<ProjektInfo*> projects;
    };

    TEST_F(RangeMarkerHelpers, UniqueRangeNamesCountUpFromTheLeadingLetters)
    {
        ProjektInfo* project = NewProject(kProjektSlideshow, 100000);
        ASSERT_NE(project, nullptr);
        char name[kRangeNameBytes] = "Chorus";
        MakeUniqueRangeName(project, name);
        EXPECT_STREQ(name, "Chorus");

        NewRangeEntry(project, 0, 10, 0, 0, "Chorus");
        // The lookup ignores case, which is why CHORUS further down clashes with both existing
        // names and moves on to 3 while keeping the caller's capitals.
        EXPECT_EQ(RangeNameExists(project, "chorus"), 1);
        MakeUniqueRangeName(project, name);
        EXPECT_STREQ(name, "Chorus 2");
        NewRangeEntry(project, 0, 10, 0, 0, "Chorus 2");
        std::strcpy(name, "CHORUS");
        MakeUniqueRangeName(project, name);
        EXPECT_STREQ(name, "CHORUS 3");

        // The digit is cut off before counting: Take1 is taken, its leading letters are Take, and
        // the first free number from 2 gives "Take 2". The helper only rewrites the buffer; no
        // range of that name is entered.
        NewRangeEntry(project, 0, 10, 0, 0, "Take1");
        std::strcpy(name, "Take1");
        MakeUniqueRangeName(project, name);
        EXPECT_STREQ(name, "Take 2");
        EXPECT_EQ(RangeNameExists(project, "Take 2"), 0);
    }

    TEST_F(RangeMarkerHelpers, BeatMarkersOfASpanGoAndTheOthersStay)
    {
        ProjektInfo* project = NewProject(kProjektWave, 100000);
        ASSERT_NE(project, nullptr);
        // S and Intro each share a position with a Beat, so a deletion that went by position alone
        // would take them too.
        NewCursorEntry(project, 0, "S", nullptr);
        NewCursorEntry(project, 0, "Beat", nullptr);
        NewCursorEntry(project, 500, "Intro", nullptr);
        NewCursorEntry(project, 500, "Beat", nullptr);
        NewCursorEntry(project, 1000, "Beat", nullptr);
        PlayListEntry* last = NewCursorEntry(project, 200000, "Beat", nullptr);
        ASSERT_EQ(project->currentMarker, last);

        // Both ends of the span count: the beats at 0, 500 and 1000 go, the one at 200000 stays.
        DeleteCursorsInRange(project, 0, 1000, "Beat", false);
        EXPECT_EQ(Markers(project), (std::vector<std::string> { "S@0", "Intro@500", "Beat@200000" }));
        EXPECT_EQ(project->markerCount, 3);

        // A null name matches every marker. This also removes the current marker, so the project's
        // pointer to it must be reset to null.
        DeleteCursorsInRange(project, 0, 200000, nullptr, false);
        EXPECT_TRUE(Markers(project).empty());
        EXPECT_EQ(project->markerCount, 0);
        EXPECT_EQ(project->currentMarker, nullptr);
    }

    TEST_F(RangeMarkerHelpers, ObjectAtAPositionOnlyInASlideshow)
    {
        ProjektInfo* source = NewProject(kProjektWave, 50000);
        ProjektInfo* slideshow = NewProject(kProjektSlideshow, 100000);
        ASSERT_NE(source, nullptr);
        ASSERT_NE(slideshow, nullptr);
        AddObject(slideshow, 0, 0, 1000, nullptr); // no source: never found
        PlayListEntry* first = AddObject(slideshow, 0, 2000, 3000, source);
        // Overlaps the first object from 2500 to 3000. At 3000, still inside the first because its
        // end is inclusive, the object on track 0 wins; from 3001 only this one is left.
        PlayListEntry* second = AddObject(slideshow, 1, 2500, 6000, source);

        EXPECT_EQ(FindObjectAtPosition(slideshow, 500), nullptr);
        EXPECT_EQ(FindObjectAtPosition(slideshow, 2000), first);
        EXPECT_EQ(FindObjectAtPosition(slideshow, 3000), first);
        EXPECT_EQ(FindObjectAtPosition(slideshow, 3001), second);
        EXPECT_EQ(FindObjectAtPosition(slideshow, 6001), nullptr);
        // Cut short as drawn by the arranger.
        first->displayEnd = 2400;
        // 2450 lies past the displayed end of 2400 and before the second object's start at 2500,
        // so nothing is found although first->end is still 3000.
        EXPECT_EQ(FindObjectAtPosition(slideshow, 2450), nullptr);
        EXPECT_EQ(FindObjectAtPosition(slideshow, 2500), second);

        // This object has a source and covers position 10, so the null result can come only from
        // the project being a wave project.
        AddObject(source, 0, 0, 1000, source);
        EXPECT_EQ(FindObjectAtPosition(source, 10), nullptr);
    }

} // namespace
} // namespace vistrel
