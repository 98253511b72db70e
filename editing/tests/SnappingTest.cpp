/*
 * Drives the snapping code at two levels: hand-filled SnapSetup records go straight to
 * SnapPosition and SnapToViewGrid, and projects go through the calls that read their own grid,
 * view, objects and markers. A position may be pulled to the start of the marked range, to an
 * object edge, to a video frame or to the tempo grid, and the cases show which of these wins and
 * how near it must be. Most cases are table rows, run by one parameterised test for each table.
 * The program's frame rate is shared state, so the project tests set the rate they count on.
 */
#include "editing/Snapping.h"

#include "editing/Markers.h"
#include "editing/RangesTrackViews.h"
#include "editing/TimeFormats.h"
#include "engine/core/EngineState.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/VideoService.h"
#include "engine/testing/FakeSlideshow.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace vistrel {
namespace {

    // 1000 pixels show samples 0 to 100000: 100 samples per pixel. A frame is
    // 1764 samples (44100 Hz, 25 frames per second).
    const ViewSpan kView { 0, 1000, 0, 100000 };
    // Lies at pixel 500 of the view and on neither grid: 50000 is 28.34 frames of 1764 and 2.27
    // grid steps of 22050, so a pull to exactly 50000 can only come from the range start.
    constexpr int32_t kRangeStart = 50000;

    // Starting point for each row: the grid is switched on, but in a mode without grid lines, and
    // there is no edge search, so a row has only the range start to snap to unless it adds more.
    SnapSetup BaseSetup()
    {
        SnapSetup setup;
        setup.gridSwitch = 1;
        setup.snapMode = 1;
        setup.gridLength = 22050.0;
        setup.rangeStart = kRangeStart;
        setup.rate = 44100.0;
        setup.frameRate = 25.0;
        setup.alwaysSnapToFrames = true;
        setup.view = &kView;
        return setup;
    }

    // Every object edge lies 500 samples (5 pixels) to the right of the position.
    int32_t EdgeFiveRight(int32_t, bool) { return 500; }

    // `adjust` changes the base setup and may be empty. `mode` is how far rounding leans upward:
    // 0.5 takes the nearest grid line, and 1.0 brings 100 up to the first frame at 1764.
    struct SnapCase {
        const char* name;
        std::function<void(SnapSetup&)> adjust;
        double x;
        double mode;
        int32_t flags;
        double want;
    };
    // Test names show the case's name, not the bytes of the record.
    void PrintTo(const SnapCase& c, std::ostream* os) { *os << c.name; }

