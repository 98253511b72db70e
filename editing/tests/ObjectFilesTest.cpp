/*
 * Writes objects to take and insert-clip files and drops them on other slideshows, checking
 * position, track, settings and links. Sounds made by sox are placed on one slideshow, written out
 * through WriteFile, and read back either through InsertFileAtPosition, as a drop does it, or
 * directly through InsertObjectFile. The engine's list of open wave projects connects the two
 * halves: a take finds its source there, or has to ask for it. A table test covers the choice of
 * track and position by itself, with plain blocks that have no source. Files without the expected
 * structure must give no object.
 */
#include "editing/ObjectFiles.h"

#include "editing/DropFiles.h"
#include "editing/EditingServices.h"
#include "editing/PlaceSources.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/core/EngineState.h"
#include "engine/core/FileIO.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projectfile/ObjectFiles.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/MediaService.h"
#include "engine/wave/SoundImport.h"
#include "engine/wave/WaveFile.h"
#include "engine/core/Paths.h"
#include "platform/Text.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    namespace fs = std::filesystem;

    // A mono WAVE file at 44 100 Hz written by sox.
    std::string SoxWave(const fs::path& dir, const std::string& name, double seconds)
    {
        // The rate fixes the numbers used below: half a second is 22050 frames, the length of most
        // sounds here.
        return testing::SoxSine(dir, name, 44100, 1, seconds);
    }

    class ObjectFilesTest : public testing::SlideshowPlacingTest {
    protected:
        // An object of `source` placed directly on a track, for the tables.
        PlayListEntry* Block(ProjektInfo* show, int32_t track, int32_t start, int32_t end)
        {
            // Gets no source, which is enough for code that looks only at start and end.
            PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__, false);
            e->start = start;
            e->end = end;
            e->displayEnd = end;
            SampleInfo* t = TrackAt(show, track);
            // Links the entry behind the last node without sorting, so several blocks on one track
            // must be given in order of their starts. The track's count is raised along with it.
            InsertNode(&t->playList, &e->node, reinterpret_cast<ListNode*>(t->playList.tailPred), &t->entryCount);
            return e;
        }

        // Writes a file through `write` (given the open file) and closes it.
        template <typename Write> std::string WriteFile(const std::string& name, Write write)
        {
            // Returns the path, so that the file can be dropped afterwards. `write` gets the path
            // as well as the open file and has to return 1 for success.
            std::string const path = (dir / name).string();
            win::HMMIO file = win::mmioOpen(path.c_str(), win::MMIO_CREATE | win::MMIO_READWRITE);
            // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros cannot be used in a
            // function that returns a value.
            EXPECT_NE(file, nullptr);
            EXPECT_EQ(write(path, file), 1);
            // Closed before the path is returned, so callers read a finished file.
            MioClose(file);
            return path;
        }

        // Gives the entries in list order, so that a test can reach them by index.
        static std::vector<PlayListEntry*> Objects(const ProjektInfo* show, int32_t track)
        {
            std::vector<PlayListEntry*> out;
            for (ListNode* n = FirstNode(&TrackAt(show, track)->playList); n; n = NextNode(n))
                out.push_back(AsEntry(n));
            return out;
        }

    };

    // Checks ClampInsertTracks alone. It first fits the clip's tracks into the slideshow, then
    // pushes the position back until no object on those tracks is in the way.
    TEST_F(ObjectFilesTest, InsertClipTrackAndPositionTable)
    {
        struct Existing {
            int32_t track, start, end;
        };
        struct Row {
            const char* what;
            // Only the difference between start and end counts for the room needed: a clip from
            // 500 to 1500 needs 1000.
            int32_t trackCount, clipStart, clipEnd; // the clip
            std::vector<Existing> blocks; // objects already on the slideshow
            int32_t track, position; // asked for
            int32_t wantTrack, wantPosition;
            // The expected return value: true when the track or the position was altered.
            bool changed;
        };
        // In the fourth row the clip covers 100 to 1100 at first. Track 1 has an object ending at
        // 900, so the clip moves to 900 and reaches 1900. Now the object at 1800 on track 0 is in
        // the way, though it was not before, which is why the walk starts over; the clip ends up
        // at 2500. For the tracks, 3 of them on a slideshow of 8 can start at 5 at the latest.
        const Row rows[] = {
            { "three tracks at track 6 of 8 move up to 5", 3, 0, 100, {}, 6, 0, 5, 0, true },
            { "a clip taller than the slideshow starts at track 0", 9, 0, 100, {}, 4, 0, 0, 0, true },
            { "free room stays", 2, 500, 1500, { { 0, 0, 100 }, { 1, 2000, 2100 } }, 0, 500, 0, 500, false },
            { "an object starting inside pushes, and the walk starts over", 2, 500, 1500,
                { { 0, 1800, 2500 }, { 1, 600, 900 } }, 0, 100, 0, 2500, true },
            { "an object ending inside pushes", 1, 0, 1000, { { 0, 0, 300 } }, 0, 200, 0, 300, true },
            { "tracks outside the clip do not count", 1, 0, 1000, { { 1, 0, 5000 } }, 0, 0, 0, 0, false },
            { "the end mark: behind the last object of the clip's tracks", 2, 0, 10,
                { { 1, 0, 3000 }, { 3, 0, 5000 } }, 0, kEndMark, 0, 3000, true },
            { "an object of no length where the clip begins", 1, 0, 1000, { { 0, 400, 400 } }, 0, 400, 0, 400,
                false },
            { "a track before the first walks no track", 1, 0, 1000, { { 0, 0, 500 } }, -1, 10, -1, 10, false },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            // A new slideshow for each row, so blocks of earlier rows cannot get in the way.
            ProjektInfo* show = NewShow(8);
            for (const Existing& b : row.blocks)
                Block(show, b.track, b.start, b.end);
            InsertClipHeader header;
            header.trackCount = row.trackCount;
            header.start = row.clipStart;
            header.end = row.clipEnd;
            // Copies, because the function changes both through references and the rows are
            // constant.
            int32_t track = row.track;
            int32_t position = row.position;
            EXPECT_EQ(ClampInsertTracks(show, header, track, position), row.changed);
            EXPECT_EQ(track, row.wantTrack);
            EXPECT_EQ(position, row.wantPosition);
        }
    }

    // Takes one sound through the whole path: placed, written as a take, then dropped twice on
    // another slideshow, once at the end mark and once at a given position.
    TEST_F(ObjectFilesTest, TakeDroppedOnASlideshowLandsWhereAsked)
    {
        ProjektInfo* from = NewShow(4);
        std::string const wav = SoxWave(dir, "tone.wav", 0.5);
        PlayListEntry* original = InsertFileAtPosition(wav, wav.c_str(), 1, 0, from, kInsertAll, true, 0, 1);
        ASSERT_NE(original, nullptr);
        // Values that a newly placed sound would hardly have by chance, so they must have come
        // through the file.
        original->volume = 77;
        original->fadeIn = 1000;
        std::string const take = WriteFile("Voice.tak", [&](const std::string& path, win::HMMIO file) {
            return WriteTakeFile(from, TrackAt(from, 1), original, path, file);
        });
        EXPECT_EQ(GetFileTypeId(take), kFileTypeTake);

        ProjektInfo* show = NewShow(8);
        // Kept as a copy, since the last check compares the slideshow's folder with what it was
        // before the drops.
        std::string const folder = show->folder;
        // Fills track 2 from 0 to 22050 and so gives the end mark something to stand behind.
        ASSERT_NE(InsertFileAtPosition(wav, wav.c_str(), 2, 0, show, kInsertAll, true, 0, 1), nullptr);
        // Reset after the sound is placed, so that only the take's drop is counted below.
        show->changeCounter = 0;
        // At the end mark: behind the track's last object.
        PlayListEntry* e = InsertFileAtPosition(take, nullptr, 2, kEndMark, show, 0, true, 0x20, 0);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(GetEntryTrackNum(show, e), 2);
        // Directly behind the first sound: 0.5 s * 44100 = 22050.
        EXPECT_EQ(e->start, 22050);
        EXPECT_EQ(e->end - e->start, original->end - original->start);
        // The source is still open, so the new object uses that same project and no second one is
        // loaded.
        EXPECT_EQ(e->sourceProjekt, original->sourceProjekt);
        EXPECT_EQ(e->sourceStart, original->sourceStart);
        EXPECT_EQ(e->volume, 77);
        EXPECT_EQ(e->fadeIn, 1000);
        // The name is the file's name without its extension, while the text holds the full path.
        EXPECT_STREQ(e->name, "Voice");
        EXPECT_STREQ(e->text, take.c_str());
        // The 0x20 passed to the drop must arrive in flags2, next to the mark for objects that
        // come from a file.
        EXPECT_EQ(e->flags2 & (kEntryFromObjectFile | 0x20), kEntryFromObjectFile | 0x20u);
        EXPECT_EQ(e->flags & kEntrySelected, 0u);
        EXPECT_EQ(show->changeCounter, 1);
        // At a position on another track.
        PlayListEntry* f = InsertFileAtPosition(take, nullptr, 3, 5000, show, 0, true, 0, 0);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(GetEntryTrackNum(show, f), 3);
        EXPECT_EQ(f->start, 5000);
        EXPECT_EQ(show->folder, folder) << "the slideshow's folder is put back";
    }

    // The take itself can be read, but the sound it refers to can be found neither among the open
    // projects nor on disk. The drop must then give null and leave the track empty.
    TEST_F(ObjectFilesTest, TakeWithoutItsSourceMakesNoObject)
    {
        ProjektInfo* from = NewShow(4);
        std::string const wav = SoxWave(dir, "gone.wav", 0.2);
        PlayListEntry* original = InsertFileAtPosition(wav, wav.c_str(), 1, 0, from, kInsertAll, true, 0, 1);
        ASSERT_NE(original, nullptr);
        // Written while the source is still open; everything but this file is taken away
        // afterwards.
        std::string const take = WriteFile("Gone.tak", [&](const std::string& path, win::HMMIO file) {
            return WriteTakeFile(from, TrackAt(from, 1), original, path, file);
        });
        // The source closed and its files gone (the sound, its HD project
        // and track file): no open project and no place holds the table's
        // entry; the question is answered Abort.
        DeleteProjekt(from);
        slideshows.clear();
        // Fetches the first node anew each time, because the deleted project's node cannot be used
        // to go on.
        while (ListNode* n = FirstNode(&Engine()->waveProjekts))
            DeleteProjekt(AsProjekt(n));
        // Spares only the take, as the sound has further files beside it that could also serve as
        // its source.
        for (const auto& file : fs::directory_iterator(dir))
            if (file.path() != fs::path(take))
                fs::remove(file.path());
        ui::ScriptedRequesters requesters;
        // Queued before the drop, since the question comes up while InsertFileAtPosition is
        // running.
        requesters.QueueChoiceAnswer(1); // Abort
        ProjektInfo* show = NewShow(4);
        EXPECT_EQ(InsertFileAtPosition(take, nullptr, 1, 0, show, 0, true, 0, 0), nullptr);
        EXPECT_EQ(requesters.PendingAnswers(), 0u) << "the missing file is asked for";
        // The track count shows that no half-made object was left behind.
        EXPECT_EQ(TrackAt(show, 1)->entryCount, 0);
        EXPECT_EQ(show->changeCounter, 1) << "the drop counts as a change all the same";
    }

    // On a storyboard row the position is a cell number rather than a time, and a sound may not
    // stay on that row. The drop has to translate both.
    TEST_F(ObjectFilesTest, SoundTakeOnAStoryboardRowGoesToItsCellOnASoundTrack)
    {
        ProjektInfo* from = NewShow(4);
        std::string const wav = SoxWave(dir, "cell.wav", 0.5);
        PlayListEntry* original = InsertFileAtPosition(wav, wav.c_str(), 1, 0, from, kInsertAll, true, 0, 1);
        ASSERT_NE(original, nullptr);
        std::string const take = WriteFile("Cell.tak", [&](const std::string& path, win::HMMIO file) {
            return WriteTakeFile(from, TrackAt(from, 1), original, path, file);
        });

        ProjektInfo* show = NewShow(4);
        // Both settings are needed: the flag belongs to entry 1 of the table, and the display type
        // selects that entry.
        Settings().DisplayFlagTable[1] = 0x100; // the storyboard layout: row 0 holds cells
        show->displayType = 1;
        ASSERT_TRUE(IsStoryboardRow(0, show));
        // Two cells on row 0, made straight from the source.
        Engine()->activeSourceProjekt = original->sourceProjekt;
        // No source is passed here, so the active source project set above is the one used. The
        // two calls make cells at 0 and at 22050.
        ASSERT_NE(InsertSourceObject(show, 0, 0, 0xffffff, 0, 0, nullptr, nullptr, 0), nullptr);
        ASSERT_NE(InsertSourceObject(show, 22050, 0, 0xffffff, 0, 0, nullptr, nullptr, 0), nullptr);
        ASSERT_EQ(TrackAt(show, 0)->entryCount, 2);

        // Asks for row 0 and cell 1. The object is expected at 22050, the start of that cell, and
        // not at frame 1.
        PlayListEntry* e = InsertFileAtPosition(take, nullptr, 0, 1, show, 0, true, 0, 0);
        ASSERT_NE(e, nullptr);
        // A sound without a video partner: to the start of cell 1, on the
        // first sound track.
        EXPECT_EQ(GetEntryTrackNum(show, e), 1);
        EXPECT_EQ(e->start, 22050);
        // The storyboard row still has its two cells; the sound went to track 1 alone.
        EXPECT_EQ(TrackAt(show, 0)->entryCount, 2);
        EXPECT_EQ(TrackAt(show, 1)->entryCount, 1);
    }

    // Counterpart of the next test: there the first selected object leads, here the focus on the
    // later one overrides that.
    TEST_F(ObjectFilesTest, TheFocusedObjectLeadsAnInsertClip)
    {
        ProjektInfo* from = NewShow(4);
        std::string const wav = SoxWave(dir, "lead.wav", 0.5);
        PlayListEntry* a = InsertFileAtPosition(wav, wav.c_str(), 1, 1000, from, kInsertAll, true, 0, 1);
        PlayListEntry* b = InsertFileAtPosition(wav, wav.c_str(), 2, 4000, from, kInsertAll, true, 0, 1);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        a->flags |= kEntrySelected;
        b->flags |= kEntrySelected;
        // The focus goes to the object that comes second by both track and time, so it can lead
        // only because of the focus.
        b->flags3 |= kEntryFocus;
        // The path is not needed. Writing the clip also marks the objects it was made from, and
        // those marks are checked below.
        WriteFile("Lead.tfx", [&](const std::string& path, win::HMMIO file) {
            return WriteInsertClipFile(from, path, file, win::MakeFourCC('S', 'T', 'F', 'X'), "focus");
        });
        // Kind 1 marks the leader and 0 the others, while both share one link id.
        EXPECT_EQ(b->linkKind, 1);
        EXPECT_EQ(a->linkKind, 0);
        EXPECT_EQ(a->linkId, b->linkId);
    }

    // Two sounds on neighbouring tracks go through a clip file. Afterwards their distance in time,
    // their track order, their lengths and their link must be as before, though an obstacle moves
    // the clip as a whole.
    TEST_F(ObjectFilesTest, InsertClipKeepsDistancesTracksAndLink)
    {
        ProjektInfo* from = NewShow(4);
        std::string const wav = SoxWave(dir, "clip.wav", 0.5);
        PlayListEntry* a = InsertFileAtPosition(wav, wav.c_str(), 1, 1000, from, kInsertAll, true, 0, 1);
        PlayListEntry* b = InsertFileAtPosition(wav, wav.c_str(), 2, 4000, from, kInsertAll, true, 0, 1);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        a->flags |= kEntrySelected;
        b->flags |= kEntrySelected;
        std::string const clip = WriteFile("Group.tfx", [&](const std::string& path, win::HMMIO file) {
            return WriteInsertClipFile(from, path, file, win::MakeFourCC('S', 'T', 'F', 'X'), "two voices");
        });
        ASSERT_NE(a->linkId, 0);
        EXPECT_EQ(a->linkKind, 1) << "the first selected object leads the clip";

        // The clip begins with its earliest object, and the expected starts are counted from
        // there.
        int32_t const clipStart = std::min(a->start, b->start);
        ASSERT_EQ(GetEntryTrackNum(from, a), 1);
        ASSERT_EQ(GetEntryTrackNum(from, b), 2);

        ProjektInfo* show = NewShow(8);
        // In the way of the clip's second track: [0, 22050) on track 4.
        ASSERT_NE(InsertFileAtPosition(wav, wav.c_str(), 4, 0, show, kInsertAll, true, 0, 1), nullptr);
        ASSERT_EQ(TrackAt(show, 4)->entryCount, 1);
        // Opened here because InsertObjectFile works on an open file, which the caller also has to
        // close.
        win::HMMIO file = MioOpenCopy(clip, win::MMIO_READ, true);
        ASSERT_NE(file, nullptr);
        // Clears the index of every open wave project, so that none left from writing the clip is
        // taken for an entry of the table now being read.
        for (ListNode* n = FirstNode(&Engine()->waveProjekts); n; n = NextNode(n))
            AsProjekt(n)->fileTableIndex = -1;
        // Asks for track 3 at 2000, so the second object falls on track 4, where the sound ends at
        // 22050. The whole clip moves there: with starts of 1000 and 4000, the objects land at
        // 22050 and 25050.
        PlayListEntry* last = InsertObjectFile(clip, file, show, 3, 2000, 0, 0);
        MioClose(file);
        ASSERT_NE(last, nullptr);
        std::vector<PlayListEntry*> top = Objects(show, 3);
        std::vector<PlayListEntry*> below = Objects(show, 4);
        ASSERT_EQ(top.size(), 1u);
        // Index 0 is the sound that was in the way, index 1 the clip's second object.
        ASSERT_EQ(below.size(), 2u);
        // The clip moved on behind the object of track 4 and kept its shape.
        EXPECT_EQ(top[0]->start, 22050 + (a->start - clipStart));
        EXPECT_EQ(top[0]->end - top[0]->start, a->end - a->start);
        EXPECT_EQ(below[1]->start, 22050 + (b->start - clipStart));
        EXPECT_EQ(below[1]->end - below[1]->start, b->end - b->start);
        EXPECT_EQ(top[0]->linkId, a->linkId);
        EXPECT_EQ(top[0]->linkKind, 1);
        EXPECT_EQ(below[1]->linkId, a->linkId);
        EXPECT_EQ(below[1]->linkKind, 0);
        // The return value is the object inserted last, not the one that leads the link.
        EXPECT_EQ(last, below[1]);
    }

    // Two files that can be opened but must give no object: a plain sound, and a form with an
    // object list but no header.
    TEST_F(ObjectFilesTest, FileWithoutHeaderOrForm)
    {
        ProjektInfo* show = NewShow(4);
        std::string const wav = SoxWave(dir, "plain.wav", 0.1);
        win::HMMIO file = MioOpenCopy(wav, win::MMIO_READ, true);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(InsertObjectFile(wav, file, show, 0, 0, 0, 0), nullptr);
        MioClose(file);
        // A form whose object list comes before any header.
        std::string const bare = WriteFile("Bare.tak", [&](const std::string& path, win::HMMIO out) {
            win::MMCKINFO form;
            form.fccType = win::MakeFourCC('P', 'R', 'D', 'L');
            win::MMCKINFO list;
            list.fccType = win::MakeFourCC('o', 'b', 'j', 's');
            // The list is closed before the form that encloses it, as a chunk's size is settled
            // when it is left. The chain stops at the first call that fails.
            bool ok = win::mmioCreateChunk(out, &form, win::MMIO_CREATERIFF) == 0
                && win::mmioCreateChunk(out, &list, win::MMIO_CREATELIST) == 0
                && win::mmioAscend(out, &list, 0) == 0 && win::mmioAscend(out, &form, 0) == 0;
            (void)path;
            // Turned into the 1 that WriteFile expects for success.
            return ok ? 1 : 0;
        });
        file = MioOpenCopy(bare, win::MMIO_READ, true);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(InsertObjectFile(bare, file, show, 0, 0, 0, 0), nullptr);
        MioClose(file);
    }

    // Reads facts about a take without placing it: its length, the path and range of its source,
    // and its file table.
    TEST_F(ObjectFilesTest, ATakeTellsItsLengthSourceAndSourceRange)
    {
        ProjektInfo* from = NewShow(4);
        std::string const wav = SoxWave(dir, "told.wav", 0.5);
        PlayListEntry* original = InsertFileAtPosition(wav, wav.c_str(), 1, 3000, from, kInsertAll, true, 0, 1);
        ASSERT_NE(original, nullptr);
        std::string const take = WriteFile("Told.tak", [&](const std::string& path, win::HMMIO file) {
            return WriteTakeFile(from, TrackAt(from, 1), original, path, file);
        });
        // Starts at -1, a length no object has, so the comparison shows that the call really
        // stored a value.
        int64_t length = -1;
        GetTakeLength(take, length);
        EXPECT_EQ(length, original->end - original->start);
        std::string source;
        int64_t start = -1, end = -1;
        ASSERT_TRUE(GetTakeSourceRange(take, source, start, end));
        const ProjektInfo* held = original->sourceProjekt;
        // The source is given as a full path, the folder and name of the project that the object
        // plays from.
        EXPECT_EQ(source, JoinPath(held->folder, held->name));
        EXPECT_EQ(start, original->sourceStart);
        EXPECT_EQ(end, original->sourceEnd);
        // The probe lays down the take's length when it is dropped.
        SetProbedFileLength(0);
        // Finding out the type has a side effect: it leaves the length for GetProbedFileLength.
        // The value was set to 0 just above, so the next check sees what this call stored.
        EXPECT_EQ(GetFileTypeId(take), kFileTypeTake);
        EXPECT_EQ(GetProbedFileLength(), original->end - original->start);
        win::HMMIO file = MioOpenCopy(take, win::MMIO_READ, true);
        ASSERT_NE(file, nullptr);
        std::vector<std::string> table;
        EXPECT_EQ(CollectFileTable(take, file, table), 1);
        MioClose(file);
        // One object with one source gives one entry, the same path that the range query returned.
        ASSERT_EQ(table.size(), 1u);
        EXPECT_EQ(table[0], source);
        // A file that is no take leaves the length as it was.
        length = 77;
        // Given the sound itself instead of a take, so the 77 set beforehand must survive.
        GetTakeLength(wav, length);
        EXPECT_EQ(length, 77);
    }

} // namespace
} // namespace vistrel
