/*
 * Exercises the life of a project against a running engine: creation from a NewProjektInfo, the
 * tracks and overviews that result, undo copies, deletion, and the preset, grid and tempo helpers
 * around them. The fixture starts and stops the engine around each test, so counters such as
 * slideshowCount and the memory type counters begin afresh and can be compared with exact values.
 * Tests fill an info, call CreateProjekt, walk the track list, then hand the project to
 * DeleteProjekt before the engine exits. Messages to the user land in a scripted list that tests
 * count instead of showing windows. The last group writes audio and overview files first, then
 * checks whether opening them keeps or rebuilds the peaks.
 */
#include "engine/projects/Projects.h"

#include "engine/core/EngineState.h"
#include "engine/core/Memory.h"
#include "engine/core/ProgramSettings.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/TrackFiles.h"
#include "engine/projects/Undo.h"
#include "engine/samples/VPointer.h"
#include "engine/testing/SampleStoreFixture.h"
#include "platform/Clock.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    // A fixed time lets the slideshow test compare the created and modified stamps exactly instead
    // of allowing for a range.
    constexpr int64_t kClock = 1700000000;

    // The engine is global state, so each test gets its own start and exit. A project must be
    // deleted inside the test body, while the engine is still running.
    class ProjectsTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            // A fatal assertion here makes the framework skip the test body, so no test runs on an
            // engine that failed to start.
            ASSERT_EQ(InitEngine(), 1);
            SetClockForTests(kClock);
        }
        void TearDown() override
        {
            // Clearing the override keeps the fixed time from leaking into tests that run later in
            // the same process.
            SetClockForTests(std::nullopt);
            ExitEngine();
        }

        // The kind is not set here because InitNewProjektInfo already chooses kProjektSlideshow.
        // The length of 352800 is 8 seconds at the default rate of 44100. Name and folder point to
        // string literals, so they stay valid after the info is returned by value.
        static NewProjektInfo Slideshow(int32_t presetIndex, int32_t tracks)
        {
            NewProjektInfo info;
            InitNewProjektInfo(&info);
            info.name = "Show.DSQ";
            info.folder = "/tmp";
            info.presetIndex = presetIndex;
            info.tracks = tracks;
            info.length = 352800;
            return info;
        }

        // Returns the tracks in list order, so an index into the result is the position in the
        // project. The pointers are borrowed: they dangle once DeleteProjekt has run.
        static std::vector<SampleInfo*> Tracks(const ProjektInfo* project)
        {
            std::vector<SampleInfo*> tracks;
            // The cast from node to track holds only while the list node sits at the very start of
            // SampleInfo. An empty list gives a null first node and therefore an empty vector.
            for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node))
                tracks.push_back(reinterpret_cast<SampleInfo*>(node));
            return tracks;
        }

        // As a member it exists before SetUp and until after TearDown, so it also covers engine
        // start and exit. Each test has a new one, which is why expected counts start from zero.
        ui::ScriptedRequesters requesters;
    };

    TEST_F(ProjectsTest, NewProjektInfoHasItsDefaults)
    {
        NewProjektInfo info;
        // Length and tempo get odd values first, so the zeros expected below can only come from
        // InitNewProjektInfo overwriting them.
        info.length = 99;
        info.tempo = 3.0;
        InitNewProjektInfo(&info);
        EXPECT_EQ(info.length, 0);
        EXPECT_EQ(info.bits, 16);
        EXPECT_EQ(info.sampleFlags, 1);
        EXPECT_EQ(info.tracks, 1);
        EXPECT_EQ(info.kind, kProjektSlideshow);
        EXPECT_EQ(info.windowFlag, 1);
        EXPECT_EQ(info.rate, 44100);
        EXPECT_EQ(info.tempo, 0.0);
        EXPECT_EQ(info.name, nullptr);
    }

    TEST_F(ProjectsTest, SlideshowGetsStereoMemoryTracksOfTenFramesAndTheRequestedLength)
    {
        NewProjektInfo info = Slideshow(2, 5);
        ProjektInfo* project = CreateProjekt(&info, 0);
        ASSERT_NE(project, nullptr);
        // CreateProjekt writes back into the caller's info: the length becomes that of one track
        // and the flags become 0x81. The requested 352800 survives only in the project, so an info
        // that is reused for another slideshow needs its length set again.
        EXPECT_EQ(info.length, kSlideshowTrackLength);
        EXPECT_EQ(info.sampleFlags, 0x81);
        EXPECT_EQ(project->length, 352800);
        EXPECT_EQ(project->kind, kProjektSlideshow);
        EXPECT_EQ(project->trackPreset, GetTrackPreset(2));
        EXPECT_EQ(project->presetIndex, 2);
        EXPECT_STREQ(project->name, "Show.DSQ");
        EXPECT_STREQ(project->originFileName, "Show.DSQ");
        EXPECT_STREQ(project->folder, "/tmp");
        EXPECT_EQ(project->created, kClock);
        EXPECT_EQ(project->modified, kClock);
        EXPECT_EQ(project->gridLength, 1000.0);
        EXPECT_EQ(project->snapMode, 1);
        EXPECT_EQ(project->gridSwitch, 1);
        EXPECT_EQ(project->volumeChoice, 1);
        EXPECT_EQ(project->displayType, 1);
        EXPECT_EQ(project->timeFormat, 6);
        // The info left the tempo at 0.0, so 120 is what creation puts in when no tempo is given.
        EXPECT_EQ(project->tempo, 120.0);
        EXPECT_EQ(project->tickBase, 96);
        EXPECT_EQ(project->fileTableIndex, -1);
        EXPECT_EQ(project->loopKey, -1);
        EXPECT_EQ(project->fileTypeId, 12);
        EXPECT_EQ(project->dataChanged, 1);
        EXPECT_EQ(project->trackSpan[2], 5);
        const auto tracks = Tracks(project);
        ASSERT_EQ(tracks.size(), 5u);
        EXPECT_EQ(project->trackCount, 5);
        for (const SampleInfo* track : tracks) {
            EXPECT_EQ(track->sampleFlags, 0x81);
            // A track's length counts values over all channels, so it has to be divided by the
            // channel count before it can be compared with a length in frames.
            EXPECT_EQ(track->length / track->channels, kSlideshowTrackLength);
            EXPECT_EQ(track->sampleRate, 44100);
            EXPECT_EQ(track->overview, nullptr);
        }
        EXPECT_EQ(Engine()->slideshowCount, 1);
        DeleteProjekt(project);
        EXPECT_EQ(Engine()->slideshowCount, 0);
        // Both counters at zero show that deletion released the project record and each of its
        // track records, not just the outer one.
        EXPECT_EQ(MemTypeCounter(kMemProjektInfo), 0);
        EXPECT_EQ(MemTypeCounter(kMemSampleInfo), 0);
    }

    TEST_F(ProjectsTest, SlideshowTrackCountIsClampedToWhatLoadersAccept)
    {
        // A slideshow of more than eight tracks could be saved but never
        // opened again.
        struct Row {
            int32_t requested;
            size_t made;
        };
        // Preset 8 stands for 16 tracks, but the requested number decides: 0 makes an empty
        // project and 8 makes 8, while 16 and 96 are both cut to 8. The preset is no fallback for
        // a count of zero.
        for (const Row row : { Row { 0, 0 }, Row { 8, 8 }, Row { 16, 8 }, Row { 96, 8 } }) {
            NewProjektInfo info = Slideshow(8, row.requested);
            ProjektInfo* project = CreateProjekt(&info, 0);
            ASSERT_NE(project, nullptr);
            EXPECT_EQ(Tracks(project).size(), row.made) << row.requested;
            DeleteProjekt(project);
        }
    }

    TEST_F(ProjectsTest, WaveProjectTracksGetTwoOverviewLevels)
    {
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.kind = kProjektWave;
        info.name = "Wave.RAP";
        info.tracks = 4;
        // The length is chosen to divide evenly at both levels. 49152 values in groups of 128 give
        // 384 peaks at level 1, and 384 in groups of 128 give 3 at level 2, so one value there
        // covers 16384 samples.
        info.length = 3 * 16384;
        ProjektInfo* project = CreateProjekt(&info, 0);
        ASSERT_NE(project, nullptr);
        EXPECT_EQ(project->length, 3 * 16384);
        // One beat at the default tempo: 44100 * 60 / 120 is 22050 samples. A slideshow starts
        // with a plain 1000.0 instead.
        EXPECT_EQ(project->gridLength, 44100 * 60 / 120.0);
        EXPECT_EQ(project->snapMode, 3);
        EXPECT_EQ(Engine()->waveProjektCount, 1);
        for (const SampleInfo* track : Tracks(project)) {
            EXPECT_EQ(track->length, 3 * 16384);
            ASSERT_NE(track->overview, nullptr);
            EXPECT_EQ(track->overview->overviewLevel, 1);
            EXPECT_EQ(track->overview->length, 3 * 128);
            ASSERT_NE(track->overview->overview, nullptr);
            EXPECT_EQ(track->overview->overview->overviewLevel, 2);
            EXPECT_EQ(track->overview->overview->length, 3);
        }
        DeleteProjekt(project);
        EXPECT_EQ(MemTypeCounter(kMemSampleInfo), 0);

        info.length = 16384;
        // With this flag creation leaves the overview pointer null, so code that walks from a
        // track to its overview has to check it first.
        project = CreateProjekt(&info, kCreateNoOverview);
        ASSERT_NE(project, nullptr);
        for (const SampleInfo* track : Tracks(project))
            EXPECT_EQ(track->overview, nullptr);
        DeleteProjekt(project);
    }

    // A project whose samples live in files owns those files by default. It can be open only once
    // under its name, and deleting it takes the files along.
    TEST_F(ProjectsTest, HDProjectOpensOnceAndItsFilesGoWithIt)
    {
        testing::TempDir dir;
        const std::string folder = dir.Path().string();
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.kind = kProjektWave;
        info.sampleFlags = kSampleInFile;
        info.name = "Take.HDP";
        info.folder = folder.c_str();
        info.tracks = 2;
        info.length = 1000;
        ProjektInfo* project = CreateProjekt(&info, 0);
        ASSERT_NE(project, nullptr);
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            files += entry.is_regular_file() ? 1 : 0;
        // A lower bound, not an exact count: there is at least one file for each of the two
        // tracks, and overviews may add more.
        EXPECT_GE(files, 2u);

        // The copy differs from the open project only in the letter case of its name, so the
        // refusal shows that names are compared without regard to case. It costs one requester and
        // leaves the count of open wave projects at 1.
        NewProjektInfo again = info;
        again.name = "TAKE.hdp";
        EXPECT_EQ(CreateProjekt(&again, 0), nullptr);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(Engine()->waveProjektCount, 1);

        DeleteProjekt(project);
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    }

    TEST_F(ProjectsTest, FilesOfUserProjectsAndOfOtherKindsStay)
    {
        testing::TempDir dir;
        const std::string folder = dir.Path().string();
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.kind = kProjektWave;
        info.sampleFlags = kSampleInFile;
        info.folder = folder.c_str();
        info.length = 1000;

        info.name = "Mine.HDP";
        ProjektInfo* project = CreateProjekt(&info, 0);
        ASSERT_NE(project, nullptr);
        // The flag belongs to the project, not to the info, so it is set after creation. It has to
        // be in place before DeleteProjekt, which then leaves the files on disk and asks nothing.
        project->projektFlags |= kProjektUserFiles;
        DeleteProjekt(project);
        EXPECT_FALSE(std::filesystem::is_empty(dir.Path()));
        EXPECT_TRUE(requesters.Shown().empty());

        // Here the flag is not set and the name ends in .WAV. The folder still holds the files of
        // the first project, so the check rests on the one requester that deletion raises,
        // recognised by its help id.
        info.name = "Other.WAV";
        project = CreateProjekt(&info, 0);
        ASSERT_NE(project, nullptr);
        DeleteProjekt(project);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].helpId, 1839);
    }

    TEST_F(ProjectsTest, NullProjectsAreReportedOrNamed)
    {
        DeleteProjekt(nullptr);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_NE(requesters.Shown()[0].text.find("No PI in DeleteProjekt"), std::string::npos);
        EXPECT_STREQ(GetProjektName(nullptr), "No VIP");
        // Renaming nothing has no result to compare; the call only has to return.
        RenameProjekt(nullptr, "x");
    }

    TEST_F(ProjectsTest, RenameCopiesTheName)
    {
        NewProjektInfo info = Slideshow(0, 1);
        ProjektInfo* project = CreateProjekt(&info, 0);
        ASSERT_NE(project, nullptr);
        RenameProjekt(project, "Holiday.DSQ");
        EXPECT_STREQ(GetProjektName(project), "Holiday.DSQ");
        DeleteProjekt(project);
    }

    TEST_F(ProjectsTest, TrackPresetsAndChoices)
    {
        // The engine's start filled the table; nothing else does.
        const TrackPreset rows[kTrackPresetCount] = { { 1, 1, 0x222, 0 }, { 2, 2, 0x22, 0 },
            { 5, 2, 0x22, 0 }, { 8, 2, 0x22, 0 }, { 1, 1, 0xa2, 0 }, { 2, 1, 0xa2, 0 }, { 4, 1, 0xa2, 0 },
            { 8, 1, 0xa2, 0 }, { 16, 2, 0x22, 0 }, { 4, 0, 0, 0 }, { 4, 0, 0, 0 }, { 6, 0, 0, 0 },
            { 32, 2, 0x22, 0 }, {}, {}, {} };
        for (int32_t i = 0; i < kTrackPresetCount; ++i) {
            const TrackPreset* preset = GetTrackPreset(i);
            EXPECT_EQ(preset->trackCount, rows[i].trackCount) << i;
            EXPECT_EQ(preset->channelWord, rows[i].channelWord) << i;
            EXPECT_EQ(preset->sampleFlags, rows[i].sampleFlags) << i;
            EXPECT_EQ(preset->spare, 0) << i;
        }
        // Filling again keeps the entries where they were: projects point at them.
        const TrackPreset* held = GetTrackPreset(3);
        InitTrackPresets();
        EXPECT_EQ(GetTrackPreset(3), held);
        EXPECT_EQ(held->trackCount, 8);
        EXPECT_EQ(GetTrackPreset(16), nullptr);
        EXPECT_EQ(GetTrackPreset(-1), nullptr);

        // The choices do not follow the order of the table: choice 4 leads to preset 14 and choice
        // 5 to preset 13. A choice past the end gives -1, which GetTrackPreset answers with null.
        const int32_t presets[] = { 2, 3, 8, 12, 14, 13, 15 };
        for (int32_t choice = 0; choice < 7; ++choice)
            EXPECT_EQ(PresetIndexOfTrackChoice(choice), presets[choice]);
        EXPECT_EQ(PresetIndexOfTrackChoice(7), -1);

        // In mode 0 the setting decides: choice 4 gives preset 14, and choice 9, which has no
        // preset, falls back to 3.
        Engine()->defaultArrangerMode = 0;
        Settings().ProjectTrackChoice = 4;
        EXPECT_EQ(DefaultTrackPresetIndex(), 14);
        Settings().ProjectTrackChoice = 9;
        EXPECT_EQ(DefaultTrackPresetIndex(), 3);
        // Choice 9 is still set here, so a result of 2 instead of the fallback 3 shows that these
        // two modes override the setting altogether.
        for (int32_t mode : { 2, 3 }) {
            Engine()->defaultArrangerMode = mode;
            EXPECT_EQ(DefaultTrackPresetIndex(), 2);
        }
    }

    TEST_F(ProjectsTest, GridModeAndItsText)
    {
        struct Row {
            const char* name;
            int32_t gridSwitch;
            int32_t timeFormat;
            int32_t division;
            int32_t mode;
            const char* text;
        };
        // The rows follow the order of the decision. A switch of 0 means mode 8 whatever else is
        // set. Time format 3 gives mode 7 with switch 1 but mode 8 with switch 2. In format 6 the
        // division picks the mode, with either switch value, and a division without a mode, such
        // as 3, gives -1 and an empty text.
        const Row rows[] = {
            { "off", 0, 6, 4, 8, " Time " },
            { "smpte", 1, 3, 4, 7, " SMPTE " },
            { "other switch", 2, 3, 4, 8, " Time " },
            { "bar", 1, 6, 1, 0, " 1  Bar" },
            { "half", 1, 6, 2, 1, "1/2 Bar" },
            { "quarter", 1, 6, 4, 2, "1/4 Bar" },
            { "quarter triplet", 1, 6, 6, 3, "1/4 Triplet" },
            { "eighth", 1, 6, 8, 4, "1/8 Bar" },
            { "eighth triplet", 1, 6, 12, 5, "1/8 Triplet" },
            { "sixteenth", 2, 6, 16, 6, "1/16 Bar" },
            { "no mode", 1, 6, 3, -1, "" },
        };
        // A zeroed record on the stack is enough because these helpers work from plain fields. It
        // was not made by CreateProjekt, so it must not go to DeleteProjekt.
        ProjektInfo project {};
        project.tempo = 133.7;
        for (const Row& row : rows) {
            project.gridSwitch = row.gridSwitch;
            project.timeFormat = row.timeFormat;
            project.gridDivision = row.division;
            EXPECT_EQ(GetGridMode(&project), row.mode) << row.name;
            // The text is asked for with the expected mode, not the computed one, so an error in
            // GetGridMode does not also show up as a wrong text.
            EXPECT_EQ(ShowGridMode(&project, row.mode), row.text) << row.name;
        }
        // The fraction is cut off, not rounded: 133.7 shows as 133. The number is padded to three
        // places, which is why 60 below gets a leading blank.
        EXPECT_EQ(ShowTempo(&project), "133 BPM");
        project.tempo = 60.0;
        EXPECT_EQ(TempoText(&project), " 60 BPM");
    }

    TEST_F(ProjectsTest, NewSlideshowOptionsSetGridFlagsAndTimeFormat)
    {
        struct Row {
            int32_t options;
            int32_t timeFormat;
            int32_t gridSwitch;
            int32_t flags;
            int32_t secondSwitch;
        };
        // When several time format bits are set, the lowest one wins: 0x2 with 0x4 gives format 2,
        // and 0x4 with 0x8 gives 12, although 0x8 alone gives 13. With none of them the format is
        // 1, as the first and last rows show.
        const Row rows[] = {
            { 0x0, 1, 0, 0, 0 },
            { 0x2 | 0x4, 2, 0, 0, 0 },
            { 0x4 | 0x8, 12, 0, 0, 0 },
            { 0x8, 13, 0, 0, 0 },
            { 0x10, 16, 0, 0, 0 },
            { 0x20 | 0x100, 6, 1, 0, 0 },
            { 0x80 | 0x200 | 0x400, 1, 0, 0x40 | 0x80, 1 },
        };
        for (const Row& row : rows) {
            ProjektInfo project {};
            // Starting from 3 makes an untouched snap mode visible. It changes to 1 only in the
            // row that turns the grid on.
            project.snapMode = 3;
            ApplyNewSlideshowOptions(&project, row.options);
            EXPECT_EQ(project.timeFormat, row.timeFormat) << row.options;
            EXPECT_EQ(project.gridSwitch, row.gridSwitch) << row.options;
            EXPECT_EQ(project.snapMode, row.gridSwitch ? 1 : 3) << row.options;
            EXPECT_EQ(project.projektFlags, row.flags) << row.options;
            EXPECT_EQ(project.secondDisplaySwitch, row.secondSwitch) << row.options;
        }
        ProjektInfo project {};
        ApplyNewSlideshowOptions(&project, 0x40);
        EXPECT_EQ(project.showGrid, 1);
    }

    // The engine alone (no settings read) has undo on with a depth of 10.
    TEST_F(ProjectsTest, UndoCopiesStopAtTheDepthAndGoWithTheProject)
    {
        NewProjektInfo info = Slideshow(2, 3);
        ProjektInfo* project = CreateProjekt(&info, 0);
        ASSERT_NE(project, nullptr);
        // An arbitrary mark that creation would not produce, so finding 777 in the copy proves the
        // range was carried over.
        project->markedRange.end = 777;
        ProjektInfo* first = CreateUndoProjekt(project);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->trackCount, 3);
        EXPECT_EQ(first->length, 352800);
        EXPECT_EQ(first->markedRange.end, 777);
        // An undo copy is not a full duplicate: the slideshow itself has time format 6 and a name,
        // while the copy has format 1 and an empty name. Tracks, length and marked range do come
        // along.
        EXPECT_EQ(first->timeFormat, 1);
        EXPECT_EQ(first->name[0], '\0');
        // Ten more copies make eleven in all, one above the depth, so the oldest has to give way
        // and the count stays at 10.
        for (int i = 1; i < 11; ++i)
            ASSERT_NE(CreateUndoProjekt(project), nullptr);
        EXPECT_EQ(project->undoCount, 10);
        EXPECT_TRUE(CheckList(&project->undoList, project->undoCount));
        // New copies go in at the head, so the tail is the oldest one. The first copy may already
        // be freed by now, so only its address is compared and nothing is read through it.
        ListNode* oldest = project->undoList.tailPred;
        EXPECT_NE(reinterpret_cast<ProjektInfo*>(oldest), first);

        // Redo steps are part of the same count and are dropped when a new copy is made: 10
        // entries less 2 redo steps plus the new one leaves 9, and no redo remains.
        project->redoCount = 2;
        ASSERT_NE(CreateUndoProjekt(project), nullptr);
        EXPECT_EQ(project->undoCount, 9);
        EXPECT_EQ(project->redoCount, 0);

        Settings().UndoOptions = 0;
        EXPECT_EQ(CreateUndoProjekt(project), nullptr);
        DeleteProjekt(project);
        // The project still had copies when it was deleted, so zero counters show that the undo
        // list and the tracks in it were freed as well.
        EXPECT_EQ(MemTypeCounter(kMemProjektInfo), 0);
        EXPECT_EQ(MemTypeCounter(kMemSampleInfo), 0);
    }

    TEST_F(ProjectsTest, TracksAreNumberedAndLabelledFromOne)
    {
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.kind = kProjektWave;
        info.name = "Wave.RAP";
        // Eleven tracks are enough to reach a label with two digits. Labels count from one and are
        // padded to two places, while trackNumber counts from zero.
        info.tracks = 11;
        info.length = 1000;
        ProjektInfo* project = CreateProjekt(&info, kCreateNoOverview);
        ASSERT_NE(project, nullptr);
        const auto tracks = Tracks(project);
        EXPECT_STREQ(tracks[0]->label, " 1 : ");
        EXPECT_STREQ(tracks[1]->label, " 2 : ");
        EXPECT_STREQ(tracks[10]->label, "11 : ");
        for (int32_t i = 0; i < 11; ++i)
            EXPECT_EQ(tracks[size_t(i)]->trackNumber, i);

        // With true as the last argument only the number changes and the old label stays. The same
        // call with false rewrites the label from the number, so 41 becomes "42 : ".
        SetTrackIndex(tracks[0], 41, true);
        EXPECT_EQ(tracks[0]->trackNumber, 41);
        EXPECT_STREQ(tracks[0]->label, " 1 : ");
        SetTrackIndex(tracks[0], 41, false);
        EXPECT_STREQ(tracks[0]->label, "42 : ");
        SetTrackIndex(nullptr, 1, false);
        DeleteProjekt(project);
    }

    TEST_F(ProjectsTest, PresetMarkGoesToTheFirstTrackOrToEveryTrack)
    {
        struct Row {
            int32_t preset;
            bool everyTrack;
        };
        // The rows with true are those whose preset has a channel word of 2 in the table; the
        // others have 1. Preset 0 has a single track, so both rules would give the same result for
        // it.
        for (const Row row : { Row { 0, false }, Row { 1, true }, Row { 2, true }, Row { 5, false },
                 Row { 6, false }, Row { 8, true } }) {
            NewProjektInfo info = Slideshow(row.preset, GetTrackPreset(row.preset)->trackCount);
            ProjektInfo* project = CreateProjekt(&info, 0);
            ASSERT_NE(project, nullptr);
            const auto tracks = Tracks(project);
            // Creation leaves the track flags at zero, so each mark found later was set by
            // MarkPresetTracks.
            for (const SampleInfo* track : tracks)
                EXPECT_EQ(track->trackFlags, 0);
            MarkPresetTracks(project);
            // The loop runs over the tracks that exist, not over the preset's count: preset 8 asks
            // for 16 but the slideshow limit leaves 8.
            for (size_t i = 0; i < tracks.size(); ++i) {
                const bool marked = i == 0 || row.everyTrack;
                EXPECT_EQ(tracks[i]->trackFlags, marked ? kTrackPresetMark : 0) << row.preset << " " << i;
            }
            DeleteProjekt(project);
        }
        MarkPresetTracks(nullptr);
    }

    TEST_F(ProjectsTest, PointerKnowsTheWaveProjectOfItsTrack)
    {
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.kind = kProjektWave;
        info.name = "Wave.RAP";
        info.tracks = 2;
        info.length = 16384;
        ProjektInfo* wave = CreateProjekt(&info, 0);
        NewProjektInfo showInfo = Slideshow(1, 2);
        ProjektInfo* show = CreateProjekt(&showInfo, 0);
        ASSERT_NE(wave, nullptr);
        ASSERT_NE(show, nullptr);
        // Taking the second track shows that the project is found for a track further down the
        // list, not just for the first.
        SampleInfo* second = Tracks(wave)[1];
        struct Row {
            const char* name;
            SampleInfo* track;
            ProjektInfo* project;
        };
        // Only a track that itself belongs to a wave project yields a project. Its overview is
        // also a SampleInfo but gives null, and so does a slideshow track.
        for (const Row row :
            { Row { "wave track", second, wave }, Row { "its overview", second->overview, nullptr },
                Row { "slideshow track", Tracks(show)[0], nullptr } }) {
            VPointer* p = CreateSamplePointer(row.track, 0, kPointerRead, __FILE__, __LINE__);
            ASSERT_NE(p, nullptr) << row.name;
            EXPECT_EQ(p->project, row.project) << row.name;
            // Each pointer is released before the projects are deleted, while the samples it
            // refers to still exist.
            FreeVPointer(p, __FILE__, __LINE__);
        }
        DeleteProjekt(show);
        DeleteProjekt(wave);
    }

    // Reads a whole track from its start. Each read moves the pointer on by one value, so the loop
    // must run exactly track->length times. The track must not be null, which callers assert
    // beforehand.
    std::vector<int16_t> ShortSamples(SampleInfo* track)
    {
        std::vector<int16_t> values;
        VPointer* in = CreateShortPointer(track, 0, kPointerRead, __FILE__, __LINE__);
        for (int64_t i = 0; i < track->length; ++i)
            values.push_back(int16_t(ReadFloatSample(in)));
        FreeVPointer(in, __FILE__, __LINE__);
        return values;
    }

    // One peak per group of 128 values: the larger of the greatest value and
    // the negated smallest, each against 0, capped at 32767.
    std::vector<int16_t> PeaksOf(const std::vector<int16_t>& values)
    {
        std::vector<int16_t> peaks;
        for (size_t g = 0; g * 128 < values.size(); ++g) {
            int32_t high = 0, low = 0;
            // The upper bound lets the last group be short: 300 values give three peaks, the third
            // from only 44 values. An empty input gives no peaks at all.
            for (size_t i = g * 128; i < std::min(values.size(), (g + 1) * 128); ++i) {
                high = std::max<int32_t>(high, values[i]);
                low = std::min<int32_t>(low, values[i]);
            }
            // The cap matters for -32768: negated in 32 bits it is 32768, one more than an int16_t
            // can hold.
            peaks.push_back(int16_t(std::min(32767, std::max(high, -low))));
        }
        return peaks;
    }

    struct OpenedOverviewCase {
        const char* name;
        int32_t existingPeaks; ///< values of 7 in the overview file beforehand; -1 none
        int32_t flags;
        bool kept; ///< the file's 7s are the overview, else it is rebuilt
    };
    // Test names show the case's name, not the bytes of the record.
    void PrintTo(const OpenedOverviewCase& c, std::ostream* os) { *os << c.name; }

    // Deriving from the fixture gives each parameter row its own engine and requester list, so a
    // requester from one row cannot count against another.
    class OpenedTrackOverview : public ProjectsTest,
                                public ::testing::WithParamInterface<OpenedOverviewCase> { };

    TEST_P(OpenedTrackOverview, IsTheMatchingFileOrIsBuiltFromTheTrack)
    {
        const OpenedOverviewCase& row = GetParam();
        testing::TempDir dir;
        const std::string folder = dir.Path().string();
        const int32_t flags = kSampleInFile | kSampleOpenExisting | kSampleMono;
        // Both paths come from the engine's own name builders, because the files have to lie
        // exactly where CreateProjekt will look for them.
        const std::string trackPath = BuildTrackFileName(folder, "Song.hdp", 0, flags, 1);
        const std::string overviewPath = BuildOverviewPath(folder, "Song.hdp", 0, false);
        // Makes a raw mono file without a header, so 32768 samples of two bytes are 65536 bytes in
        // total. A tone that rises in pitch gives real peaks to compare instead of silence.
        ASSERT_EQ(testing::RunProgram({ "sox", "-r", "44100", "-n", "-t", "s16", "-c", "1", trackPath,
                      "synth", "32768s", "sine", "300-900", "vol", "0.8" }),
            0);
        ASSERT_EQ(std::filesystem::file_size(trackPath), 65536u);
        // Two bytes of 7 read as 0x0707 in either byte order. The track needs 32768 / 128 = 256
        // peaks, so only a file of 512 bytes matches; -1 writes no file at all.
        if (row.existingPeaks >= 0)
            testing::WriteBytes(overviewPath, std::vector<uint8_t>(size_t(row.existingPeaks) * 2, 7));

        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.kind = kProjektWave;
        info.sampleFlags = flags;
        info.name = "Song.hdp";
        info.folder = folder.c_str();
        info.length = 32768;
        ProjektInfo* project = CreateProjekt(&info, row.flags);
        ASSERT_NE(project, nullptr);
        // Without this flag DeleteProjekt would remove the files, and the overview file could not
        // be read back after the project is gone.
        project->projektFlags |= kProjektUserFiles;
        SampleInfo* track = Tracks(project)[0];
        ASSERT_NE(track->overview, nullptr);
        ASSERT_NE(track->overview->overview, nullptr);

        const std::vector<int16_t> level1 = ShortSamples(track->overview);
        const std::vector<int16_t> expected
            = row.kept ? std::vector<int16_t>(256, 0x0707) : PeaksOf(testing::ReadValues<int16_t>(trackPath));
        EXPECT_EQ(level1, expected);
        // The second level follows from the first in each case, even when the first was taken from
        // the file: 256 values give 2 peaks.
        EXPECT_EQ(ShortSamples(track->overview->overview), PeaksOf(level1));
        DeleteProjekt(project);
        // A rebuilt overview must also have replaced the file on disk, whatever its size was
        // before. A kept one is not compared again.
        if (!row.kept) {
            EXPECT_EQ(testing::ReadValues<int16_t>(overviewPath), expected);
        }
        EXPECT_TRUE(requesters.Shown().empty());
    }

    // Lengths of 100 and 300 lie on both sides of the 256 needed, and without the flag either one
    // forces a rebuild. With kCreateTrustOverviewFiles the longer file is accepted, but only its
    // first 256 values are used.
    INSTANTIATE_TEST_SUITE_P(Projects, OpenedTrackOverview,
        ::testing::Values(OpenedOverviewCase { "NoOverviewFile", -1, 0, false },
            OpenedOverviewCase { "MatchingFile", 256, 0, true },
            OpenedOverviewCase { "ShorterFile", 100, 0, false },
            OpenedOverviewCase { "LongerFile", 300, 0, false },
            OpenedOverviewCase { "LongerFileTrusted", 300, kCreateTrustOverviewFiles, true }),
        [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vistrel
