/*
 * Checks the document commands that zoom and scroll a slideshow's view, mainly by sending command
 * ids through OnCmdMsg and looking at what reaches two fake services. ZoomWindows answers the
 * label measurements from settable fields and records the spans asked for, while ZoomShell records
 * scroll requests; neither moves a view. The fixture registers both before a test and removes them
 * afterwards, and OpenDocument builds a four-track slideshow with a known pixel width and visible
 * range. The expected values follow from those numbers, the frame rate and the fake label widths.
 */
#include "editing/ZoomCommands.h"

#include "editing/DocumentCommands.h"
#include "editing/DocumentWindowService.h"
#include "editing/DropFiles.h"
#include "editing/Markers.h"
#include "editing/PlaceSources.h"
#include "editing/RangesTrackViews.h"
#include "editing/Rud4Doc.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/core/EngineState.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/EditingService.h"
#include "engine/services/ShellService.h"
#include "engine/services/VideoService.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <vector>

namespace vistrel {
namespace {

    // What the zoom commands ask of the windows: the span shown at the
    // cursor, the label widths they measure with, and the scroll requests.
    class ZoomWindows : public DocumentWindowService {
    public:
        // Returns the old state and clears it in one step, so a test that sets helpMode gets true
        // for the first call and false after that.
        bool LeaveHelpMode() override { return std::exchange(helpMode, false); }
        void ShowSpanAtCursor(ProjektInfo*, int32_t span) override { spans.push_back(span); }
        int32_t WidestObjectLabel(ProjektInfo*) override { return widestLabel; }
        int32_t TextWidth(ProjektInfo*, const std::string& text) override
        {
            texts.push_back(text);
            return textWidth;
        }
        bool CanCalcViewRegion(ProjektInfo*) override { return true; }
        void ZoomToWholeProjekt(ProjektInfo*) override { ++wholeZooms; }
        bool helpMode = false;
        int32_t widestLabel = 60;
        int32_t textWidth = 0;
        int wholeZooms = 0;
        std::vector<int32_t> spans;
        std::vector<std::string> texts;
    };

    // Keeps view, position and edge of each scroll request and drops the remaining arguments. The
    // view's own samples stay untouched by this fake, so tests read the outcome from `scrolls` and
    // not from the track views.
    class ZoomShell : public ShellService {
    public:
        void ScrollViewToPos(
            ProjektInfo*, int32_t view, int32_t position, int32_t edge, int32_t, bool) override
        {
            scrolls.push_back({ view, position, edge });
        }
        struct Scroll {
            int32_t view, position, edge;
        };
        std::vector<Scroll> scrolls;
    };

    class ZoomCommandsTest : public testing::SlideshowPlacingTest {
    protected:
        void SetUp() override
        {
            SlideshowPlacingTest::SetUp();
            // Both fakes are members of the fixture and are registered by address, so TearDown has
            // to unregister them before the fixture is destroyed.
            RegisterDocumentWindowService(&windows);
            RegisterShellService(&shell);
            // The frame rate lives in the shared video service and the tests change it; without
            // saving and restoring it, the result of one test would depend on the one before.
            savedRate = Video().SmpteFrameRate();
        }
        void TearDown() override
        {
            RegisterDocumentWindowService(nullptr);
            RegisterShellService(nullptr);
            Video().SetSmpteFrameRate(savedRate);
            CurrentProjekt = nullptr;
            // Every slideshow is marked unchanged before the close, which has to succeed here. The
            // services are already unregistered at this point, so closing cannot add to the fakes'
            // records.
            for (ListNode* n = FirstNode(&Engine()->slideshows); n; n = NextNode(n))
                AsProjekt(n)->changeCounter = 0;
            EXPECT_TRUE(CloseAllProjekts());
            SlideshowPlacingTest::TearDown();
        }

        // A slideshow in a document whose view the window laid out
        // `width` pixels wide, showing [first, right].
        CRud4Doc* OpenDocument(int32_t width, int32_t first, int32_t right)
        {
            NewProjektInfo info;
            InitNewProjektInfo(&info);
            info.name = "Zoom.DSQ";
            info.tracks = 4;
            // The request goes in through a global pointer to this local record and the new
            // project comes back through a second global. Both are cleared after the call, since
            // `info` dies with this function and a stale pointer would reach the next document
            // creation.
            GlobalNewProjekt = &info;
            Editing().OpenNewDocument();
            ProjektInfo* project = GlobalCreatedProjekt;
            GlobalNewProjekt = nullptr;
            GlobalCreatedProjekt = nullptr;
            EXPECT_NE(project, nullptr);
            // Only view 0 of the first track is written by hand; CopyViewLayoutToTracks carries
            // the layout to the other tracks, so that the tracks agree whichever one a command
            // reads.
            int32_t* view = FirstTrack(project)->views[0];
            view[kViewWidth] = width;
            view[kViewFirstSample] = first;
            view[kViewRightSample] = right;
            CopyViewLayoutToTracks(project, 0);
            return FindDocumentOf(project);
        }

