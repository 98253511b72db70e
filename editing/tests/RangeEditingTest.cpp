/*
 * Checks how ranges, markers, track views and arrangement bounds respond to edits and resets on a
 * real engine project. The fixture starts the engine and builds a two-track project of 1000
 * samples; tests then plant entries and view words, call one editing function and read the same
 * structures back. Edit arithmetic is driven by a table in which each record becomes one test. The
 * remaining tests cover marker order and naming, the layout that edits leave alone, view resets,
 * and the start and end taken over the tracks.
 */
#include "editing/RangeEditing.h"

#include "editing/ArrangementQueries.h"
#include "editing/Ranges.h"
#include "engine/core/EngineState.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/samples/SampleInfo.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vistrel {
namespace {

    // Holds one project per test, since GoogleTest builds a new fixture object for each. The
    // engine must be running before the project is created, and teardown goes the other way:
    // project first, engine last.
    class RangeEditingTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_EQ(InitEngine(), 1);
            NewProjektInfo info;
            // Runs before the fields below are assigned, so that nothing it fills in can replace
            // the test's own name, track count and length.
            InitNewProjektInfo(&info);
            info.name = "Edit.DSQ";
            info.tracks = 2;
            info.length = 1000;
            project = CreateProjekt(&info, 0);
            ASSERT_NE(project, nullptr);
            // Two views count as in use, while the tests also write to and read slot 2 of each
            // track. That extra slot shows which functions stop at the view count and which go
            // past it.
            project->viewCount = 2;
        }
        void TearDown() override
        {
            DeleteProjekt(project);
            ExitEngine();
        }

        // Appends at the tail without sorting, and AddTail gets the counter's address so that list
        // and rangeCount stay in step. The returned pointer lets a test read the entry again after
        // an edit.
        PlayListEntry* AddRange(int32_t start, int32_t end)
        {
            PlayListEntry* range = CreatePlayListEntry(__FILE__, __LINE__, true);
            range->start = start;
            range->end = end;
            AddTail(&project->ranges, &range->node, &project->rangeCount);
            return range;
        }

        // Collects positions in list order and does not sort them, so comparing the result also
        // proves the order of the markers. The cast from node to entry relies on the node sitting
        // at the very start of PlayListEntry.
        std::vector<int32_t> MarkerPositions() const
        {
            std::vector<int32_t> positions;
            for (ListNode* node = FirstNode(&project->markers); node; node = NextNode(node))
                positions.push_back(reinterpret_cast<PlayListEntry*>(node)->start);
            return positions;
        }

        // Counts from zero, so with the fixture's two tracks n may be 0 or 1. The result is not
        // checked for null.
        SampleInfo* Track(int n) const
        {
            return reinterpret_cast<SampleInfo*>(NodeAtIndex(&project->tracks, project->trackCount, n));
        }

        ProjektInfo* project = nullptr;
        ui::ScriptedRequesters requesters;
    };

    // One row of the edit table: the edit's arguments, then a range, a marker and a view, each
    // with its values before and after. The rows are initialised by position, so a field added or
    // moved here means changing every row.
    struct EditCase {
        const char* name;
        EditKind kind;
        // Passed separately because project->length already holds the new length when the
        // adjustment runs. A delete with an old length of 0 turns the range 10 to 20 into the
        // whole project, 0 to 800, and puts the marker at 0.
        int32_t oldLength;
        int32_t newLength;
        // Half-open span of the edit. Delete removes it, Insert opens it up (100 to 300 means 200
        // new frames at 100), and Extract keeps only it, so 1000 becomes 200. The Halve, Double
        // and Scale rows leave both ends at 0.
        int32_t from;
        int32_t to;
        // Nonzero only in the Scale row. Results drop their fraction: with 1.5, 101 gives 151.5
        // and is stored as 151, and 7 gives 10.5 and is stored as 10.
        double factor;
        int32_t rangeStart; ///< a stored range before and after
        int32_t rangeEnd;
        // A range wholly inside a delete would shrink to nothing, so it becomes the whole project
        // instead: 150 to 250 with 100 to 300 removed gives 0 to 800. One that only reaches into
        // the cut is trimmed, 50 to 200 becoming 50 to 100.
        int32_t wantStart;
        int32_t wantEnd;
        int32_t marker; ///< a marker before and after
        // A marker exactly at the insert position moves with what follows it, so 100 becomes 300.
        // One inside a delete lands on the start of the cut, 250 becoming 100.
        int32_t wantMarker;
        int32_t viewFirst; ///< view words 6 and 7 before and after
        int32_t viewRight;
        // Views do not simply follow the range rules. Inserting 200 frames at 100 moves a range
        // end from 500 to 700, yet a view of 0 to 500 stays put; only a view of the full 0 to 1000
        // grows to 1200.
        int32_t wantFirst;
        int32_t wantRight;
    };
    // Test names show the case's name, not the bytes of the record.
    void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

    // Adds GetParam to the common fixture, so each table row runs against its own new engine and
    // project.
    class AdjustEntriesTest : public RangeEditingTest, public ::testing::WithParamInterface<EditCase> { };

    TEST_P(AdjustEntriesTest, EntriesAndViewsFollowTheEdit)
    {
        const EditCase& c = GetParam();
        // The edit counts as already done, so the project must carry its new length before the
        // call; the old one travels as an argument.
        project->length = c.newLength;
        PlayListEntry* range = AddRange(c.rangeStart, c.rangeEnd);
        PlayListEntry* marker = NewCursorEntry(project, c.marker, "1", nullptr);
        ASSERT_NE(marker, nullptr);
        for (int t = 0; t < 2; ++t) {
            // Fills slot 2 as well, although the view count is 2, so that the last check below has
            // a known value to compare with.
            for (int v = 0; v < 3; ++v) {
                Track(t)->views[v][kViewFirstSample] = c.viewFirst;
                Track(t)->views[v][kViewRightSample] = c.viewRight;
            }
        }
        AdjustEntriesForEdit(project, c.oldLength, c.from, c.to, c.kind, c.factor);
        EXPECT_EQ(range->start, c.wantStart);
        EXPECT_EQ(range->end, c.wantEnd);
        EXPECT_EQ(marker->start, c.wantMarker);
        for (int t = 0; t < 2; ++t) {
            for (int v = 0; v < 2; ++v) {
                EXPECT_EQ(Track(t)->views[v][kViewFirstSample], c.wantFirst);
                EXPECT_EQ(Track(t)->views[v][kViewRightSample], c.wantRight);
                // The previous-view words must equal the new current ones, so an adjustment leaves
                // no earlier position behind in them.
                EXPECT_EQ(Track(t)->views[v][kViewPreviousFirstSample], c.wantFirst);
                EXPECT_EQ(Track(t)->views[v][kViewPreviousRightSample], c.wantRight);
            }
            // Views beyond the project's view count stay as they were.
            EXPECT_EQ(Track(t)->views[2][kViewRightSample], c.viewRight);
        }
    }

    // Delete [100, 300) from 1000 gives 800; insert 200 frames at 100 gives 1200.
    const EditCase kEditCases[] = {
        { "DeleteMovesLaterEntriesLeft", EditKind::Delete, 1000, 800, 100, 300, 0, 400, 900, 200, 700, 500,
            300, 350, 900, 150, 700 },
        { "DeleteMovesEntriesInsideToTheCut", EditKind::Delete, 1000, 800, 100, 300, 0, 50, 200, 50, 100, 250,
            100, 0, 200, 0, 800 },
        { "DeleteOfAWholeRangeMakesItTheProject", EditKind::Delete, 1000, 800, 100, 300, 0, 150, 250, 0, 800,
            50, 50, 150, 250, 0, 50 },
        { "DeleteFromNothingIsTheWholeProject", EditKind::Delete, 0, 800, 100, 300, 0, 10, 20, 0, 800, 500, 0,
            10, 20, 0, 800 },
        { "InsertMovesWhatLiesBehind", EditKind::Insert, 1000, 1200, 100, 300, 0, 100, 500, 300, 700, 100,
            300, 0, 500, 0, 500 },
        { "InsertStretchesWhatShowedEverything", EditKind::Insert, 1000, 1200, 100, 300, 0, 0, 1000, 0, 1200,
            50, 50, 0, 1000, 0, 1200 },
        { "ExtractShiftsWhatLiesInside", EditKind::Extract, 1000, 200, 100, 300, 0, 150, 250, 50, 150, 200,
            100, 0, 500, 0, 200 },
        { "ExtractCutsARangeCrossingTheStart", EditKind::Extract, 1000, 200, 100, 300, 0, 50, 250, 0, 150, 50,
            0, 0, 500, 0, 200 },
        { "ExtractCutsARangeCrossingTheEnd", EditKind::Extract, 1000, 200, 100, 300, 0, 150, 400, 50, 200,
            400, 0, 0, 500, 0, 200 },
        { "HalveHalves", EditKind::Halve, 1000, 500, 0, 0, 0, 101, 301, 50, 150, 7, 3, 10, 999, 5, 499 },
        { "DoubleDoubles", EditKind::Double, 1000, 2000, 0, 0, 0, 100, 300, 200, 600, 7, 14, 10, 999, 20,
            1998 },
        { "ScaleTruncates", EditKind::Scale, 1000, 1500, 0, 0, 1.5, 101, 301, 151, 451, 7, 10, 11, 999, 16,
            1498 },
    };

    // GoogleTest accepts only letters, digits and underscores in these names and needs them to be
    // unique, which binds the name of each new row.
    INSTANTIATE_TEST_SUITE_P(Kinds, AdjustEntriesTest, ::testing::ValuesIn(kEditCases),
        [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

    // Makes the same delete that elsewhere moves a range at 400 to 200 and a marker at 500 to 300;
    // here both must stay.
    TEST_F(RangeEditingTest, StoryboardLayoutLeavesMarkersAndRangesAlone)
    {
        // displayType 1 picks this table entry. The assertion below confirms that the pair really
        // gives a storyboard layout, without which the test would be checking the ordinary path.
        Settings().DisplayFlagTable[1] = 0x113;
        project->displayType = 1;
        ASSERT_TRUE(IsStoryboardLayout(project));
        PlayListEntry* range = AddRange(400, 900);
        PlayListEntry* marker = NewCursorEntry(project, 500, "1", nullptr);
        AdjustEntriesForEdit(project, 1000, 100, 300, EditKind::Delete, 0);
        EXPECT_EQ(range->start, 400);
        EXPECT_EQ(marker->start, 500);
    }

    // A delete brings the markers inside it onto its start, where they take
    // their place by name among those there before.
    TEST_F(RangeEditingTest, MarkersADeleteBringsTogetherStandByName)
    {
        NewCursorEntry(project, 100, "z", nullptr);
        NewCursorEntry(project, 150, "a", nullptr);
        NewCursorEntry(project, 250, "m", nullptr);
        NewCursorEntry(project, 400, "b", nullptr);
        AdjustEntriesForEdit(project, 1000, 100, 300, EditKind::Delete, 0);
        // Joins position and name in list order. The markers at 100, 150 and 250 all end at 100
        // and sort as a, m, z; b moves from 400 to 200 and stays last, because position counts
        // before name.
        std::string order;
        for (ListNode* node = FirstNode(&project->markers); node; node = NextNode(node))
            order += std::to_string(AsEntry(node)->start) + AsEntry(node)->name + " ";
        EXPECT_EQ(order, "100a 100m 100z 200b ");
        EXPECT_TRUE(CheckList(&project->markers, project->markerCount));
    }

    // Creates markers out of order: "again" shares position 700 with "late" but goes before it by
    // name. The newest marker becomes current wherever it lands in the list, and lookup by name is
    // case-sensitive.
    TEST_F(RangeEditingTest, MarkersStaySortedByPositionAndName)
    {
        PlayListEntry* late = NewCursorEntry(project, 700, "late", nullptr);
        PlayListEntry* early = NewCursorEntry(project, 100, "early", nullptr);
        PlayListEntry* again = NewCursorEntry(project, 700, "again", nullptr);
        EXPECT_EQ(MarkerPositions(), (std::vector<int32_t> { 100, 700, 700 }));
        EXPECT_EQ(reinterpret_cast<PlayListEntry*>(NextNode(&early->node)), again);
        EXPECT_EQ(reinterpret_cast<PlayListEntry*>(NextNode(&again->node)), late);
        EXPECT_EQ(project->markerCount, 3);
        EXPECT_EQ(project->currentMarker, again);
        EXPECT_EQ(FindCursorEntry(project, "early"), early);
        EXPECT_EQ(FindCursorEntry(project, "EARLY"), nullptr);
        EXPECT_EQ(FindCursorEntry(nullptr, "early"), nullptr);
        EXPECT_TRUE(CheckList(&project->markers, project->markerCount));
    }

    // The marker "sc" is created last, yet the earlier one stays current. A 40-character name is
    // kept to its first 29.
    TEST_F(RangeEditingTest, MarkerNamedScIsNeverCurrentAndNamesAreCut)
    {
        PlayListEntry* named = NewCursorEntry(project, 5, std::string(40, 'n').c_str(), nullptr);
        PlayListEntry* sc = NewCursorEntry(project, 6, "sc", nullptr);
        ASSERT_NE(sc, nullptr);
        EXPECT_EQ(project->currentMarker, named);
        EXPECT_EQ(std::string(named->name).size(), 29u);
        EXPECT_EQ(sc->sourceTrack, nullptr);
        EXPECT_EQ(NewCursorEntry(nullptr, 0, "x", nullptr), nullptr);
    }

    TEST_F(RangeEditingTest, MarkersOnlyInWaveProjectsAndSlideshows)
    {
        project->kind = kProjektDisc;
        EXPECT_EQ(NewCursorEntry(project, 0, "x", nullptr), nullptr);
        project->kind = kProjektSlideshow;
        // Stops the test here if nothing was shown, since the next line reads element 0.
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_NE(requesters.Shown()[0].text.find("NewCursorEntry"), std::string::npos);
    }

    // Unlike an edit adjustment, the reset reaches every view slot, including those past the view
    // count, and sets current and previous words alike. The marked range's bounds become half the
    // 16-bit limits, 16383 and -16384.
    TEST_F(RangeEditingTest, ResetShowsTheWholeProjectInEveryView)
    {
        project->length = 4000;
        project->markedRange.start = 10;
        project->markedRange.end = 20;
        ResetRangeAndViews(project);
        EXPECT_EQ(project->markedRange.start, 0);
        EXPECT_EQ(project->markedRange.end, 0);
        EXPECT_EQ(project->markedRange.upperBound, 32767 / 2);
        EXPECT_EQ(project->markedRange.lowerBound, -32768 / 2);
        for (int t = 0; t < 2; ++t) {
            for (const auto& view : Track(t)->views) {
                EXPECT_EQ(view[kViewTopValue], 32767);
                EXPECT_EQ(view[kViewPreviousBottomValue], -32768);
                EXPECT_EQ(view[kViewFirstSample], 0);
                EXPECT_EQ(view[kViewRightSample], 4000);
                EXPECT_EQ(view[kViewPreviousRightSample], 4000);
            }
        }
        project->currentView = 2;
        FlagActiveTrackView(project);
        EXPECT_EQ(Track(1)->views[0][kViewActive], 0);
        EXPECT_EQ(Track(1)->views[2][kViewActive], 1);
    }

    // With no objects the end is 0 and the start is the project length, 5000, so an empty
    // arrangement has its start after its end.
    TEST_F(RangeEditingTest, ArrangementSpansAllTracks)
    {
        project->length = 5000;
        EXPECT_EQ(GetArrangementEnd(project), 0);
        EXPECT_EQ(GetArrangementStart(project), 5000);
        // Each row is track, start, end. Both extremes come from track 1, 200 from its first
        // object and 1400 from its second, so looking at track 0 alone would give 300 and 900.
        const int32_t spans[][3] = { { 0, 300, 900 }, { 1, 200, 1200 }, { 1, 1300, 1400 } };
        for (const auto& span : spans) {
            PlayListEntry* object = CreatePlayListEntry(__FILE__, __LINE__, false);
            object->start = span[1];
            object->end = span[2];
            AddTail(&Track(span[0])->playList, &object->node, &Track(span[0])->entryCount);
        }
        EXPECT_EQ(GetArrangementEnd(project), 1400);
        EXPECT_EQ(GetArrangementStart(project), 200);
        EXPECT_EQ(GetArrangementEnd(nullptr), 0);
    }

} // namespace
} // namespace vistrel
