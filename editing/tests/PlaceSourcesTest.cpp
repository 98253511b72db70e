/*
 * Checks what happens when sounds and other sources are put into a slideshow: which track they
 * land on, where they start and end, and what they change in the slideshow's rate, tempo and grid.
 * Most tests let sox make a real WAVE file in the fixture's folder, insert it by path and read the
 * resulting object. The rest call the helpers for tempo, track choice, joining and end position
 * directly with small tables. Expected lengths are sample counts, so they depend on the
 * slideshow's rate.
 */
#include "editing/DropFiles.h"
#include "editing/PlaceSources.h"

#include "editing/EditingServices.h"
#include "editing/ObjectDrag.h"
#include "editing/ObjectFitting.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/core/Paths.h"
#include "engine/services/TempoService.h"
#include "engine/wave/MediaOpen.h"
#include "engine/wave/WaveMetadata.h"
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    namespace fs = std::filesystem;

    std::string SoxWave(const fs::path& dir, const std::string& name, int rate, int channels, double seconds)
    {
        return testing::SoxSine(dir, name, rate, channels, seconds);
    }

    // Appends a "tavu" chunk with `tempo` to a WAVE file and fixes the RIFF size.
    void AddLoopTempo(const std::string& path, int32_t tempo)
    {
        // The three values are set to -1 and the metre to 4/4, so the tempo is the only thing that
        // varies between callers.
        LoopDescription loop {};
        loop.valueA = loop.valueB = loop.valueC = -1;
        loop.tempo = tempo;
        loop.beatsPerBar = 4;
        loop.beatUnit = 4;
        uint8_t bytes[kLoopDescriptionBytes];
        StoreLoopDescription(loop, bytes);
        {
            // The inner scope closes the stream, which flushes the chunk to disk. Without it
            // file_size below could miss the appended bytes and the RIFF size would come out too
            // small.
            std::ofstream out(path, std::ios::binary | std::ios::app);
            uint32_t const size = kLoopDescriptionBytes;
            out.write("tavu", 4);
            out.write(reinterpret_cast<const char*>(&size), 4);
            out.write(reinterpret_cast<const char*>(bytes), kLoopDescriptionBytes);
        }
        // Opening for both reading and writing keeps the contents, whereas writing alone would
        // truncate the file. The RIFF size sits at byte 4 and counts everything after the first 8
        // bytes.
        std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
        uint32_t const riff = uint32_t(fs::file_size(path) - 8);
        f.seekp(4);
        f.write(reinterpret_cast<const char*>(&riff), 4);
    }

    class PlaceSourcesTest : public testing::SlideshowPlacingTest {};

    TEST_F(PlaceSourcesTest, TempoFromFolderNames)
    {
        struct Row {
            const char* folder;
            double tempo;
        };
        // Only folders count, so a last part without a closing separator is taken as a file name:
        // "Beats 095" gives 95 in the second row but the fallback 77 in the third. Three digits
        // are needed and only the first three are read, so x1234 gives 123 and 12 gives 77. With
        // two candidates the deeper folder wins, 128 over 100.
        const Row rows[] = {
            { "C:\\x1234\\", 123 },
            { "C:\\Beats 095\\Clips", 95 },
            { "C:\\Clips\\Beats 095", 77 },
            { "/home/me/Loops 100/House 128/", 128 },
            { "/home/me/no digits/", 77 },
            { "/home/me/12/", 77 },
        };
        for (const Row& row : rows)
            EXPECT_EQ(TempoFromFolderName(row.folder, 77.0), row.tempo) << row.folder;
    }

    TEST_F(PlaceSourcesTest, TrackChoiceByKind)
    {
        struct Row {
            int32_t in, flags, out;
        };
        // Sounds are not simply clamped to a range: 0 goes up to 1 and 7 comes down to 4, yet 3
        // moves to 2. Pictures, video and visual effects go to 0, a title goes to 2, and flags of
        // 0 leave the track alone.
        const Row rows[] = {
            { 0, kSampleInMemory, 1 }, { 7, kSampleInFile, 4 }, { 3, kSampleInMemory, 2 },
            { 2, kSamplePicture, 0 }, { 4, kSampleVideo, 0 }, { 0, kSampleTitle, 2 },
            { 3, kSampleVisualEffect, 0 }, { 6, 0, 6 },
        };
        for (const Row& row : rows) {
            int32_t t = row.in;
            // The track number is changed in place, so the row's input is copied first. These
            // kinds are decided without a project.
            ClampTrackForSampleFlags(nullptr, &t, row.flags);
            EXPECT_EQ(t, row.out) << row.in << " " << row.flags;
        }
    }

    TEST_F(PlaceSourcesTest, DroppedWaveLandsWithinTheSoundTracks)
    {
        ProjektInfo* show = NewShow(6);
        std::string const wav = SoxWave(dir, "tone.wav", 44100, 2, 0.5);
        // Track 0 is asked for and 1 is given, because a sound may not lie on track 0. The end
        // mark on a still empty track means position 0, and 0.5 s at 44100 Hz makes the end 22050.
        PlayListEntry* e = InsertFileAtPosition(wav, wav.c_str(), 0, kEndMark, show, kInsertAll, true, 0, 1);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(GetEntryTrackNum(show, e), 1);
        EXPECT_EQ(e->start, 0);
        EXPECT_EQ(e->end, 22050);
        EXPECT_EQ(std::string(e->name).rfind("tone.", 0), 0u) << e->name; // named after the file
        // Asking for track 5 of 6 brings the sound back to 4, the highest track a sound reaches
        // here.
        PlayListEntry* f = InsertFileAtPosition(wav, wav.c_str(), 5, kEndMark, show, kInsertAll, true, 0, 1);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(GetEntryTrackNum(show, f), 4);
        EXPECT_NEAR(GetEntrySpeed(e), 1.0, 1e-9);
    }

    // An object's file path: its own text first, then its source's file,
    // then nothing.
    TEST_F(PlaceSourcesTest, ObjectNameIsItsOwnTextElseItsSourcesFile)
    {
        ProjektInfo* show = NewShow(4);
        std::string const wav = SoxWave(dir, "tone.wav", 44100, 1, 0.5);
        // The two objects share one file and differ only in the text argument: a given text
        // becomes the object's own, while null leaves the name to be built from the source's
        // folder and file name.
        PlayListEntry* named = InsertFileAtPosition(wav, "Alpha", 1, 0, show, kInsertAll, true, 0, 1);
        PlayListEntry* plain = InsertFileAtPosition(wav, nullptr, 2, 0, show, kInsertAll, true, 0, 1);
        ASSERT_NE(named, nullptr);
        ASSERT_NE(plain, nullptr);
        const ProjektInfo* source = plain->sourceProjekt;
        ASSERT_NE(source, nullptr);
        // With an empty source name the "source's file" row could not be told apart from a bare
        // folder path.
        ASSERT_NE(source->name[0], '\0');
        // This object is never put on a track, so the test has to release it itself.
        PlayListEntry* loose = CreatePlayListEntry(__FILE__, __LINE__, false);
        struct Case {
            const char* what;
            const PlayListEntry* object;
            std::string want;
        } const cases[] = {
            { "own text", named, "Alpha" },
            { "source's file", plain, BuildPath(source->folder, source->name) },
            { "no text, no source", loose, "" },
            { "no object", nullptr, "" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(Tempo().GetObjectName(c.object), c.want) << c.what;
        FreePlayListEntry(loose);
    }

    TEST_F(PlaceSourcesTest, FirstSoundSetsTempoGridAndSnap)
    {
        ProjektInfo* show = NewShow(4);
        // Grid and snapping start at values other than the expected 1 and 2, so the checks below
        // can only pass if the insertion changed them.
        show->gridSwitch = 0;
        show->snapMode = 1;
        std::string const wav = SoxWave(dir, "loop.wav", 44100, 1, 0.5);
        AddLoopTempo(wav, 100);
        ASSERT_NE(InsertFileAtPosition(wav, wav.c_str(), 1, 0, show, kInsertAll, true, 0, 1), nullptr);
        EXPECT_EQ(show->tempo, 100.0);
        EXPECT_EQ(show->gridSwitch, 1);
        EXPECT_EQ(show->snapMode, 2);
    }

    TEST_F(PlaceSourcesTest, SoundAtOtherRates)
    {
        {
            // A first sound at a lower rate pulls the slideshow down to its own 22050 Hz, so it
            // needs no speed change. The 48000 Hz sound below leaves the rate at 44100 instead.
            ProjektInfo* show = NewShow(4);
            std::string const wav = SoxWave(dir, "low.wav", 22050, 1, 0.5);
            PlayListEntry* e = InsertFileAtPosition(wav, wav.c_str(), 1, 0, show, kInsertAll, true, 0, 1);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(show->rate, 22050);
            EXPECT_NEAR(GetEntrySpeed(e), 1.0, 1e-9);
        }
        std::string const wav = SoxWave(dir, "high.wav", 48000, 1, 0.5);
        for (bool follow : { true, false }) {
            SCOPED_TRACE(follow);
            // The option decides who adapts. With it the object gets speed 48000 / 44100, about
            // 1.0884, and its 24000 samples last 22050. Without it the speed stays at 1.
            RunTimeOptionWord() = follow ? kRunTimeFollowSourceRate : 0;
            // A new slideshow for each round, so that the sound is again the first one and meets
            // the default rate.
            ProjektInfo* show = NewShow(4);
            PlayListEntry* e = InsertFileAtPosition(wav, wav.c_str(), 1, 0, show, kInsertAll, true, 0, 1);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(show->rate, 44100);
            EXPECT_NEAR(GetEntrySpeed(e), follow ? 48000.0 / 44100.0 : 1.0, 1e-6);
            EXPECT_EQ(e->playState.stretchKind, follow ? 1 : 0);
            if (follow) {
                // As long as sox makes the sound at the slideshow's rate.
                std::string const resampled = (dir / "resampled.wav").string();
                // An independent reference: sox resamples the same file and soxi -s prints its
                // sample count, so the expected length does not rest on the engine's own
                // arithmetic.
                ASSERT_EQ(testing::RunProgram({ "sox", wav, "-r", "44100", resampled }), 0);
                std::string frames;
                ASSERT_EQ(testing::RunProgram({ "soxi", "-s", resampled }, &frames), 0);
                EXPECT_EQ(std::stoi(frames), 22050);
                EXPECT_EQ(e->end - e->start, 22050);
                EXPECT_EQ(e->sourceEnd - e->sourceStart, 22050);
            }
        }
    }

    // 110 s of sound at speed 0.8 are 137.5 s: 6063750 frames, as the
    // stretch tools make them (soundstretch -tempo=-20, rubberband -t 1.25).
    TEST_F(PlaceSourcesTest, AStretchedSoundsLengthIsExact)
    {
        ProjektInfo* show = NewShow(4);
        std::string const wav = SoxWave(dir, "music.wav", 44100, 1, 110.0);
        PlayListEntry* e = InsertFileAtPosition(wav, wav.c_str(), 1, 0, show, kInsertAll, true, 0, 1);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->end - e->start, 4851000);
        e->playState.stretchKind = 2;
        SetEntrySpeed(e, 0.8);
        // 4851000 / 0.8 is 6063750. A speed rounded to float, about 0.800000012, would give
        // 6063749.9 and truncate to one sample less.
        EXPECT_EQ(SourceLengthAtSpeed(e), 6063750);
    }

    TEST_F(PlaceSourcesTest, InsertSourceObjectOrderAndTrackLimit)
    {
        ProjektInfo* show = NewShow(3);
        std::string const wav = SoxWave(dir, "stereo.wav", 44100, 2, 0.25);
        ProjektInfo* source = LoadMediaFile(wav, show, true, 0);
        ASSERT_NE(source, nullptr);
        // InsertSourceObject takes its source from this engine-wide pointer and not from an
        // argument, so it must be set before each change of source.
        Engine()->activeSourceProjekt = source;
        PlayListEntry* first = InsertSourceObject(show, 1000, 0, 0xffffff, 0, 0, nullptr, "a", 0);
        PlayListEntry* second = InsertSourceObject(show, 1000, 0, 0xffffff, 0, 0, nullptr, "b", 0);
        ASSERT_TRUE(first && second);
        SampleInfo* track0 = TrackAt(show, 0);
        // Both objects start at 1000. The newer one goes to the front of the list, so equal starts
        // are kept in reverse order of insertion.
        EXPECT_EQ(AsEntry(FirstNode(&track0->playList)), second);

        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.kind = kProjektWave;
        info.tracks = 2;
        info.length = 1000;
        info.name = "Two.HDP";
        ProjektInfo* two = CreateProjekt(&info, kCreateNoOverview);
        ASSERT_NE(two, nullptr);
        // The marked range is extended over the whole 1000 samples before the insertion.
        two->markedRange.end = 1000;
        Engine()->activeSourceProjekt = two;
        int32_t const before = TrackAt(show, 2)->entryCount;
        // Track 2 is the last of three, so the second source track has nowhere to go. The count
        // rises by one only.
        PlayListEntry* last = InsertSourceObject(show, 0, 2, 0xffffff, 0, 0, nullptr, nullptr, 0);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(TrackAt(show, 2)->entryCount, before + 1);
        EXPECT_NE(last->groupId, 0); // two source tracks: a group, though one object was made
        EXPECT_EQ(first->groupId, 0); // a one-track source: no group
    }

    TEST_F(PlaceSourcesTest, VideoAndSoundtrackAreCutToTheShorter)
    {
        ProjektInfo* show = NewShow(3);
        struct Row {
            int32_t video, sound, end;
        };
        // One row has the shorter sound and one the shorter video. The ends are 10 s and 12 s,
        // 441000 and 529200 samples, so either side can be the one that is cut.
        const Row rows[] = { { 12 * 44100, 10 * 44100, 10 * 44100 }, { 12 * 44100, 14 * 44100, 12 * 44100 } };
        for (const Row& row : rows) {
            PlayListEntry* v = CreatePlayListEntry(__FILE__, __LINE__, false);
            PlayListEntry* a = CreatePlayListEntry(__FILE__, __LINE__, false);
            v->start = a->start = 0;
            v->end = v->sourceEnd = row.video;
            a->end = a->sourceEnd = row.sound;
            // Starts at -1, so a join that failed to report the common end would be noticed.
            int32_t end = -1;
            EXPECT_EQ(JoinAudioEntries(show, v, a, &end), 1);
            EXPECT_EQ(v->end, row.end);
            EXPECT_EQ(a->end, row.end);
            EXPECT_EQ(end, row.end);
            EXPECT_NE(v->groupId, 0);
            EXPECT_EQ(v->groupId, a->groupId);
            // The joined objects lie on no track and are released here, one by one, although they
            // share a group.
            FreePlayListEntry(v);
            FreePlayListEntry(a);
        }
        // Without objects nothing is joined and 0 comes back, and the null end pointer is not
        // written through.
        EXPECT_EQ(JoinAudioEntries(show, nullptr, nullptr, nullptr), 0);
    }

    TEST_F(PlaceSourcesTest, TracksEndPositionOnlyForTheEndMark)
    {
        ProjektInfo* show = NewShow(3);
        // 500 is an ordinary position and not the end mark, so the function returns 0 and must
        // leave it as it is.
        int32_t position = 500;
        int32_t length = 0;
        EXPECT_EQ(GetTracksEndPosition(show, 0, &position, 0, 1, &length, nullptr), 0);
        EXPECT_EQ(position, 500);
    }

} // namespace
} // namespace vistrel
