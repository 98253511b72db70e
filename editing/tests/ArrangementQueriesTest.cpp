/*
 * Checks the queries about object edges, markers, selection and free ranges against small
 * slideshows with hand-computed positions. The fixture starts the engine and builds three empty
 * tracks in a project 10000 long, and each test adds the objects and markers it needs.
 * Position-dependent queries run from tables, where one arrangement is rebuilt for each case and
 * only the query's arguments change. Several expected values depend on the project length as well
 * as on the objects, so changing the fixture's length can break them.
 */
#include "editing/ArrangementQueries.h"

#include "engine/core/EngineState.h"
#include "engine/samples/Tracks.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/Pools.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/testing/FakeSlideshow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vistrel {
namespace {

    using vistrel::testing::FakeSlideshow;

    class ArrangementQueriesTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            // The engine has to run before the slideshow is built. If it fails to start, the
            // assertion leaves SetUp and the test body is skipped, but TearDown still runs with an
            // empty pointer.
            ASSERT_EQ(InitEngine(), 1);
            slideshow = std::make_unique<FakeSlideshow>(3);
            slideshow->Project()->length = 10000;
        }
        void TearDown() override
        {
            // The slideshow goes first, while the engine it was built under still exists; the
            // member would otherwise outlive ExitEngine, as it is destroyed only with the fixture.
            slideshow.reset();
            ExitEngine();
        }

        ProjektInfo* Project() { return slideshow->Project(); }

        // Makes the drawn end equal to the real end, so that the end counts as an edge unless a
        // test changes displayEnd afterwards. The flags are assigned, not merged, and replace
        // whatever the object was created with. The entry is returned so that a test can set one
        // more field in the same statement.
        PlayListEntry* Add(int n, int32_t start, int32_t end, uint32_t flags = 0)
        {
            PlayListEntry* entry = slideshow->AddObject(n, start, end);
            entry->displayEnd = end;
            entry->flags = flags;
            return entry;
        }

        // The name is copied with its terminator and must fit the entry's name field. Callers add
        // markers in ascending position.
        void AddMarker(int32_t position, const char* name)
        {
            PlayListEntry* marker = slideshow->AddMarker(position);
            std::strcpy(marker->name, name);
        }

        std::unique_ptr<FakeSlideshow> slideshow;
    };

    // Track 0: [1000,2000) with snap offset 300. Track 1: [1500,1800) and
    // [5000,6000). The project is 10000 long.
    struct PrevEdgeCase {
        const char* name;
        int32_t pos;
        // Distance back to the nearest earlier edge, as a positive number. 0 means that there is
        // none, which is why an edge exactly at the position, as at 1000, is not told apart from
        // having no edge.
        int32_t want;
    };
    // Test names show the case's name, not the bytes of the record.
    void PrintTo(const PrevEdgeCase& c, std::ostream* os) { *os << c.name; }
    const PrevEdgeCase kPrevEdgeCases[] = {
        { "NoEdgeBeforePosition", 500, 0 }, { "AtTheFirstStartIsNoEdge", 1000, 0 },
        { "StartBeforeTheSnapPoint", 1200, 200 }, // 1200 - 1000
        { "SnapPointBeforePosition", 1400, 100 }, // 1400 - (1000 + 300)
        { "NearestTrackWins", 1600, 100 }, // track 1: 1600 - 1500; track 0: 300
        { "EndBeforePosition", 2500, 500 }, // 2500 - 2000; track 1 gives 700
        { "LastObjectWalkedFirst", 7000, 1000 }, // 7000 - 6000; track 0 gives 5000
        { "DistanceFromBeyondTheLengthGivesZero", 20000, 0 }, // 14000 is not below 10000
    };

    class NextObjectStartAfterTable : public ArrangementQueriesTest,
                                      public ::testing::WithParamInterface<PrevEdgeCase> { };

    // The smallest distance over the tracks wins, and edges ahead of the position are ignored. At
    // 1200 the snap point 1300 is still ahead, so the start at 1000 counts; at 1400 the snap point
    // has been passed and is nearer than the start.
    TEST_P(NextObjectStartAfterTable, GivesTheDistanceBackToThePreviousEdge)
    {
        Add(0, 1000, 2000)->snapOffset = 300;
        Add(1, 1500, 1800);
        Add(1, 5000, 6000);
        EXPECT_EQ(NextObjectStartAfter(Project(), GetParam().pos), GetParam().want);
    }

    // The case name becomes part of the test's name, so it must be unique in its table and consist
    // of letters and digits without spaces.
    INSTANTIATE_TEST_SUITE_P(Positions, NextObjectStartAfterTable, ::testing::ValuesIn(kPrevEdgeCases),
        [](const auto& info) { return std::string(info.param.name); });

    struct CursorCase {
        const char* name;
        std::vector<std::pair<int32_t, const char*>> markers; ///< in position order
        // The two results are independent of each other: with S at 100 and 500 and E at 300 and
        // 700, the start is 500 and the end 300, so the start may lie behind the end. A missing
        // marker gives 0, the same as a marker at 0.
        int32_t wantStart;
        int32_t wantEnd;
    };
    void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }
    const CursorCase kCursorCases[] = {
        { "NoMarkers", {}, 0, 0 },
        { "NoStartMarker", { { 100, "E" }, { 200, "Sc" } }, 0, 100 },
        { "LastStartAndFirstEndWin", { { 100, "S" }, { 300, "E" }, { 500, "S" }, { 700, "E" } }, 500, 300 },
        { "NamesMustMatchExactly", { { 100, "s" }, { 200, "S1" }, { 300, "e" }, { 400, "E " } }, 0, 0 },
    };

    class CursorPosTable : public ArrangementQueriesTest,
                           public ::testing::WithParamInterface<CursorCase> { };

    TEST_P(CursorPosTable, FindsTheStartAndEndMarkers)
    {
        for (auto [position, name] : GetParam().markers)
            AddMarker(position, name);
        EXPECT_EQ(GetStartCursorPos(Project()), GetParam().wantStart);
        EXPECT_EQ(GetEndCursorPos(Project()), GetParam().wantEnd);
    }

    INSTANTIATE_TEST_SUITE_P(Markers, CursorPosTable, ::testing::ValuesIn(kCursorCases),
        [](const auto& info) { return std::string(info.param.name); });

    // Track 0: [1000,2000) snap offset 300. Track 1: [4000,5000) locked, drawn
    // to 5200 (a crossfade), so its end is no candidate. Track 2: [3000,3500)
    // shown as selected through its state byte.
    struct EdgeCase {
        const char* name;
        int32_t pos;
        uint32_t mask;
        // Edge minus position, so a negative value means the edge lies before the position. From
        // 1350 the snap point 1300 gives -50.
        int32_t want;
    };
    void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }
    const EdgeCase kEdgeCases[] = {
        { "StartNearest", 1100, 0, -100 },
        { "SnapPointNearest", 1350, 0, -50 },
        { "EndOnlyWhenDrawnThere", 4900, 0, -900 }, // 5000 would be 100 away
        { "MaskLeavesOutFlaggedObjects", 4900, kEntryLocked, -2900 }, // track 2 is left out as well
        { "StateByteCountsOnlyWithAMask", 3400, 0, 100 },
        { "StateSelectedLeftOutWithAMask", 3400, kEntrySelected, 600 },
        { "ProjectStartNearest", 50, 0, -50 },
    };

    class NearestEdgeTable : public ArrangementQueriesTest,
                             public ::testing::WithParamInterface<EdgeCase> { };

    // The project start competes with the object edges, which is why position 50 gives -50. A
    // non-zero mask removes whole objects: with kEntryLocked at 4900, tracks 1 and 2 drop out and
    // the end of track 0 remains, 2000 - 4900 = -2900. With kEntrySelected at 3400 only track 2
    // drops out, and the start at 4000 gives 600.
    TEST_P(NearestEdgeTable, GivesTheSignedDistanceToTheNearestEdge)
    {
        Add(0, 1000, 2000)->snapOffset = 300;
        // The drawn end 5200 differs from the real end 5000, and neither is then used as an edge;
        // from 4900 the start at 4000 wins although 5200 is only 300 away.
        Add(1, 4000, 5000, kEntryLocked)->displayEnd = 5200;
        Add(2, 3000, 3500)->stateByte = kEntryStateSelected;
        EXPECT_EQ(NearestObjectEdge(Project(), GetParam().pos, GetParam().mask), GetParam().want);
    }

    INSTANTIATE_TEST_SUITE_P(Edges, NearestEdgeTable, ::testing::ValuesIn(kEdgeCases),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(ArrangementQueriesTest, WithoutTracksTheStartOrTheLengthIsNearest)
    {
        FakeSlideshow empty(0);
        empty.Project()->length = 1000;
        EXPECT_EQ(NearestObjectEdge(empty.Project(), 300, 0), -300);
        EXPECT_EQ(NearestObjectEdge(empty.Project(), 2000, 0), 1000);
        EXPECT_EQ(NextObjectStartAfter(empty.Project(), 300), 0);
        // Without objects the start is the project length and the end is 0. A start behind the end
        // therefore marks an empty arrangement.
        EXPECT_EQ(GetArrangementStart(empty.Project()), 1000);
        EXPECT_EQ(GetArrangementEnd(empty.Project()), 0);
    }

    TEST_F(ArrangementQueriesTest, ArrangementSpansEveryTrack)
    {
        Add(0, 3000, 4000);
        Add(1, 1000, 9000);
        // Ends behind the project length of 10000, so the expected 12000 also shows that the
        // arrangement's end is not cut to that length. Start and end come from different tracks.
        Add(2, 2000, 12000);
        EXPECT_EQ(GetArrangementStart(Project()), 1000);
        EXPECT_EQ(GetArrangementEnd(Project()), 12000);
    }

    TEST_F(ArrangementQueriesTest, SelectedObjectComesWithItsTracksCount)
    {
        Add(0, 0, 100);
        Add(1, 0, 100);
        Add(1, 100, 200);
        Add(2, 0, 100);
        int32_t count = -1;
        EXPECT_EQ(GetSelectedObject(Project(), &count), nullptr);
        // With nothing selected the count still holds a track's number of objects, so a caller has
        // to test the returned pointer and not the count.
        EXPECT_EQ(count, 1); // the last track's
        PlayListEntry* selected = Add(1, 200, 300, kEntrySelected);
        // A second selection on a later track must not win. Track 2 now holds two objects and
        // track 1 three, so the count of 3 also proves which track was reported.
        Add(2, 100, 200, kEntrySelected);
        EXPECT_EQ(GetSelectedObject(Project(), &count), selected);
        EXPECT_EQ(count, 3);
    }

    TEST_F(ArrangementQueriesTest, MediaObjectBeforeSelectedSkipsOtherKinds)
    {
        SampleInfo audio {};
        audio.sampleFlags = kSampleInFile | kSampleWaveHeader;
        SampleInfo picture {};
        picture.sampleFlags = kSamplePicture;
        // Places a 100 long object on track n and links it to its source; the source's flags
        // decide whether it counts as audio or as a picture.
        auto add = [&](int n, int32_t start, SampleInfo* source, uint32_t flags) {
            PlayListEntry* entry = Add(n, start, start + 100, flags);
            entry->sourceTrack = source;
            LockSample(source); // as placing a source does
            return entry;
        };
        // Track 0: a selected picture only, passed over.
        add(0, 0, &picture, kEntrySelected);
        // Track 1: audio, picture, selected audio: the first audio is found.
        PlayListEntry* firstAudio = add(1, 0, &audio, 0);
        // Separates the two audio objects, so the expected result is not simply the neighbour of
        // the selected one.
        add(1, 100, &picture, 0);
        add(1, 200, &audio, kEntrySelected);
        EXPECT_EQ(FindMediaObjectBeforeSelected(Project()), firstAudio);

        // A selected first audio object ends the search with null.
        firstAudio->flags |= kEntrySelected;
        EXPECT_EQ(FindMediaObjectBeforeSelected(Project()), nullptr);
    }

    // Ranges include their start but not their end, so touching an object is no overlap. With the
    // object at 1000 to 2000, position 500 with length 600 reaches 1100 and collides, while 0 with
    // length 1000 stops exactly at 1000. Track numbers outside 0 to 2 are answered with false, not
    // treated as empty tracks.
    TEST_F(ArrangementQueriesTest, TrackRangeIsFreeWhenNothingOverlaps)
    {
        Add(1, 1000, 2000);
        struct {
            int32_t track, pos, len;
            bool free;
        } const cases[] = {
            { 1, 0, 1000, true }, // ends where the object starts
            { 1, 2000, 500, true }, // starts where it ends
            { 1, 1999, 1, false },
            { 1, 500, 600, false },
            { 0, 1000, 1000, true },
            { 3, 0, 10, false }, // no such track
            { -1, 0, 10, false },
        };
        for (const auto& c : cases)
            EXPECT_EQ(IsTrackRangeFree(Project(), c.track, c.pos, c.len), c.free)
                << "track " << c.track << " at " << c.pos << " for " << c.len;
    }

    // Marker names play no part here: "x" counts like "S" and "E". A marker at the position itself
    // is skipped, so from 400 the distances are 400 - 100 = 300 back and 900 - 400 = 500 forward.
    // 0 means that no marker lies in that direction.
    TEST_F(ArrangementQueriesTest, CursorDistancesLookOnlyStrictlyBeforeOrAfter)
    {
        AddMarker(100, "S");
        AddMarker(400, "x");
        AddMarker(900, "E");
        EXPECT_EQ(DistanceToPrevCursor(Project(), 500), 100);
        EXPECT_EQ(DistanceToPrevCursor(Project(), 400), 300);
        EXPECT_EQ(DistanceToPrevCursor(Project(), 100), 0);
        EXPECT_EQ(DistanceToNextCursor(Project(), 500), 400);
        EXPECT_EQ(DistanceToNextCursor(Project(), 400), 500);
        EXPECT_EQ(DistanceToNextCursor(Project(), 900), 0);
    }

    TEST_F(ArrangementQueriesTest, NullProjectGivesNothing)
    {
        // Starts at -1 so that the 0 expected below proves the count is written even without a
        // project.
        int32_t count = -1;
        EXPECT_EQ(GetSelectedObject(nullptr, &count), nullptr);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(NextObjectStartAfter(nullptr, 10), 0);
        EXPECT_EQ(NearestObjectEdge(nullptr, 10, 0), 0);
        // This query takes a track instead of a project, and null is answered with 0 in the same
        // way.
        EXPECT_EQ(PrevEdgeOnTrack(nullptr, 10), 0);
        EXPECT_EQ(GetStartCursorPos(nullptr), 0);
        EXPECT_EQ(DistanceToNextCursor(nullptr, 0), 0);
        EXPECT_FALSE(IsTrackRangeFree(nullptr, 0, 0, 1));
    }

} // namespace
} // namespace vistrel
