/*
 * Checks how beat markers are rescaled, judged, collected, saved and created by the offline
 * analysis. The tests build projects in memory, place markers in them and compare the names and
 * positions found afterwards. Several functions take no project but work on the source and
 * destination set in the one global stretch core, so a test fills in that core before calling
 * them.
 */
#include "tempo/BeatMarkers.h"

#include "audio/BeatCursors.h"
#include "editing/Markers.h"
#include "tempo/BeatAnalysisRuns.h"
#include "tempo/GlobalStretchCore.h"
#include "tempo/tests/TempoTestTools.h"

#include "engine/testing/WaveFileFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    // Clears the global stretch core before and after each test, since it is shared and would
    // otherwise carry project pointers and settings from one test into the next.
    class BeatMarkers : public testing::WaveFileTest {
    protected:
        void SetUp() override
        {
            testing::WaveFileTest::SetUp();
            ClearGlobalStretchCore();
        }
        void TearDown() override
        {
            // The core goes first, while the base fixture is still set up, because it may point at
            // the test's projects.
            ClearGlobalStretchCore();
            testing::WaveFileTest::TearDown();
        }

        // Returns names and positions in list order, so a comparison with the result checks the
        // order of the markers too.
        static std::vector<std::pair<std::string, int32_t>> Markers(const ProjektInfo* project)
        {
            std::vector<std::pair<std::string, int32_t>> markers;
            for (const ListNode* node = FirstNode(&project->markers); node; node = NextNode(node))
                markers.push_back({ AsEntry(node)->name, AsEntry(node)->start });
            return markers;
        }

        // Adds to the markers already there and does not clear them, so a test that needs an exact
        // set starts with a new project.
        static void SetMarkers(ProjektInfo* project, const std::vector<int32_t>& positions)
        {
            for (int32_t p : positions)
                NewCursorEntry(project, p, "Beat", nullptr);
        }
    };

    TEST_F(BeatMarkers, RescaleRenamesEveryMarkerAndStopsAfterTheFirstBeyondTheEnd)
    {
        ProjektInfo* project = MemoryProjekt(1000, 16, true);
        ASSERT_NE(project, nullptr);
        NewCursorEntry(project, 100, "S", nullptr);
        NewCursorEntry(project, 300, "Intro", nullptr);
        NewCursorEntry(project, 450, "Beat", nullptr);
        NewCursorEntry(project, 700, "Beat", nullptr);
        NewCursorEntry(project, 900, "Beat", nullptr);
        // With a factor of 2, 700 becomes 1400, the first position beyond the length of 1000, and
        // is kept. The marker at 900 comes after it and is dropped, which leaves four.
        RescaleBeatCursors(project, 2.0f, 0);
        using M = std::vector<std::pair<std::string, int32_t>>;
        EXPECT_EQ(Markers(project), (M { { "Beat", 200 }, { "Beat", 600 }, { "Beat", 900 }, { "Beat", 1400 } }));
        RescaleBeatCursors(project, 2.0f, 5); // a positive offset does nothing
        EXPECT_EQ(project->markerCount, 4);
    }

    TEST_F(BeatMarkers, PlausibilityOfGapsAndWindows)
    {
        ProjektInfo* source = MemoryProjekt(300000, 16, true);
        ASSERT_NE(source, nullptr);
        struct Case {
            const char* what;
            std::vector<int32_t> positions;
            int32_t strict;
            int32_t expected;
        };
        std::vector<int32_t> even;
        for (int32_t p = 25000; p < 300000; p += 25000)
            even.push_back(p);
        // The 13 extra markers from 110000 to 122000 join those at 125000, 150000 and 175000,
        // which puts 16 strictly between 100000 and 200000.
        std::vector<int32_t> crowded = even;
        for (int32_t p = 110000; p < 110000 + 13 * 1000; p += 1000)
            crowded.push_back(p);
        // The two gap cases differ by one frame: 40000 to 90001 is refused, while 40000 to 90000
        // is still accepted, so the limit itself is allowed.
        Case const cases[] = {
            { "a beat every 25000", even, 1, 1 },
            { "a gap of 50001", { 40000, 90001, 120000, 150000, 180000, 210000, 240000, 270000 }, 0, 0 },
            { "a gap of exactly 50000", { 40000, 90000, 120000, 150000, 180000, 210000, 240000, 270000 }, 0, 1 },
            { "16 in a window", crowded, 0, 0 },
            { "no markers above 0", { 0 }, 0, 0 },
        };
        for (Case const& c : cases) {
            ProjektInfo* destination = MemoryProjekt(300000, 16, true);
            SetMarkers(destination, c.positions);
            EXPECT_EQ(BeatMarkersPlausible(source, destination, c.strict), c.expected) << c.what;
        }

        // Exactly two markers in the window 100000 .. 200000.
        ProjektInfo* two = MemoryProjekt(300000, 16, true);
        // Only 140000 and 180000 lie in that window. The same list passes without strict and fails
        // with it, so strict asks for more markers in a window. The widest gap is 50000, so the
        // gap limit does not decide the result.
        SetMarkers(two, { 30000, 60000, 90000, 140000, 180000, 220000, 260000 });
        ProjektInfo* shortSource = MemoryProjekt(200001, 16, true);
        EXPECT_EQ(BeatMarkersPlausible(shortSource, two, 0), 1);
        EXPECT_EQ(BeatMarkersPlausible(shortSource, two, 1), 0);

        ProjektInfo* huge = MemoryProjekt(100, 16, true);
        // The length is set by hand, so no project of that size has to be allocated.
        huge->length = kMaxPlausibleSource + 1;
        ProjektInfo* beats = MemoryProjekt(300000, 16, true);
        SetMarkers(beats, even);
        EXPECT_EQ(BeatMarkersPlausible(huge, beats, 0), 0);
        huge->length = kMaxPlausibleSource;
        EXPECT_EQ(BeatMarkersPlausible(huge, beats, 0), 0) << "windows without markers beyond 300000";
    }

    TEST_F(BeatMarkers, UsableForStretchUpToAGapOf100000)
    {
        ProjektInfo* source = MemoryProjekt(400000, 16, true);
        ProjektInfo* destination = MemoryProjekt(400000, 16, true);
        ASSERT_NE(destination, nullptr);
        GlobalStretchCore& g = TheGlobalStretchCore();
        g.source = source;
        g.destination = destination;
        g.core.stretchMode = kStretchBeatSlices;
        EXPECT_EQ(BeatMarkersUsableForStretch(), 0) << "no marker";
        // The gap is exactly 100000 and passes. The marker added next at 250001 makes a gap of
        // 100001, which is refused.
        SetMarkers(destination, { 50000, 150000 });
        EXPECT_EQ(BeatMarkersUsableForStretch(), 1);
        NewCursorEntry(destination, 250001, "Beat", nullptr);
        EXPECT_EQ(BeatMarkersUsableForStretch(), 0);
        // In this mode the same markers, wide gap included, no longer prevent the stretch.
        g.core.stretchMode = kStretchGrains;
        EXPECT_EQ(BeatMarkersUsableForStretch(), 1);
    }

    TEST_F(BeatMarkers, CollectWritesNoMoreThanTheListHolds)
    {
        ProjektInfo* source = MemoryProjekt(50000, 16, true);
        ProjektInfo* destination = MemoryProjekt(50000, 16, true);
        ASSERT_NE(destination, nullptr);
        GlobalStretchCore& g = TheGlobalStretchCore();
        ASSERT_TRUE(AllocStretchBuffers(&g.core));
        g.source = source;
        g.destination = destination;
        EXPECT_EQ(CollectMarkerPositions(), 0) << "no markers";

        // The negative position is left out, 60000 is cut to the length of 50000, and 70000 adds
        // no further entry before the closing 0.
        SetMarkers(destination, { -5, 10, 20, 60000, 70000 });
        ASSERT_EQ(CollectMarkerPositions(), 1);
        int32_t const* list = g.core.tracker.externalList;
        EXPECT_EQ(std::vector<int32_t>(list, list + 4), (std::vector<int32_t> { 10, 20, 50000, 0 }));
        // Slot 8 lies beyond that closing 0 and holds the project's length.
        EXPECT_EQ(list[5 + 3], 50000);

        // Far more markers than the list has room for (every position is
        // kept in 16-bit steps below the length).
        ProjektInfo* many = MemoryProjekt(50000, 16, true);
        // Each marker's position equals its index, so a skipped or shifted entry would show up as
        // a wrong value in the slots checked below.
        for (int32_t k = 0; k < 39690; ++k)
            NewCursorEntry(many, k, "Beat", nullptr);
        g.destination = many;
        ASSERT_EQ(CollectMarkerPositions(), 1);
        EXPECT_EQ(list[15000], 15000);
        EXPECT_EQ(list[14999], 14999);
    }

    TEST_F(BeatMarkers, SavedPositionsComeBackAsBeatMarkers)
    {
        ProjektInfo* project = MemoryProjekt(10000, 16, true);
        GlobalStretchCore& g = TheGlobalStretchCore();
        g.source = g.destination = project;
        NewCursorEntry(project, 100, "S", nullptr);
        NewCursorEntry(project, 5000, "Verse", nullptr);
        // Only positions are saved, not names: "S" and "Verse" both come back as "Beat". The
        // marker at 7000 is added after the save, so restoring must remove it.
        ASSERT_EQ(SaveMarkerPositions(), 1);
        NewCursorEntry(project, 7000, "Beat", nullptr);
        RestoreBeatMarkers();
        using M = std::vector<std::pair<std::string, int32_t>>;
        EXPECT_EQ(Markers(project), (M { { "Beat", 100 }, { "Beat", 5000 } }));
    }

    /// The offline analysis of a 120 BPM click track: "Beat" markers at 0,
    /// at the length and on every click between (a click every 22050
    /// frames), and the source beat list holds them.
    TEST_F(BeatMarkers, ClickTrackAnalysisLeavesBeatMarkersOnEveryClick)
    {
        std::string const path = testing::MakeWithSox("click120.wav", "-n", "synth 0.01 sine 1000 pad 0 0.49 repeat 19");
        auto const frames = testing::ReadFrames16(path);
        ASSERT_EQ(frames.size(), size_t(2 * 441000));
        ProjektInfo* project = MemoryProjekt(441000, 16, true);
        ASSERT_NE(project, nullptr);
        // frames holds one 16-bit value per channel, so its size is doubled to get bytes.
        std::vector<uint8_t> bytes(frames.size() * 2);
        std::memcpy(bytes.data(), frames.data(), bytes.size());
        SetTrackBytes(Track(project, 0), bytes);
        // This marker must not survive the analysis: it would fail the name check and be a
        // twentieth position between the two ends.
        NewCursorEntry(project, 1234, "Old", nullptr);

        GlobalStretchCore& g = TheGlobalStretchCore();
        ASSERT_TRUE(AllocStretchBuffers(&g.core));
        g.source = g.destination = project;
        ASSERT_EQ(TrackBeatsOfProjekt(project, project, 0), 1);

        auto const markers = Markers(project);
        ASSERT_GE(markers.size(), 3u);
        EXPECT_EQ(markers.front(), std::make_pair(std::string("Beat"), 0));
        EXPECT_EQ(markers.back(), std::make_pair(std::string("Beat"), 441000));
        std::vector<int32_t> inner;
        for (auto const& [name, position] : markers) {
            EXPECT_EQ(name, "Beat");
            if (position > 0 && position < 441000)
                inner.push_back(position);
        }
        ASSERT_EQ(inner.size(), 19u);
        // The first click is expected at 22050, the second at 44100 and so on. The tolerance of
        // 600 frames is about 14 ms, as a beat need not fall exactly on its click.
        for (size_t k = 0; k < inner.size(); ++k)
            EXPECT_NEAR(inner[k], int32_t(22050 * (k + 1)), 600) << k;
        // Index 1 is compared because the marker at 0 comes before the first inner beat.
        EXPECT_EQ(g.core.tracker.externalList[1], inner[0]);
    }

} // namespace
} // namespace vistrel