    // The range start rows put the reach between 9 and 12 pixels: at 100 samples per pixel, 900
    // samples still pull and 1200 do not. The range start is tried before the object edges, and
    // these before the grid.
    const SnapCase kSnapCases[] = {
        { "GridSwitchOffKeepsInput", [](SnapSetup& s) { s.gridSwitch = 0; }, kRangeStart + 100.5, 0.5, 0,
            kRangeStart + 100.5 },
        { "RangeStartNinePixelsAway", {}, kRangeStart + 900, 0.5, 0, kRangeStart },
        { "RangeStartTwelvePixelsAway", {}, kRangeStart + 1200, 0.5, 0, kRangeStart + 1200 },
        { "RangeStartSkipped", {}, kRangeStart + 900, 0.5, kSnapSkipRangeStart, kRangeStart + 900 },
        { "NoViewNothingIsClose", [](SnapSetup& s) { s.view = nullptr; }, kRangeStart + 100, 0.5, 0,
            kRangeStart + 100 },
        { "RangeStartWinsOverEdges", [](SnapSetup& s) { s.edgeDistance = EdgeFiveRight; }, kRangeStart + 100,
            0.5, 0, kRangeStart },
        { "ObjectEdgeWhenClose", [](SnapSetup& s) { s.edgeDistance = EdgeFiveRight; }, 20000, 0.5, 0, 20500 },
        { "ObjectEdgesSkipped", [](SnapSetup& s) { s.edgeDistance = EdgeFiveRight; }, 20000, 0.5,
            kSnapSkipObjectEdges, 20000 },
        { "FarObjectEdgeIgnored", [](SnapSetup& s) { s.edgeDistance = [](int32_t, bool) { return 1500; }; },
            20000, 0.5, 0, 20000 },
        // 20000 + 500 is not on the frame grid: it goes up to frame 12 (21168),
        // then the SMPTE grid rounds that to itself.
        { "SmpteEdgeOffGridGoesToNextFrame",
            [](SnapSetup& s) {
                s.smpte = true;
                s.snapMode = 2;
                s.edgeDistance = EdgeFiveRight;
            },
            20000, 0.5, 0, 21168 },
        { "SmpteEdgeOnGridKept",
            [](SnapSetup& s) {
                s.smpte = true;
                s.snapMode = 2;
                // The edge stands still at 21168, frame 12, so the search answers with the
                // distance from whatever position it is asked for: 168 samples, under two pixels,
                // from 21000.
                s.edgeDistance = [](int32_t position, bool) { return 21168 - position; };
            },
            21000, 0.5, 0, 21168 },
        { "SmpteEdgeWithoutAlwaysSnapKept",
            [](SnapSetup& s) {
                s.smpte = true;
                s.snapMode = 2;
                // 20500 lies between frames 11 (19404) and 12 (21168), and is kept because frames
                // no longer overrule an edge that was found.
                s.alwaysSnapToFrames = false;
                s.edgeDistance = EdgeFiveRight;
            },
            20000, 0.5, 0, 20500 },
        // The range start 50000 goes on to the frame grid: 28.34 frames -> 28.
        { "SmpteRangeStartGoesToFrameGrid",
            [](SnapSetup& s) {
                // x itself is 28.51 frames and would round to 29, so frame 28 as the answer shows
                // that the range start, not x, is put on the grid.
                s.smpte = true;
                s.snapMode = 3;
            },
            kRangeStart + 300, 0.5, 0, 28 * 1764 },
        { "SmpteFrameGridFar",
            [](SnapSetup& s) {
                s.smpte = true;
                s.snapMode = 4;
            },
            10000, 1.0, 0, 6 * 1764 },
        { "SmpteFrameGridOnlyFlags",
            [](SnapSetup& s) {
                // Frame 1 is 1664 samples from 100, more than 16 pixels, so the frame grid pulls
                // from further away than the tempo grid, which no longer does at 15.
                s.smpte = true;
                s.snapMode = 2;
            },
            100, 1.0, kSnapFrameGridOnly, 1764 },
        { "SnapModeOneHasNoGrid", {}, 44100 + 300, 0.5, 0, 44100 + 300 },
        { "TempoGridWhenClose", [](SnapSetup& s) { s.snapMode = 2; }, 44100 + 300, 0.5, 0, 44100 },
        { "TempoGridTooFar", [](SnapSetup& s) { s.snapMode = 2; }, 44100 + 1500, 0.5, 0, 44100 + 1500 },
        { "TempoGridOffset",
            [](SnapSetup& s) {
                // Grid lines are counted from the offset, so the second one is at 100 + 2 * 22050
                // = 44200, two pixels from x.
                s.snapMode = 2;
                s.gridOffset = 100;
            },
            44100 + 300, 0.5, 0, 44200 },
        { "TempoGridSkippedByBothFlags", [](SnapSetup& s) { s.snapMode = 2; }, 44100 + 300, 0.5,
            kSnapFrameGridOnly, 44100 + 300 },
    };

    class MagneticSnap : public ::testing::TestWithParam<SnapCase> { };

    TEST_P(MagneticSnap, PullsToTheRightPlace)
    {
        const SnapCase& c = GetParam();
        SnapSetup setup = BaseSetup();
        // An empty std::function throws when called, and rows without changes leave it empty.
        if (c.adjust)
            c.adjust(setup);
        EXPECT_DOUBLE_EQ(SnapPosition(setup, c.x, c.mode, c.flags), c.want);
    }

    INSTANTIATE_TEST_SUITE_P(Snapping, MagneticSnap, ::testing::ValuesIn(kSnapCases),
        [](const auto& info) { return std::string(info.param.name); });