        ZoomWindows windows;
        ZoomShell shell;
        ui::ScriptedRequesters requesters;
        double savedRate = 25.0;
    };

    TEST_F(ZoomCommandsTest, OneSecondAt2997UsesTwentyNineFrames)
    {
        CRud4Doc* doc = OpenDocument(600, 0, 441000);
        ProjektInfo* show = doc->Projekt();
        Video().SetSmpteFrameRate(29.97);
        ASSERT_TRUE(doc->OnCmdMsg(33638, 0));
        ASSERT_EQ(windows.spans.size(), 1u);
        // One label of 60 pixels spans 29 frames: the 600-pixel view shows
        // ten labels.
        auto spanOf = [&](double frames) {
            // With 29 whole frames a label stands for about 967.6 ms, and ten labels less the
            // final millisecond make about 9675 ms. Using 29.97 frames would give 9999 ms, which
            // is why the two spans can be told apart.
            const double ms = 1000.0 / 29.97 * frames * 600 / 60 - 1.0;
            return int32_t(show->rate * (ms * 0.001));
        };
        EXPECT_EQ(windows.spans[0], spanOf(29));
        EXPECT_NE(spanOf(29), spanOf(29.97));
        // "Zoom 10 sec" multiplies the whole frames.
        ASSERT_TRUE(doc->OnCmdMsg(33461, 0));
        // 290 is ten times the 29 whole frames. Rounding down ten seconds directly would give 299
        // frames and fail here.
        EXPECT_EQ(windows.spans.back(), spanOf(290));
    }

    TEST_F(ZoomCommandsTest, TheWiderRulerLabelWinsAndTheLabelIsMeasuredAtTheViewCentre)
    {
        CRud4Doc* doc = OpenDocument(800, 0, 88200);
        ProjektInfo* show = doc->Projekt();
        show->timeFormat = 1; // samples
        Video().SetSmpteFrameRate(25.0);
        windows.widestLabel = 40;
        windows.textWidth = 100;
        ZoomToFrames(show, 1);
        ASSERT_EQ(windows.spans.size(), 1u);
        // span0 = 800 / 40 x 40 ms = 800 ms; its half is 17640 samples right
        // of the centre 44100.
        ASSERT_EQ(windows.texts.size(), 1u);
        EXPECT_EQ(windows.texts[0], "61.7400") << "61740 in samples, and a 0";
        // The measured text of 100 pixels beats the 40-pixel object label, so 800 / 100 = 8 labels
        // of 40 ms fit: 320 ms less 1 is 319 ms, or 14067 samples after truncation.
        EXPECT_EQ(windows.spans[0], int32_t(44100 * ((40.0 * 800 / 100 - 1.0) * 0.001)));
    }

    TEST_F(ZoomCommandsTest, AProjectWithoutLabelsDoesNotDivideByZero)
    {
        CRud4Doc* doc = OpenDocument(500, 0, 44100);
        Video().SetSmpteFrameRate(25.0);
        windows.widestLabel = 0;
        windows.textWidth = 0;
        const double ms = ZoomSpanForFrames(doc->Projekt(), 5);
        // Five frames at 25 per second last 200 ms. Both label widths are zero, and the expected
        // value treats the label as one pixel wide: 500 labels of 200 ms less 1, or 99999 ms.
        EXPECT_DOUBLE_EQ(ms, 200.0 * 500 - 1.0);
    }

    TEST_F(ZoomCommandsTest, FiveFramesIsDisabledAtTenFramesPerSecondOrLess)
    {
        CRud4Doc* doc = OpenDocument(600, 0, 44100);
        Video().SetSmpteFrameRate(10.0);
        EXPECT_FALSE(QueryDocumentCommand(*doc, 33637).enabled);
        // A disabled command still counts as handled, so OnCmdMsg returns true; that nothing
        // happened shows only in the empty span list.
        EXPECT_TRUE(doc->OnCmdMsg(33637, 0));
        EXPECT_TRUE(windows.spans.empty());
        Video().SetSmpteFrameRate(12.0);
        EXPECT_TRUE(QueryDocumentCommand(*doc, 33637).enabled);
        EXPECT_TRUE(doc->OnCmdMsg(33637, 0));
        EXPECT_EQ(windows.spans.size(), 1u);
    }

