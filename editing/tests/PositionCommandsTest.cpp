/*
 * Checks the document commands that move the start marker "S", the end marker "E" and the marked
 * range, and those that set numbered markers. A test opens a slideshow in a document, sets a
 * range, sends a command id through the document's dispatch and reads back markers, range and
 * change counter. Markers and range are two records of the same positions, so many tests look at
 * both. Two recording services stand in for the window and the shell and note which positions were
 * to be shown or scrolled to.
 */
#include "editing/PositionCommands.h"

#include "editing/ArrangementQueries.h"
#include "editing/DocumentCommands.h"
#include "editing/DocumentWindowService.h"
#include "editing/DropFiles.h"
#include "editing/EditingServices.h"
#include "editing/Markers.h"
#include "editing/PlaceSources.h"
#include "editing/Rud4Doc.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/EditingService.h"
#include "engine/services/ShellService.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vistrel {
namespace {

    // Records where the transport display was asked to show.
    class TransportWindows : public DocumentWindowService {
    public:
        // Only notes the position, so a test can read the last entry to see what the display would
        // show.
        void ShowTransportPosition(ProjektInfo*, int32_t position) override { shown.push_back(position); }
        std::vector<int32_t> shown;
    };

    // Records the view scrolls.
    class ScrollingShell : public ShellService {
    public:
        void ScrollViewToPos(ProjektInfo*, int32_t view, int32_t position, int32_t edge, int32_t margin,
            bool) override
        {
            // The views themselves are left untouched. A repeated command therefore meets the same
            // visible range as before.
            scrolls.push_back({ view, position, edge, margin });
        }
        struct Scroll {
            int32_t view, position, edge, margin;
        };
        std::vector<Scroll> scrolls;
    };

    // Adds settings, a recording window service and command dispatch to the placing fixture. The
    // settings are written after the base SetUp, so that nothing it does can replace them.
    class PositionCommandsTest : public testing::SlideshowPlacingTest {
    protected:
        void SetUp() override
        {
            SlideshowPlacingTest::SetUp();
            Settings().UndoOptions = 1;
            Settings().UndoDepth = 10;
            // Bit 0x1 is among these flags. It lets the views follow the start marker, and the
            // scrolling test clears it to check the opposite.
            Settings().Flags = 0x2000183;
            RegisterDocumentWindowService(&windows);
        }
        void TearDown() override
        {
            RegisterDocumentWindowService(nullptr);
            // The shell is a local of one test and no longer exists here, so it must be
            // unregistered before anything below could call it.
            RegisterShellService(nullptr);
            CurrentProjekt = nullptr;
            // Tests leave slideshows changed. Clearing the counters makes them count as unchanged,
            // so that closing them all can succeed without a question about saving.
            for (ListNode* n = FirstNode(&Engine()->slideshows); n; n = NextNode(n))
                AsProjekt(n)->changeCounter = 0;
            EXPECT_TRUE(CloseAllProjekts());
            SlideshowPlacingTest::TearDown();
        }

        // A new slideshow in a document, as the user makes it (with its
        // automatic start and end markers).
        ProjektInfo* OpenShow()
        {
            ProjektInfo* project = NewSlideshow(0);
            EXPECT_NE(project, nullptr);
            // Run sends its commands to this document, so a test must open a slideshow before its
            // first command. The checks here are EXPECT and not ASSERT because ASSERT cannot be
            // used in a function that returns a value.
            doc = FindDocumentOf(project);
            EXPECT_NE(doc, nullptr);
            EXPECT_GE(project->trackCount, 2);
            return project;
        }

        // Makes a mono sound of the given length and inserts it at the position. The serial number
        // gives each file its own name, so several sounds in a test do not overwrite one another.
        PlayListEntry* PlaceSound(ProjektInfo* show, int32_t position, double seconds)
        {
            const std::string wav = testing::SoxSine(dir, "s" + std::to_string(serial++) + ".wav", 44100, 1, seconds);
            PlayListEntry* e = InsertFileAtPosition(wav, wav.c_str(), 0, position, show, kInsertAll, true, 0, 1);
            EXPECT_NE(e, nullptr);
            return e;
        }

        // A command must report itself handled even when it leaves the range as it was, as several
        // rows of the range table do.
        void Run(uint32_t id) { EXPECT_TRUE(doc->OnCmdMsg(id, 0)) << id; }