    TEST(Snapping, RangeStartCloseMeansTheEdgesAreNotAsked)
    {
        SnapSetup setup = BaseSetup();
        int calls = 0;
        // The search would answer with distance 0, an edge exactly at x and the strongest rival
        // there can be; the range start 5 pixels away must still win without this call.
        setup.edgeDistance = [&](int32_t, bool) {
            ++calls;
            return 0;
        };
        EXPECT_DOUBLE_EQ(SnapPosition(setup, kRangeStart + 500, 0.5, 0), kRangeStart);
        EXPECT_EQ(calls, 0);
    }

    TEST(Snapping, EdgeSearchLeavesOutSelectedObjectsUnlessAsked)
    {
        SnapSetup setup = BaseSetup();
        bool excluded = false;
        int32_t asked = 0;
        setup.edgeDistance = [&](int32_t position, bool excludeSelected) {
            asked = position;
            excluded = excludeSelected;
            return 0;
        };
        SnapPosition(setup, 20000.75, 0.5, 0);
        EXPECT_EQ(asked, 20000);
        EXPECT_TRUE(excluded);
        // `excluded` is still true from the first call, so finding it false proves that this call
        // asked as well.
        SnapPosition(setup, 20000.75, 0.5, kSnapIncludeSelected);
        EXPECT_FALSE(excluded);
    }

    TEST(Snapping, ViewGridSnapsOneSampleBackWhenRoundingUp)
    {
        SnapSetup setup = BaseSetup();
        setup.smpte = true;
        setup.snapMode = 2;
        // No view is needed for the frame grid alone, as it is not limited by pixel distance.
        setup.view = nullptr;
        // Going back one sample turns 1765 into 1764, already a frame, whereas 1766 becomes 1765
        // and goes up to frame 2. A position one sample past a frame thus stays with that frame.
        EXPECT_EQ(SnapToViewGrid(setup, 1765, kRoundUp, kSnapFrameGridOnly), 1764);
        EXPECT_EQ(SnapToViewGrid(setup, 1766, kRoundUp, kSnapFrameGridOnly), 3528);
        EXPECT_EQ(SnapToViewGrid(setup, 1766, kRoundNearest, kSnapFrameGridOnly), 1764);
        // Nothing pulls: the position stays, without the step back.
        setup.gridSwitch = 0;
        EXPECT_EQ(SnapToViewGrid(setup, 1766, kRoundUp, kSnapFrameGridOnly), 1766);
        setup.gridSwitch = 1;
        setup.smpte = false;
        EXPECT_EQ(SnapToViewGrid(setup, 1766, kRoundUp, kSnapFrameGridOnly), 1766);
    }

    TEST(Snapping, PixelOfAViewWithoutSpanIsUnknown)
    {
        int64_t pixel = -1;
        EXPECT_TRUE(SampleToViewPixel(kView, 50049.0, pixel));
        EXPECT_EQ(pixel, 500);
        EXPECT_TRUE(SampleToViewPixel(kView, -1000.0, pixel));
        EXPECT_EQ(pixel, -9); // not clamped: trunc(-10 + 0.5)
        // A span of zero samples would mean dividing by zero, so the call reports failure instead
        // of a pixel.
        EXPECT_FALSE(SampleToViewPixel(ViewSpan { 0, 1000, 5, 5 }, 5.0, pixel));
    }

    // A project at 44100 Hz, 120 beats per minute, grid on in mode 2.
    ProjektInfo GridProject(int32_t timeFormat)
    {
        ProjektInfo project {};
        project.rate = 44100;
        project.tempo = 120.0;
        project.beatsPerBar = 4;
        project.tickBase = 96;
        project.gridSwitch = 1;
        project.snapMode = 2;
        project.gridDivision = 4;
        project.gridLength = 22050.0;
        project.timeFormat = timeFormat;
        return project;
    }

