// Saving and loading slideshow files: round trips, the chunk order seen by
// Python's chunk module, refused headers, failed saves and damaged files.

#include "engine/projectfile/LoadSave.h"

#include "engine/core/EngineState.h"
#include "engine/core/FileIO.h"
#include "engine/projectfile/LoadSaveChunks.h"
#include "engine/core/Memory.h"
#include "engine/core/Messages.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projectfile/ProjectFileChunks.h"
#include "engine/projectfile/ProjectFileChunksCarried.h"
#include "engine/projectfile/ProjectFileFormat.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/RubberCurves.h"
#include "engine/projects/RubberListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "engine/wave/SoundImport.h"
#include "engine/samples/Tracks.h"
#include "engine/samples/VPointer.h"
#include "engine/services/EditingService.h"
#include "engine/services/EffectsService.h"
#include "engine/services/PublishingService.h"
#include "engine/services/VideoService.h"
#include "platform/AtomicWrite.h"
#include "platform/Clock.h"
#include "platform/testing/TestMain.h"
#include "engine/testing/ChunkWalk.h"
#include "platform/ui/ScriptedRequesters.h"
#include "platform/win/WinTypes.h"
#include "platform/testing/FileBytes.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    using testing::RunProgram;
    using testing::TempDir;

    // Documents, markers and ranges as the editing library gives them, made
    // directly on the engine's lists: ranges go in by position, markers by
    // position and name, in front of those that sort alike, as the library
    // inserts them.
    class FakeEditing : public EditingService {
    public:
        // The result goes through a global: the caller fills GlobalNewProjekt beforehand and reads
        // GlobalCreatedProjekt afterwards.
        void OpenNewDocument() override { GlobalCreatedProjekt = CreateProjekt(GlobalNewProjekt, 0); }
        PlayListEntry* NewCursorEntry(
            ProjektInfo* project, int32_t position, const char* name, const PlayListEntry*) override
        {
            PlayListEntry* marker = CreatePlayListEntry(__FILE__, __LINE__, true);
            marker->start = marker->end = position;
            std::snprintf(marker->name, sizeof marker->name, "%s", name);
            InsertSorted(project->markers, marker, project->markerCount, ByName::Yes);
            return marker;
        }
        void InsertCursorSorted(ProjektInfo* project, PlayListEntry* marker) override
        {
            // InsertSorted needs a counter to raise, so it gets a throwaway one: this call leaves
            // the project's marker count to its caller.
            int32_t uncounted = 0;
            InsertSorted(project->markers, marker, uncounted, ByName::Yes);
        }
        PlayListEntry* NewRangeEntry(ProjektInfo* project, int32_t start, int32_t end, int32_t lower,
            int32_t upper, const char* name) override
        {
            PlayListEntry* range = CreatePlayListEntry(__FILE__, __LINE__, true);
            range->start = start;
            range->end = end;
            range->lowerBound = lower;
            range->upperBound = upper;
            std::snprintf(range->name, sizeof range->name, "%s", name);
            // Ranges sort by start alone, so of two ranges starting at 10 the one inserted later
            // comes first.
            InsertSorted(project->ranges, range, project->rangeCount);
            return range;
        }

        // The states of the project's tracks when the library is asked to
        // derive their mute and solo bits.
        void UpdateTrackSoloState(ProjektInfo* project) override
        {
            // The values are copied at the moment of the call; looking at the tracks after the
            // load would show what later steps made of them.
            std::vector<int32_t> states;
            for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
                states.push_back(reinterpret_cast<SampleInfo*>(t)->state);
            soloUpdates.push_back({ project, states });
        }
        // One record per call, in call order, so a test can check how often the update was asked
        // for and what it would have seen.
        std::vector<std::pair<ProjektInfo*, std::vector<int32_t>>> soloUpdates;

    private:
        enum class ByName { No, Yes };
        static void InsertSorted(ListHeader& list, PlayListEntry* entry, int32_t& count, ByName byName = ByName::No)
        {
            // Tells whether an entry must stay in front of the new one. Equal starts give false,
            // or go by name for markers; entries equal in both give false too, which puts the new
            // one in front.
            auto const before = [&](const PlayListEntry* e) {
                if (e->start != entry->start || byName == ByName::No)
                    return e->start < entry->start;
                return std::strncmp(e->name, entry->name, sizeof e->name) < 0;
            };
            // The walk goes from the tail towards the head and stops at the first entry that must
            // stay in front. For starts 10, 20, 20 and a new 20 it passes both twenties and stops
            // at 10. Reaching the address of the list's own head means that no such entry exists.
            ListNode* node = list.tailPred;
            while (node != reinterpret_cast<ListNode*>(&list.head) && !before(reinterpret_cast<PlayListEntry*>(node)))
                node = node->pred;
            // A null predecessor puts the entry at the front of the list; the header's address
            // must not be passed on as if it were an entry.
            InsertNode(&list, &entry->node, node == reinterpret_cast<ListNode*>(&list.head) ? nullptr : node,
                nullptr);
            ++count;
        }
    };

    void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
    {
        // The stream is a temporary, so the file is closed when the statement ends and a test can
        // open it right away. An existing file is replaced.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Starts a fresh engine for each test, with scripted requesters in place of real dialogs and a
    // temporary folder for the files. Projects handed to Keep belong to the fixture; a test that
    // deletes one itself must also take it out of the list.
    class LoadSaveTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            // Comes first because the settings and project lists used below belong to a running
            // engine. A failure ends the set-up here.
            ASSERT_EQ(InitEngine(), 1);
            RegisterEditingService(&editing);
            // A fixed time keeps values taken from the clock equal between two saves, which the
            // byte comparisons rely on.
            SetClockForTests(1700000000);
            Settings().Flags &= ~kOptionHalfRate;
            // A loaded slideshow gets no undo copy: copying objects is the
            // editing library's, which these tests go without.
            Settings().UndoOptions = 0;
        }
        void TearDown() override
        {
            // Slideshows first: their objects hold the sources' tracks.
            std::stable_partition(projects.begin(), projects.end(),
                [](const ProjektInfo* p) { return p->kind == kProjektSlideshow; });
            for (ProjektInfo* project : projects) {
                // The carried chunks hang on the project, so they are released while it still
                // exists.
                ReleaseProjektCarriedChunks(project);
                DeleteProjekt(project);
            }
            // Done after the projects are gone but before the fixture's editing object is
            // destroyed, so the engine is not left with a pointer to it.
            RegisterEditingService(nullptr);
            SetClockForTests(std::nullopt);
            ExitEngine();
        }

        ProjektInfo* Keep(ProjektInfo* project)
        {
            // New projects go to the front, so within the slideshows and within the sources the
            // youngest is deleted first. Null is passed through for the caller to check.
            if (project)
                projects.insert(projects.begin(), project);
            return project;
        }

        // A wave project held in memory, named as if saved in the folder.
        ProjektInfo* Source(const char* name, int32_t flags, int32_t length)
        {
            NewProjektInfo info;
            InitNewProjektInfo(&info);
            // The record keeps a bare pointer into this string, so it must live until
            // CreateProjekt has returned.
            const std::string folder = dir.Path().string();
            info.kind = kProjektWave;
            info.sampleFlags = flags;
            info.length = length;
            info.name = name;
            info.folder = folder.c_str();
            ProjektInfo* project = Keep(CreateProjekt(&info, kCreateNoOverview));
            // Makes the save treat the source as one that already has a file, although none is
            // written to the folder.
            project->hasFileName = 1;
            return project;
        }

        // A slideshow made as the new-slideshow command makes it, with
        // `tracks` tracks.
        ProjektInfo* Slideshow(int32_t tracks)
        {
            Settings().ProjectPath = dir.Path().string();
            Settings().ProjectName = "show";
            ProjektInfo* project = Keep(NewSlideshow(0));
            // Tracks are taken off the end until the wanted number is left. RemoveNode lowers
            // trackCount, which is what ends the loop.
            while (project && project->trackCount > tracks) {
                auto* last = reinterpret_cast<SampleInfo*>(
                    NodeAtIndex(&project->tracks, project->trackCount, project->trackCount - 1));
                RemoveNode(&last->node, &project->trackCount);
                DeleteOneSample(project, last);
            }
            // Runs when the new slideshow has fewer tracks than wanted. The index is set from the
            // count before AddTail raises it, so the first track added to two gets index 2.
            while (project && project->trackCount < tracks) {
                SampleInfo* track = CreateSample(project, 0, 16, kSampleInMemory, std::string(), false);
                SetTrackIndex(track, project->trackCount, false);
                AddTail(&project->tracks, &track->node, &project->trackCount);
            }
            // The views show every track, as after a track removal.
            if (project)
                for (int32_t& span : project->trackSpan)
                    span = project->trackCount;
            return project;
        }

        PlayListEntry* Object(
            ProjektInfo* show, int track, ProjektInfo* source, int32_t start, int32_t length)
        {
            // The track is given by a zero-based index, which must be below the slideshow's track
            // count.
            auto* t = reinterpret_cast<SampleInfo*>(NodeAtIndex(&show->tracks, show->trackCount, track));
            PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__, false);
            e->sourceProjekt = source;
            e->sourceTrack = reinterpret_cast<SampleInfo*>(FirstNode(&source->tracks));
            // The length is not checked against the source, which lets a test build an object that
            // is longer than its source.
            e->sourceEnd = length;
            e->start = start;
            e->end = start + length;
            std::snprintf(e->name, sizeof e->name, "object at %d", start);
            // Objects are appended and not sorted, so a test must add those of one track in the
            // order of their start.
            AddTail(&t->playList, &e->node, &t->entryCount);
            // The object now holds the source's track, so the slideshow has to be deleted before
            // the source.
            LockSample(e->sourceTrack);
            return e;
        }

        // A slideshow with objects on three tracks, curves, effect values,
        // a title, markers and stored ranges.
        ProjektInfo* RichSlideshow()
        {
            ProjektInfo* sound = Source("voice.wav", kSampleInMemory, 88200);
            ProjektInfo* picture = Source("beach.jpg", kSamplePicture, 88200);
            ProjektInfo* title = Source("title.tit", kSampleTitle, 88200);
            ProjektInfo* show = Slideshow(4);
            PlayListEntry* a = Object(show, 0, picture, 0, 44100);
            // Values unlike the defaults at scattered places make a lost or shifted field show up
            // when two saves are compared. The lowest 16-bit value at index 40 checks that the
            // sign survives.
            a->effectParameters[12] = 1234;
            a->effectSwitches.SetBit(12);
            a->effectParameters[40] = -32768;
            RubberCurve* curve = FindRubberCurve(a, 9, true);
            curve->furtherWord = 7;
            // Two points that differ in position, value, third argument and fraction, so that
            // mixing up the fields would change the saved bytes.
            AppendRubberPoint(curve, 0, -100, 0, 0.0);
            AppendRubberPoint(curve, 22050, 30000, 1, 0.5);
            // The link number is checked after loading, to prove that the second object of the
            // track was read into its own place.
            Object(show, 0, picture, 44100, 44100)->linkId = 99;
            Object(show, 1, sound, 1000, 80000)->volume = 40000;
            PlayListEntry* t = Object(show, 2, title, 0, 44100);
            std::vector<uint8_t> record(136, 0x21);
            // The record begins with its own length, 136, in its first four bytes; the rest is
            // filler.
            PutI32(record.data(), 0, 136);
            Video().ReadTitleRecord(*t, record);
            const char text[] = "{\\rtf1 Hello}";
            // The size of the array counts the terminating zero, so 14 bytes are stored for 13
            // visible characters.
            Video().ReadTitleText(*t, std::span(reinterpret_cast<const uint8_t*>(text), sizeof text));
            editing.NewCursorEntry(show, 100, "Intro", nullptr)->markerKind = 6;
            editing.NewRangeEntry(show, 10, 500, -5, 5, "chorus")->tempoWord = 3;
            std::snprintf(show->longText, sizeof show->longText, "%s", "holiday");
            // A plug-in graph of the second track, kept for the effects.
            show->carriedChunks = CreateCarriedChunks();
            // Free bytes with a zero in the middle: treating the chunk as a C string would cut it
            // after five bytes.
            const std::vector<uint8_t> graph { 'g', 'r', 'a', 'p', 'h', 0, 1, 2 };
            SetCarriedChunk(*AsCarriedChunks(show->carriedChunks), win::MakeFourCC('t', 'd', 'r', 'x'),
                projectfile::TrackGraphKey(1), graph);
            return show;
        }

        ProjektInfo* Load(const std::filesystem::path& path)
        {
            // An open slideshow that already bears the file's name is renamed first, so
            // LoadProjekt does not meet two of the same name. This changes the project's name but
            // not the file.
            for (ProjektInfo* p : projects)
                if (p->kind == kProjektSlideshow && std::string(p->name) == path.filename().string())
                    std::snprintf(p->name, sizeof p->name, "%s", "old.dsq");
            return Keep(LoadProjekt(path.string(), 1, false));
        }

        bool Shown(long id) const
        {
            std::string text = TableText(id);
            // Placeholders are filled in by the time a message is shown, so only the text before
            // the first '%' is compared. The message must have some text there: an empty string
            // would be found in whatever was shown. Without a placeholder the whole text is used.
            text = text.substr(0, text.find('%'));
            for (const auto& shown : requesters.Shown())
                if (shown.text.find(text) != std::string::npos)
                    return true;
            return false;
        }

        FakeEditing editing;
        ui::ScriptedRequesters requesters;
        TempDir dir;
        // Projects to delete in TearDown, youngest first.
        std::vector<ProjektInfo*> projects;
    };

    // A slideshow as the program makes it saves, loads and saves to the same
    // bytes: what a reader derives (the pan factor, the read state of the
    // tracks, the changed mark of picture objects) is written as the reader
    // will hold it, and what it does not read is carried through.
    TEST_F(LoadSaveTest, SaveLoadSaveGivesTheSameBytes)
    {
        ProjektInfo* show = RichSlideshow();
        const auto first = dir / "first.dsq";
        const auto second = dir / "second.dsq";
        ASSERT_EQ(SaveProjektFile(show, first.string(), 0, 0), 1);
        ProjektInfo* loaded = Load(first);
        ASSERT_NE(loaded, nullptr);
        // Compared with the original and not with a fixed number, as a new slideshow may already
        // bring markers of its own.
        EXPECT_EQ(loaded->markerCount, show->markerCount);
        EXPECT_EQ(loaded->rangeCount, 1);
        EXPECT_STREQ(loaded->longText, "holiday");
        auto* track = reinterpret_cast<SampleInfo*>(FirstNode(&loaded->tracks));
        ASSERT_EQ(track->entryCount, 2);
        const auto* picture = reinterpret_cast<PlayListEntry*>(FirstNode(&track->playList));
        EXPECT_EQ(picture->effectParameters[12], 1234);
        // The link number is read from the second object; the 0 for a missing one makes the check
        // fail without following a null pointer.
        EXPECT_EQ(
            NextNode(&picture->node) ? reinterpret_cast<PlayListEntry*>(NextNode(&picture->node))->linkId : 0,
            99);
        EXPECT_NE(FindCarriedChunk(AsCarriedChunks(loaded->carriedChunks),
                      win::MakeFourCC('t', 'd', 'r', 'x'), projectfile::TrackGraphKey(1)),
            nullptr);
        // The second file is written from the loaded slideshow, so a field that reading loses or
        // changes shows up as a difference between the two files.
        ASSERT_EQ(SaveProjektFile(loaded, second.string(), 0, 0), 1);
        const auto a = ReadFileBytes(first);
        const auto b = ReadFileBytes(second);
        // A lower bound on the size, so that two nearly empty files do not pass as equal.
        ASSERT_GT(a.size(), 3000u);
        EXPECT_EQ(a.size(), b.size());
        // Compared byte by byte to report where the files part, which helps to find the chunk at
        // fault. The shorter length bounds the loop, because the size check above does not stop
        // the test.
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            if (a[i] != b[i]) {
                ADD_FAILURE() << "first difference at " << i;
                break;
            }
    }

    // The header's arranger-mode word keeps the arranger's layout; playback
    // mixes every track of a slideshow, new or loaded, whatever layout the
    // file stored, and nothing of that is written.
    TEST_F(LoadSaveTest, LoadedSlideshowPlaysEveryTrackWhateverLayoutItsHeaderStored)
    {
        ProjektInfo* show = Slideshow(2);
        ASSERT_NE(show, nullptr);
        EXPECT_EQ(show->arrangerMode, 3) << "a new slideshow shows its storyboard";
        EXPECT_EQ(show->playbackArrangementMode, 1);
        // The same slideshow is saved once per layout, under a name of its own.
        for (int32_t layout : { 0, 1, 2, 3 }) {
            show->arrangerMode = layout;
            const auto path = dir / ("layout" + std::to_string(layout) + ".dsq");
            ASSERT_EQ(SaveProjektFile(show, path.string(), 0, 0), 1);
            const auto bytes = ReadFileBytes(path);
            const char id[] = { 'S', 'V', 'I', 'P' };
            // The header is found by its chunk name, so the test does not depend on what stands in
            // front of it.
            const auto header = std::search(bytes.begin(), bytes.end(), std::begin(id), std::end(id));
            // The chunk's 8-byte head and its 40 bytes of data must lie inside the file before
            // they are read.
            ASSERT_LE(header + 8 + 40, bytes.end());
            // The layout is the last of the header's ten words: 36 bytes into the data, after 8
            // bytes of chunk name and size.
            const auto at = header + 8 + 36;
            // Put together from single bytes in little-endian order, the order of the file, so the
            // check does not depend on the machine. For layout 2 the bytes 2, 0, 0, 0 give 2.
            const int32_t word = int32_t(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16
                | uint32_t(at[3]) << 24);
            EXPECT_EQ(word, layout);
            ProjektInfo* loaded = Load(path);
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(loaded->arrangerMode, layout);
            // The playback mode stays 1 for the four layouts, also where the stored layout word is
            // 0, 2 or 3.
            EXPECT_EQ(loaded->playbackArrangementMode, 1) << "layout " << layout;
        }
    }

    // Every track read carries the mute bit of its state word; once all
    // tracks are read the editing library derives the mute and solo bits
    // from the mixer flags, which the file keeps.
    TEST_F(LoadSaveTest, LoadedTracksGetTheirMuteAndSoloBitsFromTheMixer)
    {
        ProjektInfo* show = RichSlideshow();
        auto* second = reinterpret_cast<SampleInfo*>(NextNode(FirstNode(&show->tracks)));
        const int32_t mixerMute = 0x2;
        // The mixer flags are the first 32-bit word of the settings block. They are copied in as
        // bytes because the block is not declared as a record.
        std::memcpy(second->mixSettings, &mixerMute, sizeof mixerMute);
        const auto path = dir / "mixer.dsq";
        ASSERT_EQ(SaveProjektFile(show, path.string(), 0, 0), 1);
        // Updates asked for while the slideshow was built or saved are dropped, so the count below
        // belongs to the load alone.
        editing.soloUpdates.clear();
        ProjektInfo* loaded = Load(path);
        ASSERT_NE(loaded, nullptr);
        // One call for the whole slideshow: an update after every single track would give several
        // records.
        ASSERT_EQ(editing.soloUpdates.size(), 1u);
        EXPECT_EQ(editing.soloUpdates[0].first, loaded);
        ASSERT_EQ(editing.soloUpdates[0].second.size(), size_t(loaded->trackCount));
        // The recorded states have the mute bit set on all tracks, although one alone is muted in
        // the mixer. This shows that the update came before anything had derived the real bits.
        for (int32_t state : editing.soloUpdates[0].second)
            EXPECT_EQ(state & 0x1, 0x1);
        int32_t flags = 0;
        auto* loadedSecond = reinterpret_cast<SampleInfo*>(NextNode(FirstNode(&loaded->tracks)));
        std::memcpy(&flags, loadedSecond->mixSettings, sizeof flags);
        // The mask covers 0x2 and 0x4, so the check proves that the mute flag was kept and also
        // that 0x4 was not set along the way.
        EXPECT_EQ(flags & 0x6, mixerMute);
    }

    // Curve points come back in position order, whatever order the file
    // holds them in.
    TEST_F(LoadSaveTest, CurvePointsAreReadInPositionOrder)
    {
        ProjektInfo* picture = Source("beach.jpg", kSamplePicture, 88200);
        ProjektInfo* show = Slideshow(2);
        PlayListEntry* e = Object(show, 0, picture, 0, 44100);
        RubberCurve* curve = FindRubberCurve(e, 9, true);
        // The positions are out of order and 10 occurs twice, to check that sorting keeps both
        // points instead of merging them.
        for (int32_t position : { 30000, 10, 20000, 10 })
            AppendRubberPoint(curve, position, position, 0, 0.0);
        const auto path = dir / "curve.dsq";
        ASSERT_EQ(SaveProjektFile(show, path.string(), 0, 0), 1);
        ProjektInfo* loaded = Load(path);
        ASSERT_NE(loaded, nullptr);
        auto* track = reinterpret_cast<SampleInfo*>(FirstNode(&loaded->tracks));
        // Asked for without creating, unlike above, so a curve that was not read gives null
        // instead of a new empty one.
        RubberCurve* read
            = FindRubberCurve(reinterpret_cast<PlayListEntry*>(FirstNode(&track->playList)), 9, false);
        ASSERT_NE(read, nullptr);
        // Checks the links against the stored count before the list is walked.
        ASSERT_TRUE(CheckList(&read->points, read->pointCount));
        std::vector<int32_t> positions;
        for (ListNode* node = FirstNode(&read->points); node; node = NextNode(node))
            positions.push_back(reinterpret_cast<RubberListEntry*>(node)->position);
        // Four points in, four out: 10, 10, 20000, 30000.
        EXPECT_EQ(positions, (std::vector<int32_t> { 10, 10, 20000, 30000 }));
    }

    TEST_F(LoadSaveTest, PythonSeesTheTopLevelChunksInOrder)
    {
        ProjektInfo* show = RichSlideshow();
        const auto path = dir / "order.dsq";
        ASSERT_EQ(SaveProjektFile(show, path.string(), 0, 0), 1);
        // An independent reader walks the file, so wrong chunk sizes or padding written by the
        // program cannot be hidden by the same mistake in its own loader.
        EXPECT_EQ(testing::TopLevelChunks(path.string()),
            "SVIP LIST:phys LIST:trks LIST:rngs LIST:crss PROI teq1 teq2 teq3 teq4 teq5 "
            "tpq1 tpq2 tpq3 tpq4 tpq5 comp");
    }

    TEST_F(LoadSaveTest, EmptySlideshowHoldsExactlyTheListedChunks)
    {
        ProjektInfo* show = Slideshow(2);
        const auto path = dir / "empty.dsq";
        ASSERT_EQ(SaveProjektFile(show, path.string(), 0, 0), 1);
        // The same list as for the full slideshow: the top-level chunks are written even when
        // there are no objects, ranges or markers to put in them.
        EXPECT_EQ(testing::TopLevelChunks(path.string()),
            "SVIP LIST:phys LIST:trks LIST:rngs LIST:crss PROI teq1 teq2 teq3 teq4 teq5 "
            "tpq1 tpq2 tpq3 tpq4 tpq5 comp");
        // Two tracks, each a LIST "trck" holding only its 140-byte "trci":
        // 12 + 8 + 140 bytes per track after the 4-byte list type.
        const auto bytes = ReadFileBytes(path);
        // The offset is 72: the file form takes 12 bytes, the header chunk 8 plus 40, and an empty
        // list 8 plus its 4-byte type.
        const size_t trks = 12 + 48 + 12; // RIFF form, SVIP, empty phys
        ASSERT_GT(bytes.size(), trks + 12);
        EXPECT_EQ(std::memcmp(bytes.data() + trks + 8, "trks", 4), 0);
        // The list's size word stands 4 bytes in and its type 8 bytes in. Two tracks of 160 bytes
        // and the type give 324; an additional chunk in either track would raise it.
        EXPECT_EQ(GetI32(bytes.data(), trks + 4), 4 + 2 * (12 + 8 + 140));
    }

    // The track count and version are written into a saved file; a message of 0 means that no
    // particular message is checked.
    struct HeaderCase {
        const char* name;
        int32_t tracks;
        int32_t version;
        bool loads;
        long message;
    };
    // Test names show the case's name, not the bytes of the record.
    void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }
    // Eight tracks load and twelve do not. Version 12 is accepted in silence, while the other
    // version tried, 7, brings a message but does not stop the load.
    const HeaderCase kHeaderCases[] = {
        { "TwelveTracksRefused", 12, 12, false, 2008 },
        { "EightTracksLoad", 8, 12, true, 0 },
        { "UnknownVersionWarnsAndLoads", 4, 7, true, 17 },
    };
    class LoadSaveHeader : public LoadSaveTest, public ::testing::WithParamInterface<HeaderCase> { };

    TEST_P(LoadSaveHeader, ChecksTrackCountAndVersion)
    {
        const HeaderCase& c = GetParam();
        ProjektInfo* show = Slideshow(2);
        const auto path = dir / "header.dsq";
        ASSERT_EQ(SaveProjektFile(show, path.string(), 0, 0), 1);
        auto bytes = ReadFileBytes(path);
        // Patched straight into the bytes: 12 for the file form, 8 for the chunk head, then the
        // field's place in the header. The track count is at byte 28 and the version at byte 40.
        PutI32(bytes.data(), 12 + 8 + 8, c.tracks);
        PutI32(bytes.data(), 12 + 8 + 20, c.version);
        WriteBytes(path, bytes);
        ProjektInfo* loaded = Load(path);
        EXPECT_EQ(loaded != nullptr, c.loads);
        if (c.message) {
            EXPECT_TRUE(Shown(c.message));
        }
        if (loaded) {
            // The file holds two track chunks, while its header claims four or eight. The loaded
            // slideshow must have the number the header gives.
            EXPECT_EQ(loaded->trackCount, c.tracks);
        }
    }
    INSTANTIATE_TEST_SUITE_P(Headers, LoadSaveHeader, ::testing::ValuesIn(kHeaderCases),
        [](const auto& info) { return std::string(info.param.name); });

    // A damaged or foreign file's tempo never reaches the bar and grid
    // arithmetic: outside 10 to 999 beats per minute it reads as 120.
    struct TempoCase {
        // The stored value is a float as in the file, the wanted one the double the project holds.
        // The values used are exact in both, so they can be compared for equality.
        const char* name;
        float stored;
        double want;
    };
    void PrintTo(const TempoCase& c, std::ostream* os) { *os << c.name; }
    // Both ends of the range are accepted, and 1000 is the first whole number above it.
    // Not-a-number needs a case of its own, because it fails every comparison: a test for "too low
    // or too high" alone would let it through.
    const TempoCase kTempoCases[] = {
        { "Huge", 6e31f, 120.0 },
        { "NotANumber", std::numeric_limits<float>::quiet_NaN(), 120.0 },
        { "Infinite", std::numeric_limits<float>::infinity(), 120.0 },
        { "Negative", -90.0f, 120.0 },
        { "Zero", 0.0f, 120.0 },
        { "AboveTheRange", 1000.0f, 120.0 },
        { "Slow", 10.0f, 10.0 },
        { "Usual", 97.5f, 97.5 },
        { "Fastest", 999.0f, 999.0 },
    };
    class LoadSaveTempo : public LoadSaveTest, public ::testing::WithParamInterface<TempoCase> { };

    TEST_P(LoadSaveTempo, OutsideTheProgramsRangeReadsAsTheDefault)
    {
        const TempoCase& c = GetParam();
        ProjektInfo* show = Slideshow(2);
        const auto path = dir / "tempo.dsq";
        ASSERT_EQ(SaveProjektFile(show, path.string(), 0, 0), 1);
        auto bytes = ReadFileBytes(path);
        const auto proi = std::search(bytes.begin(), bytes.end(), std::begin("PROI"), std::end("PROI") - 1);
        ASSERT_NE(proi, bytes.end());
        // The float's bits are moved through an integer so that they reach the file unchanged,
        // including those of not-a-number.
        uint32_t word = 0;
        std::memcpy(&word, &c.stored, 4);
        // The tempo stands 32 bytes into the chunk's data, after the 8 bytes of its name and size.
        PutI32(bytes.data(), size_t(proi - bytes.begin()) + 8 + 32, int32_t(word));
        WriteBytes(path, bytes);
        ProjektInfo* loaded = Load(path);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->tempo, c.want);
        // What the transport shows of it once the grid is on.
        char shown[16];
        // The fraction is cut off and the number padded to three places: 97.5 shows as " 97 BPM"
        // and 999 as "999 BPM".
        std::snprintf(shown, sizeof shown, "%3d BPM", int(c.want));
        EXPECT_EQ(TempoText(loaded), shown);
    }
    INSTANTIATE_TEST_SUITE_P(Tempo, LoadSaveTempo, ::testing::ValuesIn(kTempoCases),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(LoadSaveTest, ObjectLongerThanItsSourceIsLeftOut)
    {
        ProjektInfo* source = Source("short.wav", kSampleInMemory, 1000);
        ProjektInfo* show = Slideshow(2);
        // Both objects take 2000 samples from a source of 1000. The loop flag is the one
        // difference between them, so it alone explains why the second is kept.
        Object(show, 0, source, 0, 2000);
        Object(show, 1, source, 0, 2000)->flags |= kEntryLoop;
        const auto path = dir / "long.dsq";
        ASSERT_EQ(SaveProjektFile(show, path.string(), 0, 0), 1);
        // The load asks a question about the object that does not fit; its answer must be queued
        // before the load begins.
        requesters.QueueChoiceAnswer(0);
        ProjektInfo* loaded = Load(path);
        ASSERT_NE(loaded, nullptr);
        EXPECT_TRUE(Shown(1823));
        auto* first = reinterpret_cast<SampleInfo*>(FirstNode(&loaded->tracks));
        // The plain object is gone from the first track, the looped one still stands on the
        // second, and the load as a whole succeeded.
        EXPECT_EQ(first->entryCount, 0);
        EXPECT_EQ(reinterpret_cast<SampleInfo*>(NextNode(&first->node))->entryCount, 1);
    }

    // Another program that swaps the save's temporary file for a link the
    // moment it appears: the save never writes the link's target and never
    // renames the link over the slideshow.
    std::filesystem::path s_plantedVictim;
    void PlantLinkAtTemporary(const std::filesystem::path& temporary)
    {
        // The link is made under another name and then renamed over the temporary file. The rename
        // replaces the file in one step, so there is no moment at which the name is free.
        const std::filesystem::path link = temporary.string() + ".link";
        std::filesystem::create_symlink(s_plantedVictim, link);
        std::filesystem::rename(link, temporary);
    }

    TEST_F(LoadSaveTest, SaveDoesNotFollowALinkPlantedAtItsTemporaryName)
    {
        ProjektInfo* show = RichSlideshow();
        const auto path = dir / "show.dsq";
        // The first save goes undisturbed and gives the content that must survive the second.
        ASSERT_EQ(SaveProjektFile(show, path.string(), 0, 0), 1);
        const auto before = ReadFileBytes(path);
        s_plantedVictim = dir / "victim.txt";
        WriteBytes(s_plantedVictim, { 'v' });
        SetTemporaryCreatedObserver(PlantLinkAtTemporary);
        const int saved = SaveProjektFile(show, path.string(), 0, 0);
        // The observer is global, so it is taken away before the checks; later saves must not be
        // disturbed by it.
        SetTemporaryCreatedObserver(nullptr);
        // Three outcomes are checked: the link's target keeps its single byte, the slideshow's
        // name is not a link, and its old content is still there. The save has to report failure,
        // since its own data did not reach that name.
        EXPECT_EQ(ReadFileBytes(s_plantedVictim), (std::vector<uint8_t> { 'v' }));
        EXPECT_FALSE(std::filesystem::is_symlink(path));
        EXPECT_EQ(saved, 0) << "the name no longer holds what was written";
        EXPECT_EQ(ReadFileBytes(path), before);
    }

    TEST_F(LoadSaveTest, FailedSaveKeepsThePreviousFile)
    {
        ProjektInfo* show = RichSlideshow();
        const auto path = dir / "keep.dsq";
        ASSERT_EQ(SaveProjektFile(show, path.string(), 0, 0), 1);
        const auto before = ReadFileBytes(path);

        // An error in the middle: an object whose source track is not in its
        // source project.
        ProjektInfo* other = Source("other.wav", kSampleInMemory, 88200);
        PlayListEntry* broken = Object(show, 3, other, 0, 100);
        SampleInfo* realTrack = broken->sourceTrack;
        // The track belongs to the slideshow and not to the object's source project, so the save
        // meets the error after it has begun to write.
        broken->sourceTrack = reinterpret_cast<SampleInfo*>(FirstNode(&show->tracks));
        EXPECT_EQ(SaveProjektFile(show, path.string(), 0, 0), 0);
        EXPECT_TRUE(Shown(1968));
        // Put back so that the next save fails because of the size limit and not for this reason
        // again, and so that the object is later deleted with its real track.
        broken->sourceTrack = realTrack;

        // A full disk: the file size limit stops the writes.
        struct rlimit old { };
        getrlimit(RLIMIT_FSIZE, &old);
        // Going over the limit raises this signal, whose default action ends the process. Ignored,
        // it lets the write fail with an error that the save can handle.
        auto* previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        // Less than the saved slideshow needs, which is above 3000 bytes, so the write breaks off
        // partway.
        small.rlim_cur = 2000;
        setrlimit(RLIMIT_FSIZE, &small);
        const int result = SaveProjektFile(show, path.string(), 0, 0);
        // The limit holds for the whole process, so it is lifted before the checks, which may
        // write output of their own.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(result, 0);

        EXPECT_TRUE(ReadFileBytes(path) == before);
        // The folder must hold the saved slideshow alone; the sources exist in memory and have no
        // files here.
        size_t files = 0;
        for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator(dir.Path()))
            ++files;
        EXPECT_EQ(files, 1u) << "no partial file is left beside the target";
        EXPECT_NE(Load(path), nullptr);
    }

    TEST_F(LoadSaveTest, FileCutAtEvery97thByteNeverCrashes)
    {
        ProjektInfo* show = RichSlideshow();
        const auto path = dir / "whole.dsq";
        ASSERT_EQ(SaveProjektFile(show, path.string(), 0, 0), 1);
        const auto bytes = ReadFileBytes(path);
        const auto cut = dir / "cut.dsq";
        // The lengths run 0, 97, 194 and so on, beginning with an empty file. As 97 is odd, the
        // cuts fall inside heads, sizes and data at changing alignments.
        for (size_t length = 0; length < bytes.size(); length += 97) {
            WriteBytes(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(length)));
            win::HMMIO file = MioOpenCopy(cut.string(), win::MMIO_READ, false);
            ASSERT_NE(file, nullptr);
            // Called directly and not through Load, so that no project is added to the fixture's
            // list for each cut.
            ProjektInfo* loaded = ReadProjektFile(cut.string(), file, 1);
            MioClose(file);
            if (loaded) {
                ReleaseProjektCarriedChunks(loaded);
                DeleteProjekt(loaded);
            } else {
                // A failed read can leave its partly built slideshow in the engine's list. It is
                // removed here so that it does not pile up or disturb the next round; the original
                // is spared because its source data is still in use.
                for (ListNode* node = FirstNode(&Engine()->slideshows); node;) {
                    auto* partial = reinterpret_cast<ProjektInfo*>(node);
                    // The next node is taken before the project is deleted, since the node is part
                    // of it.
                    node = NextNode(node);
                    if (partial != show) {
                        ReleaseProjektCarriedChunks(partial);
                        DeleteProjekt(partial);
                    }
                }
            }
        }
        // Checked once for the whole series: a single cut length may well go by without a message.
        EXPECT_FALSE(requesters.Shown().empty()) << "a cut file is reported";
    }

    // Python's chunk module walks every list of the file and prints each
    // plain chunk with `ids` as "LIST:trks/LIST:trck/LIST:objs/vfx  <hex>".
    std::vector<std::string> ChunksWithIds(const std::filesystem::path& path, const std::string& ids)
    {
        // Lists are read whole into memory and walked again with their name added to the path. The
        // first four bytes of the form are its type and are skipped. The wanted names are split at
        // commas alone, so the blank at the end of "vfx " counts.
        const std::string script = R"(
import warnings
warnings.simplefilter('ignore')
import chunk, io, sys
wanted = sys.argv[2].split(',')
def walk(stream, where):
    while True:
        try:
            c = chunk.Chunk(stream, bigendian=False)
        except EOFError:
            return
        name = c.getname().decode('latin-1')
        if name == 'LIST':
            kind = c.read(4).decode('latin-1')
            walk(io.BytesIO(c.read()), where + 'LIST:' + kind + '/')
        else:
            data = c.read()
            if name in wanted:
                print(where + name + ' ' + data.hex())
        c.skip()
f = open(sys.argv[1], 'rb')
form = chunk.Chunk(f, bigendian=False)
form.read(4)
walk(form, '')
)";
        std::string out;
        EXPECT_EQ(RunProgram({ "/usr/bin/python3", "-c", script, path.string(), ids }, &out), 0);
        std::vector<std::string> lines;
        // Each line ends with a newline, so text after the last newline is dropped; no output
        // gives an empty list.
        for (size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(out.substr(start, end - start));
        return lines;
    }

    std::string Hex(const std::vector<uint8_t>& bytes)
    {
        std::string text;
        // Two digits and the terminating zero. The fixed width keeps leading zeros, so 11 gives
        // "0b".
        char digits[3];
        for (uint8_t b : bytes) {
            std::snprintf(digits, sizeof digits, "%02x", b);
            text += digits;
        }
        return text;
    }

    // A visual-effect call record holding `blob`, as the reader of "vfx "
    // makes it.
    void GiveVisualEffectBlob(PlayListEntry* e, const std::vector<uint8_t>& blob)
    {
        e->pictureBlock = MyGlobalAllocMemPtr(kEntryPictureBlockBytes, kMemPictureBlock);
        // The block is cleared before it is initialised and given data, so that no field holds
        // leftover memory.
        std::memset(e->pictureBlock, 0, size_t(kEntryPictureBlockBytes));
        Video().InitVideoFxCall(e->pictureBlock);
        Video().ReadVideoFxPlugInData(e->pictureBlock, blob);
    }

    // The data of a visual effect's plug-in (odd-sized, so padded), an
    // older effect state table, effect chains and chapter data of objects
    // and markers belong to subsystems that do not read them yet: a load and
    // a save carry them through byte for byte.
    TEST_F(LoadSaveTest, ChunksOfLaterSubsystemsSurviveALoadAndASave)
    {
        ProjektInfo* sound = Source("voice.wav", kSampleInMemory, 88200);
        ProjektInfo* effect = Source("ripple.vfx", kSampleVisualEffect, 88200);
        ProjektInfo* show = Slideshow(2);
        // The first four bytes are the length, counting themselves: 4 + 7 for "ripple" and its
        // zero give 11. The odd size makes the writer add a padding byte, which must not become
        // part of the data.
        const std::vector<uint8_t> blob { 11, 0, 0, 0, 'r', 'i', 'p', 'p', 'l', 'e', 0 };
        PlayListEntry* visual = Object(show, 0, effect, 0, 44100);
        GiveVisualEffectBlob(visual, blob);
        visual->objectId = 42;
        PlayListEntry* voice = Object(show, 1, sound, 0, 44100);
        const std::vector<uint8_t> state { 's', 't', 'a', 't', 'e', 1, 2 };
        // A small chunk in itself: the name "efx1", the size 2 in little-endian order and the two
        // bytes 9 and 8. It is therefore expected in the file as "efx1 0908".
        const std::vector<uint8_t> chains { 'e', 'f', 'x', '1', 2, 0, 0, 0, 9, 8 };
        const std::vector<uint8_t> objectChapter { 'c', 'h', 'a', 'p', 0, 1 };
        const std::vector<uint8_t> markerChapter { 'd', 'v', 'd', 0, 0, 0, 7 };
        Effects().ReadObjectAudioFxState(*voice, state);
        Effects().ReadObjectAudioFx(*voice, chains);
        Publishing().ReadChapterData(*voice, objectChapter);
        voice->objectId = 41;
        // Goes into the second word of the object's "hcin" chunk, next to the object number in the
        // first.
        voice->chapterExtra = 3;
        PlayListEntry* marker = editing.NewCursorEntry(show, 500, "Chapter 1", nullptr);
        marker->markerKind = 6;
        // The same number as the voice object's, so the marker and the object still refer to each
        // other after the load.
        marker->objectId = 41;
        Publishing().ReadChapterData(*marker, markerChapter);

        const auto first = dir / "carried.dsq";
        const auto second = dir / "again.dsq";
        ASSERT_EQ(SaveProjektFile(show, first.string(), 0, 0), 1);
        // In file order: the objects track by track, then the markers. The numbers appear in
        // little-endian hex, 42 as 2a000000 and 41 as 29000000, and the voice object's 3 as
        // 03000000 behind it.
        const std::vector<std::string> expected {
            "LIST:trks/LIST:trck/LIST:objs/vfx  " + Hex(blob),
            "LIST:trks/LIST:trck/LIST:objs/hcin 2a00000000000000",
            "LIST:trks/LIST:trck/LIST:objs/LIST:AUFX/efx1 0908",
            "LIST:trks/LIST:trck/LIST:objs/AUFX " + Hex(state),
            "LIST:trks/LIST:trck/LIST:objs/mcin " + Hex(objectChapter),
            "LIST:trks/LIST:trck/LIST:objs/hcin 2900000003000000",
            "LIST:crss/mcin " + Hex(markerChapter),
            "LIST:crss/hcin 2900000000000000",
        };
        EXPECT_EQ(ChunksWithIds(first, "vfx ,efx1,AUFX,mcin,hcin"), expected);

        ProjektInfo* loaded = Load(first);
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(SaveProjektFile(loaded, second.string(), 0, 0), 1);
        EXPECT_EQ(ChunksWithIds(second, "vfx ,efx1,AUFX,mcin,hcin"), expected);
        // Compares the files whole, which also covers the padding bytes and the chunks not asked
        // for above.
        EXPECT_TRUE(ReadFileBytes(first) == ReadFileBytes(second));

        // The loaded parts are the object's own: copies through the services
        // outlive the originals.
        auto* track = reinterpret_cast<SampleInfo*>(FirstNode(&loaded->tracks));
        auto* loadedVisual = reinterpret_cast<PlayListEntry*>(FirstNode(&track->playList));
        auto* loadedVoice = reinterpret_cast<PlayListEntry*>(
            FirstNode(&reinterpret_cast<SampleInfo*>(NextNode(&track->node))->playList));
        void* block = MyGlobalAllocMemPtr(kEntryPictureBlockBytes, kMemPictureBlock);
        std::memset(block, 0, size_t(kEntryPictureBlockBytes));
        Video().InitVideoFxCall(block);
        Video().CopyVideoFxPlugInData(block, loadedVisual->pictureBlock);
        PlayListEntry* copy = CreatePlayListEntry(__FILE__, __LINE__, true);
        EXPECT_EQ(Publishing().CopyChapterData(*copy, *loadedVoice), 1);
        void* pair = Effects().CopyEffectPair(loadedVoice->fxPair, loadedVoice->fxSlotCount, 5);
        // The loaded slideshow is deleted before the copies are read. Copies that shared its
        // memory would now point to freed data.
        ReleaseProjektCarriedChunks(loaded);
        DeleteProjekt(loaded);
        // Taken out of the fixture's list, or TearDown would delete it a second time.
        projects.erase(std::find(projects.begin(), projects.end(), loaded));
        EXPECT_EQ(Video().VideoFxPlugInDataBytes(block), blob);
        EXPECT_EQ(Publishing().ChapterDataBytes(*copy), objectChapter);
        // The copied pair is hung on the copied entry because the services read the effect data
        // through an entry.
        copy->fxPair = pair;
        EXPECT_EQ(Effects().ObjectAudioFxStateBytes(*copy), state);
        EXPECT_EQ(Effects().ObjectAudioFxBytes(*copy, 0), chains);
        // The plug-in data is freed before the block that refers to it; the other way round the
        // reference would be lost.
        Video().FreeVideoFxPlugInData(block);
        MyGlobalFreeMem(block, kEntryPictureBlockBytes, kMemPictureBlock);
        FreePlayListEntry(copy);
    }

    // The length word of a visual effect's data is trusted only from 4 up to
    // the chunk's size; otherwise the object loads without the data and the
    // next save writes no "vfx ".
    struct VisualEffectLengthCase {
        // The length is written over the one stored in a 16-byte block, and the flag says whether
        // the data should survive the load.
        const char* name;
        uint32_t length;
        bool kept;
    };
    void PrintTo(const VisualEffectLengthCase& c, std::ostream* os) { *os << c.name; }
    // Both ends of the range are probed from either side: 3 is smaller than the length word itself
    // and 17 is one byte more than the chunk has. The huge value would turn negative if it were
    // read as signed and then slip through a simple upper limit.
    const VisualEffectLengthCase kVisualEffectLengths[] = {
        { "WholeChunk", 16, true },
        { "ShorterThanTheChunk", 8, true },
        { "SmallerThanItsLengthWord", 3, false },
        { "Zero", 0, false },
        { "OneBeyondTheChunk", 17, false },
        { "Huge", 0xFFFFFFFFu, false },
    };
    class LoadSaveVisualEffectLength : public LoadSaveTest,
                                       public ::testing::WithParamInterface<VisualEffectLengthCase> { };

    TEST_P(LoadSaveVisualEffectLength, DropsABlockWhoseLengthIsOutOfRange)
    {
        const VisualEffectLengthCase& c = GetParam();
        ProjektInfo* effect = Source("ripple.vfx", kSampleVisualEffect, 88200);
        ProjektInfo* show = Slideshow(2);
        std::vector<uint8_t> blob(16, 0x5A);
        PutI32(blob.data(), 0, 16);
        GiveVisualEffectBlob(Object(show, 0, effect, 0, 44100), blob);
        const auto path = dir / "length.dsq";
        ASSERT_EQ(SaveProjektFile(show, path.string(), 0, 0), 1);
        auto bytes = ReadFileBytes(path);
        // The size word is part of the pattern, so a chance "vfx " elsewhere in the file is not
        // taken for the chunk.
        const uint8_t id[] = { 'v', 'f', 'x', ' ', 16, 0, 0, 0 };
        const auto at = std::search(bytes.begin(), bytes.end(), std::begin(id), std::end(id));
        ASSERT_NE(at, bytes.end());
        // Writes over the first word of the data, 8 bytes after the chunk's start. The chunk's own
        // size stays 16, so the file remains readable around it.
        PutI32(bytes.data(), size_t(at - bytes.begin()) + 8, int32_t(c.length));
        WriteBytes(path, bytes);

        ProjektInfo* loaded = Load(path);
        ASSERT_NE(loaded, nullptr);
        auto* track = reinterpret_cast<SampleInfo*>(FirstNode(&loaded->tracks));
        ASSERT_EQ(track->entryCount, 1);
        const auto* visual = reinterpret_cast<PlayListEntry*>(FirstNode(&track->playList));
        // The object keeps its picture block even when the data is refused; what is dropped is the
        // plug-in's data inside it.
        ASSERT_NE(visual->pictureBlock, nullptr);
        const std::vector<uint8_t> kept = Video().VideoFxPlugInDataBytes(visual->pictureBlock);
        // The stored length decides how much is kept: with 8, half of the 16 bytes remain.
        EXPECT_EQ(kept.size(), c.kept ? size_t(c.length) : 0u);
        const auto again = dir / "again.dsq";
        ASSERT_EQ(SaveProjektFile(loaded, again.string(), 0, 0), 1);
        const auto written = ChunksWithIds(again, "vfx ");
        // The second save shows that refused data is really gone and that shortened data is
        // written at its shortened length.
        EXPECT_EQ(written.size(), c.kept ? 1u : 0u);
        if (c.kept && !written.empty()) {
            EXPECT_EQ(written[0], "LIST:trks/LIST:trck/LIST:objs/vfx  " + Hex(kept));
        }
    }
    INSTANTIATE_TEST_SUITE_P(Lengths, LoadSaveVisualEffectLength, ::testing::ValuesIn(kVisualEffectLengths),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(LoadSaveTest, SourceThatWasNeverSavedStopsTheSave)
    {
        ProjektInfo* saved = Source("saved.wav", kSampleInMemory, 88200);
        ProjektInfo* unsaved = Source("fresh.wav", kSampleInMemory, 88200);
        // The mark that counts for the save is this one; the samples themselves are held in memory
        // as for the other source.
        unsaved->hasFileName = 0;
        ProjektInfo* show = Slideshow(2);
        Object(show, 0, saved, 0, 100);
        // The unsaved source is the second object, so a save that looked at the first source alone
        // would go through.
        Object(show, 0, unsaved, 200, 100);
        EXPECT_EQ(SaveSlideshowWithSources(show, 0), 0);
        EXPECT_TRUE(Shown(1822));
        // The message must name the source at fault, as the user has to know which one to save.
        bool named = false;
        for (const auto& shown : requesters.Shown())
            named = named || shown.text.find("fresh.wav") != std::string::npos;
        EXPECT_TRUE(named);
        // The refusal comes before the slideshow's own file is created.
        EXPECT_FALSE(std::filesystem::exists(dir / show->name));
    }

    TEST_F(LoadSaveTest, ChangedSourceHeldInMemoryIsSavedAsAWaveFileFirst)
    {
        ProjektInfo* changed = Source("changed.wav", kSampleInMemory, 88200);
        // Changed and without a file: together with its use in the slideshow, this is what makes
        // the save write it.
        changed->hasFileName = 0;
        changed->changeCounter = 1;
        auto* track = reinterpret_cast<SampleInfo*>(FirstNode(&changed->tracks));
        VPointer* out = CreateShortPointer(track, 0, kPointerWrite, __FILE__, __LINE__);
        // Four known values, 1000 to 4000, to recognise the samples in the written file.
        for (int i = 0; i < 4; ++i)
            WriteFloatSample(out, float(1000 * (i + 1)));
        // The pointer is released before the save reads the track.
        FreeVPointer(out, __FILE__, __LINE__);
        ProjektInfo* unchanged = Source("unchanged.wav", kSampleInMemory, 88200);
        // Changed like the first source but used by no object, to show that the save goes by the
        // slideshow's objects and not by all open projects.
        ProjektInfo* unused = Source("unused.wav", kSampleInMemory, 88200);
        unused->changeCounter = 1;
        ProjektInfo* show = Slideshow(2);
        Object(show, 0, changed, 0, 100);
        Object(show, 1, unchanged, 0, 100);

        ASSERT_EQ(SaveSlideshowWithSources(show, 0), 1);
        // The source is saved without a question to the user.
        EXPECT_TRUE(requesters.Shown().empty());
        EXPECT_EQ(changed->hasFileName, 1);
        EXPECT_TRUE(std::filesystem::exists(dir / show->name));
        // This source is marked as having a file although none exists, so a file appearing here
        // would prove that it was written needlessly.
        EXPECT_FALSE(std::filesystem::exists(dir / "unchanged.wav"));
        EXPECT_FALSE(std::filesystem::exists(dir / "unused.wav"));
        std::string wave;
        ASSERT_EQ(
            RunProgram({ "python3", "-c",
                           "import sys, wave, struct\n"
                           "w = wave.open(sys.argv[1])\n"
                           "print(w.getnchannels(), w.getframerate(), w.getnframes(), *struct.unpack('<4h', "
                           "w.readframes(4)))",
                           (dir / "changed.wav").string() },
                &wave),
            0);
        // Read back by Python's wave module: one channel, 44100 samples a second, the full 88200
        // frames and the four values as 16-bit numbers, neither scaled nor shifted.
        EXPECT_EQ(wave, "1 44100 88200 1000 2000 3000 4000\n");
    }

} // namespace
} // namespace vistrel
