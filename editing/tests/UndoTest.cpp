/*
 * Saves a project's state again and again, steps back and forth through the saved copies, and
 * checks that objects, markers, ranges, tracks and tempo return as they were. CreateUndoProjekt
 * puts the newest copy at the head of the list, UndoProjekt and RedoProjekt restore a neighbouring
 * copy into the live project, and redoCount tells how many steps back the project stands. Since a
 * copy is made after a change, a first copy must hold the starting state before there is anything
 * to go back to. Every object holds a lock on one shared source sample, and TearDown compares
 * those locks and the memory counters with their starting values, so each test also checks
 * ownership.
 */
#include "engine/projects/Undo.h"

#include "editing/ArrangementQueries.h"
#include "editing/ObjectCopies.h"
#include "editing/EditingServices.h"
#include "editing/Markers.h"
#include "editing/RangeClipboard.h"
#include "editing/Ranges.h"
#include "editing/Rud4Doc.h"
#include "engine/core/EngineState.h"
#include "engine/core/Memory.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/AudioService.h"
#include "engine/services/EditingService.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vistrel {
namespace {

    // True when another thread could take the engine lock now; never waits.
    bool EngineLockIsFree()
    {
        bool free = false;
        // Asking from a second thread tells whether others could enter, whatever the calling
        // thread holds itself.
        std::thread probe([&] {
            free = EngineLock().TryEnter();
            // A successful try takes the lock, so it has to be given back at once or the engine
            // would stop at its next entry.
            if (free)
                EngineLock().Leave();
        });
        // The result is written by the other thread, so it may be read only after the join.
        probe.join();
        return free;
    }

    // The editing library's copies, except that copying objects fails: a
    // copy that runs out of records half-way.
    class FailingObjectCopies : public EditingService {
    public:
        int32_t GetArrangementEnd(const ProjektInfo* project) override
        {
            // The qualified name reaches the free function. Without it the call would find this
            // method again and never end.
            return vistrel::GetArrangementEnd(project);
        }
        bool CopyTrackObjectsInRange(SampleInfo*, SampleInfo*, int32_t, int32_t, int32_t) override
        {
            // Reports failure without touching either track, so whatever was already built for the
            // copy has to be taken down by the caller.
            return false;
        }
        void CopyCursorEntries(
            const ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to) override
        {
            vistrel::CopyCursorEntries(source, target, from, to);
        }
        void CopyRangeEntries(
            const ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to) override
        {
            vistrel::CopyRangeEntries(source, target, from, to);
        }
    };

    // The mixer as undo sees it: counts what it is told, and hands out a
    // default block of 0x5A bytes.
    class UndoAudio : public AudioService {
    public:
        void StopPlayback() override
        {
            ++stops;
            // Records whether the engine lock was free during the latest stop, so a test can check
            // that playback is stopped before undo takes the lock.
            lockFreeAtStop = EngineLockIsFree();
        }
        void FreeMixerTrackControls(ProjektInfo*) override { ++freedControls; }
        void BuildMixerTrackControls(ProjektInfo*) override
        {
            ++builtControls;
            // The opposite rule to stopping: controls are rebuilt while the tracks are being
            // replaced, so the lock must still be held.
            lockHeldWhileRebuilding = !EngineLockIsFree();
        }
        void DefaultTrackMixSettings(std::byte* settings) override
        {
            ++defaultBlocks;
            // The pattern makes a block filled by default easy to tell from the small numbers that
            // a test writes into its tracks.
            std::memset(settings, 0x5A, size_t(kTrackMixSettingsBytes));
        }
        void ClearMixerCurrentTrack() override { ++currentTrackClears; }

        int stops = 0, freedControls = 0, builtControls = 0, defaultBlocks = 0, currentTrackClears = 0;
        // Both start as false, so a test that expects true also fails if the call never comes.
        bool lockFreeAtStop = false;
        bool lockHeldWhileRebuilding = false;
    };