    TEST_F(ZoomCommandsTest, CentreOnMarkerMovesByTheDistanceToTheNeighbouringMarker)
    {
        // The visible range 1000 to 3000 puts the centre at 2000, the point from which the
        // neighbouring markers are looked for.
        CRud4Doc* doc = OpenDocument(600, 1000, 3000);
        ProjektInfo* show = doc->Projekt();
        // Without markers the view stays centred where it is.
        ASSERT_TRUE(doc->OnCmdMsg(32979, 0));
        ASSERT_EQ(shell.scrolls.size(), 1u);
        EXPECT_EQ(shell.scrolls[0].position, 2000);
        EXPECT_EQ(shell.scrolls[0].edge, kScrollToCentre);

        NewCursorEntry(show, 500, "1", nullptr);
        NewCursorEntry(show, 1500, "2", nullptr);
        NewCursorEntry(show, 2600, "3", nullptr);
        NewCursorEntry(show, 4000, "4", nullptr);
        // Around the centre 2000 the nearest marker to the left is 1500 and the nearest to the
        // right is 2600. The outer markers at 500 and 4000 are there to catch a search that runs
        // too far.
        ASSERT_TRUE(doc->OnCmdMsg(32978, 0));
        EXPECT_EQ(shell.scrolls.back().position, 1500);
        ASSERT_TRUE(doc->OnCmdMsg(32979, 0));
        EXPECT_EQ(shell.scrolls.back().position, 2600);
    }

    TEST_F(ZoomCommandsTest, ScrollToTheStartMarkerAndTheEnds)
    {
        CRud4Doc* doc = OpenDocument(600, 0, 44100);
        ProjektInfo* show = doc->Projekt();
        ASSERT_TRUE(doc->OnCmdMsg(33643, 0));
        EXPECT_EQ(shell.scrolls.back().position, 0) << "no \"S\": the beginning";
        NewCursorEntry(show, 7000, "S", nullptr);
        ASSERT_TRUE(doc->OnCmdMsg(33643, 0));
        EXPECT_EQ(shell.scrolls.back().position, 7000);
        ASSERT_TRUE(doc->OnCmdMsg(32768, 0));
        // The jump to the beginning is requested as position -1 with the left edge, whereas the
        // jump to the end passes the real project length with the right edge.
        EXPECT_EQ(shell.scrolls.back().position, -1);
        EXPECT_EQ(shell.scrolls.back().edge, kScrollToLeft);
        ASSERT_TRUE(doc->OnCmdMsg(32778, 0));
        EXPECT_EQ(shell.scrolls.back().position, show->length);
        EXPECT_EQ(shell.scrolls.back().edge, kScrollToRight);
    }

    TEST_F(ZoomCommandsTest, WholeSlideshowAndOneSamplePerPixel)
    {
        CRud4Doc* doc = OpenDocument(600, 0, 1000);
        ProjektInfo* show = doc->Projekt();
        const std::string wav = testing::SoxSine(dir, "tone.wav", 44100, 1, 1.0);
        PlayListEntry* e = InsertFileAtPosition(wav, wav.c_str(), 1, 22050, show, kInsertAll, true, 0, 1);
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(doc->OnCmdMsg(33654, 0));
        for (ListNode* t = FirstNode(&show->tracks); t; t = NextNode(t)) {
            EXPECT_EQ(AsTrack(t)->views[0][kViewFirstSample], 0);
            EXPECT_EQ(AsTrack(t)->views[0][kViewRightSample], e->end);
        }
        // At one sample per pixel the 600-pixel view would end at 66000 + 600 = 66600. That lies
        // past the end of the only object, so the right edge stops there.
        FirstTrack(show)->views[0][kViewFirstSample] = 66000;
        ASSERT_TRUE(doc->OnCmdMsg(32771, 0));
        EXPECT_EQ(FirstTrack(show)->views[0][kViewRightSample], e->end) << "at most the project length";
        FirstTrack(show)->views[0][kViewFirstSample] = 100;
        ASSERT_TRUE(doc->OnCmdMsg(32771, 0));
        // Away from the end nothing is cut: 100 + 600 pixels gives 700.
        EXPECT_EQ(FirstTrack(show)->views[0][kViewRightSample], 700);
    }

    TEST_F(ZoomCommandsTest, ManyPicturesWithoutAPictureDoesNothing)
    {
        CRud4Doc* doc = OpenDocument(600, 0, 1000);
        ASSERT_TRUE(doc->OnCmdMsg(33656, 0));
        EXPECT_TRUE(windows.spans.empty());
    }

    TEST_F(ZoomCommandsTest, OptimizeMakesTheRangeMarkersAutomaticAndShowsEverySlideshowWhole)
    {
        CRud4Doc* doc = OpenDocument(600, 0, 1000);
        ProjektInfo* show = doc->Projekt();
        // The markers start away from the slideshow's limits, so the later checks for 0 and the
        // project length prove that the command moved them.
        NewCursorEntry(show, 5000, "S", nullptr);
        NewCursorEntry(show, 9000, "E", nullptr);
        windows.helpMode = true;
        ASSERT_TRUE(doc->OnCmdMsg(33079, 0));
        EXPECT_EQ(windows.wholeZooms, 0) << "the help-mode click only leaves help mode";
        ASSERT_TRUE(doc->OnCmdMsg(33079, 0));
        EXPECT_EQ(windows.wholeZooms, 1);
        EXPECT_EQ(GetCursorEntryPos(show, "S"), 0);
        EXPECT_EQ(GetCursorEntryPos(show, "E"), show->length);
        EXPECT_TRUE(FindCursorEntry(show, "S")->flags & kEntryAutoMarker);
    }

} // namespace
} // namespace vistrel
