/*
 * Exercises markers, named ranges, the marked range, track view mapping and solo state on real
 * projects made by a running engine, while shell, audio and video are replaced by recording fakes.
 * The shared fixture starts the engine, fixes the settings, creates a two-track slideshow and only
 * then registers the fakes. Test bodies write project fields directly, call the functions under
 * test, then compare the project lists and the calls the fakes stored. Table-driven suites run one
 * body over many rows. Engine, services, settings and the marker name asker are global, so the
 * teardown has to put each of them back.
 */
#include "editing/Markers.h"

#include "editing/MarkerNameQuestion.h"
#include "editing/Ranges.h"
#include "editing/Snapping.h"
#include "engine/core/EngineState.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/Pools.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/AudioService.h"
#include "engine/services/ShellService.h"
#include "engine/services/VideoService.h"
#include "platform/ui/ScriptedRequesters.h"


#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    // One recorded scroll request. The project and the last two arguments of the call are dropped,
    // so no test can check them.
    struct Scroll {
        int32_t view;
        int32_t position;
        int32_t edge;
    };

    // Appends every call in order and changes nothing in the project, so a requested scroll leaves
    // the view's sample fields as they were. The vectors grow for the whole test; a test with
    // several phases has to clear them or count on.
    class RecordingShell final : public ShellService {
    public:
        void ScrollViewToPos(
            ProjektInfo*, int32_t view, int32_t position, int32_t edge, int32_t, bool) override
        {
            scrolls.push_back({ view, position, edge });
        }
        void DrawTrackView(ProjektInfo*, SampleInfo* track, int32_t view, bool, bool) override
        {
            drawn.push_back({ track, view });
        }
        void RedrawViewScrollBar(ProjektInfo*, SampleInfo*, int32_t, bool vertical) override
        {
            bars.push_back(vertical);
        }
        void DrawPositionLine(ProjektInfo*, SampleInfo*, int32_t, int32_t position, bool erase) override
        {
            // The shift by one keeps an erase at position 0 apart from a draw there: erasing 0 is
            // stored as -1 and erasing 30 as -31, whereas a plain negation would turn 0 into 0
            // again.
            lines.push_back(erase ? -position - 1 : position);
        }
        std::vector<Scroll> scrolls;
        std::vector<std::pair<SampleInfo*, int32_t>> drawn;
        std::vector<bool> bars;
        std::vector<int32_t> lines; ///< drawn positions; erased ones as -position - 1
    };

    // Tests set the public fields to choose what the engine sees as the playback state. Only the
    // number of resync requests is kept, not the project they were made for.
    class FakeAudio final : public AudioService {
    public:
        bool IsPlaying() override { return playing; }
        int32_t PlayPosition() override { return playPosition; }
        bool KeyPreviewRunning() override { return keyPreview; }
        int32_t KeyPreviewLength() override { return 300; }
        void RequestPlaybackResync(ProjektInfo*) override { ++resyncs; }
        bool playing = false;
        bool keyPreview = false;
        int32_t playPosition = 0;
        int resyncs = 0;
    };

    class FakeVideo final : public VideoService {
    public:
        // Keeps the position exactly as it was passed, which lets a test tell a raw position from
        // a snapped one.
        void RenderVideoFrame(ProjektInfo*, int32_t position) override { rendered.push_back(position); }
        std::vector<int32_t> rendered;
    };

    class MarkersTest : public ::testing::Test {
    protected:
        // A failed ASSERT here skips the test body, but gtest still runs TearDown. The settings
        // are copied before they are overwritten, since TearDown writes that copy back.
        void SetUp() override
        {
            ASSERT_EQ(InitEngine(), 1);
            savedSettings = Settings();
            // The undo counts expected by the tests depend on these values, so they are set here
            // rather than taken from the engine's defaults.
            Settings().UndoOptions = 1;
            Settings().UndoDepth = 10;
            Settings().Flags = 0;
            project = NewSlideshow(1000);
            ASSERT_NE(project, nullptr);
            RegisterShellService(&shell);
            RegisterAudioService(&audio);
            RegisterVideoService(&video);
        }
        // The order matters. The fakes are members of the fixture, so their registered pointers
        // must go before the fixture dies, and they go first so that deleting projects cannot add
        // to the recordings. Projects are deleted while the engine still runs, and the settings
        // come back last.
        void TearDown() override
        {
            RegisterShellService(nullptr);
            RegisterAudioService(nullptr);
            RegisterVideoService(nullptr);
            // Askers installed by tests may hold references to locals of the test body, which no
            // longer exist at this point.
            SetMarkerNameAsker({});
            SetRangeDragRunning(false);
            for (ProjektInfo* p : projects)
                DeleteProjekt(p);
            ExitEngine();
            Settings() = savedSettings;
        }

        // Creates a project and enters it in the list that TearDown deletes from, so tests must
        // not delete it themselves. Returns null, with nothing entered, if creation fails. The
        // loops over tracks 0 and 1 in the tests rely on the two tracks asked for here.
        ProjektInfo* NewSlideshow(int32_t length)
        {
            NewProjektInfo info;
            InitNewProjektInfo(&info);
            info.name = "Markers.DSQ";
            info.tracks = 2;
            info.length = length;
            ProjektInfo* p = CreateProjekt(&info, 0);
            if (p)
                projects.push_back(p);
            return p;
        }

        // Takes a zero-based index and looks only in the fixture's main project. The cast relies
        // on the list node lying at the start of the track record.
        SampleInfo* Track(int n) const
        {
            return reinterpret_cast<SampleInfo*>(NodeAtIndex(&project->tracks, project->trackCount, n));
        }

        // Returns the names in list order, which makes the comparisons order checks as well. It
        // serves markers and ranges alike, as both lists hold PlayListEntry records; an empty list
        // gives an empty vector.
        static std::vector<std::string> Names(const ListHeader& list)
        {
            std::vector<std::string> names;
            for (ListNode* node = FirstNode(&list); node; node = NextNode(node))
                names.push_back(reinterpret_cast<PlayListEntry*>(node)->name);
            return names;
        }

        // Writes the two fields only. The "S" and "E" markers, the saved range and the value
        // bounds stay untouched, so any change seen in them comes from the function under test.
        void SetMarked(int32_t start, int32_t end)
        {
            project->markedRange.start = start;
            project->markedRange.end = end;
        }

        ProgramSettings savedSettings;
        ProjektInfo* project = nullptr;
        // Holds every project made through NewSlideshow, including the copy targets, until
        // TearDown deletes them.
        std::vector<ProjektInfo*> projects;
        RecordingShell shell;
        FakeAudio audio;
        FakeVideo video;
        ui::ScriptedRequesters requesters;
    };

    // Markers of one position stand by name whatever the order of their
    // making or moving (a marker of the same name goes first); ranges of one
    // start, the newest first.
    TEST_F(MarkersTest, MarkersOfOnePositionStandByNameRangesNewestFirst)
    {
        NewCursorEntry(project, 700, "c", nullptr);
        NewCursorEntry(project, 100, "b", nullptr);
        NewCursorEntry(project, 700, "a", nullptr);
        NewCursorEntry(project, 700, "d", nullptr);
        PlayListEntry* p = NewCursorEntry(project, 700, "p0955.jpg", nullptr);
        PlayListEntry* s = NewCursorEntry(project, 0, "S", nullptr);
        SetCursorEntryPos(project, s, 700);
        // Names compare by character code, case included: "S" (83) stands before "a" (97). A
        // comparison that ignored case would put "S" at the very end, after "p0955.jpg".
        EXPECT_EQ(Names(project->markers), (std::vector<std::string> { "b", "S", "a", "c", "d", "p0955.jpg" }));
        // Moving a marker to the position it already has must leave the order alone, both for one
        // in the middle of the group and for the last one.
        SetCursorEntryPos(project, s, 700);
        SetCursorEntryPos(project, p, 700);
        EXPECT_EQ(Names(project->markers), (std::vector<std::string> { "b", "S", "a", "c", "d", "p0955.jpg" }));
        PlayListEntry* second = NewCursorEntry(project, 700, "c", nullptr);
        // Index 3 is the first of the two "c" markers, after "b", "S" and "a", which shows that
        // the newer one went in front of its namesake.
        EXPECT_EQ(reinterpret_cast<PlayListEntry*>(NodeAtIndex(&project->markers, project->markerCount, 3)), second);
        NewRangeEntry(project, 700, 900, -1, 1, "x");
        NewRangeEntry(project, 100, 900, -1, 1, "y");
        PlayListEntry* z = NewRangeEntry(project, 700, 800, -1, 1, "z");
        EXPECT_EQ(Names(project->markers), (std::vector<std::string> { "b", "S", "a", "c", "c", "d", "p0955.jpg" }));
        // "y" leads because it starts at 100. "z" and "x" both start at 700, and "z" was made
        // later.
        EXPECT_EQ(Names(project->ranges), (std::vector<std::string> { "y", "z", "x" }));
        EXPECT_EQ(project->currentRange, z);
        EXPECT_TRUE(CheckList(&project->markers, project->markerCount));
        EXPECT_TRUE(CheckList(&project->ranges, project->rangeCount));
        // The lookup by name respects case, so "Z" does not find "z".
        EXPECT_EQ(FindRangeEntry(project, "Z"), nullptr);
        EXPECT_EQ(FindRangeEntry(project, "z"), z);
        EXPECT_EQ(GetCursorEntryPos(project, "c"), 700);
        // A missing name yields -1, which cannot be mistaken for a marker at position 0.
        EXPECT_EQ(GetCursorEntryPos(project, "e"), -1);
    }

    TEST_F(MarkersTest, ScNeverBecomesTheCurrentMarker)
    {
        PlayListEntry* one = NewCursorEntry(project, 10, "1", nullptr);
        PlayListEntry* sc = NewCursorEntry(project, 20, "sc", nullptr);
        ASSERT_NE(sc, nullptr);
        // A new marker normally becomes the current one, as "1" did. The lower-case "sc" does not,
        // so the exception covers both spellings.
        EXPECT_EQ(project->currentMarker, one);
        // Setting an existing "SC" marker by name moves it but keeps it from
        // becoming current as well.
        NewCursorEntry(project, 30, "SC", nullptr);
        SetMarkerNameAsker([](const std::string&, const std::string&) { return std::string("SC"); });
        SetMarked(500, 600);
        SetCursorEntry(project, 11, false);
        // The marked range starts at 500, and the exact-case "SC" moves there from 30. The "sc" at
        // 20 is a different marker to the lookup.
        EXPECT_EQ(GetCursorEntryPos(project, "SC"), 500);
        EXPECT_EQ(project->currentMarker, one);
    }

    TEST_F(MarkersTest, NamedMarkerAsksForItsNameAndCancelLeavesItEmpty)
    {
        std::vector<std::string> asked;
        std::optional<std::string> answer;
        // The lambda captures by reference, so assigning answer between two calls changes the
        // reply without installing a new asker. An unset answer means the question was cancelled.
        SetMarkerNameAsker([&](const std::string& text, const std::string&) {
            asked.push_back(text);
            return answer;
        });
        SetMarked(250, 400);
        SetCursorEntry(project, 11, false);
        answer = "Verse";
        SetCursorEntry(project, 12, false);
        // Numbers 11 and 12 both ask, and both offer the same suggested text, whatever was
        // answered before.
        ASSERT_EQ(asked, (std::vector<std::string> { "Cursor", "Cursor" }));
        PlayListEntry* unnamed = FindCursorEntry(project, "");
        PlayListEntry* verse = FindCursorEntry(project, "Verse");
        ASSERT_NE(unnamed, nullptr);
        ASSERT_NE(verse, nullptr);
        // A cancelled question still creates the marker, with an empty name, at the start of the
        // marked range. It also costs an undo copy, which is why the count ends at 2.
        EXPECT_EQ(unnamed->start, 250);
        EXPECT_EQ(unnamed->markerKind, kMarkerKindNumbered);
        EXPECT_EQ(project->currentMarker, verse);
        EXPECT_EQ(project->undoCount, 2);
    }

    TEST_F(MarkersTest, NumberedMarkerTakesTheRangeStartOrThePlayPosition)
    {
        SetMarked(300, 500);
        SetCursorEntry(project, 3, false);
        PlayListEntry* three = FindCursorEntry(project, "3");
        ASSERT_NE(three, nullptr);
        // With nothing playing and false as the last argument, the position is the start of the
        // marked range.
        EXPECT_EQ(three->start, 300);
        EXPECT_EQ(project->undoCount, 1);

        three->flags |= kEntryAutoMarker;
        // Placed between the old position 300 and the new one 800, so the move has to re-sort the
        // list and not merely change the number.
        NewCursorEntry(project, 400, "later", nullptr);
        audio.playPosition = 800;
        SetCursorEntry(project, 3, true);
        // Setting the number again reuses the same record, so pointers to it stay valid. The move
        // also clears the automatic mark set above.
        EXPECT_EQ(FindCursorEntry(project, "3"), three);
        EXPECT_EQ(three->start, 800);
        EXPECT_EQ(three->flags & kEntryAutoMarker, 0u);
        EXPECT_EQ(Names(project->markers), (std::vector<std::string> { "later", "3" }));
        EXPECT_EQ(project->markerCount, 2);
        EXPECT_EQ(project->undoCount, 1); // no undo copy for a play position

        // During playback the play position is taken even though the last argument is false: the
        // marker lands at 900, not at the range start 300.
        audio.playing = true;
        audio.playPosition = 900;
        SetCursorEntry(project, 4, false);
        EXPECT_EQ(GetCursorEntryPos(project, "4"), 900);
    }

    // One row of the store test: the key number, the marked range to store and the name it should
    // get.
    struct StoreCase {
        const char* name;
        int32_t n;
        int32_t start;
        int32_t end;
        const char* stored; ///< null: nothing stored
    };
    // Test names show the case's name, not the bytes of the record.
    void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

    // Numbers 11 and 12 store nothing even with a usable range, while 10 still works and gives
    // "F10". The range from 100 to 100 is refused because it is empty.
    const StoreCase kStoreCases[] = {
        { "Eleven", 11, 100, 200, nullptr },
        { "Twelve", 12, 100, 200, nullptr },
        { "EmptyRange", 3, 100, 100, nullptr },
        { "Three", 3, 100, 200, "F3" },
        { "Ten", 10, 0, 1000, "F10" },
    };

    // The fixture derives from plain testing::Test, so the parameter support has to be added as a
    // second base. The other parameterised suites built on MarkersTest do the same.
    class StoreRangeTest : public MarkersTest, public ::testing::WithParamInterface<StoreCase> { };

    TEST_P(StoreRangeTest, StoresTheMarkedRangeUnderItsFunctionKey)
    {
        const StoreCase& c = GetParam();
        SetMarked(c.start, c.end);
        // Two distinct bounds of different sign show that the stored entry copies them, and does
        // not swap them.
        project->markedRange.lowerBound = -7;
        project->markedRange.upperBound = 9;
        StoreRange(project, c.n);
        // A refused store must leave no trace, and that includes the undo list.
        if (!c.stored) {
            EXPECT_EQ(project->rangeCount, 0);
            EXPECT_EQ(project->undoCount, 0);
            return;
        }
        PlayListEntry* range = FindRangeEntry(project, c.stored);
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(range->start, c.start);
        EXPECT_EQ(range->end, c.end);
        EXPECT_EQ(range->lowerBound, -7);
        EXPECT_EQ(range->upperBound, 9);
        EXPECT_EQ(project->currentRange, range);
        EXPECT_EQ(project->undoCount, 1);

        // Storing again under the same key updates the same record.
        NewRangeEntry(project, 50, 60, 0, 0, "other");
        // The "other" range made just above is now the current one, so the check of currentRange
        // below shows that storing over an existing entry makes it current again. A count of 2
        // proves that no second entry was added under the same name.
        SetMarked(c.start + 1, c.end + 1);
        StoreRange(project, c.n);
        EXPECT_EQ(FindRangeEntry(project, c.stored), range);
        EXPECT_EQ(range->start, c.start + 1);
        EXPECT_EQ(project->currentRange, range);
        EXPECT_EQ(project->rangeCount, 2);
        EXPECT_TRUE(CheckList(&project->ranges, project->rangeCount));
    }

    // The generator makes each row's name part of the test name. gtest requires such names to be
    // unique and to hold only letters, digits and underscores, so new rows must keep to that.
    INSTANTIATE_TEST_SUITE_P(Keys, StoreRangeTest, ::testing::ValuesIn(kStoreCases),
        [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

    // One call of MoveRangeLeft or MoveRangeRight, with the marked range before and after. The
    // right field picks the function.
    struct MoveCase {
        const char* name;
        bool right;
        RangeMove kind;
        // Signed, and used as it is: the left rows pass negative offsets and the function does not
        // flip the sign. For Set it is a position, not an offset.
        int32_t amount;
        int32_t length;
        int32_t start;
        int32_t end;
        int32_t wantStart;
        int32_t wantEnd;
    };
    // gtest finds this through argument-dependent lookup, so it must stay in the namespace of
    // MoveCase.
    void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

    // Each end is clamped on its own, so a shift against a border shortens the range: 100 to 300
    // moved by -150 gives -50 and 150, stored as 0 and 150. An end that crosses the other takes it
    // along: end 300 less 250 is 50, so the start drops to 50 too. Mirror moves the range by its
    // own width or not at all: 100 to 300 becomes 300 to 500 within 600, but stays put within 400.
    // All works only to the right and Set only to the left.
    const MoveCase kMoveCases[] = {
        { "LeftShift", false, RangeMove::Shift, -20, 1000, 100, 300, 80, 280 },
        { "LeftShiftStopsAtZero", false, RangeMove::Shift, -150, 1000, 100, 300, 0, 150 },
        { "LeftStart", false, RangeMove::Start, -20, 1000, 100, 300, 80, 300 },
        { "LeftStartStopsAtZero", false, RangeMove::Start, -200, 1000, 100, 300, 0, 300 },
        { "LeftEnd", false, RangeMove::End, -20, 1000, 100, 300, 100, 280 },
        { "LeftEndPullsStart", false, RangeMove::End, -250, 1000, 100, 300, 50, 50 },
        { "LeftCollapse", false, RangeMove::Collapse, 0, 1000, 100, 300, 100, 100 },
        { "LeftToEdge", false, RangeMove::ToEdge, 0, 1000, 100, 300, 0, 300 },
        { "LeftMirror", false, RangeMove::Mirror, 0, 1000, 300, 400, 200, 300 },
        { "LeftMirrorDoesNotFit", false, RangeMove::Mirror, 0, 1000, 100, 300, 100, 300 },
        { "LeftToEnds", false, RangeMove::ToEnds, 0, 1000, 100, 300, 0, 0 },
        { "LeftAllDoesNothing", false, RangeMove::All, 0, 1000, 100, 300, 100, 300 },
        { "LeftSet", false, RangeMove::Set, 42, 1000, 100, 300, 42, 300 },
        { "RightShift", true, RangeMove::Shift, 20, 1000, 100, 300, 120, 320 },
        { "RightShiftStopsAtLength", true, RangeMove::Shift, 800, 1000, 100, 300, 900, 1000 },
        { "RightStartPushesEnd", true, RangeMove::Start, 250, 1000, 100, 300, 350, 350 },
        { "RightEnd", true, RangeMove::End, 800, 1000, 100, 300, 100, 1000 },
        { "RightCollapse", true, RangeMove::Collapse, 0, 1000, 100, 300, 300, 300 },
        { "RightToEdge", true, RangeMove::ToEdge, 0, 1000, 100, 300, 100, 1000 },
        { "RightMirrorBeyondLength400", true, RangeMove::Mirror, 0, 400, 100, 300, 100, 300 },
        { "RightMirrorWithin600", true, RangeMove::Mirror, 0, 600, 100, 300, 300, 500 },
        { "RightToEnds", true, RangeMove::ToEnds, 0, 1000, 100, 300, 1000, 1000 },
        { "RightAll", true, RangeMove::All, 0, 1000, 100, 300, 0, 1000 },
        { "RightSetDoesNothing", true, RangeMove::Set, 42, 1000, 100, 300, 100, 300 },
    };

    class RangeMoveTest : public MarkersTest, public ::testing::WithParamInterface<MoveCase> { };

    TEST_P(RangeMoveTest, MovesTheMarkedRangeAndSavesIt)
    {
        const MoveCase& c = GetParam();
        // Replaces the length given at creation, so the clamping rows can choose their own right
        // border.
        project->length = c.length;
        SetMarked(c.start, c.end);
        if (c.right)
            MoveRangeRight(project, c.kind, c.amount);
        else
            MoveRangeLeft(project, c.kind, c.amount);
        EXPECT_EQ(project->markedRange.start, c.wantStart);
        EXPECT_EQ(project->markedRange.end, c.wantEnd);
        // The saved range and the single resync are expected for every row, even for those where
        // the range stays as it was.
        EXPECT_EQ(project->savedMarkedRange.start, c.wantStart);
        EXPECT_EQ(project->savedMarkedRange.end, c.wantEnd);
        EXPECT_EQ(audio.resyncs, 1);
    }

    INSTANTIATE_TEST_SUITE_P(Kinds, RangeMoveTest, ::testing::ValuesIn(kMoveCases),
        [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

    TEST_F(MarkersTest, RangeMovesWaitForTheMouseAndNeedALength)
    {
        SetMarked(100, 300);
        SetRangeDragRunning(true);
        MoveRangeRight(project, RangeMove::Shift, 20);
        EXPECT_EQ(project->markedRange.start, 100);
        // While a drag runs the range does not move and no resync is requested, yet it is still
        // saved: SetMarked never touches the saved range, so the 300 must come from this call.
        EXPECT_EQ(project->savedMarkedRange.end, 300);
        EXPECT_EQ(audio.resyncs, 0);

        SetRangeDragRunning(false);
        project->length = 0;
        // A marker value that differs from the range start. If the call saved anything despite the
        // zero length, the 7 would turn into 100.
        project->savedMarkedRange.start = 7;
        MoveRangeLeft(project, RangeMove::ToEdge, 0);
        EXPECT_EQ(project->markedRange.start, 100);
        EXPECT_EQ(project->savedMarkedRange.start, 7);
    }

    TEST_F(MarkersTest, CopiesTakeTheMarkersAndRangesInsideTheSpan)
    {
        ProjektInfo* target = NewSlideshow(1000);
        ASSERT_NE(target, nullptr);
        NewCursorEntry(project, 0, "S", nullptr);
        NewCursorEntry(project, 99, "before", nullptr);
        PlayListEntry* chapter = NewCursorEntry(project, 100, "chapter", nullptr);
        chapter->markerKind = kMarkerKindChapter;
        chapter->objectId = 4711;
        std::strcpy(chapter->markerText, "intro");
        NewCursorEntry(project, 300, "last", nullptr);
        NewCursorEntry(project, 301, "after", nullptr);
        NewCursorEntry(project, 900, "E", nullptr);

        // Both borders belong to the span: the markers at 100 and 300 are taken, those at 99 and
        // 301 are not. Positions are rebased to the start of the span, so 100 becomes 0 and 300
        // becomes 200.
        CopyCursorEntries(project, target, 100, 300);
        EXPECT_EQ(Names(target->markers), (std::vector<std::string> { "chapter", "last" }));
        const PlayListEntry* copy = FindCursorEntry(target, "chapter");
        EXPECT_EQ(copy->start, 0);
        EXPECT_EQ(copy->end, 0);
        EXPECT_EQ(copy->markerKind, kMarkerKindChapter);
        EXPECT_EQ(copy->objectId, 4711);
        EXPECT_STREQ(copy->markerText, "intro");
        EXPECT_EQ(GetCursorEntryPos(target, "last"), 200);

        ProjektInfo* shifted = NewSlideshow(1000);
        // Takes no span and leaves out only "S" and "E", which belong to each project's own range.
        // The rest move by 50, so 301 becomes 351. Unlike the copy above, it does not carry over
        // the marker kind.
        ShiftCursorEntries(project, shifted, 50);
        EXPECT_EQ(
            Names(shifted->markers), (std::vector<std::string> { "before", "chapter", "last", "after" }));
        EXPECT_EQ(GetCursorEntryPos(shifted, "after"), 351);
        EXPECT_EQ(FindCursorEntry(shifted, "chapter")->markerKind, 0);

        PlayListEntry* f1 = NewRangeEntry(project, 100, 200, -5, 5, "F1");
        f1->rangeFlags = 0x31;
        f1->rangeWords[0] = 7;
        f1->rangeWords[1] = 8;
        NewRangeEntry(project, 100, 300, 0, 0, "All");
        NewRangeEntry(project, 99, 200, 0, 0, "early");
        NewRangeEntry(project, 150, 301, 0, 0, "long");
        // A range must lie wholly inside the span: "early" starts one sample too soon and "long"
        // ends one too late. "All" stays behind although 100 to 300 fits exactly.
        CopyRangeEntries(project, target, 100, 300);
        ASSERT_EQ(Names(target->ranges), (std::vector<std::string> { "F1" }));
        const PlayListEntry* f1Copy = FindRangeEntry(target, "F1");
        EXPECT_EQ(f1Copy->start, 0);
        EXPECT_EQ(f1Copy->end, 100);
        EXPECT_EQ(f1Copy->lowerBound, -5);
        EXPECT_EQ(f1Copy->rangeFlags, 0x31);
        EXPECT_EQ(f1Copy->rangeWords[1], 8);

        // The target already holds an "F1", so the shifted one arrives as "F 2" with its other
        // data intact. The positions 1099, 1100 and 1150 lie beyond the target's length of 1000
        // and are kept unclamped.
        ShiftRangeEntries(project, target, 1000);
        EXPECT_EQ(Names(target->ranges), (std::vector<std::string> { "F1", "early", "F 2", "long" }));
        EXPECT_EQ(FindRangeEntry(target, "F 2")->start, 1100);
        EXPECT_EQ(FindRangeEntry(target, "F 2")->rangeWords[0], 7);
        EXPECT_EQ(FindRangeEntry(target, "All"), nullptr);
        EXPECT_TRUE(CheckList(&target->ranges, target->rangeCount));
    }

    TEST_F(MarkersTest, RangesOnlyInWaveProjectsAndSlideshows)
    {
        project->kind = kProjektDisc;
        EXPECT_EQ(NewRangeEntry(project, 0, 10, 0, 0, "x"), nullptr);
        // The kind is put back before the ASSERT, which could leave the test early, so that
        // TearDown deletes the project as the slideshow it was created as.
        project->kind = kProjektSlideshow;
        ASSERT_EQ(requesters.Shown().size(), 1u);
        // The refusal is reported to the user in a requester that names the function; only its
        // presence in the text is checked.
        EXPECT_NE(requesters.Shown()[0].text.find("NewRangeEntry"), std::string::npos);
        EXPECT_EQ(NewRangeEntry(nullptr, 0, 10, 0, 0, "x"), nullptr);
    }

    TEST_F(MarkersTest, RangeMarkersFollowTheMarkedRange)
    {
        // With no range marked yet, no markers are made.
        CreateRangeMarkers(project);
        EXPECT_EQ(project->markerCount, 0);
        SetMarked(100, 400);
        CreateRangeMarkers(project);
        EXPECT_EQ(GetCursorEntryPos(project, "S"), 100);
        EXPECT_EQ(GetCursorEntryPos(project, "E"), 400);

        SetRangeMarkers(project, 200, 700);
        EXPECT_EQ(project->markedRange.start, 200);
        EXPECT_EQ(GetCursorEntryPos(project, "E"), 700);

        // An end before the start goes to the project length.
        SetCursorEntryPos(project, FindCursorEntry(project, "E"), 50);
        SyncRangeFromMarkers(project);
        // The end marker at 50 lies before the range start 200, so both the marker and the range
        // end are set to the length, 1000.
        EXPECT_EQ(GetCursorEntryPos(project, "E"), 1000);
        EXPECT_EQ(project->markedRange.end, 1000);

        // A key-held preview keeps its own range.
        audio.keyPreview = true;
        SetCursorEntryPos(project, FindCursorEntry(project, "S"), 10);
        SyncRangeFromMarkers(project);
        // The "S" marker now stands at 10, but the sync leaves the range start at 200 while the
        // preview runs.
        EXPECT_EQ(project->markedRange.start, 200);
    }

    TEST_F(MarkersTest, GotoMovesTheStartMarkerAndCentresTheView)
    {
        NewCursorEntry(project, 0, "S", nullptr);
        NewCursorEntry(project, 900, "E", nullptr);
        // No marker "3" exists yet, so the call must do nothing, not even scroll.
        GotoCursorEntry(project, 3);
        EXPECT_TRUE(shell.scrolls.empty());
        NewCursorEntry(project, 400, "3", nullptr);
        SetMarked(0, 900);
        project->currentView = 1;
        GotoCursorEntry(project, 3);
        EXPECT_EQ(GetCursorEntryPos(project, "S"), 400);
        EXPECT_EQ(project->markedRange.start, 400);
        EXPECT_EQ(project->markedRange.end, 900);
        // "3" and "S" now share position 400 and stand by name, the digit before the letter. The
        // range keeps its end at 900 and only its start follows.
        EXPECT_EQ(Names(project->markers), (std::vector<std::string> { "3", "S", "E" }));
        ASSERT_EQ(shell.scrolls.size(), 1u);
        EXPECT_EQ(shell.scrolls[0].view, 1);
        EXPECT_EQ(shell.scrolls[0].position, 400);
        EXPECT_EQ(shell.scrolls[0].edge, kScrollToCentre);
    }

    TEST_F(MarkersTest, BarOfTheGridBecomesTheRange)
    {
        // The fixture's 1000 samples would be far too short for a bar that ends at 176404.
        project->length = 1000000;
        NewCursorEntry(project, 0, "S", nullptr);
        NewCursorEntry(project, 5, "E", nullptr);
        project->gridDivision = 4;
        // The half sample matters: rounding the beat down to 22050 before multiplying by 4 would
        // give 88200 instead of 88202.
        project->gridLength = 22050.5;
        project->gridSwitch = 0;
        // With the grid switched off the call changes nothing and requests no resync, which is why
        // a single resync is counted after both calls.
        SetRangeToBar(project, 2);
        EXPECT_EQ(GetCursorEntryPos(project, "S"), 0);
        project->gridSwitch = 1;
        SetRangeToBar(project, 2);
        // A bar of 4 x 22050.5 = 88202 samples.
        EXPECT_EQ(GetCursorEntryPos(project, "S"), 88202);
        // Bars count from 1, so bar 2 runs from 1 x 88202 to 2 x 88202.
        EXPECT_EQ(GetCursorEntryPos(project, "E"), 176404);
        EXPECT_EQ(project->markedRange.start, 88202);
        EXPECT_EQ(project->markedRange.end, 176404);
        EXPECT_EQ(audio.resyncs, 1);
    }

    TEST_F(MarkersTest, SeekSnapsTheStartMarkerToTheFrameGrid)
    {
        project->length = 100000;
        project->gridSwitch = 1;
        project->snapMode = 2;
        project->timeFormat = 3;
        NewCursorEntry(project, 0, "S", nullptr);
        NewCursorEntry(project, 90000, "E", nullptr);
        // 44 100 Hz at 25 frames per second: 1764 samples a frame; 2700 is
        // nearer to frame 2 (3528) than to frame 1.
        SeekStartMarker(project, 2700, false);
        EXPECT_EQ(GetCursorEntryPos(project, "S"), 3528);
        EXPECT_EQ(project->markedRange.start, 3528);
        EXPECT_EQ(project->markedRange.end, 90000);
        // The video frame is rendered at the position asked for, 2700, and not at the snapped
        // 3528.
        EXPECT_EQ(video.rendered, (std::vector<int32_t> { 2700 }));

        // With true as the last argument the marker stays where it is and the view scrolls to it;
        // the position 50000 is not used for the scroll.
        SeekStartMarker(project, 50000, true);
        EXPECT_EQ(GetCursorEntryPos(project, "S"), 3528);
        ASSERT_EQ(shell.scrolls.size(), 1u);
        EXPECT_EQ(shell.scrolls[0].position, 3528);
    }

    TEST_F(MarkersTest, PlacingANumberedMarkerTakesAnUndoCopyAndMovesTheStart)
    {
        NewCursorEntry(project, 0, "S", nullptr);
        NewCursorEntry(project, 1000, "E", nullptr);
        PlayListEntry* two = NewCursorEntry(project, 100, "2", nullptr);
        SetMarked(0, 1000);
        PlaceCursorEntry(project, two, 44100, -1, false, nullptr, false);
        // Beyond the length without extend: clamped to 1000 samples, 22 ms.
        EXPECT_EQ(two->start, 1000);
        // 1000 samples at 44100 Hz last 22.68 ms, and the fraction is cut off. Position 1010 gives
        // 22.9 ms, also 22, so the second placement below counts as the same millisecond.
        EXPECT_EQ(two->markerMs[0], 22);
        EXPECT_EQ(two->markerMs[1], 22);
        EXPECT_EQ(project->changeCounter, 1);
        EXPECT_EQ(project->undoCount, 1);
        // Placing a numbered marker takes the "S" marker along, here up to the end of the range,
        // which leaves the range empty at 1000.
        EXPECT_EQ(GetCursorEntryPos(project, "S"), 1000);
        EXPECT_EQ(project->markedRange.start, 1000);
        EXPECT_EQ(project->markedRange.end, 1000);

        // The same millisecond takes no second copy; extend grows the length.
        PlaceCursorEntry(project, two, 1010, -1, true, nullptr, true);
        EXPECT_EQ(project->length, 1010);
        EXPECT_EQ(project->undoCount, 1);
        EXPECT_TRUE(CheckList(&project->markers, project->markerCount));
    }

    TEST_F(MarkersTest, PlacingTheStartMarkerMovesTheRangeAndItsObject)
    {
        PlayListEntry* start = NewCursorEntry(project, 0, "S", nullptr);
        NewCursorEntry(project, 800, "E", nullptr);
        start->flags |= kEntryAutoMarker;
        SetMarked(0, 800);
        // A zeroed local record that belongs to no list, so only the fields set below can
        // influence the result.
        PlayListEntry object {};
        object.sourceStart = 0;
        object.sourceEnd = 800;
        object.start = 5000;
        object.end = 5800;
        PlaceCursorEntry(project, start, 200, -1, false, &object, false);
        EXPECT_EQ(start->flags & kEntryAutoMarker, 0u);
        EXPECT_EQ(project->markedRange.start, 200);
        // Moving the start by 200 trims the object at its front: its source start goes from 0 to
        // 200 and its start from 5000 to 5200, while the end at 5800 stays.
        EXPECT_EQ(object.sourceStart, 200);
        EXPECT_EQ(object.start, 5200);
        EXPECT_EQ(object.end, 5800);
        EXPECT_EQ(audio.resyncs, 1);
        EXPECT_EQ(video.rendered, (std::vector<int32_t> { 200 }));
        // The position line leaves 0 and is drawn at 200 in both tracks.
        EXPECT_EQ(shell.lines, (std::vector<int32_t> { -1, -1, 200, 200 }));

        // Without a view the move is refused: it returns 0 and the marker keeps its position.
        EXPECT_EQ(MoveCursorEntry(project, "S", 300, -1, false, false), 0);
        EXPECT_EQ(start->start, 200);
        int windowStandIn = 0;
        // The move only goes ahead with a non-null view, and the address of a local is enough
        // here. It must be taken out again before the test ends, as TearDown still deletes the
        // project; an ASSERT in between could leave a dangling pointer.
        project->view = &windowStandIn;
        EXPECT_EQ(MoveCursorEntry(project, "missing", 300, -1, false, false), 0);
        EXPECT_EQ(MoveCursorEntry(project, "S", 300, -1, true, false), 1);
        EXPECT_EQ(start->start, 300);
        // The count still stands at 1 from the placement above, so this move requested no resync.
        EXPECT_EQ(audio.resyncs, 1);
        project->view = nullptr;
    }

    TEST_F(MarkersTest, MovingAMarkerPastTheMarginScrollsTheView)
    {
        project->length = 5000;
        Settings().Flags = 0x1;
        // Both tracks show samples 1000 to 2000. The fake shell does not scroll them, so each
        // placement below is judged against this same window.
        for (int t = 0; t < 2; ++t) {
            Track(t)->views[0][kViewFirstSample] = 1000;
            Track(t)->views[0][kViewRightSample] = 2000;
        }
        NewCursorEntry(project, 0, "S", nullptr);
        PlayListEntry* end = NewCursorEntry(project, 1500, "E", nullptr);
        PlaceCursorEntry(project, end, 1850, 10, false, nullptr, false);
        EXPECT_TRUE(shell.scrolls.empty());
        PlaceCursorEntry(project, end, 1950, 10, false, nullptr, false);
        PlaceCursorEntry(project, end, 1050, 10, false, nullptr, false);
        PlaceCursorEntry(project, end, 1200, -1, false, nullptr, false);
        ASSERT_EQ(shell.scrolls.size(), 2u);
        // The value 10 gives a margin of 100 samples in this window of 1000. Position 1850 lies
        // inside 1100 to 1900, so nothing scrolls. 1950 lies beyond, and the left edge goes to
        // 1950 - 100 = 1850. 1050 lies before it, and the right edge goes to 1050 + 100 = 1150.
        EXPECT_EQ(shell.scrolls[0].position, 1850);
        EXPECT_EQ(shell.scrolls[0].edge, kScrollToLeft);
        EXPECT_EQ(shell.scrolls[1].position, 1150);
        EXPECT_EQ(shell.scrolls[1].edge, kScrollToRight);
    }

    struct MapCase {
        const char* name;
        // All the mapping functions share this signature, so one table and one test body cover
        // them.
        int32_t (*map)(const TrackView&, int32_t);
        int32_t argument;
        int32_t want;
    };
    void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

    // The view: x 10, y 20, 100 x 50 pixels, values 1000 to -1000, samples 0 to 1000.
    const MapCase kMapCases[] = {
        { "SampleLeftOfViewIsLeftEdge", SampleToX, -5, 10 },
        { "SampleAtFirstIsLeftEdge", SampleToX, 0, 10 },
        { "SampleRightOfViewIsRightEdge", SampleToX, 2000, 110 },
        { "SampleInsideRoundsHalfUp", SampleToX, 505, 61 },
        { "XToSample", XToSample, 60, 500 },
        { "XLeftOfViewIsZero", XToSample, 0, 0 },
        { "SamplesToPixels", SamplesToPixels, 255, 25 },
        { "PixelsToSamples", PixelsToSamples, 25, 250 },
        { "YToValueAtMiddle", YToValue, 45, 0 },
        { "YToValueAtTop", YToValue, 20, 1000 },
        { "ValueToYAtMiddle", ValueToY, 0, 45 },
        { "ValueBelowBottomIsBottomEdge", ValueToY, -2000, 70 },
        { "ValueAboveTopIsTopEdge", ValueToY, 2000, 20 },
    };

    class MapTest : public ::testing::TestWithParam<MapCase> { };

    TEST_P(MapTest, MapsBetweenPixelsAndPositions)
    {
        // One pixel covers 10 samples or 40 values. Sample 505 is 50.5 pixels, rounded to 51, plus
        // the left edge 10 gives 61. SamplesToPixels cuts off instead: 255 gives 25. Value 0 lies
        // 25 pixels below the top edge 20, at 45. Results outside the view are held at its edges,
        // 10 and 110 across, 20 and 70 down.
        TrackView view = { 10, 20, 100, 50, 1000, -1000, 0, 1000 };
        EXPECT_EQ(GetParam().map(view, GetParam().argument), GetParam().want);
    }

    INSTANTIATE_TEST_SUITE_P(Views, MapTest, ::testing::ValuesIn(kMapCases),
        [](const ::testing::TestParamInfo<MapCase>& info) { return std::string(info.param.name); });

    TEST(TrackViewMapping, FlatViewsMapWithoutDividingByZero)
    {
        // Width, height, value span and sample span are all zero, so each mapping meets a zero
        // divisor or a zero factor. Sample 301 lies right of the last sample and lands on the
        // right edge, which is 10 + 0.
        TrackView flat = { 10, 20, 0, 0, 5, 5, 300, 300 };
        EXPECT_EQ(ValueToY(flat, 5), 0);
        EXPECT_EQ(XToSample(flat, 50), 0);
        EXPECT_EQ(YToValue(flat, 50), 5);
        EXPECT_EQ(SamplesToPixels(flat, 10), 0);
        EXPECT_EQ(PixelsToSamples(flat, 10), 0);
        EXPECT_EQ(SampleToX(flat, 301), 10);
    }

    TEST_F(MarkersTest, HitTestsFindTheViewUnderThePoint)
    {
        project->viewCount = 2;
        for (int t = 0; t < 2; ++t) {
            for (int v = 0; v < 2; ++v) {
                int32_t* view = Track(t)->views[v];
                view[kViewLeft] = v * 200;
                view[kViewTop] = t * 60;
                view[kViewWidth] = 150;
                view[kViewHeight] = 50;
            }
        }
        SampleInfo* track = nullptr;
        // The right and bottom edges still count as inside: this view starts at 200, 60 and
        // measures 150 by 50, so its far corner is exactly 350, 110.
        EXPECT_EQ(ViewAtPoint(project, 350, 110, &track), Track(1)->views[1]);
        EXPECT_EQ(track, Track(1));
        EXPECT_EQ(TrackAtPoint(project, 200, 60), 1);
        // 175 falls in the gap between the first view, which ends at 150, and the second, which
        // starts at 200.
        EXPECT_EQ(TrackAtPoint(project, 175, 10), -1);
        EXPECT_EQ(ViewAtPoint(project, 175, 10, &track), nullptr);
        // A miss also resets the track pointer, which still held track 1 from the hit before.
        EXPECT_EQ(track, nullptr);
        project->firstVisibleTrack[0] = 1;
        // Track 0 covers this point but is scrolled out above the first visible track, so it no
        // longer counts.
        EXPECT_EQ(TrackAtPoint(project, 0, 0), -1);
        EXPECT_EQ(TrackAtCursor(project), -1);
    }

    TEST_F(MarkersTest, ViewsRedrawWhatChangedAndCopyTheirLayout)
    {
        Track(0)->views[0][kViewFirstSample] = 100;
        Track(0)->views[0][kViewRightSample] = 600;
        CopyViewLayoutToTracks(project, 0);
        EXPECT_EQ(Track(1)->views[0][kViewFirstSample], 100);
        EXPECT_EQ(Track(1)->views[0][kViewRightSample], 600);

        // Marks the second track's view as already drawn with its present range, which leaves only
        // track 0 to be redrawn.
        SaveViewRange(Track(1)->views[0]);
        SetMarked(250, 300);
        RedrawChangedViews(project, true, true);
        ASSERT_EQ(shell.drawn.size(), 1u);
        EXPECT_EQ(shell.drawn[0].first, Track(0));
        EXPECT_EQ(shell.bars, (std::vector<bool> { false }));
        // The position line is drawn at the start of the marked range in both tracks, including
        // the one whose view was not redrawn.
        EXPECT_EQ(shell.lines, (std::vector<int32_t> { 250, 250 }));

        shell.lines.clear();
        DrawCursorInViews(project, 40, 30);
        // The old line at 30 is erased in every track before the new one is drawn at 40.
        EXPECT_EQ(shell.lines, (std::vector<int32_t> { -31, -31, 40, 40 }));
    }

    struct SoloCase {
        const char* name;
        int32_t mix[2]; ///< first word of each track's mixer settings
        int32_t want[2]; ///< mute and solo bits of each track's state
    };
    void PrintTo(const SoloCase& c, std::ostream* os) { *os << c.name; }

    // In the mixer word 0x2 is mute and 0x4 is solo. In the state 0x1 is mute, 0x4 solo and 0x10
    // means silenced by another track's solo. In MutedSolo, track 0 has both bits and gets 0x1 +
    // 0x4 = 0x5; track 1 is muted and not solo, so it gets 0x1 + 0x10 = 0x11. With both tracks
    // solo, neither gets 0x10.
    const SoloCase kSoloCases[] = {
        { "NoSolo", { 0x2, 0 }, { 0x1, 0 } },
        { "OneSolo", { 0x4, 0 }, { 0x4, 0x10 } },
        { "MutedSolo", { 0x6, 0x2 }, { 0x5, 0x11 } },
        { "BothSolo", { 0x4, 0x4 }, { 0x4, 0x4 } },
    };

    class SoloTest : public MarkersTest, public ::testing::WithParamInterface<SoloCase> { };

    TEST_P(SoloTest, StateBitsFollowTheMixer)
    {
        for (int t = 0; t < 2; ++t) {
            std::memcpy(Track(t)->mixSettings, &GetParam().mix[t], sizeof(int32_t));
            Track(t)->state |= 0x15; // stale bits that must follow
        }
        UpdateTrackSoloState(project);
        for (int t = 0; t < 2; ++t) {
            EXPECT_EQ(Track(t)->state & 0x15, GetParam().want[t]) << t;
            // The bits outside the mask 0x15 must keep the value they had from creation.
            EXPECT_EQ(Track(t)->state & ~0x15, kTrackStateDefault) << t;
        }
    }

    INSTANTIATE_TEST_SUITE_P(Mixer, SoloTest, ::testing::ValuesIn(kSoloCases),
        [](const ::testing::TestParamInfo<SoloCase>& info) { return std::string(info.param.name); });

    TEST(MarkerNameQuestion, WithNoAskerInstalledIsCancelled)
    {
        SetMarkerNameAsker({});
        // Having nobody to ask counts as a cancelled question, which differs from an answer with
        // an empty name.
        EXPECT_EQ(AskMarkerName(kMarkerNameTextId, 0), std::nullopt);
        std::string seen;
        SetMarkerNameAsker([&](const std::string& text, const std::string& caption) {
            seen = text + "|" + caption;
            return std::string("Chorus");
        });
        EXPECT_EQ(AskMarkerName(kMarkerNameTextId, 0), "Chorus");
        EXPECT_EQ(seen, "Cursor|");
        // The asker is global and this one refers to the local string. The test runs without the
        // fixture, so it has to remove the asker itself.
        SetMarkerNameAsker({});
    }

} // namespace
} // namespace vistrel