    class UndoTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            // Taken before the engine starts and compared after it ends, so a record leaked by the
            // engine, a project or a copy shows up in its memory type.
            before = MemTypeCounters();
            ASSERT_EQ(InitEngine(), 1);
            Settings().StudioBuffer = 16;
            RegisterEditingServices();
            RegisterAudioService(&audio);
            // The one source of all objects. Its user count is therefore the number of objects
            // alive in the project and in its undo copies together.
            source = CreateSample(nullptr, 1000, 16, kSampleInMemory | kSampleMono, "", false);
            ASSERT_NE(source, nullptr);
        }
        void TearDown() override
        {
            // Cleared first, so the engine's current project never points at one that is being
            // deleted.
            CurrentProjekt = nullptr;
            for (ProjektInfo* project : projects) {
                // The live objects give their source locks back here: deleting
                // a track frees its objects but leaves their locks.
                for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
                    auto* track = reinterpret_cast<SampleInfo*>(t);
                    // Takes objects off until the list is empty. The lock is given back before the
                    // record is freed, because the source is read from that record.
                    while (ListNode* node = RemHead(&track->playList, &track->entryCount)) {
                        auto* entry = reinterpret_cast<PlayListEntry*>(node);
                        UnLockSample(entry->sourceTrack);
                        FreePlayListEntry(entry);
                    }
                }
                DeleteProjekt(project);
            }
            // The live objects have returned their locks and DeleteProjekt has deleted the undo
            // copies, so a number other than 0 means that copying, undoing or deleting lost track
            // of one.
            EXPECT_EQ(source->si_Users, 0) << "an object copy kept or lost a source lock";
            DeleteOneSample(nullptr, source);
            RegisterAudioService(nullptr);
            RegisterEditingService(nullptr);
            ExitEngine();
            EXPECT_EQ(MemTypeCounters(), before);
        }

        // Makes a project and remembers it for TearDown, so tests never delete it themselves. It
        // can return null, which callers that choose the kind check for.
        ProjektInfo* Slideshow(int32_t tracks, int32_t kind = kProjektSlideshow)
        {
            NewProjektInfo info;
            InitNewProjektInfo(&info);
            info.name = "Holiday.dsq";
            info.folder = "/tmp";
            info.tracks = tracks;
            info.kind = kind;
            info.length = 100000;
            ProjektInfo* project = CreateProjekt(&info, 0);
            if (project) {
                projects.push_back(project);
                // A tempo that undo will restore, and the grid division that enters the grid
                // length worked out in the tempo test.
                project->tempo = 120.0;
                project->gridDivision = 4;
            }
            return project;
        }

        static SampleInfo* Track(const ProjektInfo* project, int32_t index)
        {
            return reinterpret_cast<SampleInfo*>(NodeAtIndex(&project->tracks, project->trackCount, index));
        }

        // Appends an object whose source range starts at 0 and is as long as the object. The lock
        // taken here is the live object's own; each undo copy has to take another.
        PlayListEntry* AddObject(ProjektInfo* project, int32_t trackIndex, int32_t start, int32_t end)
        {
            SampleInfo* track = Track(project, trackIndex);
            PlayListEntry* entry = CreatePlayListEntry(__FILE__, __LINE__, false);
            entry->sourceTrack = source;
            entry->start = start;
            entry->end = end;
            entry->sourceEnd = end - start;
            LockSample(source);
            AddTail(&track->playList, &entry->node, &track->entryCount);
            return entry;
        }

        static PlayListEntry* AddMarker(ProjektInfo* project, const char* name, int32_t position)
        {
            PlayListEntry* marker = CreatePlayListEntry(__FILE__, __LINE__, true);
            // Copies at most one byte less than the field holds, so the end of the string depends
            // on a new record's name being filled with zeros.
            std::strncpy(marker->name, name, sizeof marker->name - 1);
            // A marker is a record with no length, so both ends carry its position.
            marker->start = marker->end = position;
            AddTail(&project->markers, &marker->node, &project->markerCount);
            // Makes the new marker current. Undo therefore has to point the project at a restored
            // marker, since this one will be freed.
            project->currentMarker = marker;
            return marker;
        }

        // The starts of every track's objects, track by track.
        static std::vector<std::vector<int32_t>> Starts(const ProjektInfo* project)
        {
            // An empty track gives an empty inner list, so the result shows the number of tracks
            // as well as their objects. Each call also checks every object list against its count.
            std::vector<std::vector<int32_t>> starts;
            for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
                auto const* track = reinterpret_cast<const SampleInfo*>(t);
                EXPECT_TRUE(CheckList(&track->playList, track->entryCount));
                starts.emplace_back();
                for (ListNode* o = FirstNode(&track->playList); o; o = NextNode(o))
                    starts.back().push_back(reinterpret_cast<const PlayListEntry*>(o)->start);
            }
            return starts;
        }

        static std::vector<std::string> MarkerNames(const ProjektInfo* project)
        {
            std::vector<std::string> names;
            for (ListNode* node = FirstNode(&project->markers); node; node = NextNode(node))
                names.emplace_back(reinterpret_cast<const PlayListEntry*>(node)->name);
            return names;
        }

        // Index 0 is the newest copy and undoCount - 1 the oldest.
        static ProjektInfo* CopyAt(const ProjektInfo* project, int32_t index)
        {
            return reinterpret_cast<ProjektInfo*>(NodeAtIndex(&project->undoList, project->undoCount, index));
        }

        std::vector<std::string> Shown() const
        {
            std::vector<std::string> texts;
            for (const auto& shown : requesters.Shown())
                texts.push_back(shown.text);
            return texts;
        }

        ui::ScriptedRequesters requesters;
        UndoAudio audio;
        std::array<int32_t, kMemTypeCount> before {};
        SampleInfo* source = nullptr;
        std::vector<ProjektInfo*> projects;
    };

    // Relies on a default undo depth of ten. Eleven copies are made, so the first one, the empty
    // state, has to make room.
    TEST_F(UndoTest, ElevenChangesLeaveTenCopiesWithoutTheEmptyState)
    {
        ProjektInfo* project = Slideshow(2);
        ASSERT_NE(CreateUndoProjekt(project), nullptr); // the empty state
        for (int32_t change = 1; change <= 10; ++change) {
            AddObject(project, 0, change * 1000, change * 1000 + 500);
            ASSERT_NE(CreateUndoProjekt(project), nullptr);
        }
        EXPECT_EQ(project->undoCount, 10);
        EXPECT_TRUE(CheckList(&project->undoList, project->undoCount));
        // The oldest copy left is the one made after the first change, which holds the object at
        // 1000.
        EXPECT_EQ(Starts(CopyAt(project, 9)), (std::vector<std::vector<int32_t>> { { 1000 }, {} }));

        // Nine steps lead back to the oldest copy; the tenth has nowhere to go.
        for (int step = 0; step < 9; ++step)
            ASSERT_EQ(UndoProjekt(project), 0);
        EXPECT_EQ(Starts(project), (std::vector<std::vector<int32_t>> { { 1000 }, {} }));
        EXPECT_TRUE(Shown().empty());
        // A refused step returns 0 like a successful one, so the message is the way to tell them
        // apart. The redo count stays at 9 because the refused step is not counted.
        EXPECT_EQ(UndoProjekt(project), 0);
        EXPECT_EQ(Shown(), (std::vector<std::string> { "No Undo possible!" }));
        EXPECT_EQ(project->redoCount, 9);
    }

    // The four copies hold no object, then one, two and three. The test checks that a change made
    // after going back cuts off the states ahead of it.
    TEST_F(UndoTest, TwoUndosThenAChangeDropTheTwoUndoneCopies)
    {
        ProjektInfo* project = Slideshow(1);
        ASSERT_NE(CreateUndoProjekt(project), nullptr);
        for (int32_t change = 1; change <= 3; ++change) {
            AddObject(project, 0, change * 1000, change * 1000 + 500);
            ASSERT_NE(CreateUndoProjekt(project), nullptr);
        }
        ASSERT_EQ(project->undoCount, 4);
        // Index 2 of four is the second oldest, the state with the object at 1000 alone. Its
        // address is kept to show later that the copy itself survived and was not remade.
        ProjektInfo* stateOne = CopyAt(project, 2);

        UndoProjekt(project);
        UndoProjekt(project);
        EXPECT_EQ(project->redoCount, 2);
        EXPECT_EQ(Starts(project), (std::vector<std::vector<int32_t>> { { 1000 } }));
        RedoProjekt(project);
        EXPECT_EQ(Starts(project), (std::vector<std::vector<int32_t>> { { 1000, 2000 } }));
        UndoProjekt(project);
        // Three undos and one redo, each of which stops playback once.
        EXPECT_EQ(audio.stops, 4);
        EXPECT_TRUE(audio.lockFreeAtStop);

        AddObject(project, 0, 7000, 7500);
        ASSERT_NE(CreateUndoProjekt(project), nullptr);
        // Four copies, less the two that had been undone, plus the new one.
        EXPECT_EQ(project->undoCount, 3);
        EXPECT_EQ(project->redoCount, 0);
        EXPECT_EQ(CopyAt(project, 1), stateOne);
        EXPECT_EQ(Starts(CopyAt(project, 0)), (std::vector<std::vector<int32_t>> { { 1000, 7000 } }));
        EXPECT_TRUE(Shown().empty());
        // The undone copies are gone, so there is nothing to redo although the project has been
        // undone before.
        EXPECT_EQ(RedoProjekt(project), 0);
        EXPECT_EQ(Shown(), (std::vector<std::string> { "No Redo possible!" }));
    }

    // Changes the live state after saving it and changes it again after restoring it. The first
    // shows that the copy does not share records with the project, the second that the project
    // does not take over the copy's records.
    TEST_F(UndoTest, RestoredObjectsAndMarkersAreOwnCopiesOfTheSavedState)
    {
        ProjektInfo* project = Slideshow(2);
        PlayListEntry* original = AddObject(project, 1, 2000, 6000);
        original->sourceStart = 300;
        original->fadeIn = 400;
        original->volume = 1234;
        std::strncpy(original->name, "Beach", sizeof original->name - 1);
        AddMarker(project, "A", 500);
        project->markedRange.start = 10;
        project->markedRange.end = 20;
        ASSERT_NE(CreateUndoProjekt(project), nullptr);

        original->start = 9000;
        original->volume = 1;
        AddMarker(project, "B", 800);
        project->markedRange.end = 99;
        ASSERT_NE(CreateUndoProjekt(project), nullptr);
        // One object exists three times now, and each of them holds the source on its own.
        EXPECT_EQ(source->si_Users, 3); // the live object and one in each copy

        EXPECT_EQ(UndoProjekt(project), 0);
        SampleInfo* track = Track(project, 1);
        ASSERT_EQ(track->entryCount, 1);
        auto* restored = reinterpret_cast<PlayListEntry*>(FirstNode(&track->playList));
        EXPECT_EQ(restored->start, 2000);
        EXPECT_EQ(restored->end, 6000);
        EXPECT_EQ(restored->sourceStart, 300);
        EXPECT_EQ(restored->fadeIn, 400);
        EXPECT_EQ(restored->volume, 1234);
        EXPECT_STREQ(restored->name, "Beach");
        // Index 1 is the older copy, the one just restored. Its object must be a different record,
        // or the next edit would alter the saved state.
        EXPECT_NE(
            restored, reinterpret_cast<PlayListEntry*>(FirstNode(&Track(CopyAt(project, 1), 1)->playList)));
        // The live object was replaced: its lock was given back and the restored one took its own,
        // so the number stays the same.
        EXPECT_EQ(source->si_Users, 3);
        EXPECT_EQ(MarkerNames(project), (std::vector<std::string> { "A" }));
        EXPECT_EQ(project->currentMarker, FindCursorEntry(project, "A"))
            << "the current marker is one of the restored ones, never a freed one";
        EXPECT_EQ(project->markedRange.start, 10);
        EXPECT_EQ(project->markedRange.end, 20);

        // Changing the restored state leaves the copy it came from alone.
        restored->start = 1;
        EXPECT_EQ(RedoProjekt(project), 0);
        EXPECT_EQ(Starts(project), (std::vector<std::vector<int32_t>> { {}, { 9000 } }));
        EXPECT_EQ(MarkerNames(project), (std::vector<std::string> { "A", "B" }));
        EXPECT_EQ(UndoProjekt(project), 0);
        // The start set to 1 above never reached the copy, so a second undo brings back 2000.
        EXPECT_EQ(Starts(project), (std::vector<std::vector<int32_t>> { {}, { 2000 } }));
    }

    // Copying works on a time range. If that range ended at the project's length, an object
    // reaching past it would come back shortened and a marker behind it would be lost.
    TEST_F(UndoTest, ObjectsAndMarkersBeyondTheLengthAreNotClippedAway)
    {
        ProjektInfo* project = Slideshow(1);
        project->length = 5000;
        // Crosses the project's end at 5000, so clipping there would give an end of 5000 and a
        // source end of 1000 instead of 8000 and 4000.
        AddObject(project, 0, 4000, 8000);
        AddMarker(project, "Late", 9000);
        ASSERT_NE(CreateUndoProjekt(project), nullptr);
        AddObject(project, 0, 9000, 9500);
        ASSERT_NE(CreateUndoProjekt(project), nullptr);

        UndoProjekt(project);
        auto* restored = reinterpret_cast<PlayListEntry*>(FirstNode(&Track(project, 0)->playList));
        ASSERT_EQ(Track(project, 0)->entryCount, 1);
        EXPECT_EQ(restored->end, 8000);
        EXPECT_EQ(restored->sourceEnd, 4000);
        EXPECT_EQ(MarkerNames(project), (std::vector<std::string> { "Late" }));
        EXPECT_EQ(project->length, 5000);
    }

    // Restoring a state with another number of tracks means adding or removing tracks and
    // rebuilding the mixer controls, which a plain undo does not need. The return value 1 reports
    // that case.
    TEST_F(UndoTest, UndoFromFourToSixTracksAddsTwoTracksWithTheDefaultMixerBlock)
    {
        ProjektInfo* project = Slideshow(6);
        // Each track gets its own number, 1 to 6, so it can be recognised after tracks have come
        // and gone.
        for (int32_t i = 0; i < 6; ++i)
            Track(project, i)->mixSettings[0] = std::byte(i + 1);
        AddObject(project, 5, 100, 200);
        ASSERT_NE(CreateUndoProjekt(project), nullptr);

        for (int removed = 0; removed < 2; ++removed) {
            SampleInfo* first = Track(project, 0);
            // The track leaves the list and the count before it is deleted, so the project never
            // lists a freed track. The four that remain carry the numbers 3 to 6.
            RemoveNode(&first->node, &project->trackCount);
            DeleteOneSample(project, first);
        }
        project->firstVisibleTrack[0] = 3;
        project->trackSpan[0] = 4;
        ASSERT_NE(CreateUndoProjekt(project), nullptr);
        ASSERT_EQ(project->trackCount, 4);

        EXPECT_EQ(UndoProjekt(project), 1);
        ASSERT_EQ(project->trackCount, 6);
        EXPECT_TRUE(CheckList(&project->tracks, project->trackCount));
        // Default settings are asked for once for each added track, and not for the four that were
        // there.
        EXPECT_EQ(audio.defaultBlocks, 2);
        EXPECT_EQ(audio.freedControls, 1);
        EXPECT_EQ(audio.builtControls, 1);
        EXPECT_EQ(audio.currentTrackClears, 1);
        // The controls are rebuilt under the engine lock, and the next check shows that the lock
        // is released by the time undo returns.
        EXPECT_TRUE(audio.lockHeldWhileRebuilding);
        EXPECT_TRUE(EngineLockIsFree());
        // The track count changed, so every track takes the saved mixer block.
        for (int32_t i = 0; i < 6; ++i)
            EXPECT_EQ(Track(project, i)->mixSettings[0], std::byte(i + 1)) << "track " << i;
        // Track 4 did not exist a moment ago, so its format has to come from the project: the same
        // flags as the first track and the project's rate.
        EXPECT_EQ(Track(project, 4)->sampleFlags, Track(project, 0)->sampleFlags);
        EXPECT_EQ(Track(project, 4)->sampleRate, project->rate);
        EXPECT_EQ(Starts(project).back(), (std::vector<int32_t> { 100 }));

        // Back to four: the shown tracks are pulled inside the track count.
        project->firstVisibleTrack[1] = 5;
        project->trackSpan[1] = 6;
        EXPECT_EQ(RedoProjekt(project), 1);
        EXPECT_EQ(project->trackCount, 4);
        EXPECT_EQ(project->firstVisibleTrack[1], 3);
        EXPECT_EQ(project->trackSpan[1], 4);
        // The object sat on track 5 and moved down to 3 when the two tracks before it were
        // removed.
        EXPECT_EQ(Starts(project), (std::vector<std::vector<int32_t>> { {}, {}, {}, { 100 } }));
    }

    // Builds the state through the editing library's own calls instead of by hand, and adds the
    // marked ranges that the other tests leave out.
    TEST_F(UndoTest, WithTheEditingLibraryObjectsMarkersAndRangesComeBack)
    {
        ProjektInfo* project = Slideshow(2);
        AddObject(project, 1, 1000, 2000);
        NewCursorEntry(project, 500, "A", nullptr);
        NewRangeEntry(project, 100, 300, 0, 0, "F1");
        ASSERT_NE(CreateUndoProjekt(project), nullptr);

        // Moves a saved marker, so undo must restore its position and not merely its presence.
        SetCursorEntryPos(project, FindCursorEntry(project, "A"), 900);
        NewCursorEntry(project, 700, "B", nullptr);
        NewRangeEntry(project, 400, 600, 0, 0, "F2");
        AddObject(project, 0, 50, 60);
        ASSERT_NE(CreateUndoProjekt(project), nullptr);

        EXPECT_EQ(UndoProjekt(project), 0);
        EXPECT_TRUE(Shown().empty());
        EXPECT_EQ(Starts(project), (std::vector<std::vector<int32_t>> { {}, { 1000 } }));
        EXPECT_EQ(MarkerNames(project), (std::vector<std::string> { "A" }));
        EXPECT_EQ(GetCursorEntryPos(project, "A"), 500);
        EXPECT_EQ(project->currentMarker, FindCursorEntry(project, "A"));
        EXPECT_EQ(project->rangeCount, 1);
        ASSERT_NE(FindRangeEntry(project, "F1"), nullptr);
        EXPECT_EQ(FindRangeEntry(project, "F1")->end, 300);
        EXPECT_EQ(FindRangeEntry(project, "F2"), nullptr);
        // The current range would otherwise point at a record that the undo has freed, so it is
        // set to a restored one like the current marker.
        EXPECT_EQ(project->currentRange, FindRangeEntry(project, "F1"));

        EXPECT_EQ(RedoProjekt(project), 0);
        // Markers made by the library are kept in order of position: B at 700 comes before A,
        // which was moved to 900.
        EXPECT_EQ(MarkerNames(project), (std::vector<std::string> { "B", "A" }));
        EXPECT_EQ(project->rangeCount, 2);
    }

    // A linked set (a leader, a member and a marker of the set) stays
    // linked through undo and redo; a paste-like copy leaves the set.
    TEST_F(UndoTest, LinkIdsAndKindsOfObjectsAndMarkersSurviveUndoAndRedo)
    {
        ProjektInfo* project = Slideshow(2);
        PlayListEntry* leader = AddObject(project, 0, 1000, 2000);
        PlayListEntry* member = AddObject(project, 1, 1000, 1500);
        leader->linkId = 1700000077;
        leader->linkKind = 1;
        member->linkId = 1700000077;
        member->linkKind = 4;
        PlayListEntry* marker = NewCursorEntry(project, 1000, "Title", nullptr);
        marker->linkId = 1700000077;
        marker->linkKind = 0;
        ASSERT_NE(CreateUndoProjekt(project), nullptr);
        leader->start = 3000;
        ASSERT_NE(CreateUndoProjekt(project), nullptr);

        // Reads the pairs track by track and then the markers, which is the order of the expected
        // list below.
        auto links = [&] {
            std::vector<std::pair<int32_t, int32_t>> seen;
            for (int32_t t = 0; t < 2; ++t)
                for (ListNode* node = FirstNode(&Track(project, t)->playList); node; node = NextNode(node))
                    seen.emplace_back(AsEntry(node)->linkId, AsEntry(node)->linkKind);
            for (ListNode* node = FirstNode(&project->markers); node; node = NextNode(node))
                seen.emplace_back(AsEntry(node)->linkId, AsEntry(node)->linkKind);
            return seen;
        };
        const std::vector<std::pair<int32_t, int32_t>> linked
            = { { 1700000077, 1 }, { 1700000077, 4 }, { 1700000077, 0 } };
        EXPECT_EQ(UndoProjekt(project), 0);
        EXPECT_EQ(Starts(project), (std::vector<std::vector<int32_t>> { { 1000 }, { 1000 } }));
        EXPECT_EQ(links(), linked);
        EXPECT_EQ(RedoProjekt(project), 0);
        EXPECT_EQ(Starts(project), (std::vector<std::vector<int32_t>> { { 3000 }, { 1000 } }));
        EXPECT_EQ(links(), linked);

        // Copies through the duplicating mode instead of the undo path. The same fields are
        // expected at 0 here, so a duplicate does not become a second member of the set.
        PlayListEntry* pasted = CopyObjectClipped(
            Track(project, 0), Track(project, 1), AsEntry(FirstNode(&Track(project, 0)->playList)), nullptr, 0,
            100000, kCopyModeDuplicate);
        ASSERT_NE(pasted, nullptr);
        EXPECT_EQ(pasted->linkId, 0);
        EXPECT_EQ(pasted->linkKind, 0);
    }

    struct TempoCase {
        const char* name;
        // The tempo in the copy that undo returns to. The rows sit on both sides of the limit: 200
        // comes back and 201 does not.
        double savedTempo;
        bool restored;
    };
    // Test names show the case's name, not the bytes of the record.
    void PrintTo(const TempoCase& c, std::ostream* os) { *os << c.name; }
    const TempoCase kTempoCases[] = {
        { "Slower", 90.0, true },
        { "TwoHundred", 200.0, true },
        { "TwoHundredAndOne", 201.0, false },
        { "TwoHundredAndFifty", 250.0, false },
    };
    class UndoTempoTable : public UndoTest, public ::testing::WithParamInterface<TempoCase> { };

    TEST_P(UndoTempoTable, OnlyTemposBelowTwoHundredAndOneComeBack)
    {
        const TempoCase& c = GetParam();
        ProjektInfo* project = Slideshow(1);
        project->tempo = c.savedTempo;
        // Saved as 0 and yet expected as 1 after a restored tempo, so the grid is switched on by
        // the restoring itself and not copied from the saved state.
        project->showGrid = 0;
        // Comes back in every row, which proves that the undo took place even where the tempo was
        // left alone.
        project->markedRange.start = 44;
        ASSERT_NE(CreateUndoProjekt(project), nullptr);
        project->tempo = 120.0;
        project->showGrid = 0;
        project->gridSwitch = 0;
        // The live values differ from what a restored tempo sets, so the test can tell a skipped
        // restore from a completed one.
        project->snapMode = 3;
        project->gridLength = 7.0;
        project->markedRange.start = 55;
        ASSERT_NE(CreateUndoProjekt(project), nullptr);

        UndoProjekt(project);
        EXPECT_EQ(project->markedRange.start, 44);
        if (c.restored) {
            EXPECT_EQ(project->tempo, c.savedTempo);
            EXPECT_EQ(project->showGrid, 1);
            EXPECT_EQ(project->gridSwitch, 1);
            EXPECT_EQ(project->snapMode, 2);
            // One bar of four beats divided by the grid division 4.
            EXPECT_DOUBLE_EQ(project->gridLength, 44100.0 * 240.0 / (4.0 * c.savedTempo));
        } else {
            // A refused tempo also leaves the grid and the snap mode as they were, so the group is
            // restored as a whole or not at all.
            EXPECT_EQ(project->tempo, 120.0);
            EXPECT_EQ(project->showGrid, 0);
            EXPECT_EQ(project->snapMode, 3);
            EXPECT_EQ(project->gridLength, 7.0);
        }
    }
    INSTANTIATE_TEST_SUITE_P(Tempo, UndoTempoTable, ::testing::ValuesIn(kTempoCases),
        [](const auto& info) { return std::string(info.param.name); });

    // Each row names a step that has to do nothing, together with the message it shows. The wave
    // project is refused silently.
    struct RefusalCase {
        const char* name;
        int32_t kind;
        bool undoOn;
        int32_t (*step)(ProjektInfo*);
        const char* message; ///< null: none
    };
    void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
    const RefusalCase kRefusalCases[] = {
        { "UndoAtTheOldestCopy", kProjektSlideshow, true, UndoProjekt, "No Undo possible!" },
        { "RedoWithNothingUndone", kProjektSlideshow, true, RedoProjekt, "No Redo possible!" },
        { "UndoSwitchedOff", kProjektSlideshow, false, UndoProjekt,
            "Undo/Redo for virtual projects not enabled (see Undo-Options)" },
        { "RedoSwitchedOff", kProjektSlideshow, false, RedoProjekt,
            "Undo/Redo for virtual projects not enabled (see Undo-Options)" },
        { "UndoOfAWaveProject", kProjektWave, true, UndoProjekt, nullptr },
    };
    class UndoRefusalTable : public UndoTest, public ::testing::WithParamInterface<RefusalCase> { };

    TEST_P(UndoRefusalTable, RefusesWithItsMessageAndChangesNothing)
    {
        const RefusalCase& c = GetParam();
        ProjektInfo* project = Slideshow(1, c.kind);
        ASSERT_NE(project, nullptr);
        // The project worked on is the one in front; a wave project that is
        // not would be closed as an unused source by the copy.
        CurrentProjekt = project;
        AddObject(project, 0, 0, 100);
        // The single copy is the present state, so there is nothing older to undo to and nothing
        // newer to redo.
        ASSERT_NE(CreateUndoProjekt(project), nullptr);
        // Changed after the copy is made, so the switched-off rows still have a copy in the list
        // and the refusal comes from the setting alone.
        Settings().UndoOptions = c.undoOn ? 1 : 0;

        EXPECT_EQ(c.step(project), 0);
        EXPECT_EQ(Shown(), c.message ? std::vector<std::string> { c.message } : std::vector<std::string> {});
        EXPECT_EQ(project->redoCount, 0);
        EXPECT_EQ(project->undoCount, 1);
        EXPECT_EQ(Starts(project), (std::vector<std::vector<int32_t>> { { 0 } }));
        // The refusal comes before playback is stopped, so a step that leads nowhere does not
        // interrupt the sound.
        EXPECT_EQ(audio.stops, 0);
    }
    INSTANTIATE_TEST_SUITE_P(Refusal, UndoRefusalTable, ::testing::ValuesIn(kRefusalCases),
        [](const auto& info) { return std::string(info.param.name); });

    // A half-made copy must not enter the list, since undoing to it would lose objects. TearDown
    // also notices a record or a lock that the failed attempt left behind.
    TEST_F(UndoTest, AFailedObjectCopyLeavesNoCopy)
    {
        ProjektInfo* project = Slideshow(2);
        ASSERT_NE(CreateUndoProjekt(project), nullptr);
        // Without an object the copy has little to lose. This one would be missing from the copy,
        // and it must still be in the live project afterwards.
        AddObject(project, 1, 0, 100);
        FailingObjectCopies failing;
        RegisterEditingService(&failing);
        EXPECT_EQ(CreateUndoProjekt(project), nullptr);
        // The failing service lives in this function, so the real one is put back before it goes
        // out of scope.
        RegisterEditingServices();
        EXPECT_EQ(project->undoCount, 1);
        EXPECT_TRUE(CheckList(&project->undoList, project->undoCount));
        EXPECT_EQ(Starts(project), (std::vector<std::vector<int32_t>> { {}, { 0 } }));
    }

    // A held copy is passed over when room is needed, so the limit falls on the next oldest one.
    TEST_F(UndoTest, AHeldOldestCopyStaysAndTheOneBeforeItGoes)
    {
        ProjektInfo* project = Slideshow(1);
        Settings().UndoDepth = 3;
        for (int i = 0; i < 3; ++i)
            ASSERT_NE(CreateUndoProjekt(project), nullptr);
        ProjektInfo* oldest = CopyAt(project, 2);
        ProjektInfo* middle = CopyAt(project, 1);
        oldest->undoFlags |= kUndoCopyHeld;
        // The fourth copy exceeds the depth of 3. The oldest is held, so the middle one goes,
        // which leaves the newest, the third and the oldest.
        ProjektInfo* newest = CreateUndoProjekt(project);
        ASSERT_NE(newest, nullptr);
        EXPECT_EQ(project->undoCount, 3);
        EXPECT_EQ(CopyAt(project, 2), oldest);
        EXPECT_NE(CopyAt(project, 1), middle);
        EXPECT_EQ(CopyAt(project, 0), newest);
    }

    TEST_F(UndoTest, ClearingTheListDeletesEveryCopyAndItsObjects)
    {
        ProjektInfo* project = Slideshow(1);
        AddObject(project, 0, 0, 100);
        for (int i = 0; i < 3; ++i)
            ASSERT_NE(CreateUndoProjekt(project), nullptr);
        UndoProjekt(project);
        // One live object and one in each of the three copies. The undo before this replaced the
        // live object and did not change the sum.
        EXPECT_EQ(source->si_Users, 4);
        ClearUndoList(project);
        EXPECT_EQ(project->undoCount, 0);
        EXPECT_EQ(project->redoCount, 0);
        EXPECT_TRUE(CheckList(&project->undoList, 0));
        // Clearing gives back the three locks of the copies and leaves the live object's own.
        EXPECT_EQ(source->si_Users, 1);

        // A null copy gives a message and returns. The text is searched for a part, so whatever
        // else the message holds does not matter.
        DeleteUndoProjekt(nullptr, project);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_NE(requesters.Shown()[0].text.find("No ProjektInfo in DeleteUndoProjekt"), std::string::npos);
    }

} // namespace
} // namespace vistrel
