/*
 * Runs the object operations and the project-wide commands on a live engine and compares each
 * track, written out as one line of text, with the expected line. The fixture builds a project of
 * three tracks, and the tests place objects on them by hand, so every starting state is known
 * exactly. One table drives the operation codes on a single track. A second table drives the
 * commands above them, which also skip protected tracks, keep undo copies, count changes and ask
 * the shell for a redraw. Single tests cover what one line of text cannot show, such as source
 * locks, fades, fresh group ids and dialog answers.
 */
#include "editing/TrackObjects.h"

#include "editing/EditingServices.h"
#include "engine/core/EngineState.h"
#include "engine/samples/Tracks.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/ShellService.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    // Describe leaves out a colour equal to its default, so a test that sets a colour has to
    // choose another value or the change will not show in the text.
    constexpr uint32_t kDefaultFirstColour = 0x6e0000;
    constexpr uint32_t kDefaultSecondColour = 0xffffff;

    // Records which redraw the commands ask the shell for.
    class RecordingShell : public ShellService {
    public:
        void RedrawProjekt(ProjektInfo*) override { calls.push_back("project"); }
        void RedrawSelectionChanges(ProjektInfo*) override { calls.push_back("selection"); }
        // Both track redraws record the same word, so an expected "tracks" accepts either of the
        // two calls.
        void RedrawTrackViews(ProjektInfo*, int32_t, int32_t) override { calls.push_back("tracks"); }
        void RedrawTrackRange(ProjektInfo*, int32_t, int32_t) override { calls.push_back("tracks"); }
        std::vector<std::string> calls;
    };

    // Each test, and each row of a table, gets its own engine, project and recording shell, so
    // counters and recorded calls never carry over from one to the next.
    class TrackObjectsTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_EQ(InitEngine(), 1);
            // Undo copies carry the objects through the editing library.
            RegisterEditingServices();
            // Undo has to be on here, because the command table counts the copies that the
            // commands add to the undo list.
            Settings().UndoOptions = 1;
            Settings().UndoDepth = 10;
            NewProjektInfo info;
            InitNewProjektInfo(&info);
            info.name = "Objects.DSQ";
            // The tests address tracks 0 to 2. The commands that walk the whole project therefore
            // also meet tracks that a test left empty.
            info.tracks = 3;
            project = CreateProjekt(&info, 0);
            ASSERT_NE(project, nullptr);
            // The objects placed by these tests end at 2000 or earlier, so the project's length
            // never cuts into a result.
            project->length = 10000;
            // Registered after the project is made, so the list of calls starts empty whatever
            // creation asked the shell for.
            RegisterShellService(&shell);
        }
        void TearDown() override
        {
            // The shell is a member of the fixture and dies with it, so the engine has to forget
            // it first. The project goes next, while the engine that holds its records is still
            // running.
            RegisterShellService(nullptr);
            DeleteProjekt(project);
            ExitEngine();
        }

        // Counts from zero. The cast takes the list node's address as the track's own, which holds
        // only while the node is the first member of the record.
        SampleInfo* Track(int n) const
        {
            return reinterpret_cast<SampleInfo*>(NodeAtIndex(&project->tracks, project->trackCount, n));
        }

        // Appends without sorting, so callers add objects in order of start. The object has no
        // source track; a test that needs one sets it and takes the lock itself, since an object
        // is expected to hold one lock on its source.
        PlayListEntry* Add(int n, int32_t start, int32_t end, uint32_t flags = 0, int32_t group = 0)
        {
            PlayListEntry* entry = CreatePlayListEntry(__FILE__, __LINE__, false);
            entry->start = start;
            entry->end = end;
            // Kept equal to the end, so the object begins with one consistent right edge.
            entry->displayEnd = end;
            entry->flags = flags;
            entry->groupId = group;
            // The list and its count change in one call. CheckList compares the two later, so a
            // node linked in without the count would make those checks fail.
            AddTail(&Track(n)->playList, &entry->node, &Track(n)->entryCount);
            return entry;
        }

        // Gives the live objects in list order, not copies. The pointers go stale once an
        // operation removes an object, so fetch them again after each change.
        std::vector<PlayListEntry*> Objects(int n) const
        {
            std::vector<PlayListEntry*> objects;
            for (ListNode* e = FirstNode(&Track(n)->playList); e; e = NextNode(e))
                objects.push_back(reinterpret_cast<PlayListEntry*>(e));
            return objects;
        }

        // The track in words: per object "start-end", its flag letters
        // (S selected, L locked, P placeholder, C changed, R redraw, N new
        // copy, D duplicated, M drag mark) and the fields that differ from a
        // new object's.
        std::string Describe(int n) const
        {
            std::string text;
            for (const PlayListEntry* e : Objects(n)) {
                char buffer[160];
                // The separator goes in front of every object but the first, so an empty track
                // gives an empty string and the last object has nothing trailing.
                std::snprintf(buffer, sizeof buffer, "%s%d-%d", text.empty() ? "" : "; ", e->start, e->end);
                std::string item = buffer;
                // The letters come out in the order of this table, not in the order of the bits. A
                // selected, locked placeholder with a drag mark reads "SLPM", and expected texts
                // must follow the same order.
                const std::pair<uint32_t, char> letters[] = { { kEntrySelected, 'S' }, { kEntryLocked, 'L' },
                    { kEntryPlaceholder, 'P' }, { kEntryChanged, 'C' }, { kEntryRedraw, 'R' },
                    { kEntryNewCopy, 'N' }, { kEntryDuplicated, 'D' }, { kEntryDragMark, 'M' } };
                std::string flagLetters;
                for (auto [bit, letter] : letters)
                    if (e->flags & bit)
                        flagLetters += letter;
                if (!flagLetters.empty())
                    item += " " + flagLetters;
                // Current group, then the previous one. Moving from group 3 to 7 gives "g7/3", and
                // an object with neither shows no group at all.
                if (e->groupId || e->previousGroupId)
                    item += " g" + std::to_string(e->groupId) + "/" + std::to_string(e->previousGroupId);
                // The offset is signed, so an object that starts after the chosen point shows a
                // negative number such as "o-170".
                if (e->snapOffset)
                    item += " o" + std::to_string(e->snapOffset);
                if (e->firstColour != kDefaultFirstColour) {
                    std::snprintf(buffer, sizeof buffer, " c%x", e->firstColour);
                    item += buffer;
                }
                if (e->secondColour != kDefaultSecondColour) {
                    std::snprintf(buffer, sizeof buffer, " k%x", e->secondColour);
                    item += buffer;
                }
                if (e->name[0])
                    item += std::string(" '") + e->name + "'";
                text += item;
            }
            return text;
        }

        ProjektInfo* project = nullptr;
        // Zeroed, so its user count starts at 0 and a test can read the number of locks straight
        // from it.
        SampleInfo source {}; ///< a source track that outlives the project
        RecordingShell shell;
        ui::ScriptedRequesters requesters;
    };

    struct OperationCase {
        const char* name;
        TrackOperation code;
        // The meaning of this and the next field depends on the code: a time range, a split point,
        // a group or a colour. For SetSnapOffset it is a project position. With 30, object A at 0
        // gets 30 - 0 = 30 and object C at 200 gets 30 - 200 = -170, while unselected B gets none.
        int32_t from;
        int32_t to;
        // True in one row only. Deselecting 50 to 250 meets A and C, which are selected.
        // Deselecting 100 to 200 meets just B, which was not selected, so the answer is false
        // although B still gains the C flag. A and C merely touch that range and stay selected.
        bool result;
        // In the rows that duplicate, the copy follows its original directly. For
        // DuplicateSelected the selection moves to the copy and the lock stays behind: C, "200-300
        // SL", becomes "200-300 LD; 200-300 SND".
        const char* after;
    };
    // Test names show the case's name, not the bytes of the record.
    void PrintTo(const OperationCase& c, std::ostream* os) { *os << c.name; }

    // Every row starts from the same track:
    //   A [0,100) selected, group 3
    //   B [100,200) locked, placeholder, drag mark, group 3
    //   C [200,300) selected, locked
    const OperationCase kOperationCases[] = {
        { "RemoveSelected", TrackOperation::RemoveSelected, 0, 0, false, "100-200 LPM g3/0" },
        { "SelectOverlapping", TrackOperation::SelectOverlapping, 150, 200, false,
            "0-100 S g3/0; 100-200 SLPM g3/0; 200-300 SL" },
        { "DeselectTouchingLeavesNeighbours", TrackOperation::DeselectOverlapping, 100, 200, false,
            "0-100 S g3/0; 100-200 LPCM g3/0; 200-300 SL" },
        { "DeselectOverlappingReportsSelected", TrackOperation::DeselectOverlapping, 50, 250, true,
            "0-100 C g3/0; 100-200 LPCM g3/0; 200-300 LC" },
        { "ToggleSelection", TrackOperation::ToggleSelection, 0, 0, false,
            "0-100 g3/0; 100-200 SLPM g3/0; 200-300 L" },
        { "Lock", TrackOperation::Lock, 0, 0, false, "0-100 SL g3/0; 100-200 LPM g3/0; 200-300 SL" },
        { "Unlock", TrackOperation::Unlock, 0, 0, false, "0-100 S g3/0; 100-200 LPM g3/0; 200-300 S" },
        { "SplitAt", TrackOperation::SplitAt, 50, 0, false,
            "0-50 C g3/0; 50-100 SCN g3/0; 100-200 LPNM g3/0; 200-300 SL" },
        { "SplitAtAnEdgeDoesNothing", TrackOperation::SplitAt, 200, 0, false,
            "0-100 S g3/0; 100-200 LPM g3/0; 200-300 SL" },
        { "SetSnapOffset", TrackOperation::SetSnapOffset, 30, 0, false,
            "0-100 S g3/0 o30; 100-200 LPM g3/0; 200-300 SL o-170" },
        { "RemoveUnselected", TrackOperation::RemoveUnselected, 0, 0, false, "0-100 S g3/0; 200-300 SL" },
        { "DuplicateSelected", TrackOperation::DuplicateSelected, 0, 0, false,
            "0-100 D g3/0; 0-100 SND g3/0; 100-200 LPM g3/0; 200-300 LD; 200-300 SND" },
        { "Group", TrackOperation::Group, 7, 0, false, "0-100 S g7/3; 100-200 LPM g3/0; 200-300 SL g7/0" },
        { "Ungroup", TrackOperation::Ungroup, 0, 0, false, "0-100; 100-200 LPM g3/0; 200-300 L" },
        { "SelectGroup", TrackOperation::SelectGroup, 3, 0, false,
            "0-100 S g3/0; 100-200 SLM g3/0; 200-300 SL" },
        { "SetColourRedrawsEveryObject", TrackOperation::SetColour, 0x123456, 0, false,
            "0-100 SCR g3/0 c123456; 100-200 LPCRM g3/0; 200-300 SLCR c123456" },
        { "SetName", TrackOperation::SetName, 0, 0, false,
            "0-100 S g3/0 'Title'; 100-200 LPM g3/0; 200-300 SL 'Title'" },
        { "Code16DoesNothing", TrackOperation::Nothing16, 0, 0, false,
            "0-100 S g3/0; 100-200 LPM g3/0; 200-300 SL" },
        { "Code17DoesNothing", TrackOperation::Nothing17, 0, 0, false,
            "0-100 S g3/0; 100-200 LPM g3/0; 200-300 SL" },
        { "SetSecondColour", TrackOperation::SetSecondColour, 0x654321, 0, false,
            "0-100 SCR g3/0 k654321; 100-200 LPCRM g3/0; 200-300 SLCR k654321" },
        { "Code19DoesNothing", TrackOperation::Nothing19, 0, 0, false,
            "0-100 S g3/0; 100-200 LPM g3/0; 200-300 SL" },
        { "DuplicateDragMarked", TrackOperation::DuplicateDragMarked, 0, 0, false,
            "0-100 S g3/0; 100-200 LPD g3/0; 100-200 PNDM g3/0; 200-300 SL" },
    };

    class TrackOperationTable : public TrackObjectsTest,
                                public ::testing::WithParamInterface<OperationCase> { };

    // Works on one track below the command layer, so it checks the bare operation without redraws
    // or undo copies. The name "Title" is passed for every code, and the rows other than SetName
    // prove that it is ignored there.
    TEST_P(TrackOperationTable, ChangesTheTrackAsTheCodeSays)
    {
        const OperationCase& c = GetParam();
        Add(0, 0, 100, kEntrySelected, 3);
        Add(0, 100, 200, kEntryLocked | kEntryPlaceholder | kEntryDragMark, 3);
        Add(0, 200, 300, kEntrySelected | kEntryLocked);
        EXPECT_EQ(TrackObjectOperation(Track(0), c.from, c.to, c.code, "Title"), c.result);
        EXPECT_EQ(Describe(0), c.after);
        // Splitting, duplicating and removing relink nodes, so the links and the stored count are
        // checked as well as the text.
        EXPECT_TRUE(CheckList(&Track(0)->playList, Track(0)->entryCount));
        // The two removing codes are the ones expected to raise the track's counters. Splits and
        // duplicates also change the list, yet they leave both counters at zero, and colour
        // changes ask for redraw through the R flag on the objects.
        bool const removes
            = c.code == TrackOperation::RemoveSelected || c.code == TrackOperation::RemoveUnselected;
        EXPECT_EQ(Track(0)->contentsChangedCounter, removes ? 1 : 0);
        EXPECT_EQ(Track(0)->redrawCounter > 0, removes);
    }

    // The case name becomes part of the test name, so it has to be unique in the table and made of
    // letters, digits or underscores.
    INSTANTIATE_TEST_SUITE_P(Codes, TrackOperationTable, ::testing::ValuesIn(kOperationCases),
        [](const auto& info) { return std::string(info.param.name); });

    // Checks that the previous group is a single saved value: grouping moves 3 into it, and
    // ungrouping moves it back and leaves 0 there.
    TEST_F(TrackObjectsTest, GroupThenUngroupRestoresTheOldGroupAndDeselects)
    {
        PlayListEntry* entry = Add(0, 0, 100, kEntrySelected, 3);
        TrackObjectOperation(Track(0), 7, 0, TrackOperation::Group);
        EXPECT_EQ(entry->groupId, 7);
        EXPECT_EQ(entry->previousGroupId, 3);
        // Ungrouping acts on selected objects, so it depends on Group having left the object
        // selected. It then clears the selection itself.
        TrackObjectOperation(Track(0), 0, 0, TrackOperation::Ungroup);
        EXPECT_EQ(entry->groupId, 3);
        EXPECT_EQ(entry->previousGroupId, 0);
        EXPECT_FALSE(entry->flags & kEntrySelected);
    }

    // The name field is limited in bytes while a UTF-8 character can take several, so a cut at a
    // fixed byte could leave half a character at the end.
    TEST_F(TrackObjectsTest, SetNameCutsALongNameOnACharacterBoundary)
    {
        PlayListEntry* entry = Add(0, 0, 100, kEntrySelected);
        // 28 ASCII bytes, then a two-byte character that would end at byte 30.
        std::string const name = std::string(28, 'x') + "\xc3\xa9" + "tail";
        TrackObjectOperation(Track(0), 0, 0, TrackOperation::SetName, name.c_str());
        // The two-byte character would fill bytes 29 and 30. It is dropped whole, which leaves 28
        // bytes rather than 29.
        EXPECT_EQ(std::string(entry->name), std::string(28, 'x'));
        // Five bytes in all, 2 + 1 + 2. A short name that ends in a two-byte character must not
        // lose it to the boundary rule.
        TrackObjectOperation(Track(0), 0, 0, TrackOperation::SetName, "\xc3\xa9t\xc3\xa9");
        EXPECT_STREQ(entry->name, "\xc3\xa9t\xc3\xa9");
    }

    // Cuts one object at 1400, which is 400 into it, and follows every derived value into the two
    // pieces. The source position at the cut is 500 + 400 = 900.
    TEST_F(TrackObjectsTest, SplitDividesSourceFadesAndSpeedPositions)
    {
        PlayListEntry* entry = Add(0, 1000, 2000, kEntrySelected);
        entry->sourceTrack = &source;
        LockSample(&source); // as placing a source does
        entry->sourceStart = 500;
        entry->sourceEnd = 1500;
        // Both fades are longer than the piece that will inherit them, 400 on the left and 600 on
        // the right, so the split has to shorten them.
        entry->fadeIn = 700;
        entry->fadeOut = 800;
        // At speed 2 the unstretched positions are twice the source positions, so the cut at 900
        // lies at 1800 and the end at 1500 lies at 3000.
        entry->playState.speed = 2.0f;
        std::strcpy(entry->name, "Clip");
        PlayListEntry* right = SplitObjectAt(Track(0), entry, 1400);
        ASSERT_NE(right, nullptr);
        // Left: [1000,1400) plays source [500,900); fade-in at most 400.
        EXPECT_EQ(entry->end, 1400);
        EXPECT_EQ(entry->sourceEnd, 900);
        EXPECT_EQ(entry->fadeIn, 400);
        // The fades belong to the outer edges. The inner edges made by the cut get none, otherwise
        // the sound would dip at the joint.
        EXPECT_EQ(entry->fadeOut, 0);
        EXPECT_EQ(entry->unstretchedSourceEnd, 1800);
        EXPECT_FALSE(entry->flags & kEntrySelected);
        // Right: [1400,2000) plays source [900,1500); fade-out at most 600.
        EXPECT_EQ(right->start, 1400);
        EXPECT_EQ(right->end, 2000);
        EXPECT_EQ(right->sourceStart, 900);
        EXPECT_EQ(right->sourceEnd, 1500);
        // Equal to the left piece's unstretched end, so the two pieces play on without a gap or an
        // overlap.
        EXPECT_EQ(right->unstretchedSourceStart, 1800);
        EXPECT_EQ(right->unstretchedSourceEnd, 3000);
        EXPECT_EQ(right->fadeIn, 0);
        EXPECT_EQ(right->fadeOut, 600);
        EXPECT_TRUE(right->flags & kEntrySelected);
        EXPECT_STREQ(right->name, "Clip");
        // The name is copied but the id is not, so the two pieces can be told apart.
        EXPECT_NE(right->objectId, entry->objectId);
        EXPECT_EQ(source.si_Users, 2) << "each piece holds the source";
        EXPECT_EQ(Track(0)->entryCount, 2);
        EXPECT_TRUE(CheckList(&Track(0)->playList, Track(0)->entryCount));
    }

    // The right piece starts at 500, after the object at 300, so it must be placed by its start
    // and not simply linked in behind the left piece.
    TEST_F(TrackObjectsTest, SplitPartsInsertInStartOrder)
    {
        Add(0, 0, 1000, kEntrySelected);
        Add(0, 300, 400);
        TrackObjectOperation(Track(0), 500, 0, TrackOperation::SplitAt);
        EXPECT_EQ(Describe(0), "0-500 C; 300-400; 500-1000 SCN");
    }

    // Group 3 spans two tracks. Its two copies must share one new group, which works only if
    // regrouping looks at the whole project and not at one track at a time.
    TEST_F(TrackObjectsTest, RegroupingGivesTheCopiesOfOneGroupOneFreshGroup)
    {
        Add(0, 0, 100, kEntrySelected, 3);
        Add(1, 0, 100, kEntrySelected, 3);
        Add(1, 200, 300, kEntrySelected, 5);
        Add(2, 0, 100, 0, 4); // a group id the copies must not take
        DuplicateObjectsInPlace(project, TrackOperation::DuplicateSelected);

        // Each copy sits right behind its original, so track 1 holds original, copy, original,
        // copy, and its copies are at 1 and 3.
        PlayListEntry* copyA = Objects(0)[1];
        PlayListEntry* copyB = Objects(1)[1];
        PlayListEntry* copyC = Objects(1)[3];
        EXPECT_EQ(Objects(0)[0]->groupId, 3);
        EXPECT_EQ(copyA->groupId, copyB->groupId);
        // Group 4 belongs to an object that was not duplicated. A fresh id chosen by looking at
        // the copied groups alone could collide with it.
        for (int32_t taken : { 3, 4, 5 }) {
            EXPECT_NE(copyA->groupId, taken);
            EXPECT_NE(copyC->groupId, taken);
        }
        EXPECT_NE(copyC->groupId, copyA->groupId);
        // Zero stands for no group, so it would pass the comparisons above without joining the
        // copies at all.
        EXPECT_NE(copyA->groupId, 0);
        // The N flag marks the copies that still need a group and has to be gone once they have
        // one, or a later regrouping would give them yet another.
        for (int n = 0; n < 3; ++n)
            for (const PlayListEntry* e : Objects(n))
                EXPECT_FALSE(e->flags & kEntryNewCopy);

        std::string const before = Describe(0) + Describe(1) + Describe(2);
        // With no N flag left there is nothing to regroup, so a second run must leave all three
        // texts equal.
        RegroupCopies(project);
        EXPECT_EQ(Describe(0) + Describe(1) + Describe(2), before);
    }

    TEST_F(TrackObjectsTest, DuplicateCountsTheCopyAndLocksItsSource)
    {
        PlayListEntry* entry = Add(0, 0, 100, kEntrySelected | kEntryLocked);
        entry->sourceTrack = &source;
        LockSample(&source); // the object's own lock, as placing a source takes it
        // Duplicates one object directly, so no other object and no regrouping can affect the lock
        // count.
        ASSERT_EQ(DuplicateObjectInPlace(Track(0), entry), 1);
        EXPECT_EQ(Track(0)->entryCount, 2);
        EXPECT_EQ(source.si_Users, 2);
        EXPECT_TRUE(CheckList(&Track(0)->playList, Track(0)->entryCount));
        // Removing the selected copy gives its lock back.
        TrackObjectOperation(Track(0), 0, 0, TrackOperation::RemoveSelected);
        EXPECT_EQ(source.si_Users, 1);
        EXPECT_EQ(Describe(0), "0-100 LD");
    }

    struct CommandCase {
        const char* name;
        std::function<void(ProjektInfo*)> run;
        // Selects the kind of redraw. Deleting with type 0 redraws the project and with type 1 the
        // tracks, while the changed objects are the same.
        int32_t displayType;
        const char* redraw; ///< the one shell call expected, "" for none
        // How far the change counter rises. Unlocking and toggling the selection keep an undo copy
        // but count as no change, so this and the next field can differ.
        int32_t changes;
        int32_t undoCopies;
        const char* track0; ///< the unprotected track afterwards
    };
    void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

    // Track 0 holds A [0,100) selected and B [100,200); track 1 is protected
    // and holds a selected object that no command may touch.
    const CommandCase kCommandCases[] = {
        { "DeleteSelectedRedrawsProject", [](ProjektInfo* p) { DeleteSelectedObjects(p, true); }, 0,
            "project", 1, 1, "100-200" },
        { "DeleteSelectedRedrawsTracks", [](ProjektInfo* p) { DeleteSelectedObjects(p, true); }, 1, "tracks",
            1, 1, "100-200" },
        { "DeleteUnselected", [](ProjektInfo* p) { DeleteSelectedObjects(p, false); }, 0, "project", 1, 1,
            "0-100 S" },
        { "Lock", LockSelectedObjects, 0, "selection", 1, 1, "0-100 SL; 100-200" },
        { "UnlockCountsNoChange", UnlockSelectedObjects, 0, "selection", 0, 1, "0-100 S; 100-200" },
        { "Duplicate", [](ProjektInfo* p) { DuplicateObjectsInPlace(p, TrackOperation::DuplicateSelected); },
            0, "selection", 1, 1, "0-100 D; 0-100 SD; 100-200" },
        { "DuplicateWithOtherCodeDoesNothing",
            [](ProjektInfo* p) { DuplicateObjectsInPlace(p, TrackOperation::Lock); }, 0, "", 0, 0,
            "0-100 S; 100-200" },
        { "ToggleCountsNoChange", ToggleSelection, 0, "selection", 0, 1, "0-100; 100-200 S" },
        { "Colour", [](ProjektInfo* p) { SetSelectedObjectsColor(p, 0xabcdef); }, 0, "project", 1, 1,
            "0-100 SCR cabcdef; 100-200 CR" },
        { "SnapOffsetAtEmptyRange",
            [](ProjektInfo* p) {
                // An empty range acts as a position. The selected object starts at 0, so its
                // offset becomes 40 - 0 = 40.
                p->markedRange.start = p->markedRange.end = 40;
                SetSnapOffsetAtRangeStart(p);
            },
            0, "project", 1, 1, "0-100 S o40; 100-200" },
        { "SnapOffsetNeedsAnEmptyRange",
            [](ProjektInfo* p) {
                // A range with a length gives no single position, so the command returns before it
                // keeps an undo copy, counts a change or asks for a redraw.
                p->markedRange.start = 40;
                p->markedRange.end = 60;
                SetSnapOffsetAtRangeStart(p);
            },
            0, "", 0, 0, "0-100 S; 100-200" },
    };

    class CommandTable : public TrackObjectsTest, public ::testing::WithParamInterface<CommandCase> { };

    TEST_P(CommandTable, ActsOnUnprotectedTracksRedrawsCountsAndKeepsUndo)
    {
        const CommandCase& c = GetParam();
        Add(0, 0, 100, kEntrySelected);
        Add(0, 100, 200);
        // A selected object on a protected track, so a command that forgot to test for protection
        // would change it.
        Add(1, 0, 100, kEntrySelected);
        Track(1)->state |= kTrackProtected;
        project->displayType = c.displayType;
        // Both counters are compared as differences, so values left by making the project do not
        // matter.
        int32_t const undoBefore = project->undoCount;
        int32_t const changesBefore = project->changeCounter;

        c.run(project);

        EXPECT_EQ(Describe(0), c.track0);
        EXPECT_EQ(Describe(1), "0-100 S");
        EXPECT_EQ(project->changeCounter - changesBefore, c.changes);
        EXPECT_EQ(project->undoCount - undoBefore, c.undoCopies);
        // An empty expectation turns into an empty list. The whole list is compared, so a second
        // redraw fails the test just as a missing one does.
        std::vector<std::string> const want
            = *c.redraw ? std::vector<std::string> { c.redraw } : std::vector<std::string> {};
        EXPECT_EQ(shell.calls, want);
    }

    INSTANTIATE_TEST_SUITE_P(Commands, CommandTable, ::testing::ValuesIn(kCommandCases),
        [](const auto& info) { return std::string(info.param.name); });

    // The object is placed directly, so there is something to change, and only the kind of project
    // can hold the commands back.
    TEST_F(TrackObjectsTest, CommandsLeaveWaveProjectsAlone)
    {
        project->kind = kProjektWave;
        Add(0, 0, 100, kEntrySelected);
        DeleteSelectedObjects(project, true);
        LockSelectedObjects(project);
        ToggleSelection(project);
        EXPECT_FALSE(DeselectObjectsInRange(project, 0, 100));
        // The kind goes back to what the project was made with, so that TearDown deletes it as
        // that kind.
        project->kind = kProjektSlideshow;
        EXPECT_EQ(Describe(0), "0-100 S");
        EXPECT_TRUE(shell.calls.empty());
    }

    // Deselecting in a range differs from the other commands in two ways that callers must know:
    // protection does not stop it, and its answer tells about the last track alone.
    TEST_F(TrackObjectsTest, DeselectInRangeReachesProtectedTracksAndGivesTheLastTracksResult)
    {
        Add(0, 0, 100, kEntrySelected);
        Add(2, 500, 600, kEntrySelected);
        Track(2)->state |= kTrackProtected;
        int32_t const undoBefore = project->undoCount;
        EXPECT_FALSE(DeselectObjectsInRange(project, 50, 150)); // track 0 had one; track 2 did not
        EXPECT_EQ(Describe(0), "0-100 C");
        // The range lies inside the object on track 2, the last track, so the answer is now true
        // although track 0 has nothing there.
        EXPECT_TRUE(DeselectObjectsInRange(project, 550, 560));
        EXPECT_EQ(Describe(2), "500-600 C");
        // Two successful calls and still no undo copy: deselecting in a range keeps none.
        EXPECT_EQ(project->undoCount, undoBefore);
    }

    TEST_F(TrackObjectsTest, ChooseObjectColorColoursTheSelectedObjectsOnlyWhenConfirmed)
    {
        ui::ScriptedRequesters scripted;
        PlayListEntry* selected = Add(0, 0, 100, kEntrySelected);
        PlayListEntry* other = Add(1, 0, 100);
        uint32_t const otherColour = other->firstColour;
        // Answers are used in the order they are queued. The cancelled one carries a colour too,
        // so the command must look at the confirmation and not at the colour.
        scripted.QueueColorDialogAnswer({ false, 0x112233 });
        scripted.QueueColorDialogAnswer({ true, 0x445566 });
        int32_t const changesBefore = project->changeCounter;
        EXPECT_EQ(ChooseObjectColor(project), 0);
        EXPECT_NE(selected->firstColour, 0x112233u);
        EXPECT_EQ(project->changeCounter, changesBefore) << "a cancelled dialog changes nothing";
        EXPECT_EQ(ChooseObjectColor(project), 1);
        EXPECT_EQ(selected->firstColour, 0x445566u);
        EXPECT_EQ(other->firstColour, otherColour);
        EXPECT_EQ(project->changeCounter, changesBefore + 1);
        ASSERT_EQ(scripted.Shown().size(), 2u);
        EXPECT_EQ(scripted.Shown()[0].colour, 0u) << "the dialog opens on black";
        // Wave projects have no objects to colour: no dialog.
        project->kind = kProjektWave;
        EXPECT_EQ(ChooseObjectColor(project), 0);
        project->kind = kProjektSlideshow;
        // The count stays at two, so the kind of project is tested before a dialog opens and not
        // after.
        EXPECT_EQ(scripted.Shown().size(), 2u);
    }

} // namespace
} // namespace vistrel