    TEST(Snapping, ProjectUnitsFollowFormatAndGridSwitch)
    {
        // The frame unit follows from this program-wide rate: 44100 / 25 = 1764.
        Video().SetProgramFrameRate(25.0);
        ProjektInfo smpte = GridProject(kTimeFormatSmpte);
        ProjektInfo bars = GridProject(kTimeFormatBarsBeats);
        EXPECT_DOUBLE_EQ(GetGridUnit(smpte), 1764.0);
        EXPECT_DOUBLE_EQ(GetGridUnit(bars), 1.0);
        EXPECT_DOUBLE_EQ(GetFrameUnit(bars), 1764.0);
        EXPECT_DOUBLE_EQ(GetSnapUnit(&bars, kSnapUnitRaster), 1764.0);
        EXPECT_DOUBLE_EQ(GetSnapUnit(&bars, kSnapUnitRulerStep), 1.0);
        EXPECT_DOUBLE_EQ(GetSnapUnit(nullptr, kSnapUnitRaster), 0.0);
        EXPECT_DOUBLE_EQ(GetGridFactor(smpte), 1764.0);
        EXPECT_DOUBLE_EQ(GetGridFactor(bars), 22050.0);
        EXPECT_DOUBLE_EQ(SamplesPerBar(&bars), 88200.0);
        // Without a project the bar is still 88200 samples, four beats at 120 BPM and 44100 Hz,
        // unlike GetSnapUnit, which gives 0 then.
        EXPECT_DOUBLE_EQ(SamplesPerBar(nullptr), 88200.0);
        EXPECT_EQ(SnapToTimeGrid(smpte, 1765, kRoundUp), 1764);

        // With the grid off the frame unit becomes a plain 100 samples, and the grid unit and
        // factor one sample, so rounding whole positions to those two changes nothing.
        smpte.gridSwitch = 0;
        bars.gridSwitch = 0;
        EXPECT_DOUBLE_EQ(GetGridUnit(smpte), 1.0);
        EXPECT_DOUBLE_EQ(GetFrameUnit(bars), 100.0);
        EXPECT_DOUBLE_EQ(GetGridFactor(bars), 1.0);
    }

    TEST(Snapping, SetupOfAProjectReadsItsGridAndTheProgramValues)
    {
        Video().SetProgramFrameRate(30.0);
        int32_t const always = Settings().AlwaysSnapToFrames;
        Settings().AlwaysSnapToFrames = 0;
        ProjektInfo project = GridProject(kTimeFormatSmpte);
        project.gridOffset = 7;
        project.markedRange.start = 1234;
        SnapSetup const setup = SnapSetupOf(project);
        // Put back before the checks; the setup has copied the values by then, so its frame rate
        // stays 30.
        Settings().AlwaysSnapToFrames = always;
        Video().SetProgramFrameRate(25.0);
        EXPECT_EQ(setup.gridSwitch, 1);
        EXPECT_EQ(setup.snapMode, 2);
        EXPECT_DOUBLE_EQ(setup.gridLength, 22050.0);
        EXPECT_EQ(setup.gridOffset, 7);
        EXPECT_TRUE(setup.smpte);
        EXPECT_FALSE(setup.alwaysSnapToFrames);
        EXPECT_EQ(setup.rangeStart, 1234);
        EXPECT_DOUBLE_EQ(setup.rate, 44100.0);
        EXPECT_DOUBLE_EQ(setup.frameRate, 30.0);
        EXPECT_EQ(setup.view, nullptr);
    }