        CRud4Doc* doc = nullptr;
        TransportWindows windows;
        ui::ScriptedRequesters requesters;
        int serial = 0;
    };

    TEST_F(PositionCommandsTest, StartMarkerToBeginningKeepsTheEnd)
    {
        ProjektInfo* show = OpenShow();
        PlaceSound(show, 0, 1.0);
        SetRangeAndMarkers(show, 500, 1000);
        // Placing the sound counts as a change, so the counter is cleared after the preparation
        // and only the command itself is measured.
        show->changeCounter = 0;
        int32_t const undo = show->undoCount;
        Run(33466); // Home
        EXPECT_EQ(show->markedRange.start, 0);
        EXPECT_EQ(show->markedRange.end, 1000);
        PlayListEntry* s = FindCursorEntry(show, "S");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->start, 0);
        // The marker remembers where it stood before the move, and the automatic mark is taken
        // off. Command 33310 also goes to 0 but sets that mark.
        EXPECT_EQ(s->markerSavedPosition, 500);
        EXPECT_EQ(s->flags & kEntryAutoMarker, 0u);
        EXPECT_EQ(GetCursorEntryPos(show, "E"), 1000);
        // Moving the range markers is navigation, not a change.
        EXPECT_EQ(show->changeCounter, 0);
        EXPECT_EQ(show->undoCount, undo);
    }

    TEST_F(PositionCommandsTest, EndMarkerToEndGoesToTheArrangementEnd)
    {
        ProjektInfo* show = OpenShow();
        Run(33467); // End, on an empty slideshow
        EXPECT_EQ(GetCursorEntryPos(show, "E"), GetArrangementEnd(show));
        EXPECT_EQ(show->markedRange.end, GetArrangementEnd(show));

        // 0.5 s from 2000 ends at about 2000 + 22050 = 24050. The end marker has to leave 300 for
        // that place and keep 300 as its saved position.
        PlayListEntry* e = PlaceSound(show, 2000, 0.5);
        SetRangeAndMarkers(show, 100, 300);
        Run(33467);
        EXPECT_EQ(GetCursorEntryPos(show, "E"), e->end);
        EXPECT_EQ(show->markedRange.end, e->end);
        EXPECT_EQ(show->markedRange.start, 100);
        EXPECT_EQ(FindCursorEntry(show, "E")->markerSavedPosition, 300);
    }

    TEST_F(PositionCommandsTest, SetRangeAndMarkersMovesBothMarkers)
    {
        ProjektInfo* show = OpenShow();
        PlaceSound(show, 0, 1.0);
        // A first range gives both markers a known place, so the second call tests moving them and
        // not creating them.
        SetRangeAndMarkers(show, 0, 1000);
        SetRangeAndMarkers(show, 5000, 9000);
        EXPECT_EQ(GetCursorEntryPos(show, "S"), 5000);
        EXPECT_EQ(GetCursorEntryPos(show, "E"), 9000);
        EXPECT_EQ(show->markedRange.start, 5000);
        EXPECT_EQ(show->markedRange.end, 9000);
        // A reversed range puts "S" at the smaller and "E" at the larger end.
        SetRangeAndMarkers(show, 9000, 5000);
        EXPECT_EQ(GetCursorEntryPos(show, "S"), 5000);
        EXPECT_EQ(GetCursorEntryPos(show, "E"), 9000);
    }

    TEST_F(PositionCommandsTest, StartToZeroMakesTheMarkerAutomaticAndScrollsTheViews)
    {
        ProjektInfo* show = OpenShow();
        PlaceSound(show, 0, 1.0);
        SetRangeAndMarkers(show, 3000, 4000);
        ScrollingShell shell;
        RegisterShellService(&shell);
        // The first view shows 10000..20000 on both tracks.
        show->viewCount = 1;
        show->firstVisibleTrack[0] = 0;
        show->trackSpan[0] = 2;
        for (int32_t t = 0; t < 2; ++t) {
            TrackAt(show, t)->views[0][6] = 10000;
            TrackAt(show, t)->views[0][7] = 20000;
        }
        Run(33310);
        PlayListEntry* s = FindCursorEntry(show, "S");
        EXPECT_EQ(s->start, 0);
        EXPECT_EQ(show->markedRange.start, 0);
        EXPECT_EQ(s->flags & kEntryAutoMarker, kEntryAutoMarker);
        // Position 0 lies outside 10000..20000 on both tracks, so the walk passes both and asks
        // for one scroll each.
        ASSERT_EQ(shell.scrolls.size(), 2u);
        EXPECT_EQ(shell.scrolls[0].position, 0);
        EXPECT_EQ(shell.scrolls[0].margin, 2);
        ASSERT_FALSE(windows.shown.empty());
        EXPECT_EQ(windows.shown.back(), 0);

        // A track that shows the position ends the walk of its view.
        shell.scrolls.clear();
        // Track 0 now shows 0..20000, which contains the position. Track 1 still starts at 10000,
        // yet it is not scrolled, because the walk stops at the first track that fits.
        TrackAt(show, 0)->views[0][6] = 0;
        Run(33310);
        EXPECT_TRUE(shell.scrolls.empty());
        // Without the option the views stay.
        TrackAt(show, 0)->views[0][6] = 10000;
        Settings().Flags &= ~0x1;
        Run(33310);
        EXPECT_TRUE(shell.scrolls.empty());
    }

    TEST_F(PositionCommandsTest, EndToArrangementEndFallsBackToTheLength)
    {
        ProjektInfo* show = OpenShow();
        Run(33316);
        PlayListEntry* e = FindCursorEntry(show, "E");
        ASSERT_NE(e, nullptr);
        // With nothing placed there is no arrangement end to use, so the marker goes to the
        // slideshow's length. Once a sound exists its end is used instead.
        EXPECT_EQ(e->start, show->length);
        EXPECT_EQ(e->flags & kEntryAutoMarker, kEntryAutoMarker);

        PlayListEntry* sound = PlaceSound(show, 1000, 0.5);
        // Moves the end marker away to 100, so that its arrival at the sound's end is the
        // command's doing.
        SetRangeAndMarkers(show, 0, 100);
        Run(33316);
        EXPECT_EQ(GetCursorEntryPos(show, "E"), sound->end);
        EXPECT_EQ(show->markedRange.end, sound->end);
    }

    TEST_F(PositionCommandsTest, RangeMovesFollowTheirTable)
    {
        ProjektInfo* show = OpenShow();
        PlaceSound(show, 0, 1.0);
        int32_t const L = show->length;
        // The fixed rows reach up to 500 and others count back from L, so a short slideshow would
        // make them hit the upper limit by accident.
        ASSERT_GT(L, 1000);
        // A mirrored range keeps its length: 300..400 to the left is 2 x 300 - 400 = 200 up to
        // 300, and 100..300 to the right is 300 up to 2 x 300 - 100 = 500. A mirror that does not
        // fit is refused whole. The small steps limit each end by itself, so 0..300 moved left
        // becomes 0..299 and gets shorter.
        struct Case {
            uint32_t id;
            int32_t fromStart, fromEnd, start, end;
        } const cases[] = {
            { 32779, 100, 300, 100, 300 }, // mirror left: 2 x 100 - 300 < 0, unchanged
            { 32779, 300, 400, 200, 300 }, // mirror left
            { 32780, 100, 300, 300, 500 }, // mirror right
            { 32780, 100, L - 100, 100, L - 100 }, // mirror right beyond the length: unchanged
            { 32781, 200, 300, 0, L }, // all
            { 32782, 200, 300, 0, 0 }, // both to 0
            { 32783, 200, 300, L, L }, // both to the length
            { 32784, 200, 300, 199, 299 }, // one sample left
            { 32784, 0, 300, 0, 299 }, // not below 0
            { 32785, 200, 300, 201, 301 }, // one sample right
            { 33067, 200, 300, 180, 280 }, // twenty samples left
            { 33068, 200, 300, 220, 320 }, // twenty samples right
            { 33068, 200, L - 10, 220, L }, // not beyond the length
            { 33024, 200, 300, 200, 200 }, // onto the start
            { 33025, 200, 300, 300, 300 }, // onto the end
        };
        for (const Case& c : cases) {
            // Sets both ends afresh, so no row depends on the result of the one before it.
            SetRangeAndMarkers(show, c.fromStart, c.fromEnd);
            Run(c.id);
            EXPECT_EQ(show->markedRange.start, c.start) << c.id << " from " << c.fromStart;
            EXPECT_EQ(show->markedRange.end, c.end) << c.id << " from " << c.fromStart;
            // The saved copy of the range has to follow every command, including those that leave
            // the range unchanged.
            EXPECT_EQ(show->savedMarkedRange.start, c.start) << c.id;
        }
    }

    TEST_F(PositionCommandsTest, NumberedMarkersAreSetAndCounted)
    {
        ProjektInfo* show = OpenShow();
        show->changeCounter = 0;
        // The ids do not run in step with the numbers: 33031 sets "6", but "7" belongs to 33036
        // and "8" to 33033. Deriving a name from the id by subtraction would go wrong here.
        struct Case {
            uint32_t id;
            const char* name;
        } const cases[] = { { 33026, "1" }, { 33031, "6" }, { 33036, "7" }, { 33033, "8" }, { 33035, "10" } };
        for (const Case& c : cases) {
            int32_t const before = show->changeCounter;
            Run(c.id);
            PlayListEntry* m = FindCursorEntry(show, c.name);
            ASSERT_NE(m, nullptr) << c.id;
            EXPECT_EQ(m->markerKind, 5) << c.id;
            EXPECT_GT(show->changeCounter, before) << c.id;
        }
        // Setting a marker again where it is changes nothing that is saved.
        int32_t const before = show->changeCounter;
        // The position has not moved since the first row, so marker "1" is set exactly where it
        // already stands.
        Run(33026);
        EXPECT_EQ(show->changeCounter, before);
        EXPECT_EQ(FindCursorEntry(show, "9"), nullptr);
        // This id is only checked for having a handler, and what it does is not tested.
        EXPECT_EQ(FindDocumentCommand(33032)->handler != nullptr, true);
    }

    TEST_F(PositionCommandsTest, RangeMarkersNeedARange)
    {
        ProjektInfo* show = OpenShow();
        PlaceSound(show, 0, 1.0);
        // Start and end are equal, so the range is empty. The command is still handled but adds no
        // marker and counts no change, while 700..900 adds one marker for each end.
        SetRangeAndMarkers(show, 700, 700);
        int32_t const markers = show->markerCount;
        show->changeCounter = 0;
        Run(33063);
        EXPECT_EQ(show->markerCount, markers);
        EXPECT_EQ(show->changeCounter, 0);
        SetRangeAndMarkers(show, 700, 900);
        Run(33063);
        EXPECT_EQ(show->markerCount, markers + 2);
        EXPECT_GT(show->changeCounter, 0);
    }

    TEST_F(PositionCommandsTest, GridStepsMoveTheStartMarkerAndShowIt)
    {
        ProjektInfo* show = OpenShow();
        PlaceSound(show, 0, 2.0);
        // The marker starts at 1 s within a 2 s sound, which leaves room for steps to either side.
        SetRangeAndMarkers(show, 44100, 50000);
        // The marker moves through the view window; the arranger stands in.
        int windowStandIn = 0;
        // Only a non-null pointer is needed, so the address of a local int serves as the window.
        show->view = &windowStandIn;
        int32_t const before = GetCursorEntryPos(show, "S");
        Run(33311);
        int32_t const right = GetCursorEntryPos(show, "S");
        EXPECT_GT(right, before);
        ASSERT_FALSE(windows.shown.empty());
        EXPECT_EQ(windows.shown.back(), show->markedRange.start);
        Run(33312);
        EXPECT_LT(GetCursorEntryPos(show, "S"), right);
        // The raster and ruler steps move it too.
        int32_t const at = GetCursorEntryPos(show, "S");
        Run(33650);
        EXPECT_GT(GetCursorEntryPos(show, "S"), at);
        Run(33653);
        // The step back must return to exactly the same sample, so both commands have to use the
        // same step width.
        EXPECT_EQ(GetCursorEntryPos(show, "S"), at);
        Run(33646);
        EXPECT_GT(GetCursorEntryPos(show, "S"), at);
        // The int goes out of scope with the test, and TearDown still closes this slideshow, so
        // the pointer is taken back first.
        show->view = nullptr;
    }

} // namespace
} // namespace vistrel