    // A slideshow of 100000 samples at 44100 Hz with the grid switched on.
    // Track 0 shows samples 0 to 100000 on 1000 pixels in its first view and
    // holds [20500, 30000); track 1 holds the selected object [10300, 12000).
    // The marked range starts far off, at 90000; "S" and "E" bound it.
    class ProjectSnapTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_EQ(InitEngine(), 1);
            Video().SetProgramFrameRate(25.0);
            slideshow = std::make_unique<testing::FakeSlideshow>(2);
            ProjektInfo* p = Project();
            p->length = 100000;
            p->rate = 44100;
            p->tempo = 120.0;
            p->gridSwitch = 1;
            p->snapMode = 1;
            p->gridLength = 22050.0;
            p->timeFormat = kTimeFormatBarsBeats;
            p->markedRange.start = 90000;
            p->markedRange.end = 95000;
            int32_t* view = slideshow->Track(0)->views[0];
            view[kViewWidth] = 1000;
            view[kViewHeight] = 50;
            view[kViewRightSample] = 100000;
            Add(0, 20500, 30000, 0);
            Add(1, 10300, 12000, kEntrySelected);
            // Only the first letter is written; the rest of the name must be zero for the lookup
            // of "S" to match.
            slideshow->AddMarker(90000)->name[0] = 'S';
            slideshow->AddMarker(95000)->name[0] = 'E';
        }
        void TearDown() override
        {
            Project()->view = nullptr;
            slideshow.reset();
            ExitEngine();
        }
        ProjektInfo* Project() { return slideshow->Project(); }
        void Add(int track, int32_t start, int32_t end, uint32_t flags)
        {
            PlayListEntry* entry = slideshow->AddObject(track, start, end);
            entry->displayEnd = end;
            entry->flags = flags;
        }

        std::unique_ptr<testing::FakeSlideshow> slideshow;
        int windowStandIn = 0;
    };

    struct ProjectSnapCase {
        const char* name;
        bool withProject;
        bool withView;
        double x;
        int32_t flags;
        double want;
    };
    void PrintTo(const ProjectSnapCase& c, std::ostream* os) { *os << c.name; }

    // The distances are 5 pixels to the object start and the range start, 3 to the selected object
    // and 4 to the project start, all within reach. A row that keeps its input does so because of
    // the missing project or view, or the selection.
    const ProjectSnapCase kProjectSnapCases[] = {
        { "NoProjectKeepsInput", false, true, 20000, 0, 20000 },
        { "ObjectStartWhenClose", true, true, 20000, 0, 20500 },
        { "NoViewNothingIsClose", true, false, 20000, 0, 20000 },
        { "SelectedObjectDoesNotAttract", true, true, 10000, 0, 10000 },
        { "SelectedObjectAttractsWhenAsked", true, true, 10000, kSnapIncludeSelected, 10300 },
        { "ProjectStartIsAnEdge", true, true, 400, 0, 0 },
        { "RangeStartWhenClose", true, true, 89500, 0, 90000 },
    };

    // ProjectSnapTest is already a gtest Test, so only the parameter interface is added;
    // TestWithParam would bring in a second Test base.
    class ProjectSnapTable : public ProjectSnapTest,
                             public ::testing::WithParamInterface<ProjectSnapCase> { };

    TEST_P(ProjectSnapTable, PullsToTheProjectsEdgesInItsView)
    {
        const ProjectSnapCase& c = GetParam();
        const int32_t* view = c.withView ? slideshow->Track(0)->views[0] : nullptr;
        EXPECT_DOUBLE_EQ(
            SnapPosition(c.withProject ? Project() : nullptr, view, c.x, kRoundNearest, c.flags), c.want);
    }

    INSTANTIATE_TEST_SUITE_P(Snapping, ProjectSnapTable, ::testing::ValuesIn(kProjectSnapCases),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(ProjectSnapTest, GridSnapUsesTheFirstViewOfTheFirstTrack)
    {
        EXPECT_EQ(SnapToGrid(Project(), 20000, kRoundNearest, 0), 20500);
        // Rounding up snaps one sample back, which still reaches the edge...
        EXPECT_EQ(SnapToGrid(Project(), 20001, kRoundUp, 0), 20500);
        // ...but a position nothing pulls stays where it is.
        EXPECT_EQ(SnapToGrid(Project(), 15000, kRoundUp, 0), 15000);
        Project()->gridSwitch = 0;
        EXPECT_EQ(SnapToGrid(Project(), 20000, kRoundNearest, 0), 20000);
        EXPECT_EQ(SnapToGrid(nullptr, 20000, kRoundUp, 0), 20000);
        // Without tracks there is no view, so no edge is close.
        testing::FakeSlideshow empty(0);
        empty.Project()->gridSwitch = 1;
        EXPECT_EQ(SnapToGrid(empty.Project(), 20000, kRoundNearest, 0), 20000);
    }

    struct StepCase {
        const char* name;
        int32_t timeFormat;
        int32_t gridSwitch;
        int32_t start;
        std::function<void(ProjektInfo*, int32_t)> step;
        int32_t steps;
        int32_t want;
    };
    void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

    void ByRaster(ProjektInfo* p, int32_t n) { StepCursorByRaster(p, "S", n, -1); }
    void ByRulerStep(ProjektInfo* p, int32_t n) { StepCursorByRulerStep(p, "S", n, -1); }
    // 100 samples are less than a frame, which brings in the rule for short steps: from 1764, one
    // step up to 1864 would round back to the same frame, so the marker goes to 3528 instead.
    void ByHundred(ProjektInfo* p, int32_t n) { StepCursorOnGrid(p, "S", n, 100.0, -1, false, false); }

    // A frame is 1764 samples. Grid off, the raster unit is 100 samples.
    const StepCase kStepCases[] = {
        { "RasterOneFrameOn", kTimeFormatSmpte, 1, 0, ByRaster, 1, 1764 },
        { "RasterFromBetweenFrames", kTimeFormatSmpte, 1, 1000, ByRaster, 2, 3 * 1764 },
        { "RasterBackToTheStart", kTimeFormatSmpte, 1, 1764, ByRaster, -1, 0 },
        { "RasterNeverBelowZero", kTimeFormatSmpte, 1, 0, ByRaster, -1, 0 },
        { "ZeroStepsSnapToTheGrid", kTimeFormatSmpte, 1, 1000, ByRaster, 0, 1764 },
        { "GridOffStepsByHundredUp", kTimeFormatSmpte, 0, 250, ByRaster, 1, 400 },
        { "GridOffStepsByHundredDown", kTimeFormatSmpte, 0, 250, ByRaster, -1, 200 },
        { "RulerStepIsAFrameInSmpte", kTimeFormatSmpte, 1, 1764, ByRulerStep, 1, 2 * 1764 },
        { "RulerStepIsASampleInBars", kTimeFormatBarsBeats, 1, 1000, ByRulerStep, 3, 1003 },
        // Steps shorter than a frame go to the next frame in their direction.
        { "ShortStepUpReachesTheNextFrame", kTimeFormatSmpte, 1, 1764, ByHundred, 1, 2 * 1764 },
        { "ShortStepDownReachesThePreviousFrame", kTimeFormatSmpte, 1, 1764, ByHundred, -1, 0 },
    };

    class StepTable : public ProjectSnapTest, public ::testing::WithParamInterface<StepCase> { };

    // A step ends on the grid even from between two lines: two frames on from 1000 give 4528
    // samples, nearest to frame 3 at 5292. With the grid off, 250 plus or minus 100 ends at 400 or
    // 200.
    TEST_P(StepTable, MovesTheMarkerByGridUnits)
    {
        const StepCase& c = GetParam();
        ProjektInfo* p = Project();
        p->timeFormat = c.timeFormat;
        p->gridSwitch = c.gridSwitch;
        p->snapMode = 2;
        p->view = &windowStandIn;
        SetCursorEntryPos(p, FindCursorEntry(p, "S"), c.start);
        c.step(p, c.steps);
        EXPECT_EQ(GetCursorEntryPos(p, "S"), c.want);
        // The marker bounds the marked range, so the range's start follows it while the end at
        // 95000 stays.
        EXPECT_EQ(p->markedRange.start, c.want);
        EXPECT_EQ(p->markedRange.end, 95000);
    }

    INSTANTIATE_TEST_SUITE_P(Snapping, StepTable, ::testing::ValuesIn(kStepCases),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(ProjectSnapTest, SteppingNeedsAMarkerAUnitAndAViewWindow)
    {
        ProjektInfo* p = Project();
        p->timeFormat = kTimeFormatSmpte;
        p->snapMode = 2;
        // The project's `view` is still null here, so the marker does not move.
        StepCursorByRaster(p, "S", 1, -1);
        EXPECT_EQ(GetCursorEntryPos(p, "S"), 90000);
        p->view = &windowStandIn;
        StepCursorOnGrid(p, "S", 1, 0.0005, -1, false, false);
        EXPECT_EQ(GetCursorEntryPos(p, "S"), 90000);
        StepCursorByRaster(p, "missing", 1, -1);
        StepCursorByRaster(nullptr, "S", 1, -1);
        EXPECT_EQ(GetCursorEntryPos(p, "S"), 90000);
        // The same call as the first one, now with the view set: 90000 is 51.02 frames, and one
        // frame on ends at frame 52, or 91728.
        StepCursorByRaster(p, "S", 1, -1);
        EXPECT_EQ(GetCursorEntryPos(p, "S"), 52 * 1764);
    }

} // namespace
} // namespace vistrel
